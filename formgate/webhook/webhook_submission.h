// The submission as a webhook tells it, gathered from the request once its checks have passed:
// the form's name (its [Form NAME] section's, else its FORM field's), the receipt number, the
// fields in the mail's listing order (so never one the form's section set) without the
// directives that steer formgate (EMAIL stays: it is the visitor's own address) or the CAPTCHA
// token, and each uploaded file with its size and SHA-256.
#pragma once

#include <ctime>
#include <string>

#include "formgate/webhook/webhook_payload.h"

class CgiRequest;
struct Settings;

// False with the reason when an uploaded file cannot be read.
bool GatherSubmission(const CgiRequest& request, const Settings& settings, std::time_t received,
                      WebhookSubmission& submission, std::string& error);
