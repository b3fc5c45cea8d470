/*
 * Turns a refusal into a JSON answer or an HTML failure page, as the client prefers, and can then
 * end the request.
 */
#include "formgate/flow/refusal.h"

#include "formgate/base/request_end.h"
#include "formgate/base/text.h"
#include "formgate/flow/failure_page.h"
#include "formgate/flow/json_answer.h"

namespace {

std::string JsonBody(const Refusal& refusal) {
    std::string body = "{\"ok\":false,\"error\":" + JsonString(refusal.error);
    if (!refusal.fields.empty()) {
        body += ",\"fields\":[";
        for (std::size_t i = 0; i < refusal.fields.size(); ++i) {
            // Two fields a and b give ["a","b"]; the comma goes before each entry but the first.
            body += (i == 0 ? "" : ",") + JsonString(refusal.fields[i]);
        }
        body += "]";
    } else {
        body += ",\"message\":" + JsonString(Trim(refusal.message, kWhiteSpace));
    }
    return body + "}";
}

}  // namespace

void WriteRefusal(const CgiRequest& request, const MailJob& job, const Refusal& refusal) {
    // Holds a view of the refusal's header text, so it must not outlive the refusal.
    const AnswerStatus status{refusal.status, refusal.extraHeaders};
    if (WantsJson(request)) {
        WriteJsonAnswer(status, JsonBody(refusal));
        LogFailure(job, refusal.message);
    } else {
        WriteFailurePage(request, job, refusal.message, refusal.statusOnPage ? &status : nullptr);
    }
}

void Refuse(const CgiRequest& request, const MailJob& job, const Refusal& refusal) {
    WriteRefusal(request, job, refusal);
    // Must not return, since Refuse is declared noreturn and callers rely on that.
    EndRequest();
}
