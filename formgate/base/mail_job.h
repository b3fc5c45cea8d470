// The mail job: every setting and file name of the one message of a run. InitMailJob gives the
// built-in defaults; the configuration and the send step overwrite some. Text fields hold at most
// kMaxPath characters. The job owns only texts and numbers; the two displays, the signer and the
// TLS context are borrowed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// How the conversation is protected (SMTP_Security): kNone is the plain conversation with HELO.
enum class SmtpSecurity { kNone, kStartTls, kTls, kUnknown };

// "none", "starttls" or "tls" in any letter case; anything else is kUnknown.
SmtpSecurity ParseSmtpSecurity(std::string_view setting);
class DkimSigner;
namespace tls {
class ClientContext;
}

struct MailJob {
    std::string headerFile;
    std::string bodyFile;
    std::string logFile;
    int logLevel = 0;
    std::string recipientListFile;
    std::string smtpHost;
    int smtpPort = 0;
    std::string tempDirectory;
    std::string heloName;  // HeloName; empty: the default rule (formgate/mail/smtp/greeting_name.h)
    std::string mailFrom;  // MailFrom, whose domain the default greeting name may be
    std::string sender;
    std::string siteSender;    // MailFrom: when set, the envelope sender, whatever the header says
    int connectTimeLimit = 0;  // seconds
    int mimeFlag = 0;          // 1: a MIME multipart message
    std::string contentType;
    std::string transferEncoding;
    std::string charset;
    std::string headerCharset;  // of encoded words in header values; empty: 8-bit values go out raw
    std::string pageCharset;    // of the pages the request answers with; empty: none named
    const DkimSigner* dkimSigner = nullptr;          // signs the message when set
    std::vector<std::string>* statusList = nullptr;  // ShowStatus appends lines here
    std::string* recipientCounter = nullptr;         // shows the number of recipients named
    // Submission to a provider: with TLS or a user the conversation says EHLO (esmtp_opening.h).
    SmtpSecurity security = SmtpSecurity::kNone;
    std::string securitySetting;  // the SMTP_Security text, for the entry that refuses a bad one
    std::string smtpUser;
    std::string smtpPasswordFile;  // its first line is the password
    std::string caFile;            // trusted certificates; empty: the system store
    const tls::ClientContext* tlsContext = nullptr;  // kept by a service; null: made per session
    bool logToStandardError = false;  // every entry written also goes to standard error
};

// One file to attach: where it is, the name the recipient sees (each at most kMaxPath) and the
// media type its upload declared (empty: none; the name's extension decides).
struct AttachmentEntry {
    std::string filePath;
    std::string name;
    std::string declaredType = {};
};

// Fills the job with its defaults; 0 (and nothing changed) when no job is given, else 1.
int InitMailJob(MailJob* job);
