#include "formgate/mail/message/form_fields.h"

#include <array>
#include <string_view>
#include <unordered_set>

#include "formgate/base/html_escape.h"
#include "formgate/base/text.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/ini_sections.h"
#include "platform/ascii.h"

namespace {

// Layout directives that only steer the pages and the mail header, so the whole-map listing
// leaves them out.
constexpr std::array<std::string_view, 11> kListedOutDirectives = {
    "TEXTCOLOR", "RECIPIENT", "BGIMAGE", "LINKBACKTEXT", "LINKBACK", "SUBJECT",
    "REDIRECT",  "SORTORDER", "REQUIRED", "FULLHEAD",    "BGCOLOR",
};

// Every directive: the layout ones and those that steer the send, the pages and the checks.
constexpr std::array<std::string_view, 17> kDirectives = {
    "TEXTCOLOR",    "RECIPIENT",  "BGIMAGE",      "LINKBACKTEXT",    "LINKBACK",     "SUBJECT",
    "REDIRECT",     "SORTORDER",  "REQUIRED",     "FULLHEAD",        "BGCOLOR",      "REDIR_MISSING",
    "TEMPLATE_WEB", "PGP_TARGET", "DISABLE_MAIL", "DEBUG_VARIABLES", "DEFAULTEMAIL",
};

template <std::size_t N>
bool IsAmong(std::string_view name, const std::array<std::string_view, N>& names) {
    for (std::string_view listed : names) {
        if (platform::EqualsIgnoreCase(name, listed)) return true;
    }
    return false;
}

bool IsListedOutDirective(std::string_view name) { return IsAmong(name, kListedOutDirectives); }

// What a form's section set, and its FORM, is the owner's and no data of the visitor's.
bool IsOwnersField(const CgiRequest& request, std::string_view name) {
    return request.IsOwnerFormValue(name) || (!request.FormName().empty() && platform::EqualsIgnoreCase(name, kFormField));
}

}  // namespace

bool IsSteeringField(const CgiRequest& request, std::string_view name) {
    return IsAmong(name, kDirectives) || IsOwnersField(request, name);
}

int ListFormFields(const CgiRequest& request, std::FILE* output, const char* lineFormat, FieldEscaping escaping) {
    ForEachListedField(request, [&](std::string_view name, std::string_view value) {
        const bool html = escaping == FieldEscaping::kHtml;
        const std::string shownName = html ? EscapeHtml(name) : std::string(name);
        const std::string shownValue = html ? EscapeHtml(value) : std::string(value);
        std::fprintf(output, lineFormat, shownName.c_str(), shownValue.c_str());
    });
    return 1;
}

void ForEachListedField(const CgiRequest& request,
                        const std::function<void(std::string_view name, std::string_view value)>& visit) {
    if (request.HasFormValue("SORTORDER")) {
        const std::string order = request.GetFormValue("SORTORDER");
        // A name listed again is not listed again: repeating one large field would otherwise
        // make a mail (and temporary files) thousands of times the size of the request.
        std::unordered_set<std::string> listed;
        for (std::string_view name : SplitItems(order, kListSeparators)) {
            if (listed.insert(platform::AsciiUpper(name)).second && !IsOwnersField(request, name)) {
                visit(name, request.GetFormValue(name));
            }
        }
        return;
    }
    request.ForEachFormValue([&](std::string_view name, std::string_view value) {
        if (!IsListedOutDirective(name) && !IsOwnersField(request, name)) {
            visit(name, value);
        }
    });
}
