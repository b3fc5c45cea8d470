// The queue service measured against its yardsticks, on loopback against aiosmtpd, each figure
// printed with its ratio:
//  - the visitor's side: a submission with Delivery=queue, its mail server silent or accepting,
//    against the same form with DISABLE_MAIL (and against direct delivery);
//  - the service's side with STARTTLS, a login and DKIM RSA 2048: the spooled mails delivered by
//    queue serve (with 4 connections and with 1) against Python's smtplib sending the same mails
//    over one connection to the same kind of server;
//  - the time from a queued request's end to its mail at the server, the service running;
//  - DKIM's processor time per mail in the service: a run with the key minus one without;
//  - the service's resident memory at the 100th and at the 10,000th mail.
// Run it from a Release build, as an ordinary user (the service refuses root).
//
// queue_bench [visitor runs] [mails]   (default 200 and 1000)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/mail/dkim_keys.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/refusing_port.h"
#include "tests/mail/serve_process.h"
#include "tests/mail/spool_site.h"
#include "tests/mail/test_certificates.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUser = "site@example.com";
constexpr const char* kPassword = "bench password";
constexpr const char* kQuiet = "LOG_LEVEL=1";

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "queue_bench: %s\n", what.c_str());
    std::exit(2);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

FormFields Form(bool disabled) {
    FormFields fields = {{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"SUBJECT", "Order"}};
    for (int i = 1; i <= 20; ++i) fields.emplace_back("field" + std::to_string(i), "value number " + std::to_string(i));
    if (disabled) fields.emplace_back("DISABLE_MAIL", "1");
    return fields;
}

// One whole submission; its time in milliseconds.
double TimedPost(const FormSite& site, bool disabled) {
    auto start = Clock::now();
    fgtest::ProgramResult result = site.Post(Form(disabled));
    double millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (result.output.find("Form Sent Successfully") == std::string::npos) Fail("a submission failed:\n" + site.Log());
    return millis;
}

void VisitorSide(int runs) {
    RealSmtpServer server;
    SilentPort silent;
    FormSite disabled(Smtp(server.Port()), std::string(kQuiet) + "\n");
    FormSite direct(Smtp(server.Port()), std::string(kQuiet) + "\n");
    SpoolSite queuedSilent(silent.Port());
    SpoolSite queuedUp(server.Port());
    for (const SpoolSite* site : {&queuedSilent, &queuedUp}) {
        site->Override(kQuiet);
        site->AddSettings("Delivery=queue\n");
    }
    struct Case {
        const char* name;
        const FormSite& site;
        bool disabled;
        std::vector<double> times;
    } cases[] = {
        {"the same form with DISABLE_MAIL", disabled, true, {}},
        {"Delivery=queue, its mail server never answering", queuedSilent, false, {}},
        {"Delivery=queue, its mail server accepting", queuedUp, false, {}},
        {"direct delivery (no spool), the server accepting", direct, false, {}},
    };
    for (Case& c : cases) TimedPost(c.site, c.disabled);  // warm the page cache and the server
    for (int i = 0; i < runs; ++i) {
        for (Case& c : cases) c.times.push_back(TimedPost(c.site, c.disabled));
    }
    double floor = Median(cases[0].times);
    std::printf("The visitor's side: median of %d whole formgate runs each (fork, exec, the request, the page)\n", runs);
    for (const Case& c : cases) {
        double median = Median(c.times);
        std::printf("  %-52s %7.2f ms   %+6.2f ms, x%.2f of DISABLE_MAIL\n", c.name, median, median - floor,
                    median / floor);
    }
    if (silent.WasConnected()) Fail("a queued request connected to its mail server");
}

struct Submission {
    std::string passwordFile;
    std::string caFile = TestCertificate("ca.pem");
    DkimTestKey key;
};

RealSmtpServer TlsServer() {
    return RealSmtpServer({"--cert", TestCertificate("server.pem"), "--key", TestCertificate("server.key"),
                           "--require-starttls", "--user", kUser, "--password", kPassword});
}

std::string ServiceSettings(const Submission& submission, int port, bool dkim, int connections) {
    std::string settings = std::string(kQuiet) + "\nSMTP=localhost:" + std::to_string(port) +
                           "\nSMTP_Security=starttls\nSMTP_User=" + kUser + "\nSMTP_PasswordFile=" +
                           submission.passwordFile + "\nCAFile=" + submission.caFile +
                           "\nQueueConnections=" + std::to_string(connections) + "\n";
    if (dkim) settings += "DKIM_Domain=example.org\nDKIM_Selector=bench\nDKIM_KeyFile=" + submission.key.keyFile + "\n";
    return settings;
}

// A model spool file, made by a real queued request.
std::string QueuedModel() {
    RefusingPort unused;
    SpoolSite site(unused.Port());
    site.Override(kQuiet);
    site.AddSettings("Delivery=queue\n");
    if (site.Submit("model").output.find("Form Sent Successfully") == std::string::npos) Fail("no model:\n" + site.Log());
    return fgtest::ReadFile(site.Spool("new/" + site.Files("new").at(0)));
}

struct ServiceRun {
    double seconds = 0;
    double cpuSeconds = 0;
    long rssAt100 = 0;  // kB
    long rssAtEnd = 0;
};

