// Reproducible sample data for the LZX round trips and the benchmark: text, random bytes,
// executable-like code full of 0xE8 call instructions, long runs, and a mix of all four.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzxenc {

enum class Content { Text, Random, Executable, Runs, Mixed };

// `size` bytes of the given kind; the same seed gives the same bytes.
std::vector<uint8_t> MakeContent(Content content, size_t size, uint32_t seed = 1);

}  // namespace lzxenc
