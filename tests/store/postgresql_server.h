// A PostgreSQL server of the tests' own: Debian's server binaries (the installed ones under
// /usr/lib/postgresql, else those scripts/bootstrap unpacked into .tooling/postgresql), a new
// cluster made by initdb in a scratch directory, run as an unprivileged user when the tests run
// as root, listening on a socket in that directory (and, when asked, on a free loopback port),
// started and stopped by its process id. The machine's own clusters and services are never
// touched. The login needs a password, kept in a file of mode 0600 as StorePasswordFile wants it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class PostgresqlServer {
public:
    // The directory of initdb, pg_ctl and postgres; "" when no server binaries are on this machine.
    static std::string BinaryDirectory();

    explicit PostgresqlServer(bool tcp = false);
    ~PostgresqlServer();
    PostgresqlServer(const PostgresqlServer&) = delete;
    PostgresqlServer& operator=(const PostgresqlServer&) = delete;

    // Stops the server (fast shutdown: open sessions are ended) and starts it again.
    void Stop();
    void Start();

    // The libpq connection string of the server's database, without the password.
    std::string Connection() const;
    // The file holding the password.
    std::string PasswordFile() const { return directory_ + "/store.password"; }
    std::string Password() const { return "s3cret-test-password"; }
    int Port() const { return port_; }

private:
    void RunAsOwner(const std::string& program, const std::vector<std::string>& arguments) const;
    bool Ready() const;

    std::string bin_;
    std::string directory_;
    bool tcp_;
    int port_ = 5432;
    pid_t pid_ = -1;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};
