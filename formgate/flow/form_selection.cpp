/*
 * Swaps a request over to the form section it names. Directives go into the request first, then
 * the settings are replaced as a whole, so later steps need not know that a section was involved.
 */
#include "formgate/flow/form_selection.h"

#include <string>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/flow/refusal.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/ini_sections.h"
#include "formgate/request/settings.h"
#include "formgate/request/settings_reader.h"

void SelectForm(CgiRequest& request, MailJob& job, Settings& settings) {
    if (settings.forms.empty() || !request.HasFormValue(kFormField)) return;
    const std::string asked = request.GetFormValue(kFormField);
    const FormSection* form = FindFormSection(settings.forms, asked);
    if (form == nullptr) {
        WriteLog(job, kLogFailure, "FORM \"%s\" names no [Form ...] section of QUILPT.ini.\n", asked.c_str());
        Refuse(request, job,
               {.status = kStatusNotFound, .error = "form", .message = kUnknownFormMessage, .statusOnPage = true});
    }
    const std::string name = form->name;
    WriteLog(job, kLogProgress, "Form %s: the directives and settings of [Form %s].\n", name.c_str(), name.c_str());
    for (const std::string_view directive : kFormDirectives) {
        const std::string* value = form->Find(directive);
        // A directive the section leaves out keeps the page's value, if there is one.
        if (value == nullptr) continue;
        if (request.HasFormValue(directive)) {
            WriteLog(job, kLogProgress, "Form %s: the page's %.*s is overridden by the form's section.\n",
                     name.c_str(), static_cast<int>(directive.size()), directive.data());
        }
        request.SetOwnerFormValue(directive, *value);
    }
    request.SetFormName(name);
    Settings own = SettingsOfForm(settings, *form);  // `form` lies inside `settings`
    // Replacing `settings` also replaces the list that `form` points into, so `form` must not be
    // used from here on.
    settings = std::move(own);
    // Taken again because the section may set another charset than the general settings.
    job.pageCharset = settings.charset;
}
