// The configuration step of a request, run once after InitMailJob: reads QUILPT.ini once into the
// Settings record, gives the mail job its five configured fields, advances the receipt counter
// when the form asks for a receipt number, and completes the form's EMAIL and RECIPIENT.
#pragma once

#include <string>

#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"

struct MailJob;

// Searches for QUILPT.ini and applies it. Always 1.
int ReadConfiguration(MailJob& job, CgiRequest& request, Settings& settings);

// The same with a given initialisation file (empty: none found) and a given current directory.
void ApplyConfiguration(const std::string& iniPath, const std::string& currentDirectory, MailJob& job,
                        CgiRequest& request, Settings& settings);
