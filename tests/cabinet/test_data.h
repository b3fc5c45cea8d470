// Reproducible test contents: random bytes, text with repeats, and structured binary data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cabtest {

enum class Content { Random, Text, Binary };

std::vector<uint8_t> MakeContent(Content kind, size_t size, uint32_t seed);
const char* ContentName(Content kind);

}  // namespace cabtest
