/*
 * Writes a fixed HTML page around the message, after WritePageHead has begun it, and then logs the
 * same message through LogFailure.
 */
#include "formgate/flow/failure_page.h"

#include <cstdio>
#include <string>

#include "formgate/base/log_file.h"
#include "formgate/flow/page_head.h"
#include "formgate/request/cgi_request.h"

int WriteFailurePage(const CgiRequest& request, std::string_view charset, const MailJob& job, std::string_view message,
                     const AnswerStatus* status) {
    WritePageHead(request, charset, stdout, status);
    std::fputs("<CENTER>\n", stdout);
    std::fputs("<H1>Form Was Not Processed</H1><P>\n", stdout);
    // Written by length, because a string_view need not end in a null byte.
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputs("</CENTER>", stdout);
    std::fputs("</BODY>\n", stdout);
    std::fputs("</HTML>\n", stdout);
    LogFailure(job, message);
    return 1;
}

void LogFailure(const MailJob& job, std::string_view message) {
    // Copied into a std::string to give %s a terminated text.
    WriteLog(job, kLogFailure, "Quillpost Failed: %s", std::string(message).c_str());
}
