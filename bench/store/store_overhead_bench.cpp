// Times what keeping a submission costs it: formgate as a web server runs it, one process per
// request, mailing to the benchmark's accept-all SMTP server, without Store, with an SQLite
// store (WAL, synchronous=FULL: every submission synced to the disk) and with a PostgreSQL store
// on loopback (a server of the benchmark's own, started like the tests' one, password login over
// TCP), the three alternating so that each sees the same machine load. Prints the medians, the
// differences against the run without Store, and their ratios; and the mean CPU time (user and
// system) of the process, which a machine shared with other work blurs less than wall time.
//
// store_overhead_bench [runs]   (default 300 runs of each)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/formgate/accept_all_smtp_server.h"
#include "tests/store/postgresql_server.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kBody = "EMAIL=ann%40example.test&RECIPIENT=sales%40example.test&SUBJECT=Enquiry&NAME=Ann+Lee"
                          "&PHONE=%2B44+20+7946+0000&MESSAGE=Hello+there%2C+please+call+me+back+about+the+offer.";

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Site {
    const char* name;
    fgtest::TempDir dir;
    std::vector<double> micros;
    double cpuMicros = 0;  // summed over the timed runs
};

void Configure(Site& site, int smtpPort, const std::string& store) {
    fgtest::WriteFile(site.dir / "QUILPT.ini", "[Quillpost]\nLOGFILE=NUL\nSMTP=127.0.0.1:" + std::to_string(smtpPort) +
                                                   "\nTEMP=" + site.dir.Path() + "\nAllowedRecipients=@example.test\n" +
                                                   store);
}

double ChildrenCpuMicros() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

double TimedRun(const Site& site) {
    fgtest::ProgramRun formgate{fgtest::BinPath("formgate"),
                                {},
                                {"REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded",
                                 "CONTENT_LENGTH=" + std::to_string(kBody.size()), "REMOTE_ADDR=192.0.2.7",
                                 "HTTP_REFERER=https://www.example.test/contact.html"},
                                kBody,
                                site.dir.Path()};
    const auto start = std::chrono::steady_clock::now();
    const fgtest::ProgramResult result = fgtest::RunProgram(formgate);
    const auto end = std::chrono::steady_clock::now();
    if (result.output.find("Form Sent Successfully") == std::string::npos) {
        std::fprintf(stderr, "%s: formgate did not send the submission:\n%s%s\n", site.name, result.output.c_str(),
                     result.errors.c_str());
        std::exit(2);
    }
    return std::chrono::duration<double, std::micro>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 300;
    if (PostgresqlServer::BinaryDirectory().empty()) {
        std::fprintf(stderr, "no PostgreSQL server binaries; run scripts/bootstrap\n");
        return 1;
    }
    AcceptAllSmtpServer smtp;
    PostgresqlServer postgresql(true);
    Site sites[3] = {{"without Store", {}, {}}, {"Store=sqlite", {}, {}}, {"Store=postgresql (loopback)", {}, {}}};
    Configure(sites[0], smtp.Port(), "");
    Configure(sites[1], smtp.Port(), "Store=sqlite:" + sites[1].dir / "submissions.sqlite" + "\n");
    Configure(sites[2], smtp.Port(),
              "Store=postgresql:" + postgresql.Connection() + "\nStorePasswordFile=" + postgresql.PasswordFile() + "\n");
    for (Site& site : sites) TimedRun(site);  // the stores made, the caches warm
    for (int i = 0; i < runs; ++i) {
        for (Site& site : sites) {
            const double cpu = ChildrenCpuMicros();
            site.micros.push_back(TimedRun(site));
            site.cpuMicros += ChildrenCpuMicros() - cpu;
        }
    }
    const double base = Median(sites[0].micros);
    const double baseCpu = sites[0].cpuMicros / runs;
    std::printf("%d submissions each, formgate mailing to a local accept-all SMTP server\n", runs);
    std::printf("  %-30s %26s   %s\n", "", "wall (median)", "CPU of formgate (mean)");
    for (const Site& site : sites) {
        const double median = Median(site.micros);
        const double cpu = site.cpuMicros / runs;
        std::printf("  %-30s %8.3f ms %+7.3f ms x%.2f   %7.3f ms %+7.3f ms\n", site.name, median / 1000,
                    (median - base) / 1000, median / base, cpu / 1000, (cpu - baseCpu) / 1000);
    }
    return 0;
}
