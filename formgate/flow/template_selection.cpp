/*
 * Turns the form's TEMPLATE_WEB value into the path that the result page later opens.
 */
#include "formgate/flow/template_selection.h"

#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"

int SelectTemplates(const CgiRequest& request, const Settings& settings, std::string& webTemplatePath) {
    // Cleared first, so a refused or absent name cannot leave an earlier path behind.
    webTemplatePath.clear();
    if (request.HasFormValue("TEMPLATE_WEB")) {
        const std::string name = request.GetFormValue("TEMPLATE_WEB");
        if (name.find("..") == std::string::npos) {
            webTemplatePath = settings.templateDirectory + name;
        }
    }
    return 1;
}
