// A secret kept in a file of its own (a key that signs, a shared secret): the file's first line
// without surrounding white space, at most kMaxSecretBytes of it. The file is refused when its
// mode lets others read it, or when it holds nothing; the reason names the file and what to do.
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t kMaxSecretBytes = 4096;

bool ReadSecretFile(const std::string& path, std::string& secret, std::string& error);