long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// `mails` copies of the model delivered by one queue serve to `server`, from its start to the
// last one received.
ServiceRun RunService(const RealSmtpServer& server, const std::string& model, int mails, const std::string& settings) {
    SpoolSite site(server.Port());
    site.SpoolCopies(model, mails);
    ServiceRun run;
    auto start = Clock::now();
    ServeProcess serve(site.QueueIni(server.Port(), settings), site.Dir() / "serve.err");
    bool done = WaitFor(
        [&] {
            int count = server.MessageCount();
            if (run.rssAt100 == 0 && count >= 100) run.rssAt100 = ResidentKb(serve.Pid());
            if (count < mails) return false;
            run.rssAtEnd = ResidentKb(serve.Pid());
            return true;
        },
        std::chrono::seconds(1200));
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!done) Fail("the service did not deliver every mail:\n" + site.Log() + fgtest::ReadFile(site.Dir() / "serve.err"));
    serve.Signal(SIGTERM);
    if (!serve.WaitForExit(std::chrono::seconds(15)) || serve.ExitStatus() != 0) Fail("the service did not stop");
    run.cpuSeconds = serve.CpuSeconds();
    return run;
}

// Python's smtplib sending the mails `sent` received, to a fresh server of the same kind; seconds.
double RunClient(const Submission& submission, const RealSmtpServer& sent) {
    RealSmtpServer server = TlsServer();
    fgtest::ProgramRun run;
    run.program = "/usr/bin/python3";
    run.arguments = {std::string(FG_SOURCE_DIR) + "/bench/queue/smtplib_client.py", "localhost",
                     std::to_string(server.Port()), submission.caFile, kUser, kPassword, "ann@x.org", "bob@y.org",
                     sent.Dir().Path()};
    run.environment = {"PATH=/usr/bin:/bin"};
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    if (result.exitStatus != 0) Fail("the smtplib client failed: " + result.errors);
    if (server.MessageCount() != sent.MessageCount()) Fail("the smtplib client did not send every mail");
    return std::atof(result.output.c_str());
}

// Queued submissions one at a time with the service running: the median time from the end of the
// request to the mail at the server, in milliseconds.
double ArrivalToDelivery(const Submission& submission, int runs) {
    RealSmtpServer server = TlsServer();
    SpoolSite site(server.Port());
    site.Override(kQuiet);
    site.AddSettings("Delivery=queue\n");
    ServeProcess serve(site.QueueIni(server.Port(), ServiceSettings(submission, server.Port(), true, 4)),
                       site.Dir() / "serve.err");
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (site.Submit("latency").output.find("Form Sent Successfully") == std::string::npos) Fail("a submission failed");
        auto spooled = Clock::now();
        while (server.MessageCount() <= i) {
            if (Clock::now() - spooled > std::chrono::seconds(10)) Fail("a queued mail was not delivered:\n" + site.Log());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - spooled).count());
    }
    serve.Signal(SIGTERM);
    serve.WaitForExit(std::chrono::seconds(15));
    return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0) {
        Fail("run it as an ordinary user, as the service refuses root: runuser -u nobody -- " + std::string(argv[0]));
    }
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    const int mails = argc > 2 ? std::atoi(argv[2]) : 1000;
    VisitorSide(runs);

    fgtest::TempDir secrets;
    Submission submission;
    submission.passwordFile = secrets / "password";
    fgtest::WriteFile(submission.passwordFile, std::string(kPassword) + "\n");
    chmod(submission.passwordFile.c_str(), 0600);
    submission.key = MakeDkimKey(secrets.Path(), "rsa");
    const std::string model = QueuedModel();

    std::printf("\nThe service's side: %d spooled mails, STARTTLS, a login and DKIM rsa-sha256 2048, aiosmtpd on loopback\n",
                mails);
    RealSmtpServer fourServer = TlsServer();
    ServiceRun four = RunService(fourServer, model, mails, ServiceSettings(submission, fourServer.Port(), true, 4));
    RealSmtpServer oneServer = TlsServer();
    ServiceRun one = RunService(oneServer, model, mails, ServiceSettings(submission, oneServer.Port(), true, 1));
    double client = RunClient(submission, fourServer);
    RealSmtpServer unsignedServer = TlsServer();
    ServiceRun unsignedRun =
        RunService(unsignedServer, model, mails, ServiceSettings(submission, unsignedServer.Port(), false, 4));
    double clientRate = mails / client;
    std::printf("  %-52s %7.0f mails/s\n", "Python smtplib, one connection (the yardstick)", clientRate);
    std::printf("  %-52s %7.0f mails/s   x%.2f of smtplib\n", "queue serve, QueueConnections=4", mails / four.seconds,
                mails / four.seconds / clientRate);
    std::printf("  %-52s %7.0f mails/s   x%.2f of smtplib\n", "queue serve, QueueConnections=1", mails / one.seconds,
                mails / one.seconds / clientRate);
    double dkimMs = (four.cpuSeconds - unsignedRun.cpuSeconds) * 1000 / mails;
    std::printf("  %-52s %7.2f ms     (median of 50, the first connection's TLS and login included once)\n",
                "a queued request's end to its mail at the server", ArrivalToDelivery(submission, 50));
    std::printf("  %-52s %7.3f ms     (%.3f ms of processor time a mail with it, %.3f without)\n",
                "DKIM rsa-sha256 2048, processor time a mail", dkimMs, four.cpuSeconds * 1000 / mails,
                unsignedRun.cpuSeconds * 1000 / mails);

    const int many = 10000;
    std::printf("\nThe service's memory: %d spooled mails, the same settings\n", many);
    RealSmtpServer manyServer = TlsServer();
    ServiceRun memory = RunService(manyServer, model, many, ServiceSettings(submission, manyServer.Port(), true, 4));
    std::printf("  %-52s %7.1f MB at the 100th mail, %.1f MB at the %dth: %+.2f MB\n", "resident memory",
                memory.rssAt100 / 1024.0, memory.rssAtEnd / 1024.0, many, (memory.rssAtEnd - memory.rssAt100) / 1024.0);
    std::printf("  %-52s %7.0f mails/s\n", "its rate", many / memory.seconds);
    return 0;
}
