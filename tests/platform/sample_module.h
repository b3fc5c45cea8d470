// The interface of the loader tests' own module (sample_module.so in the tests' directory): a C
// table, as every module has, whose one function does its work with the module's own C++ runtime.
#pragma once

#include <cstddef>

inline constexpr unsigned kSampleModuleVersion = 1;

struct SampleModuleTable {
    // Writes "hello, <name>" (cut to fit, always terminated) and returns the untruncated length;
    // an empty name makes the module throw and catch an exception of its own and write "caught".
    std::size_t (*greet)(const char* name, char* out, std::size_t size);
};
