/*
 * Looks up the configured names in their written order and stops at the first that has a value.
 */
#include "formgate/flow/honeypot_check.h"

#include "formgate/base/text.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"

std::string FilledHoneypotField(const CgiRequest& request, const Settings& settings) {
    for (std::string_view name : SplitItems(settings.honeypotFields, kListSeparators)) {
        if (request.HasFormValue(name)) return std::string(name);
    }
    return {};
}
