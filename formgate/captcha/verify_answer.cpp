/*
 * Turns the service's JSON answer into a verdict. ReadVerifyAnswer decides, and for a refusal
 * ErrorCodes lists the reasons, each passed through LoggableCode.
 */
#include "formgate/captcha/verify_answer.h"

#include <nlohmann/json.hpp>
#include <string>

namespace {

// Cuts a code to 64 characters and masks the rest of its oddities one for one, so "bad code\n" is
// shown as "bad?code?".
std::string LoggableCode(const std::string& code) {
    std::string shown;
    for (char c : code.substr(0, 64)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        shown += plain ? c : '?';
    }
    return shown;
}

std::string ErrorCodes(const nlohmann::json& answer) {
    const auto codes = answer.find("error-codes");
    if (codes == answer.end() || !codes->is_array() || codes->empty()) return "no error codes";
    std::string list = "error codes:";
    std::size_t shown = 0;
    for (const nlohmann::json& code : *codes) {
        // The count is compared before it is raised, so eight codes are listed and a ninth ends
        // the loop.
        if (shown++ == kMaxErrorCodesShown) break;
        list += " " + (code.is_string() ? LoggableCode(code.get<std::string>()) : std::string("?"));
    }
    return list;
}

}  // namespace

SiteverifyVerdict ReadVerifyAnswer(std::string_view body) {
    // With false as the third argument a syntax error yields a discarded value instead of an
    // exception.
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) return {false, "the answer is not a JSON object"};
    const auto success = answer.find("success");
    if (success == answer.end() || !success->is_boolean()) return {false, "the answer has no boolean success"};
    if (success->get<bool>()) return {true, {}};
    return {false, "success false, " + ErrorCodes(answer)};
}
