/*
 * Builds a throwaway PostgreSQL cluster and drives its server as a child process. The constructor
 * finds the binaries, makes the scratch directory, runs initdb to completion through RunAsOwner,
 * settles the port and ends in Start, which forks the server and polls Ready until it answers.
 * Stop and Start may then be paired again on the same data, with pid_ telling whether there is a
 * child to signal and reap. A failed setup step goes to Fail, which ends the whole test program.
 */
#include "tests/store/postgresql_server.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/file_io.h"

namespace {

// Abort runs no destructors, so the scratch directory and its logs stay behind for reading.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "PostgreSQL test server: %s\n", what.c_str());
    std::abort();
}

// The highest version's bin directory under `root` that holds initdb.
std::string NewestBinUnder(const std::string& root) {
    std::error_code error;
    std::string best;
    // Versions are compared as numbers, so 15 beats 9, which a comparison of names would get
    // wrong. A root that cannot be read gives no entries and so an empty result.
    int bestVersion = -1;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        const std::string bin = entry.path().string() + "/bin";
        int version = std::atoi(entry.path().filename().c_str());
        if (version > bestVersion && access((bin + "/initdb").c_str(), X_OK) == 0) {
            best = bin;
            bestVersion = version;
        }
    }
    return best;
}

// A loopback port nothing listens on just now.
int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind lets the kernel pick one and getsockname reads back which. A
    // failed socket call shows up here too, as bind refuses the descriptor -1.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        Fail("no free loopback port");
    }
    close(s);
    return ntohs(address.sin_port);
}

}  // namespace

std::string PostgresqlServer::BinaryDirectory() {
    std::string installed = NewestBinUnder("/usr/lib/postgresql");
    if (!installed.empty()) return installed;
    return NewestBinUnder(std::string(FG_SOURCE_DIR) + "/.tooling/postgresql/usr/lib/postgresql");
}

PostgresqlServer::PostgresqlServer(bool tcp) : bin_(BinaryDirectory()), tcp_(tcp) {
    if (bin_.empty()) Fail("no server binaries (initdb) on this machine; run scripts/bootstrap");
    char scratch[] = "/tmp/fgtest-pg-XXXXXX";
    if (mkdtemp(scratch) == nullptr) Fail("no scratch directory");
    directory_ = scratch;
    if (geteuid() == 0) {
        // The server refuses to run as root: it runs as nobody, in a directory nobody owns.
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) Fail("no user nobody to run the server as");
        uid_ = nobody->pw_uid;
        gid_ = nobody->pw_gid;
        if (chown(directory_.c_str(), uid_, gid_) != 0) Fail("cannot give " + directory_ + " to nobody");
    }
    // initdb reads the login's password from this file, and with scram-sha-256 for local and TCP
    // logins alike no session gets in without it.
    const std::string pwfile = directory_ + "/initdb.password";
    fgtest::WriteFile(pwfile, Password() + "\n");
    if (chown(pwfile.c_str(), uid_, gid_) != 0) Fail("cannot give the password file to the server's user");
    fgtest::WriteFile(PasswordFile(), Password() + "\n");
    chmod(PasswordFile().c_str(), 0600);
    // -N: the scratch cluster need not survive a crash of the machine, so initdb skips its syncs.
    RunAsOwner(bin_ + "/initdb", {"-D", directory_ + "/data", "-U", "formgate", "-A", "scram-sha-256", "--pwfile",
                                  pwfile, "-E", "UTF8", "--locale=C", "-N"});
    // The port goes onto the server's command line, so it must be settled before Start. Without
    // TCP it stays 5432 and only names the socket file inside the scratch directory, so it cannot
    // collide with another server's.
    if (tcp_) port_ = FreePort();
    Start();
}

// The server has to be gone before its data directory is removed. The error code keeps a failed
// removal from throwing out of the destructor.
PostgresqlServer::~PostgresqlServer() {
    Stop();
    std::error_code error;
    std::filesystem::remove_all(directory_, error);
}

void PostgresqlServer::RunAsOwner(const std::string& program, const std::vector<std::string>& arguments) const {
    pid_t pid = fork();
    if (pid < 0) Fail("cannot fork");
    if (pid == 0) {
        int log = open((directory_ + "/initdb.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(log, 1);
        dup2(log, 2);
        // The group goes first: once setuid has given up root, setgid would be refused. The log is
        // already open by then, and its descriptor stays writable.
        if (geteuid() == 0 && (setgid(gid_) != 0 || setuid(uid_) != 0)) _exit(126);
        std::vector<std::string> words = {program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Fail(program + " failed: " + fgtest::ReadFile(directory_ + "/initdb.log"));
    }
}

void PostgresqlServer::Start() {
    pid_ = fork();
    if (pid_ < 0) Fail("cannot fork");
    if (pid_ == 0) {
        int log = open((directory_ + "/postgres.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(log, 1);
        dup2(log, 2);
        int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        if (geteuid() == 0 && (setgid(gid_) != 0 || setuid(uid_) != 0)) _exit(126);
        // This comes after setuid because Linux clears the setting when the effective user
        // changes. The signal is sent when the thread that forked ends, so the thread calling
        // Start must outlive the server.
        prctl(PR_SET_PDEATHSIG, SIGINT);  // a test that dies takes its server with it
        std::vector<std::string> words = {bin_ + "/postgres", "-D", directory_ + "/data", "-k", directory_, "-p",
                                          std::to_string(port_), "-c",
                                          "listen_addresses=" + std::string(tcp_ ? "127.0.0.1" : ""), "-c",
                                          "max_connections=400", "-c", "shared_buffers=32MB"};
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Ready()) {
        // A server that died at once is noticed here with its log, instead of after the full 60 s.
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            Fail("the server ended at its start: " + fgtest::ReadFile(directory_ + "/postgres.log"));
        }
        if (std::chrono::steady_clock::now() > deadline) Fail("the server did not start within 60 s");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void PostgresqlServer::Stop() {
    if (pid_ < 0) return;
    kill(pid_, SIGINT);  // fast shutdown
    // 600 waits of 50 ms give the server about 30 s to shut down before it is killed.
    for (int i = 0; i < 600; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// PQping needs no valid login to report the status, so the missing password does not matter.
bool PostgresqlServer::Ready() const { return PQping(Connection().c_str()) == PQPING_OK; }

std::string PostgresqlServer::Connection() const {
    // libpq takes a host that begins with a slash as the directory of the server's socket.
    return "host=" + std::string(tcp_ ? "127.0.0.1" : directory_) + " port=" + std::to_string(port_) +
           " dbname=postgres user=formgate";
}
