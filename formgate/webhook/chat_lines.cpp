/*
 * Builds the title, field and file lines in that order, passing submitted text as Value and the
 * fixed wording and marks as Markup.
 */
#include "formgate/webhook/chat_lines.h"

#include <string>

void AddSubmissionLines(ChatText& text, const WebhookSubmission& submission, std::string_view bold) {
    const std::string open = std::string(bold) + "New form submission";
    const std::string form = submission.form ? ": " : "";
    const std::string receipt = submission.receipt ? " (receipt " : "";
    text.AddLine({Markup(open), Markup(form), Value(submission.form.value_or("")), Markup(receipt),
                  Value(submission.receipt.value_or("")), Markup(submission.receipt ? ")" : ""), Markup(bold)});
    const std::string close = ":" + std::string(bold) + " ";
    for (const WebhookField& field : submission.fields) {
        // With "*" as the mark, field "city" with value "Rome" gives "*city:* Rome". Once the text
        // is full AddLine returns false, and the remaining fields and files are left out.
        if (!text.AddLine({Markup(bold), Value(field.name), Markup(close), Value(field.value)})) return;
    }
    for (const WebhookFile& file : submission.files) {
        const std::string size = " (" + std::to_string(file.size) + " bytes)";
        if (!text.AddLine({Markup(bold), Markup("File"), Markup(close), Value(file.name), Markup(size)})) return;
    }
}
