// The lines of a chat message that the slack and discord formats share: the title (the form's
// name and the receipt number when there are such), one line per field and one per file, each
// with the service's own marks of emphasis around the name.
#pragma once

#include <string_view>

#include "formgate/webhook/chat_text.h"
#include "formgate/webhook/webhook_payload.h"

// `bold` is the service's mark of strong text, put on both sides of the title and of each name.
void AddSubmissionLines(ChatText& text, const WebhookSubmission& submission, std::string_view bold);
