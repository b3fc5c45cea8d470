// The real SMTP server of the tests (smtp_capture.py on Debian's python3 with aiosmtpd), started
// on a free loopback port and stopped by its process id. Each message it receives is a JSON file
// in its directory; Summary() reads one back through Python's MIME parser. Options of the script
// (TLS, STARTTLS, a required login, an IPv6 address, a given port) are passed as they stand.
#pragma once

#include <string>
#include <vector>

#include "tests/mail/script_server.h"

class RealSmtpServer : public ScriptServer {
public:
    explicit RealSmtpServer(const std::vector<std::string>& options = {});

    int MessageCount() const;
    // The stored record of message `number` (JSON with "tls" and "login"), "" when there is none.
    std::string Record(int number) const;
    // The login attempts the server saw (JSON), "" when there were none.
    std::string Logins() const;
    // The server name (SNI) of each TLS handshake, one a line ("None" when none was sent).
    std::string ServerNames() const;
    // "name=value" lines of message `number` (from 1) as parse_message.py reports them; with a
    // DKIM record file also python3-dkim's verdicts on it and on a changed copy.
    std::vector<std::string> Summary(int number, const std::string& dkimRecord = "") const;
    // The value of a header in every message received, in the order of their files' names.
    std::vector<std::string> HeaderOfEach(const std::string& name) const;
    // The bytes of message `number` as the server received them after DATA.
    std::string Content(int number) const;
};
