// The one way a step refuses a request: the failure page with the refusal's message or, for a
// request that wants JSON, the JSON answer {"ok":false,"error":...}; either way one level-1 log
// entry "Quillpost Failed: <message>". Today's refusals keep their pages without a Status line;
// the limits' pages (413, 429) carry theirs. Every refusal answers through here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formgate/flow/http_status.h"

class CgiRequest;
struct MailJob;

// Built with designated initializers; what is left out keeps the value given here.
struct Refusal {
    HttpStatus status = kStatusForbidden;
    std::string_view error = {};            // the JSON answer's "error"
    std::string message = {};               // HTML of the system's own; plain text but for the field list
    bool statusOnPage = false;              // the failure page carries the status (and extra headers) too
    std::vector<std::string> fields = {};   // set: the JSON answer lists these instead of the message
    std::string extraHeaders = {};          // whole header lines, e.g. "Retry-After: 60\n"
};

// Writes the answer and the log entry.
void WriteRefusal(const CgiRequest& request, const MailJob& job, const Refusal& refusal);

// WriteRefusal, then the request ends (RequestEnd).
[[noreturn]] void Refuse(const CgiRequest& request, const MailJob& job, const Refusal& refusal);
