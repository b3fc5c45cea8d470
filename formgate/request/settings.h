// The settings of one run: section [Quillpost] of QUILPT.ini, read once per request into one
// Settings record (ReadSettings in settings_reader.h) with the sections beside it (ini_sections.h).
// kKnownSettings is the one list of the keys formgate knows, with their defaults and meanings: a
// new key is one line there and one member here; wrapped in PerForm, a form section may set it
// too. KnownSettings() hands the list to whoever checks or documents an initialisation file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formgate/request/ini_sections.h"
#include "platform/text_limit.h"

inline constexpr const char* kIniSection = "Quillpost";
inline constexpr const char* kDefaultPgpDirectory = "/usr/local/pgp/";
inline constexpr const char* kDefaultTemplateDirectory = "./Harlon/Templates/";
inline constexpr const char* kDefaultLogFile = "HARLON.LOG";
inline constexpr const char* kDefaultSender = "formgate@localhost";
inline constexpr const char* kDefaultSmtpHost = "mail";
inline constexpr const char* kDefaultCharset = "utf-8";
inline constexpr int kDefaultMaxMailBytes = 4194304;
// A list of webhook URLs is longer than a path: a chat service's URL alone takes over 120.
inline constexpr std::size_t kMaxWebhookList = 2000;

// Each text at most its key's limit (kMaxPath characters unless the key says otherwise).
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
    std::string acceptGet = "on";             // "off": only POST submits; any other method gets 405
    std::string smtpSecurity;       // none, starttls or tls
    std::string smtpUser;           // empty: no login
    std::string smtpPasswordFile;
    std::string caFile;             // empty: the system's trusted certificates
    std::string heloName;           // empty: the host name
    std::string mailFrom;           // the site's own sender; empty: the visitor's EMAIL is From
    std::string mailFromName;       // the field whose value is From's display name
    std::string charset = kDefaultCharset;  // of the pages and of mail text; empty: bytes as before
    std::string dkimDomain;
    std::string dkimSelector;
    std::string dkimKeyFile;
    std::string spoolDir;           // empty: no spool, a failed send is the failure page
    int spoolExpireHours = 120;     // a spooled message older than this goes to failed/
    std::string sendmail;           // empty: formgate speaks SMTP itself
    std::string honeypotFields;
    std::string rateLimit;          // "N/SECONDS", empty: none
    std::string stateDirectory;     // empty: tempDirectory
    int maxRecipients = 0;          // 0: any number
    std::string captchaVerifyUrl;   // empty: no CAPTCHA check
    std::string captchaSecretFile;
    std::string captchaField;
    std::string allowedRedirects;
    int maxUploadBytes = 0;         // per uploaded file
    int maxUploads = 0;             // files per form
    int maxRequestBytes = 0;        // kBodyKindLimit: the default of the body's kind (body_limit.h)
    std::string uploadTypes;        // allowed file name extensions; empty: any
    std::string webhooks;           // URLs separated by blanks; empty: no webhook
    std::string webhookFormat;      // json, slack or discord
    std::string webhookSecretFile;  // empty: posts are not signed
    std::string recipientsOnlyAliases;  // "on": RECIPIENT may name aliases only
    std::string store;              // sqlite:PATH or postgresql:CONNINFO; empty: nothing kept
    std::string storePasswordFile;
    std::string storeSpam = "off";  // on: honeypot hits are kept too, marked as spam
    int storeRetentionDays = 0;     // 0: kept until removed by hand
    std::string receiptCounter = "file";  // store: receipt numbers from the store
    std::string rateLimitState = "file";  // store: the rate limit's counts in the store
    std::string receiptCounterFile;  // empty: the counter is ReceiptNumber in QUILPT.ini
    std::string delivery;           // direct or queue (delivery_mode.h)
    int queueScanSeconds = 60;      // queue serve's rescan of the spool
    int queueReuseMessages = 100;   // messages over one SMTP connection of queue serve
    int queueConnections = 4;       // connections (or Sendmail runs) of queue serve at once
    std::string queueAlertRecipient;  // notified when a mail moves to failed/; empty: nobody
    int queueAlertMinutes = 60;     // queue status --check: the longest wait that is fine

    std::vector<RecipientAlias> aliases;  // section [Recipients]
    std::vector<FormSection> forms;       // the [Form NAME] sections, the first of each name
};

