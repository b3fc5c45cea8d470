// Shared modules opened on first use: a module is a shared object that a program opens with
// dlopen only when a request needs it, so that a run which does not need it never loads it or
// the libraries it depends on. A module is looked for in the given directories in order, opened
// once and kept open for the rest of the process. Each module exports one C function,
// kModuleEntryName, that hands out its table of C functions for an interface version; nothing
// but C types crosses that boundary (each side may carry its own C++ runtime). Failures come back
// as sentences that name the file, the places searched and what went wrong.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Marks a module's entry: `FG_MODULE_ENTRY const void* fg_module_interface(unsigned version)`.
#define FG_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

// The C function every module exports: its table for `version`, or null when it has none of it.
using ModuleEntry = const void* (*)(unsigned version);
inline constexpr const char* kModuleEntryName = "fg_module_interface";

// The interface table of `fileName` (e.g. "formgate_tls.so") for `version`, from the first of
// `directories` that holds the file; null with the reason in `error` when the file is in none
// of them, cannot be loaded, exports no entry or has no table of that version. Thread-safe.
const void* OpenModuleInterface(std::string_view fileName, const std::vector<std::string>& directories,
                                unsigned version, std::string& error);

// The same with the table's type, for the caller that knows it.
template <typename Table>
const Table* OpenModule(std::string_view fileName, const std::vector<std::string>& directories, unsigned version,
                        std::string& error) {
    return static_cast<const Table*>(OpenModuleInterface(fileName, directories, version, error));
}

}  // namespace platform
