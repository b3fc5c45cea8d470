// Whole formgate runs from the attacker's side: a local user who holds a lock, a form that forges
// log lines, a form that requires an address it never sends, a web server that hangs up or kills
// the run while it holds many uploads. Each asserts on the answer, the mail the server received,
// the log and the files left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/profile.h"
#include "tests/flow/cgi_run.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/support/file_io.h"

namespace {

namespace fs = std::filesystem;

const std::string kPageHead = "Content-Type: text/html; charset=utf-8\n\n<HTML>\n<BODY>\n";
const std::string kUnavailable = "This form cannot take submissions right now. Please try again later.";
constexpr const char* kAcceptJson = "HTTP_ACCEPT=application/json";

std::string FailurePage(const std::string& message) {
    return kPageHead + "<CENTER>\n<H1>Form Was Not Processed</H1><P>\n" + message + "</CENTER></BODY>\n</HTML>\n";
}

// A site with its QUILPT.ini, log (level 5) and mail server; %DIR% in the settings stands for its
// directory.
class Site {
public:
    // `sections`: whole sections after [Quillpost], e.g. "[Form big]\nMaxUploads=50\n".
    explicit Site(int smtpPort, std::string settings = "", const std::string& sections = "") {
        for (std::size_t at; (at = settings.find("%DIR%")) != std::string::npos;) settings.replace(at, 5, dir_.Path());
        fgtest::WriteFile(dir_ / "QUILPT.ini", "[Quillpost]\n" + settings + "LOGFILE=formgate.log\nLOG_LEVEL=5\nTEMP=" +
                                                   dir_.Path() + "\nAllowedRecipients=@example.test\n"
                                                   "DefaultRecipient=owner@example.test\nSMTP=127.0.0.1:" +
                                                   std::to_string(smtpPort) + "\n" + sections);
    }

    fgtest::ProgramRun Run(const std::string& body, std::vector<std::string> environment = {}) const {
        environment.push_back("REQUEST_METHOD=POST");
        if (std::none_of(environment.begin(), environment.end(),
                         [](const std::string& entry) { return entry.starts_with("CONTENT_TYPE="); })) {
            environment.push_back("CONTENT_TYPE=application/x-www-form-urlencoded");
        }
        environment.push_back("CONTENT_LENGTH=" + std::to_string(body.size()));
        environment.push_back("REMOTE_ADDR=192.0.2.10");
        return fgtest::FormgateRun(dir_, {std::nullopt, environment, body});
    }

    std::string Answer(const std::string& body, const std::vector<std::string>& environment = {}) const {
        const fgtest::ProgramResult result = fgtest::RunProgram(Run(body, environment));
        EXPECT_EQ(result.exitStatus, 1) << body << "\n" << result.errors;
        return result.output;
    }

    std::string Log() const {
        const std::string path = dir_ / "formgate.log";
        return fs::exists(path) ? fgtest::ReadFile(path) : "";
    }
    std::string Path(const std::string& name) const { return dir_ / name; }
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path())) {
            if (entry.path().extension() == ".TMP") names.push_back(entry.path().filename());
        }
        return names;
    }

private:
    fgtest::TempDir dir_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Another local user's hold on a lock file: a shared lock through a read-only descriptor, which
// is all that a lock file that others may read allows.
class ForeignLock {
public:
    explicit ForeignLock(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << path;
        EXPECT_EQ(flock(fd_, LOCK_SH), 0) << path;
    }
    ~ForeignLock() { close(fd_); }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

private:
    int fd_;
};

// ---- Locks ----

