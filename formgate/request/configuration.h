// The initialisation file QUILPT.ini (section Quillpost) and the process-wide settings it fills.
// ReadConfiguration runs once per request, after InitMailJob; it sets five mail job fields, the
// settings below, advances the receipt counter when the form asks for a receipt number, and
// completes the form's EMAIL and RECIPIENT.
#pragma once

#include <string>

#include "formgate/request/cgi_request.h"

struct MailJob;

inline constexpr int kDefaultMaxMailBytes = 4194304;

// Each at most kMaxPath characters; valid for the whole run once ReadConfiguration has run.
struct Settings {
    std::string pgpDirectory;
    std::string templateDirectory;
    std::string allowedReferrers;
    std::string defaultRecipient;
    std::string allowedRecipients;  // addresses and @domain entries the form may mail to
    long long maxMailBytes = kDefaultMaxMailBytes;  // a mail body above this is not sent
    bool debugVariables = true;     // false: DEBUG_VARIABLES is an ordinary field
};

Settings& TheSettings();

inline constexpr const char* kIniSection = "Quillpost";
inline constexpr const char* kDefaultPgpDirectory = "/usr/local/pgp/";
inline constexpr const char* kDefaultTemplateDirectory = "./Harlon/Templates/";
inline constexpr const char* kDefaultLogFile = "HARLON.LOG";
inline constexpr const char* kDefaultSender = "formgate@localhost";
inline constexpr const char* kDefaultSmtpHost = "mail";

// Searches for QUILPT.ini and applies it to the job, TheRequest() and TheSettings(). Always 1.
int ReadConfiguration(MailJob& job);

// The same with a given initialisation file (empty: none found) and a given current directory.
void ApplyConfiguration(const std::string& iniPath, const std::string& currentDirectory, MailJob& job,
                        CgiRequest& request, Settings& settings);
