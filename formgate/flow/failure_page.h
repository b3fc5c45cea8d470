// The failure page of a refused or abandoned request, and its level-1 log entry. Refusals
// (refusal.h) write it, also for a RequestEnd that carries a failure message.
#pragma once

#include <string_view>

#include "formgate/flow/http_status.h"

class CgiRequest;
struct MailJob;

// Writes the page, with `message` (HTML of the system's own, written unchanged) to standard
// output and logs "Quillpost Failed: <message>"; `status` as for WritePageHead. Always 1.
int WriteFailurePage(const CgiRequest& request, const MailJob& job, std::string_view message,
                     const AnswerStatus* status = nullptr);

// The failure's log entry alone, for an answer without the page (JSON).
void LogFailure(const MailJob& job, std::string_view message);
