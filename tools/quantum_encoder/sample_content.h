// Deterministic sample data for the Quantum tests and benchmark: a mix of text, structured
// records, noise, runs and repeats from far back, so that every selector, short and long offsets
// and many model rescales occur. The same size and seed always give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint8_t> MixedContent(std::size_t size, uint32_t seed);