// Every lock formgate waits for, held by another user: the receipt counter in the INI and in its
// own file, and the rate limit's state. Each waits its ten seconds, then gives the failure page
// (503 in JSON) and a level-1 entry naming the lock; nothing is handed out, counted or mailed.
// Before, the lock files could be read by all and the waits had no end.
TEST(HostileLocks, AHeldLockEndsTheRequestAfterTenSecondsWithTheFailurePage) {
    RealSmtpServer server;
    struct Case {
        const char* title;
        std::string settings;
        std::string form;
        std::string lockFile;  // in the site's directory
        std::string logged;    // the level-1 entry's start
    };
    const Case cases[] = {
        {"the counter in QUILPT.ini", "ReceiptNumber=5\n", "name=Ann&RECEIPT_NUMBER=x", "QUILPT.ini.lock",
         "Receipt counter: could not lock "},
        {"the counter in its own file", "ReceiptNumber=5\nReceiptCounterFile=%DIR%/counter\n", "name=Ann&RECEIPT_NUMBER=x",
         "counter.lock", "Receipt counter: could not lock "},
        {"the rate limit's state", "RateLimit=5/60\nStateDir=%DIR%\n", "name=Ann",
         "formgate-ratelimit.state.lock", "Rate limit state: could not lock "},
    };
    std::vector<std::unique_ptr<Site>> sites;
    for (const Case& c : cases) {
        sites.push_back(std::make_unique<Site>(server.Port(), c.settings));
        const std::string lock = sites.back()->Path(c.lockFile);
        // An older lock file that others may read is made the owner's alone by the first run.
        fgtest::WriteFile(lock, "");
        ASSERT_EQ(chmod(lock.c_str(), 0644), 0);
        EXPECT_NE(sites.back()->Answer(c.form).find("Form Sent Successfully"), std::string::npos) << c.title;
        EXPECT_EQ(ModeOf(lock), 0600u) << c.title;
    }
    ASSERT_EQ(server.MessageCount(), 3);

    std::vector<std::unique_ptr<ForeignLock>> held;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        held.push_back(std::make_unique<ForeignLock>(sites[i]->Path(cases[i].lockFile)));
    }
    std::vector<std::string> pages(std::size(cases)), json(std::size(cases));
    std::vector<std::chrono::steady_clock::duration> waited(std::size(cases));
    std::vector<std::thread> runs;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        runs.emplace_back([&, i] {
            const auto start = std::chrono::steady_clock::now();
            pages[i] = sites[i]->Answer(cases[i].form);
            waited[i] = std::chrono::steady_clock::now() - start;
        });
        runs.emplace_back([&, i] { json[i] = sites[i]->Answer(cases[i].form, {kAcceptJson}); });
    }
    for (std::thread& run : runs) run.join();
    held.clear();

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Site& site = *sites[i];
        const bool rateLimit = c.settings.starts_with("RateLimit");
        // The rate limit's pages carry their status, as every refusal of the limits does.
        EXPECT_EQ(pages[i], (rateLimit ? "Status: 503 Service Unavailable\n" : "") + FailurePage(kUnavailable))
            << c.title;
        EXPECT_EQ(json[i], "Status: 503 Service Unavailable\nContent-Type: application/json\n\n"
                           "{\"ok\":false,\"error\":\"unavailable\",\"message\":\"" + kUnavailable + "\"}")
            << c.title;
        EXPECT_GE(waited[i], std::chrono::seconds(10)) << c.title;
        EXPECT_LT(waited[i], std::chrono::seconds(20)) << c.title;
        const std::string entry = c.logged + "'" + site.Path(c.lockFile) + "' within 10 seconds: another process holds it";
        int entries = 0;
        for (const std::string& line : Lines(site.Log())) entries += line.find(entry) != std::string::npos ? 1 : 0;
        EXPECT_EQ(entries, 2) << c.title << "\n" << site.Log();
    }
    EXPECT_EQ(server.MessageCount(), 3) << "nothing mailed while the locks were held";
    EXPECT_EQ(platform::ReadProfileString(sites[0]->Path("QUILPT.ini"), "Quillpost", "ReceiptNumber", ""), "6");
    EXPECT_EQ(fgtest::ReadFile(sites[1]->Path("counter")), "6\n");

    // Once the lock is free again the next number is the next one.
    EXPECT_NE(sites[1]->Answer(cases[1].form, {kAcceptJson}).find("{\"ok\":true,\"receipt\":6}"), std::string::npos);
    EXPECT_EQ(fgtest::ReadFile(sites[1]->Path("counter")), "7\n");
}

// ---- The log ----

