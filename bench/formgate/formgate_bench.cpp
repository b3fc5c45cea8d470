// Times formgate as a web server runs it, one process per request, against the floor program on
// the same request, alternating the two so that both see the same machine load. Prints the median
// of each and their ratio, then what some cases cost more than others (differences of medians).
//
// formgate_bench [runs]   (default 300 runs of each per case)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/formgate/accept_all_smtp_server.h"
#include "bench/formgate/bench_cases.h"
#include "bench/formgate/bench_mail_cases.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double TimedRun(const fgtest::ProgramRun& run) {
    auto start = std::chrono::steady_clock::now();
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    auto end = std::chrono::steady_clock::now();
    if (result.exitStatus < 0) {
        std::fprintf(stderr, "%s did not exit normally: %s\n", run.program.c_str(), result.errors.c_str());
        std::exit(2);
    }
    return std::chrono::duration<double, std::micro>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 300;
    if (runs <= 0) {
        std::fprintf(stderr, "usage: %s [runs]\n", argv[0]);
        return 2;
    }
    std::printf("%-32s %12s %12s %8s\n", "case", "formgate us", "floor us", "ratio");
    AcceptAllSmtpServer smtpServer;
    std::vector<BenchCase> cases = BenchCases();
    for (BenchCase& c : MailBenchCases(smtpServer.Port())) cases.push_back(std::move(c));
    std::map<std::string, double> medians;
    for (const BenchCase& c : cases) {
        fgtest::TempDir dir;
        if (c.ini) fgtest::WriteFile(dir / "QUILPT.ini", *c.ini);
        for (const auto& [path, content] : c.files) {
            std::filesystem::create_directories(std::filesystem::path(dir / path).parent_path());
            fgtest::WriteFile(dir / path, content);
        }
        fgtest::ProgramRun formgate{fgtest::BinPath("formgate"), {}, c.environment, c.body, dir.Path()};
        fgtest::ProgramRun floor{fgtest::BinPath("cgi_floor"), {}, c.environment, c.body, dir.Path()};
        std::vector<double> formgateTimes, floorTimes;
        for (int i = 0; i < runs; ++i) {
            formgateTimes.push_back(TimedRun(formgate));
            floorTimes.push_back(TimedRun(floor));
        }
        double formgateMedian = Median(formgateTimes);
        double floorMedian = Median(floorTimes);
        std::printf("%-32s %12.0f %12.0f %8.2f\n", c.name.c_str(), formgateMedian, floorMedian,
                    formgateMedian / floorMedian);
        medians[c.name] = formgateMedian;
    }
    std::printf("\n%-40s %12s\n", "cost of", "us");
    for (const BenchComparison& comparison : MailBenchComparisons()) {
        std::printf("%-40s %12.0f\n", comparison.label.c_str(), medians[comparison.costlier] - medians[comparison.baseline]);
    }
    return 0;
}
