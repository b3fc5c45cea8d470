/*
 * Prints the response headers and the opening tags of an HTML page, up to and including the BODY
 * tag. The caller writes the content and closing tags afterwards to the same stream.
 */
#include "formgate/flow/page_head.h"

#include <string>
#include <string_view>

#include "formgate/base/html_escape.h"
#include "formgate/request/cgi_request.h"

namespace {

// Writes ` ATTRIBUTE="value"` when the form gives the variable a non-empty value.
void WriteBodyAttribute(const CgiRequest& request, std::FILE* output, std::string_view attribute,
                        std::string_view variable) {
    if (request.HasFormValue(variable)) {
        // The attribute name is a view without a guaranteed terminating NUL, hence the explicit
        // length.
        std::fprintf(output, " %.*s=\"%s\"", static_cast<int>(attribute.size()), attribute.data(),
                     EscapeHtml(request.GetFormValue(variable)).c_str());
    }
}

}  // namespace

int WritePageHead(const CgiRequest& request, std::FILE* output, const AnswerStatus* status) {
    // The 200 fallback shows only with FULLHEAD; without it, a null status prints no status line.
    const std::string statusText = StatusText(status != nullptr ? status->status : kStatusOk);
    if (request.HasFormValue("FULLHEAD")) {
        std::fprintf(output, "HTTP/1.0 %s\n", statusText.c_str());
    } else if (status != nullptr) {
        std::fprintf(output, "Status: %s\n", statusText.c_str());
    }
    // Must come before the Content-Type line, whose second newline ends the headers; later lines
    // would become page text.
    if (status != nullptr) std::fwrite(status->extraHeaders.data(), 1, status->extraHeaders.size(), output);
    std::fputs("Content-Type: text/html\n\n", output);
    std::fputs("<HTML>\n", output);
    std::fputs("<BODY", output);
    WriteBodyAttribute(request, output, "BGCOLOR", "BGCOLOR");
    WriteBodyAttribute(request, output, "BACKGROUND", "BGIMAGE");
    WriteBodyAttribute(request, output, "TEXT", "TEXTCOLOR");
    std::fputs(">\n", output);
    return 1;
}
