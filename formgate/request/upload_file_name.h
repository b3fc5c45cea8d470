// The name an uploaded file goes by, in the form map and in the mail: the last path component of
// the name the browser sent (after its last '/' or '\'), control characters removed, cut to
// kMaxUploadNameBytes without splitting a UTF-8 sequence. It is a name only, never a path: the
// file's bytes live in a temporary file of formgate's own naming.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxUploadNameBytes = 255;

std::string UploadFileName(std::string_view sentName);

// Whether the name's extension (after its last '.', any letter case) is on the comma- or
// blank-separated list; an empty list allows every name.
bool HasAllowedExtension(std::string_view name, std::string_view extensions);
