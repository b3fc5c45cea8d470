// The loader tests' module: a string and an exception inside, only C types through the table.
#include "tests/platform/sample_module.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/loadable_module.h"

namespace {

std::size_t Greet(const char* name, char* out, std::size_t size) {
    std::string text;
    try {
        if (*name == '\0') throw std::invalid_argument("no name");
        text = std::string("hello, ") + name;
    } catch (const std::invalid_argument&) {
        text = "caught";
    }
    if (size > 0) {
        std::size_t count = text.size() < size ? text.size() : size - 1;
        std::memcpy(out, text.data(), count);
        out[count] = '\0';
    }
    return text.size();
}

constexpr SampleModuleTable kTable{Greet};

}  // namespace

FG_MODULE_ENTRY const void* fg_module_interface(unsigned version) {
    return version == kSampleModuleVersion ? &kTable : nullptr;
}
