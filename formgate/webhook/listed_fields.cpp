/*
 * Visits a request's form fields in one of two ways: with SORTORDER given, the names it lists in
 * that order, otherwise the request's own fields without the directives in the table.
 */
#include "formgate/webhook/listed_fields.h"

#include <array>
#include <string>
#include <unordered_set>

#include "formgate/base/text.h"
#include "formgate/request/cgi_request.h"
#include "platform/ascii.h"

namespace {

constexpr std::array<std::string_view, 11> kListedOutDirectives = {
    "TEXTCOLOR", "RECIPIENT", "BGIMAGE", "LINKBACKTEXT", "LINKBACK", "SUBJECT",
    "REDIRECT",  "SORTORDER", "REQUIRED", "FULLHEAD",    "BGCOLOR",
};

bool IsListedOutDirective(std::string_view name) {
    for (std::string_view directive : kListedOutDirectives) {
        if (platform::EqualsIgnoreCase(name, directive)) return true;
    }
    return false;
}

}  // namespace

void ForEachListedField(const CgiRequest& request, const std::function<void(std::string_view, std::string_view)>& visit) {
    if (request.HasFormValue("SORTORDER")) {
        const std::string order = request.GetFormValue("SORTORDER");
        std::unordered_set<std::string> listed;
        for (std::string_view name : SplitItems(order, kListSeparators)) {
            // The set holds upper-case names, so the list Name, Email, NAME visits Name and Email
            // once each. Listed names skip the directive table, so a callback that wants no
            // directives must filter them itself, as GatherSubmission does.
            if (listed.insert(platform::AsciiUpper(name)).second) visit(name, request.GetFormValue(name));
        }
        return;
    }
    request.ForEachFormValue([&](std::string_view name, std::string_view value) {
        if (!IsListedOutDirective(name)) visit(name, value);
    });
}
