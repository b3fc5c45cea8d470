// Base64 of attachments (standard alphabet, '=' padding), streamed three bytes at a time: each
// group of four characters goes out as soon as it is made, with a line end after every 72
// characters and one more after the last group.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

class WireOutput;

inline constexpr int kBase64GroupsPerLine = 18;

// The whole of `bytes` in Base64, on one line (the form SMTP logins take).
std::string EncodeBase64(std::string_view bytes);

// The four characters of one group of 1 to 3 bytes, padded with '='.
void EncodeBase64Group(const unsigned char* bytes, std::size_t count, char out[4]);

// The Base64 text of some bytes, on one line.
std::string EncodeBase64(std::string_view bytes);

// Sends the rest of a file opened for reading raw bytes. Always 1.
int SendBase64(std::FILE* file, WireOutput& connection);
