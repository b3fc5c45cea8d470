// The request parser on hostile input. The input is an environment block, one "NAME=value" entry
// per line, then a zero byte, then the body on standard input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formgate/request/cgi_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::size_t split = bytes.find('\0');
    std::string environmentText = bytes.substr(0, split);
    std::string body = split == std::string::npos ? std::string() : bytes.substr(split + 1);

    std::vector<std::string> entries;
    for (std::size_t start = 0; start <= environmentText.size();) {
        std::size_t end = environmentText.find('\n', start);
        if (end == std::string::npos) end = environmentText.size();
        entries.push_back(environmentText.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> envp;
    for (const std::string& entry : entries) envp.push_back(entry.c_str());
    envp.push_back(nullptr);

    std::FILE* input = body.empty() ? nullptr : fmemopen(body.data(), body.size(), "r");
    CgiRequest request;
    request.InitializeFrom(envp.data(), input, ", ");
    if (input != nullptr) std::fclose(input);

    static std::FILE* sink = std::fopen("/dev/null", "w");
    request.DumpFormData(sink);
    request.DumpEnvironment(sink);
    request.ForEachFormValue([&](std::string_view name, std::string_view value) {
        if (request.GetFormValue(name) != value) __builtin_trap();  // every listed name is found again
    });
    return 0;
}
