// The server's answer to EHLO as the conversation needs it: whether it offers STARTTLS and which
// of the logins PLAIN and LOGIN. The reply's lines come from the reply reader; only positive
// lines count, keywords compare without regard to letter case, and "AUTH=" (an old form) counts
// as "AUTH".
#pragma once

#include <string>
#include <vector>

struct SmtpCapabilities {
    bool startTls = false;
    bool authPlain = false;
    bool authLogin = false;
    std::vector<std::string> extensions;  // every extension line, without its code and line end
};

// `lines` as ReadReply keeps them; the first line greets and names no extension.
SmtpCapabilities ParseEhloReply(const std::vector<std::string>& lines);

// The extensions joined by ", " (for the status list and formgatectl).
std::string ExtensionList(const SmtpCapabilities& capabilities);
