// The json format: the submission as the receiver's program reads it.
#include <nlohmann/json.hpp>

#include "formgate/webhook/webhook_payload.h"
#include "platform/utc_time.h"

namespace {

// An absent text becomes null while a given one stays a string even when it is empty, so the
// receiver can tell the two apart.
nlohmann::ordered_json TextOrNull(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string JsonPayload(const WebhookSubmission& submission) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    for (const WebhookField& field : submission.fields) fields.push_back({{"name", field.name}, {"value", field.value}});
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const WebhookFile& file : submission.files) {
        files.push_back({{"name", file.name}, {"size", file.size}, {"sha256", file.sha256}});
    }
    // ordered_json keeps the keys in the order written here; the library's plain json type would
    // sort them by name.
    const nlohmann::ordered_json body = {{"form", TextOrNull(submission.form)},
                                         {"receipt", TextOrNull(submission.receipt)},
                                         {"received", platform::Rfc3339Utc(submission.received)},
                                         {"fields", std::move(fields)},
                                         {"files", std::move(files)}};
    // The output is compact, with UTF-8 left as it is. Without the replace handler, dump would
    // throw on a value that is not valid UTF-8.
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
