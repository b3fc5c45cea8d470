// The real SMTP server of the tests (smtp_capture.py on Debian's python3 with aiosmtpd), started
// on a free loopback port and stopped by its process id. Each message it receives is a JSON file
// in its directory; Summary() reads one back through Python's MIME parser. Options of the script
// (TLS, STARTTLS, a required login, an IPv6 address) are passed as they stand.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/temp_dir.h"

class RealSmtpServer {
public:
    explicit RealSmtpServer(const std::vector<std::string>& options = {});
    ~RealSmtpServer();
    RealSmtpServer(const RealSmtpServer&) = delete;
    RealSmtpServer& operator=(const RealSmtpServer&) = delete;

    int Port() const { return port_; }
    int MessageCount() const;
    // "name=value" lines of message `number` (from 1) as parse_message.py reports them.
    std::vector<std::string> Summary(int number) const;
    // The bytes of message `number` as the server received them after DATA.
    std::string Content(int number) const;
    // The stored record of message `number` (JSON with "tls" and "login"), "" when there is none.
    std::string Record(int number) const;
    // The login attempts the server saw (JSON), "" when there were none.
    std::string Logins() const;
    // The server name (SNI) of each TLS handshake, one a line ("None" when none was sent).
    std::string ServerNames() const;

private:
    fgtest::TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};