// MaxMailBytes as a limit: a value below 1 counts as the default.
inline long long MailByteLimit(const Settings& settings) {
    return settings.maxMailBytes > 0 ? settings.maxMailBytes : kDefaultMaxMailBytes;
}

// One key of section [Quillpost]. It fills the text member or the number member it names (a
// number is the decimal integer at the start of the value); a key with neither is read by its
// own module (the receipt counter's ReceiptNumber).
struct KnownSetting {
    std::string_view name;      // compared without regard to letter case
    std::string_view fallback;  // the value when the key is absent
    std::string_view meaning;   // one line, for lists of the keys
    std::string Settings::*text = nullptr;
    int Settings::*number = nullptr;
    bool perForm = false;       // a [Form NAME] section may set it for its form
    std::size_t limit = platform::kMaxPath;  // of a text: the characters kept
};

// A key that a form section may set for its form, beating the value of [Quillpost].
constexpr KnownSetting PerForm(KnownSetting setting) {
    setting.perForm = true;
    return setting;
}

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
    {"AcceptGet", "on", "off: only a POST submits; a GET (a link, a previewer, a prefetch) gets 405 and sends nothing",
     &Settings::acceptGet},
    {"SMTP_Security", "none", "none: plain SMTP with HELO; starttls: EHLO, then STARTTLS required; tls: TLS from the first byte (port 465)",
     &Settings::smtpSecurity},
    {"SMTP_User", "", "user name of the login to the mail server; empty: no login", &Settings::smtpUser},
    {"SMTP_PasswordFile", "", "file whose first line is the login's password; refused when others may read it",
     &Settings::smtpPasswordFile},
    {"CAFile", "", "PEM file of the certificates trusted for the mail server, the CAPTCHA service and the webhooks; empty: the system's",
     &Settings::caFile},
    {"HeloName", "", "the name sent with HELO or EHLO; empty: the host's full name, else MailFrom's domain, else [address]",
     &Settings::heloName},
    PerForm({"MailFrom", "", "the site's own sender address; the visitor's EMAIL goes to Reply-To", &Settings::mailFrom}),
    PerForm({"MailFromName", "", "the form field whose value is the display name of From", &Settings::mailFromName}),
    PerForm({"Charset", kDefaultCharset, "character set of the pages and the mail text; empty keeps 8-bit text raw",
             &Settings::charset}),
    {"DKIM_Domain", "", "domain (d=) of the DKIM signature of every mail", &Settings::dkimDomain},
    {"DKIM_Selector", "", "selector (s=) of the DKIM signature", &Settings::dkimSelector},
    {"DKIM_KeyFile", "", "private key (PEM, RSA 2048+ or Ed25519) that signs; readable by its owner only",
     &Settings::dkimKeyFile},
    {"SpoolDir", "", "directory of the spool: each mail is kept there until delivered; empty: no spool",
     &Settings::spoolDir},
    {"SpoolExpireHours", "120", "hours a spooled mail is retried before it moves to failed/", nullptr,
     &Settings::spoolExpireHours},
    {"Sendmail", "", "program that takes each mail (-i -f SENDER -- RECIPIENT...) instead of SMTP, e.g. /usr/sbin/sendmail",
     &Settings::sendmail},
    PerForm({"Honeypot", "", "fields a person never fills; a filled one gets the success answer and no mail",
             &Settings::honeypotFields}),
    PerForm({"RateLimit", "", "N/SECONDS: accepted submissions per client address (IPv6 per /64); N at most 64",
             &Settings::rateLimit}),
    {"StateDir", "", "directory of the rate limit's state file; empty: TEMP", &Settings::stateDirectory},
    PerForm({"MaxRecipients", "0", "most addresses RECIPIENT may name; 0: no limit", nullptr, &Settings::maxRecipients}),
    PerForm({"CaptchaVerifyURL", "", "https URL of the CAPTCHA service's siteverify; empty: no CAPTCHA check",
             &Settings::captchaVerifyUrl}),
    PerForm({"CaptchaSecretFile", "", "file holding the CAPTCHA service's secret key", &Settings::captchaSecretFile}),
    PerForm({"CaptchaField", "", "form field carrying the CAPTCHA widget's token", &Settings::captchaField}),
    PerForm({"AllowedRedirects", "", "hosts REDIRECT and REDIR_MISSING may name; empty: any",
             &Settings::allowedRedirects}),
    PerForm({"MaxUploadBytes", "10485760", "largest file a multipart form may upload, in bytes", nullptr,
             &Settings::maxUploadBytes}),
    PerForm({"MaxUploads", "5", "most files one multipart form may upload", nullptr, &Settings::maxUploads}),
    {"MaxRequestBytes", "-1" /* kBodyKindLimit */,
     "largest request body, refused unread; absent: 1048576 URL-encoded, MaxUploads x MaxUploadBytes + 1 MB multipart; 0: no limit",
     nullptr, &Settings::maxRequestBytes},
    PerForm({"UploadTypes", "", "file name extensions uploads may have, e.g. pdf,jpg,png; empty: any",
             &Settings::uploadTypes}),
    {"RecipientsOnlyAliases", "off", "on: RECIPIENT may name only the aliases of [Recipients], no address",
     &Settings::recipientsOnlyAliases},
    PerForm({"Webhook", "", "URLs (blank-separated; https, or http to a loopback address) each accepted submission is posted to",
             &Settings::webhooks, nullptr, false, kMaxWebhookList}),
    PerForm({"WebhookFormat", "json", "what a webhook posts: json (the submission), slack or discord (a chat message)",
             &Settings::webhookFormat}),
    PerForm({"WebhookSecretFile", "", "file holding the secret that signs each webhook post; refused when others may read it",
             &Settings::webhookSecretFile}),
    PerForm({"Store", "", "where every submission is kept: sqlite:PATH or postgresql:CONNINFO; empty: nowhere",
             &Settings::store}),
    PerForm({"StorePasswordFile", "", "file whose first line is the PostgreSQL store's password; refused when others may read it",
             &Settings::storePasswordFile}),
    PerForm({"StoreSpam", "off", "on: honeypot hits are kept in the store too, marked as spam", &Settings::storeSpam}),
    {"StoreRetentionDays", "0", "days a stored submission is kept; queue run removes older ones; 0: kept", nullptr,
     &Settings::storeRetentionDays},
    {"ReceiptCounter", "file", "file: ReceiptNumber in this file; store: a counter in the store, shared by every web server",
     &Settings::receiptCounter},
    {"RateLimitState", "file", "file: the state file in StateDir; store: the counts in the store, shared by every web server",
     &Settings::rateLimitState},
    {"ReceiptCounterFile", "", "file of the receipt counter instead of ReceiptNumber, which it starts from; empty: QUILPT.ini",
     &Settings::receiptCounterFile},
    {"Delivery", "direct",
     "direct: each mail is sent during the request; queue: spooled (needs SpoolDir) for formgatectl queue serve or queue run",
     &Settings::delivery},
    {"QueueScanSeconds", "60", "seconds between the rescans of the spool by formgatectl queue serve", nullptr,
     &Settings::queueScanSeconds},
    {"QueueReuseMessages", "100", "mails queue serve sends over one SMTP connection before it opens a new one", nullptr,
     &Settings::queueReuseMessages},
    {"QueueConnections", "4", "most SMTP connections (or Sendmail runs) queue serve has at once", nullptr,
     &Settings::queueConnections},
    {"QueueAlertRecipient", "", "address told when a spooled mail moves to failed/; empty: nobody",
     &Settings::queueAlertRecipient},
    {"QueueAlertMinutes", "60", "formgatectl queue status --check fails when a mail has waited longer", nullptr,
     &Settings::queueAlertMinutes},
};

std::span<const KnownSetting> KnownSettings();

// The known key of that name (any letter case), or nullptr.
const KnownSetting* FindKnownSetting(std::string_view name);
