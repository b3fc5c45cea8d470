/*
 * Lets template tests run in memory, with a made-up environment in place of the process's own.
 * Expand combines the parts: it opens the template text as a stream and runs ProcessTemplate
 * inside Capture, which returns the bytes written.
 */
#include "tests/template/request_fixture.h"

#include <cstdlib>

#include "formgate/request/cgi_request.h"
#include "formgate/template/template_engine.h"

namespace fgtest {

std::unique_ptr<CgiRequest> MakeRequest(const std::string& query, std::vector<std::string> environment) {
    environment.push_back("QUERY_STRING=" + query);
    std::vector<const char*> envp;
    // The pointers are gathered after the last push_back, since growing the vector could move the
    // strings they lead to.
    for (const std::string& entry : environment) envp.push_back(entry.c_str());
    envp.push_back(nullptr);
    auto request = std::make_unique<CgiRequest>();
    request->InitializeFrom(envp.data(), nullptr, ", ");
    return request;
}

std::string Capture(const std::function<void(std::FILE*)>& write) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&bytes, &size);
    if (stream == nullptr) std::abort();
    write(stream);
    // Closing flushes the stream and makes `bytes` and `size` final, so it must come before they
    // are read. The buffer is then the caller's to free.
    std::fclose(stream);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

std::string Expand(CgiRequest& request, const std::string& templateText) {
    std::string input = templateText;
    return Capture([&](std::FILE* output) {
        // fmemopen may refuse a size of zero, so /dev/null serves as the empty template.
        std::FILE* stream = input.empty() ? std::fopen("/dev/null", "r") : fmemopen(input.data(), input.size(), "r");
        if (stream == nullptr) std::abort();
        ProcessTemplate(request, stream, output);
        std::fclose(stream);
    });
}

}  // namespace fgtest
