// The form section step, once the form data is read: with [Form NAME] sections in QUILPT.ini, a
// request whose FORM names one (letter case aside) takes the section's directives in place of
// the page's fields, each page field it overrides logged at level 5, and the section's settings in
// place of [Quillpost]'s. A FORM that names no section is refused with Status 404. Without form
// sections, or without FORM, nothing changes.
#pragma once

class CgiRequest;
struct MailJob;
struct Settings;

inline constexpr const char* kUnknownFormMessage = "This request names a form that is not configured here.";

// Returns with `settings` those of the request's form; otherwise the request ends here (RequestEnd).
void SelectForm(CgiRequest& request, MailJob& job, Settings& settings);