// A REQUIRED list holding what looks like a log entry: the missing-fields message lists one name
// per line, so each name used to start a line of the log. Every entry is one line now; the page
// is unchanged.
TEST(HostileLog, ARequiredNameNeverStartsALogLine) {
    RealSmtpServer server;
    Site site(server.Port());
    const std::string forged = "[12/24/26|09:00:00|00042]";
    const std::string list = "<P>Form entry not complete, the following required fields are incomplete:<P>\n"
                             "phone<BR>\n" + forged + "<BR>\nMessage<BR>\nBody<BR>\nSent.<BR>\n";
    const std::string form = "name=Ann&REQUIRED=name,phone," + forged + "+Message+Body+Sent.";
    EXPECT_EQ(site.Answer(form), FailurePage(list));
    EXPECT_NE(site.Answer(form, {kAcceptJson}).find("\"fields\":[\"phone\",\"" + forged + "\""), std::string::npos);
    EXPECT_EQ(site.Answer("name=Ann&REQUIRED=phone%0D%0A" + forged + "+Message"), FailurePage(
        "<P>Form entry not complete, the following required fields are incomplete:<P>\n"
        "phone\\x0D\\x0A" + forged + "<BR>\nMessage<BR>\n"));
    EXPECT_EQ(server.MessageCount(), 0);

    const std::string log = site.Log();
    const std::regex stamp(R"(\[\d\d/\d\d/\d\d\|\d\d:\d\d:\d\d\|\d{5,}\] Quillpost Failed: .*)");
    const std::vector<std::string> lines = Lines(log);
    ASSERT_EQ(lines.size(), 3u) << log;
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, stamp)) << line;
        EXPECT_FALSE(line.starts_with(forged)) << line;
    }
    EXPECT_NE(log.find("Quillpost Failed: <P>Form entry not complete, the following required fields are "
                       "incomplete:<P>\\x0Aphone<BR>\\x0A" + forged + "<BR>\\x0AMessage<BR>\\x0ABody<BR>\\x0A"
                       "Sent.<BR>\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("phone\\x0D\\x0A" + forged + "<BR>\\x0AMessage<BR>\n"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("<BR>\n"));
}

// ---- REQUIRED=email ----

// A form that requires the visitor's address: an EMAIL that the visitor did not send (absent,
// empty, or filled only by DEFAULTEMAIL) is missing, and no mail goes out; the last default
// (QuillpostLite) still fills the sender of a form that does not require it.
TEST(HostileRequired, EmailIsJudgedByWhatTheVisitorSent) {
    RealSmtpServer server;
    Site site(server.Port());
    const std::string missing = FailurePage(
        "<P>Form entry not complete, the following required fields are incomplete:<P>\nemail<BR>\n");
    const std::string json = "Status: 400 Bad Request\nContent-Type: application/json\n\n"
                             "{\"ok\":false,\"error\":\"missing\",\"fields\":[\"email\"]}";
    const struct {
        const char* title;
        std::string form;
    } refused[] = {
        {"no EMAIL", "name=Ann&REQUIRED=name,email"},
        {"an empty EMAIL", "name=Ann&email=&REQUIRED=name,email"},
        {"EMAIL only from DEFAULTEMAIL", "name=Ann&DEFAULTEMAIL=desk@example.test&REQUIRED=name,email"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(site.Answer(r.form), missing) << r.title;
        EXPECT_EQ(site.Answer(r.form, {kAcceptJson}), json) << r.title;
        EXPECT_EQ(site.Answer(r.form + "&REDIR_MISSING=http://x.example/missing.htm"),
                  "Location: http://x.example/missing.htm\n\n")
            << r.title;
    }
    EXPECT_EQ(server.MessageCount(), 0);
    EXPECT_EQ(Lines(site.Log()).size(), 6u) << "one entry per refusal:\n" << site.Log();

    EXPECT_NE(site.Answer("name=Ann&email=ann@example.org&REQUIRED=name,email").find("Form Sent Successfully"),
              std::string::npos);
    EXPECT_NE(site.Answer("name=Bob&REQUIRED=name").find("Form Sent Successfully"), std::string::npos);
    EXPECT_NE(site.Answer("name=Cy&DEFAULTEMAIL=desk@example.test").find("Form Sent Successfully"), std::string::npos);
    ASSERT_EQ(server.MessageCount(), 3);
    EXPECT_EQ(server.HeaderOfEach("From"),
              (std::vector<std::string>{"ann@example.org", "QuillpostLite", "desk@example.test"}));
}

// ---- Files left behind ----

// A run started as a web server starts it, with the default signal actions; `hangUp` closes the
// read end of its standard output first, as a server that dropped the connection has.
struct Started {
    pid_t pid;
    int input;   // the write end of its standard input
};

Started StartFormgate(const Site& site, const std::string& body, const std::vector<std::string>& environment,
                      long long contentLength, bool hangUp) {
    fgtest::ProgramRun run = site.Run(body, environment);
    for (std::string& entry : run.environment) {
        if (entry.starts_with("CONTENT_LENGTH=")) entry = "CONTENT_LENGTH=" + std::to_string(contentLength);
    }
    int input[2], output[2];
    EXPECT_EQ(pipe(input), 0);
    EXPECT_EQ(pipe(output), 0);
    if (hangUp) close(output[0]);
    const pid_t pid = fork();
    if (pid == 0) {
        for (int signalNumber : {SIGPIPE, SIGTERM}) std::signal(signalNumber, SIG_DFL);
        dup2(input[0], 0);
        dup2(output[1], 1);
        for (int fd : {input[0], input[1], output[1]}) close(fd);
        if (!hangUp) close(output[0]);
        if (chdir(run.workingDirectory.c_str()) != 0) _exit(127);
        std::vector<char*> envp;
        for (std::string& entry : run.environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        char* argv[] = {run.program.data(), nullptr};
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    if (!hangUp) close(output[0]);
    return {pid, input[1]};
}

constexpr const char* kBoundary = "----fgHostileBoundary";

std::string FilePart(const std::string& name, const std::string& fileName, const std::string& content) {
    return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
           fileName + "\"\r\nContent-Type: text/plain\r\n\r\n" + content + "\r\n";
}

const std::string kMultipart = std::string("CONTENT_TYPE=multipart/form-data; boundary=") + kBoundary;

// The web server hung up before formgate answered: the write fails, and the run still ends as
// every run does, with its uploads removed. SIGPIPE used to end it with the files left in TEMP.
TEST(HostileFiles, AServerThatHungUpLeavesNoUpload) {
    RealSmtpServer server;
    Site site(server.Port());
    const std::string body = FilePart("cv", "cv.txt", std::string(20000, 'x')) + "--" + kBoundary +
                             "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nAnn\r\n--" + kBoundary + "--\r\n";
    const Started run = StartFormgate(site, body, {kMultipart}, static_cast<long long>(body.size()), true);
    ASSERT_EQ(write(run.input, body.data(), body.size()), static_cast<ssize_t>(body.size()));
    close(run.input);
    int status = 0;
    waitpid(run.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "");
    EXPECT_EQ(server.MessageCount(), 1) << "the mail went out before the answer";
    EXPECT_TRUE(site.TempFiles().empty());
}

// A web server's time-out ends a run that holds forty uploads and is writing the forty-first:
// every one of them goes with it (the signal's table once had room for sixteen). The site allows
// five, a form of it fifty: the body is read within the widest form's limits.
TEST(HostileFiles, ASignalRemovesEveryUploadHowEverMany) {
    RealSmtpServer server;
    Site site(server.Port(), "MaxUploads=5\n", "[Form big]\nMaxUploads=50\n");
    std::string start;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        start += FilePart("f" + n, n + ".txt", "file " + n);
    }
    start += FilePart("last", "last.txt", std::string(100000, 'x'));
    const Started run = StartFormgate(site, "", {kMultipart}, static_cast<long long>(start.size()) + 1000000, false);
    ASSERT_EQ(write(run.input, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    for (int wait = 0; wait < 1000 && site.TempFiles().size() < 41; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(site.TempFiles().size(), 41u) << "the uploads are under way";
    kill(run.pid, SIGTERM);
    int status = 0;
    waitpid(run.pid, &status, 0);
    close(run.input);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(site.TempFiles(), std::vector<std::string>{});
    EXPECT_EQ(server.MessageCount(), 0);
}

}  // namespace
