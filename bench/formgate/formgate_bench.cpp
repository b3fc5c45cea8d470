// Times formgate as a web server runs it, one process per request, against the floor program on
// the same request, alternating the two so that both see the same machine load. Prints the median
// of each and their ratio, then what some cases cost more than others: the median difference of
// wall time and of the CPU time (user and system) the program used, run in turn. On a loaded
// machine the CPU time is the steadier figure, since waiting for a core does not count in it.
//
// formgate_bench [runs]   (default 300 runs of each per case)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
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

// The CPU time of every waited-for child so far, in microseconds.
double ChildrenCpuMicros() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto micros = [](const timeval& t) { return t.tv_sec * 1e6 + t.tv_usec; };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

struct RunTimes {
    double wall;  // microseconds
    double cpu;
};

RunTimes Run(const fgtest::ProgramRun& run) {
    double cpuBefore = ChildrenCpuMicros();
    auto start = std::chrono::steady_clock::now();
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    auto end = std::chrono::steady_clock::now();
    if (result.exitStatus < 0) {
        std::fprintf(stderr, "%s did not exit normally: %s\n", run.program.c_str(), result.errors.c_str());
        std::exit(2);
    }
    return {std::chrono::duration<double, std::micro>(end - start).count(), ChildrenCpuMicros() - cpuBefore};
}

double TimedRun(const fgtest::ProgramRun& run) { return Run(run).wall; }

// One case made ready to run: its directory with the initialisation file and files, and the two
// program runs on it.
struct PreparedCase {
    std::unique_ptr<fgtest::TempDir> dir;
    fgtest::ProgramRun formgate;
    fgtest::ProgramRun floor;
};

PreparedCase Prepare(const BenchCase& c) {
    auto dir = std::make_unique<fgtest::TempDir>();
    if (c.ini) fgtest::WriteFile(*dir / "QUILPT.ini", *c.ini);
    for (const auto& [path, content] : c.files) {
        std::filesystem::create_directories(std::filesystem::path(*dir / path).parent_path());
        fgtest::WriteFile(*dir / path, content);
    }
    fgtest::ProgramRun formgate{fgtest::BinPath("formgate"), {}, c.environment, c.body, dir->Path()};
    fgtest::ProgramRun floor{fgtest::BinPath("cgi_floor"), {}, c.environment, c.body, dir->Path()};
    return {std::move(dir), std::move(formgate), std::move(floor)};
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
    std::map<std::string, PreparedCase> prepared;
    for (const BenchCase& c : cases) {
        PreparedCase& ready = prepared[c.name] = Prepare(c);
        std::vector<double> formgateTimes, floorTimes;
        for (int i = 0; i < runs; ++i) {
            formgateTimes.push_back(TimedRun(ready.formgate));
            floorTimes.push_back(TimedRun(ready.floor));
        }
        double formgateMedian = Median(formgateTimes);
        double floorMedian = Median(floorTimes);
        std::printf("%-32s %12.0f %12.0f %8.2f\n", c.name.c_str(), formgateMedian, floorMedian,
                    formgateMedian / floorMedian);
    }
    // The two cases of a comparison run in turn, so both see the same load; the figure is the
    // median of the differences of each pair of runs.
    std::printf("\n%-36s %10s %10s %10s %10s\n", "cost of", "wall us", "cpu us", "case cpu", "base cpu");
    for (const BenchComparison& comparison : MailBenchComparisons()) {
        std::vector<double> wallDifferences, cpuDifferences, costlierCpu, baselineCpu;
        for (int i = 0; i < runs; ++i) {
            RunTimes costlier = Run(prepared.at(comparison.costlier).formgate);
            RunTimes baseline = Run(prepared.at(comparison.baseline).formgate);
            wallDifferences.push_back(costlier.wall - baseline.wall);
            cpuDifferences.push_back(costlier.cpu - baseline.cpu);
            costlierCpu.push_back(costlier.cpu);
            baselineCpu.push_back(baseline.cpu);
        }
        std::printf("%-36s %10.0f %10.0f %10.0f %10.0f\n", comparison.label.c_str(), Median(wallDifferences),
                    Median(cpuDifferences), Median(costlierCpu), Median(baselineCpu));
    }
    return 0;
}
