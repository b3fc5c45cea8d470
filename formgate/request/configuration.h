// The configuration step of a request, in the two halves the driver runs around the read of the
// form data: ReadConfiguration reads QUILPT.ini once into the Settings record and gives the mail
// job its configured fields (the five of old and those of a submission to a provider); no form
// value is needed for that, so limits on the body, TEMP and the upload limits are known before
// the body is read. CompleteFormValues then hands out the receipt number when the form asks for
// one (unless it comes from the submission store, a step of the flow) and completes the form's
// EMAIL and RECIPIENT.
#pragma once

#include <string>

#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"

struct MailJob;

// What CompleteFormValues does with a RECEIPT_NUMBER: advance the counter, or only show the next
// number (a submission that will not be mailed must not use one up).
enum class ReceiptUse { kAdvance, kShowOnly };

// Searches for QUILPT.ini and reads it; returns its path (empty: none found).
std::string ReadConfiguration(MailJob& job, Settings& settings);

// The same with a given initialisation file (empty: none found) and a given current directory.
void ApplySettings(const std::string& iniPath, const std::string& currentDirectory, MailJob& job, Settings& settings);

// The form values the configuration sets, after the form data has been read.
void CompleteFormValues(const std::string& iniPath, const MailJob& job, CgiRequest& request, const Settings& settings,
                        ReceiptUse receiptUse);

// Both halves.
void ApplyConfiguration(const std::string& iniPath, const std::string& currentDirectory, MailJob& job,
                        CgiRequest& request, Settings& settings);
