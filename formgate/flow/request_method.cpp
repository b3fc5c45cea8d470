/*
 * Reads the request method to decide what may submit, and trims a finished answer to its header
 * lines. The driver tests the method before it reads the body and calls AnswerHead last, on the
 * captured output.
 */
#include "formgate/flow/request_method.h"

#include <algorithm>

#include "formgate/flow/refusal.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"

bool IsHeadRequest(const CgiRequest& request) {
    return platform::EqualsIgnoreCase(request.GetEnvValue("REQUEST_METHOD"), "HEAD");
}

void EnforcePostOnly(const CgiRequest& request, const MailJob& job, const Settings& settings) {
    // With off, HEAD is refused just as GET is; any other value lets every method through.
    if (!platform::EqualsIgnoreCase(settings.acceptGet, "off")) return;
    if (platform::EqualsIgnoreCase(request.GetEnvValue("REQUEST_METHOD"), "POST")) return;
    Refuse(request, job,
           {.status = kStatusMethodNotAllowed,
            .error = "method",
            .message = kPostOnlyMessage,
            .statusOnPage = true,
            .extraHeaders = "Allow: POST\n"});
}

std::string_view AnswerHead(std::string_view answer) {
    std::size_t lf = answer.find("\n\n");
    std::size_t crlf = answer.find("\r\n\r\n");
    // The earlier blank line wins: in "A: 1\r\n\r\nx\n\ny" the ends are 8 and 11, so the body's
    // own blank line is not taken.
    std::size_t end = std::min(lf == std::string_view::npos ? answer.size() : lf + 2,
                               crlf == std::string_view::npos ? answer.size() : crlf + 4);
    return answer.substr(0, end);
}
