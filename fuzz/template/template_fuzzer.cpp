// Fuzzes the template engine and the condition evaluator: the input is a query string (the
// form's variables), a zero byte, then the template text, which is also evaluated as a condition.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "formgate/request/cgi_request.h"
#include "formgate/template/condition.h"
#include "formgate/template/pending_attachment.h"
#include "formgate/template/template_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::FILE* const sink = std::fopen("/dev/null", "w");
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string query = "QUERY_STRING=" + std::string(input.substr(0, split));
    std::string text(split == std::string_view::npos ? std::string_view() : input.substr(split + 1));

    const char* environment[] = {query.c_str(), "REMOTE_ADDR=127.0.0.1", nullptr};
    CgiRequest request;
    request.InitializeFrom(environment, nullptr, ", ");
    EvaluateCondition(request, text);
    if (!text.empty()) {
        std::FILE* stream = fmemopen(text.data(), text.size(), "r");
        ProcessTemplate(request, stream, sink);
        std::fclose(stream);
    }
    TakePendingAttachmentPath();
    return 0;
}
