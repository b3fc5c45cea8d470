// Times whole formgate submissions, one process per request as a web server runs them, to a
// plain aiosmtpd and to one that requires STARTTLS and a login, alternating the two so that both
// see the same machine load. Prints the median of each and what TLS and the login add.
//
// tls_submission_bench [runs]   (default 200 runs of each)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/test_certificates.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kUser = "site@example.com";
constexpr const char* kPassword = "bench password";

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const std::vector<std::pair<std::string, std::string>>& Form() {
    static const std::vector<std::pair<std::string, std::string>> form = [] {
        std::vector<std::pair<std::string, std::string>> fields = {
            {"EMAIL", "ann@example.com"}, {"RECIPIENT", "desk@y.org"}, {"SUBJECT", "Order"}};
        for (int i = 1; i <= 20; ++i) fields.emplace_back("field" + std::to_string(i), "value number " + std::to_string(i));
        return fields;
    }();
    return form;
}

// One whole submission of the form; its time in microseconds.
double TimedRun(const FormSite& site) {
    auto start = std::chrono::steady_clock::now();
    fgtest::ProgramResult result = site.Post(Form());
    double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (result.output.find("Form Sent Successfully") == std::string::npos) {
        std::fprintf(stderr, "a submission failed:\n%s\n", site.Log().c_str());
        std::exit(2);
    }
    return micros;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    RealSmtpServer plainServer;
    RealSmtpServer tlsServer({"--cert", TestCertificate("server.pem"), "--key", TestCertificate("server.key"),
                              "--require-starttls", "--user", kUser, "--password", kPassword});
    fgtest::TempDir secrets;
    std::string passwordFile = secrets / "password";
    fgtest::WriteFile(passwordFile, std::string(kPassword) + "\n");
    chmod(passwordFile.c_str(), 0600);
    const std::string quiet = "LOG_LEVEL=1\n";
    FormSite plain("127.0.0.1:" + std::to_string(plainServer.Port()), quiet);
    FormSite secure("localhost:" + std::to_string(tlsServer.Port()),
                    quiet + "SMTP_Security=starttls\nSMTP_User=" + kUser + "\nSMTP_PasswordFile=" + passwordFile +
                        "\nCAFile=" + TestCertificate("ca.pem") + "\n");

    std::vector<double> plainTimes;
    std::vector<double> tlsTimes;
    TimedRun(plain);  // warm both servers and the page cache
    TimedRun(secure);
    for (int i = 0; i < runs; ++i) {
        plainTimes.push_back(TimedRun(plain));
        tlsTimes.push_back(TimedRun(secure));
    }
    double plainMedian = Median(plainTimes) / 1000;
    double tlsMedian = Median(tlsTimes) / 1000;
    std::printf("%d submissions of each, medians:\n", runs);
    std::printf("  plain SMTP (HELO)                 %8.2f ms\n", plainMedian);
    std::printf("  STARTTLS + AUTH PLAIN, verified   %8.2f ms\n", tlsMedian);
    std::printf("  TLS and login add                 %8.2f ms (ratio %.2f)\n", tlsMedian - plainMedian,
                tlsMedian / plainMedian);
    return 0;
}
