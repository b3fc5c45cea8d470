// CAPTCHA verification in whole runs against a local HTTPS service (siteverify_stub.py with a
// certificate made here with openssl): success, failure, an answer that is no JSON, a service
// that never answers, no token, and a certificate that is not trusted. Every failure refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/flow/cgi_run.h"
#include "tests/mail/refusing_port.h"
#include "tests/support/file_io.h"

namespace {

// Starts a stub verification service, submits forms to formgate with settings that point at it,
// and compares the page, the masked log and the run time. VerificationService makes the
// certificate, forks the stub and learns its port; Submit prepares a directory of its own for one
// run and returns an Outcome. The service object has to outlive the Submit calls that use its
// address and certificate. The stub's record of requests shows what was really asked,
// independently of the page formgate returns.
const std::string kRefusal = "Content-Type: text/html\n\n<HTML>\n<BODY>\n<CENTER>\n<H1>Form Was Not Processed</H1><P>\n"
                             "The anti-spam check failed. Please go back and try again.</CENTER></BODY>\n</HTML>\n";
const std::string kRefusalLog = "[*] Quillpost Failed: The anti-spam check failed. Please go back and try again.\n";

// The test's certificate for 127.0.0.1 and the service that presents it, stopped by its process id.
class VerificationService {
public:
    // The order matters: openssl writes the key and certificate first, because the stub is started
    // with their paths, and the port is read last, so Url() is complete once the constructor
    // returns.
    VerificationService() {
        fgtest::ProgramRun openssl;
        openssl.program = "/usr/bin/openssl";
        // The certificate signs itself, so cert.pem can also serve as the CAFile that trusts it.
        // The subjectAltName carries the address that clients compare with the host in the URL,
        // and -nodes leaves the key without a passphrase.
        openssl.arguments = {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                             "-keyout", Cert("key.pem"), "-out", Cert("cert.pem"), "-days", "2", "-subj",
                             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"};
        openssl.environment = {"PATH=/usr/bin:/bin"};
        const fgtest::ProgramResult made = fgtest::RunProgram(openssl);
        if (made.exitStatus != 0) ADD_FAILURE() << "openssl: " << made.errors;
        int out[2];
        if (pipe(out) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            // The stub's standard output becomes the write end of the pipe, so the port number it
            // prints reaches the fscanf in the parent.
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            const std::string script = std::string(FG_SOURCE_DIR) + "/tests/flow/siteverify_stub.py";
            execl("/usr/bin/python3", "python3", script.c_str(), Cert("cert.pem").c_str(), Cert("key.pem").c_str(),
                  Cert("record").c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit ends the child at once, without running the
            // exit handlers it inherited from the test process.
            _exit(127);
        }
        // While the parent held a write end itself, a stub that died without printing would leave
        // fscanf waiting forever instead of seeing end of file.
        close(out[1]);
        std::FILE* reader = fdopen(out[0], "r");
        if (std::fscanf(reader, "%d", &port_) != 1) ADD_FAILURE() << "the verification stub did not start";
        std::fclose(reader);
    }
    ~VerificationService() {
        // waitpid collects the child and holds the destructor until it has ended. dir_ is
        // destroyed after this body, so the certificate and record stay in place while the stub
        // runs.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/siteverify"; }
    std::string Cert(const std::string& name) const { return dir_ / name; }
    std::string Requests() const {
        // The record may not exist before the first request, which counts as no requests.
        return std::filesystem::exists(Cert("record")) ? fgtest::ReadFile(Cert("record")) : "";
    }

private:
    fgtest::TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

struct Outcome {
    std::string answer;
    std::string log;
    std::chrono::steady_clock::duration took;
};

// Runs formgate once with the form as POST body. The settings are appended to the common ini
// lines, so they have to be whole lines ending in a newline.
Outcome Submit(const std::string& settings, const std::string& form, const std::string& accept = "text/html") {
    fgtest::TempDir dir;
    // The blank and the line end are deliberate input: the request is expected to carry
    // s3cret%20key, encoded and without the newline.
    fgtest::WriteFile(dir / "secret", "s3cret key\n");
    const std::string ini = "[Quillpost]\nLOGFILE=formgate.log\nCaptchaField=captcha-token\nCaptchaSecretFile=" +
                            (dir / "secret") + "\n" + settings;
    fgtest::ProgramRun run = fgtest::FormgateRun(
        dir, {ini, {"REQUEST_METHOD=POST", "CONTENT_LENGTH=" + std::to_string(form.size()), "REMOTE_ADDR=192.0.2.10",
                    "HTTP_ACCEPT=" + accept, "PATH=/usr/bin:/bin"},
              form});
    // The steady clock is unaffected by changes to the system time, and only the program run lies
    // between the two readings.
    const auto start = std::chrono::steady_clock::now();
    const fgtest::ProgramResult result = fgtest::RunProgram(run);
    const auto took = std::chrono::steady_clock::now() - start;
    // Accepted and refused forms both end with status 1, so the outcome has to be read from the
    // page and the log.
    EXPECT_EQ(result.exitStatus, 1) << result.errors;
    const std::string log = std::filesystem::exists(dir / "formgate.log") ? fgtest::ReadFile(dir / "formgate.log") : "";
    return {result.output, fgtest::MaskLogStamps(log), took};
}

TEST(Captcha, TheServiceDecides) {
    VerificationService service;
    const std::string trusted = "CaptchaVerifyURL=" + service.Url() + "\nCAFile=" + service.Cert("cert.pem") + "\n";
    const Outcome passed = Submit(trusted, "name=Ann&disable_mail=1&captcha-token=pass");
    EXPECT_TRUE(passed.answer.starts_with("Content-Type: text/html\n\n<HTML>\n<BODY>\n<H1>Form Sent Successfully"))
        << passed.answer;
    EXPECT_EQ(passed.log, "");
    EXPECT_EQ(service.Requests(), "secret=s3cret%20key&response=pass&remoteip=192.0.2.10\n");

    // Each case has to give the same page, while the reason appears only in the log.
    const struct {
        const char* name;
        std::string settings;
        std::string form;
        std::string logged;
    } failures[] = {
        {"success false", trusted, "disable_mail=1&captcha-token=fail",
         "success false, error codes: invalid-input-response forged?line"},
        {"an answer that is no JSON", trusted, "disable_mail=1&captcha-token=other", "the answer is not a JSON object"},
        {"no token", trusted, "disable_mail=1&captcha-token=", "the form sent no token in field 'captcha-token'"},
        {"a certificate the system store does not trust", "CaptchaVerifyURL=" + service.Url() + "\n",
         "disable_mail=1&captcha-token=pass", "the service could not be asked: SSL certificate problem"},
        {"a service without TLS is not asked",
         "CaptchaVerifyURL=http://127.0.0.1:1/siteverify\nCAFile=" + service.Cert("cert.pem") + "\n",
         "disable_mail=1&captcha-token=pass", "the service could not be asked: Protocol \"http\" not supported"},
    };
    for (const auto& f : failures) {
        const Outcome outcome = Submit(f.settings, f.form);
        EXPECT_EQ(outcome.answer, kRefusal) << f.name;
        // Only the start is compared, since TLS and connection messages may go on with further
        // detail.
        EXPECT_TRUE(outcome.log.starts_with("[*] CAPTCHA check failed: " + f.logged)) << f.name << "\n" << outcome.log;
        EXPECT_TRUE(outcome.log.ends_with("\n" + kRefusalLog)) << f.name << "\n" << outcome.log;
        // One line gives the reason and one the refusal. Error codes come from the service, so
        // this also shows that their text adds no line to the log.
        EXPECT_EQ(std::count(outcome.log.begin(), outcome.log.end(), '\n'), 2) << f.name << ": one line each";
    }
    const std::string requests = service.Requests();
    // The three are the tokens pass, fail and other. The record is read before the JSON submission
    // below, which would add a fourth.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), '\n'), 3)
        << "no request without a token, none over an untrusted or plain connection";

    EXPECT_EQ(Submit(trusted, "disable_mail=1&captcha-token=fail", "application/json").answer,
              "Status: 403 Forbidden\nContent-Type: application/json\n\n{\"ok\":false,\"error\":\"captcha\","
              "\"message\":\"The anti-spam check failed. Please go back and try again.\"}");
}

TEST(Captcha, AServiceThatNeverAnswersFailsWithinTheLimit) {
    VerificationService service;
    SilentPort silent;
    // Here the service only lends its certificate; the URL leads to the silent port instead.
    const Outcome outcome = Submit("CaptchaVerifyURL=https://127.0.0.1:" + std::to_string(silent.Port()) +
                                       "/siteverify\nCAFile=" + service.Cert("cert.pem") + "\n",
                                   "disable_mail=1&captcha-token=pass");
    EXPECT_EQ(outcome.answer, kRefusal);
    // The lower bound shows that the run really waited rather than failing at once; the upper one
    // leaves room for starting the program.
    EXPECT_GE(outcome.took, std::chrono::seconds(9));
    EXPECT_LT(outcome.took, std::chrono::seconds(13));
    EXPECT_TRUE(outcome.log.starts_with("[*] CAPTCHA check failed: the service could not be asked: ")) << outcome.log;
    // Leaving out the first letter accepts both "Timed out" and "timed out".
    EXPECT_NE(outcome.log.find("imed out"), std::string::npos) << outcome.log;
}

}  // namespace
