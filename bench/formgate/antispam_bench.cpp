// Times what the anti-spam settings cost a submission: formgate as a web server runs it, one
// process per request, with none of the settings and with every one but the CAPTCHA (honeypot
// not hit, rate limit with its state file, recipient count, size limit, allowed redirections),
// alternating the two so both see the same machine load. Each run comes from another address, so
// the rate limit keeps taking new slots of its table. Prints the medians and their difference,
// and, since a loaded machine blurs process times, the state file's own cost measured in-process.
//
// antispam_bench [runs]   (default 400 runs of each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formgate/flow/client_group.h"
#include "formgate/flow/rate_limit_table.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kBaseSettings = "[Quillpost]\nLOGFILE=NUL\nDefaultRecipient=owner@example.test\n"
                                      "AllowedRecipients=@example.test\n";
constexpr const char* kAntispamSettings = "Honeypot=website\nRateLimit=5/600\nMaxRecipients=2\nMaxRequestBytes=65536\n"
                                          "AllowedRedirects=www.example.test\nReferers=www.example.test\n";
const std::string kBody = "name=Ann+Lee&email=ann%40example.test&comments=Hello+there&website=&disable_mail=1"
                          "&RECIPIENT=sales%40example.test&REDIRECT=https%3A%2F%2Fwww.example.test%2Fthanks";

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double TimedRun(const fgtest::TempDir& dir, int run) {
    const std::string address = "198.18." + std::to_string(run / 250 % 250) + "." + std::to_string(run % 250 + 1);
    fgtest::ProgramRun formgate{fgtest::BinPath("formgate"),
                                {},
                                {"REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded",
                                 "CONTENT_LENGTH=" + std::to_string(kBody.size()), "REMOTE_ADDR=" + address,
                                 "HTTP_REFERER=https://www.example.test/contact.html"},
                                kBody,
                                dir.Path()};
    const auto start = std::chrono::steady_clock::now();
    const fgtest::ProgramResult result = fgtest::RunProgram(formgate);
    const auto end = std::chrono::steady_clock::now();
    if (result.output.rfind("Location: https://www.example.test/thanks", 0) != 0) {
        std::fprintf(stderr, "formgate did not accept the submission:\n%s%s\n", result.output.c_str(),
                     result.errors.c_str());
        std::exit(2);
    }
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// The median time of one rate-limit decision (lock, read, decide, write) on a table in use.
double StateFileMicroseconds(const fgtest::TempDir& dir, int decisions) {
    const std::string path = dir / kRateStateFileName;
    std::vector<double> times;
    std::string error;
    for (int i = 0; i < decisions; ++i) {
        const ClientGroup group = ClientGroupOf("2001:db8:" + std::to_string(i % 5000) + "::1");
        const auto start = std::chrono::steady_clock::now();
        if (!AdmitSubmission(path, group, {5, 600}, 1'800'000'000 + i / 100, error)) {
            std::fprintf(stderr, "rate limit state: %s\n", error.c_str());
            std::exit(2);
        }
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 400;
    if (runs <= 0) {
        std::fprintf(stderr, "usage: %s [runs]\n", argv[0]);
        return 2;
    }
    fgtest::TempDir plain, guarded;
    fgtest::WriteFile(plain / "QUILPT.ini", kBaseSettings);
    fgtest::WriteFile(guarded / "QUILPT.ini", std::string(kBaseSettings) + kAntispamSettings);
    std::vector<double> plainTimes, guardedTimes;
    for (int i = 0; i < runs; ++i) {
        plainTimes.push_back(TimedRun(plain, i));
        guardedTimes.push_back(TimedRun(guarded, i));
    }
    const double none = Median(plainTimes);
    const double every = Median(guardedTimes);
    std::printf("%-44s %10.0f us\n", "median, none of the settings", none);
    std::printf("%-44s %10.0f us\n", "median, every setting but the CAPTCHA", every);
    std::printf("%-44s %10.0f us (ratio %.3f; budget 1000 us)\n", "cost of the settings", every - none, every / none);
    fgtest::TempDir state;
    std::printf("%-44s %10.1f us\n", "median rate-limit decision, in-process", StateFileMicroseconds(state, 20000));
    return 0;
}
