// The settings of one run: section [Quillpost] of QUILPT.ini, read once per request into one
// Settings record (ReadSettings in settings_reader.h). kKnownSettings is the one list of the keys
// formgate knows, with their defaults and meanings: a new key is one line there and one member
// here. KnownSettings() hands the list to whoever checks or documents an initialisation file.
#pragma once

#include <span>
#include <string>
#include <string_view>

inline constexpr const char* kIniSection = "Quillpost";
inline constexpr const char* kDefaultPgpDirectory = "/usr/local/pgp/";
inline constexpr const char* kDefaultTemplateDirectory = "./Harlon/Templates/";
inline constexpr const char* kDefaultLogFile = "HARLON.LOG";
inline constexpr const char* kDefaultSender = "formgate@localhost";
inline constexpr const char* kDefaultSmtpHost = "mail";
inline constexpr int kDefaultMaxMailBytes = 4194304;

// Each text at most kMaxPath characters.
struct Settings {
    std::string pgpDirectory;  // ends in '/' unless empty
    std::string tempDirectory;
    std::string logFile;
    std::string sender;
    int logLevel = 1;
    std::string templateDirectory;
    std::string smtpHost;
    std::string allowedReferrers;
    std::string defaultRecipient;
    std::string allowedRecipients;  // addresses and @domain entries the form may mail to
    int maxMailBytes = kDefaultMaxMailBytes;  // a mail body above this is not sent
    std::string debugVariables = "on";        // "off": DEBUG_VARIABLES is an ordinary field
    std::string smtpSecurity;       // none, starttls or tls
    std::string smtpUser;           // empty: no login
    std::string smtpPasswordFile;
    std::string caFile;             // empty: the system's trusted certificates
    std::string heloName;           // empty: the host name
    int maxUploadBytes = 0;         // per uploaded file
    int maxUploads = 0;             // files per form
    int maxRequestBytes = 0;        // kBodyKindLimit: the default of the body's kind (body_limit.h)
    std::string uploadTypes;        // allowed file name extensions; empty: any
};

// MaxMailBytes as a limit: a value below 1 counts as the default.
inline long long MailByteLimit(const Settings& settings) {
    return settings.maxMailBytes > 0 ? settings.maxMailBytes : kDefaultMaxMailBytes;
}

// One key of section [Quillpost]. It fills the text member or the number member it names (a
// number is the decimal integer at the start of the value); a key with neither is read by its
// own module (the receipt counter).
struct KnownSetting {
    std::string_view name;      // compared without regard to letter case
    std::string_view fallback;  // the value when the key is absent
    std::string_view meaning;   // one line, for lists of the keys
    std::string Settings::*text = nullptr;
    int Settings::*number = nullptr;
};

// The fallback of MaxRequestBytes: each kind of body has its own default (body_limit.h).
inline constexpr int kBodyKindLimit = -1;

// The fallback of TEMP: an absent TEMP means the current directory of the run.
inline constexpr std::string_view kCurrentDirectoryFallback = "(the current directory)";

inline constexpr KnownSetting kKnownSettings[] = {
    {"PGP_Path", kDefaultPgpDirectory, "directory of the pgp program used for PGP_TARGET", &Settings::pgpDirectory},
    {"TEMP", kCurrentDirectoryFallback, "directory of a send's temporary files", &Settings::tempDirectory},
    {"LOGFILE", kDefaultLogFile, "log file; NUL discards, CON writes to standard error", &Settings::logFile},
    {"DEFAULTSENDER", kDefaultSender, "envelope sender when the mail's header names none", &Settings::sender},
    {"LOG_LEVEL", "1", "what is logged: 1 failures, 5 progress, 15 details", nullptr, &Settings::logLevel},
    {"TEMPLATE_DIR", kDefaultTemplateDirectory, "directory of the TEMPLATE_WEB templates; must end in /",
     &Settings::templateDirectory},
    {"SMTP", kDefaultSmtpHost, "mail server: host name, IPv4 address or [IPv6 address], optionally :port",
     &Settings::smtpHost},
    {"Referers", "", "hosts whose pages may post; empty accepts every page", &Settings::allowedReferrers},
    {"DefaultRecipient", "", "recipient when the form names none; empty means webmaster", &Settings::defaultRecipient},
    {"AllowedRecipients", "", "addresses and @domain entries a form's RECIPIENT may name",
     &Settings::allowedRecipients},
    {"ReceiptNumber", "1", "the next receipt number; formgate advances it"},
    {"MaxMailBytes", "4194304", "the largest mail body sent; a larger form gets a failure page", nullptr,
     &Settings::maxMailBytes},
    {"DebugVariables", "on", "off makes DEBUG_VARIABLES an ordinary field, for production sites",
     &Settings::debugVariables},
    {"SMTP_Security", "none", "none: plain SMTP with HELO; starttls: EHLO, then STARTTLS required; tls: TLS from the first byte (port 465)",
     &Settings::smtpSecurity},
    {"SMTP_User", "", "user name of the login to the mail server; empty: no login", &Settings::smtpUser},
    {"SMTP_PasswordFile", "", "file whose first line is the login's password; refused when others may read it",
     &Settings::smtpPasswordFile},
    {"CAFile", "", "PEM file of the certificates trusted for the mail server; empty: the system's", &Settings::caFile},
    {"HeloName", "", "the name sent with HELO or EHLO; empty: the host name", &Settings::heloName},
    {"MaxUploadBytes", "10485760", "largest file a multipart form may upload, in bytes", nullptr,
     &Settings::maxUploadBytes},
    {"MaxUploads", "5", "most files one multipart form may upload", nullptr, &Settings::maxUploads},
    {"MaxRequestBytes", "-1" /* kBodyKindLimit */, "largest multipart body; absent: MaxUploads x MaxUploadBytes + 1 MB", nullptr,
     &Settings::maxRequestBytes},
    {"UploadTypes", "", "file name extensions uploads may have, e.g. pdf,jpg,png; empty: any", &Settings::uploadTypes},
};

std::span<const KnownSetting> KnownSettings();

// The known key of that name (any letter case), or nullptr.
const KnownSetting* FindKnownSetting(std::string_view name);
