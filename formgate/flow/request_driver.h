// The request driver: the fixed order of the steps of one formgate run. It owns the run's request,
// settings and mail job and hands them to the steps that need them. The checks run in this
// order: size limit (before the body is read), the form's section (FORM), referrer, honeypot,
// rate limit, CAPTCHA, recipients (and redirections), required fields; then the mail is sent and
// the webhooks are posted (formgate/webhook/webhook_step.h). A step ends the run early by throwing
// RequestEnd; an end that carries a message is a failure of the send step, which the driver
// answers (page, or JSON 502; 413 for MaxMailBytes). Every way out, success included, gives kExitStatus.
#pragma once

#include "formgate/base/request_end.h"

// Runs the steps on the process's environment and standard input; returns kExitStatus.
int RunRequest();
