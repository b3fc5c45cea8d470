// Times formgate as a web server runs it, one process per request, against the floor of the CGI
// model (a minimal C program printing a fixed page) and a C++ program linked as formgate is, on
// the same request, alternating the three so that all see the same machine load. Prints per case
// the medians of the wall-clock time, of the processor time (user + system) and of the page
// faults of each process, and formgate's ratios to the C floor. Page faults do not depend on the
// load; the processor time depends less on it than the wall clock.
//
// formgate_bench [runs [formgate]]   (default 300 runs of each per case, the built formgate)
// formgate_bench --prepare DIR         writes each case without mail into DIR/case-N/, with a
//                                      script `run` that starts a given command on that request,
//                                      for counting instructions or page faults under a tool:
//                                      DIR/case-1/run valgrind --tool=callgrind build/bin/formgate
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// One process run's cost.
struct Cost {
    double wallMicros = 0;
    double cpuMicros = 0;  // user + system, of the process and the children it waited for
    double pageFaults = 0;
};

// The medians of many runs of one program.
struct Costs {
    std::vector<double> wall, cpu, faults;

    void Add(const Cost& cost) {
        wall.push_back(cost.wallMicros);
        cpu.push_back(cost.cpuMicros);
        faults.push_back(cost.pageFaults);
    }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Micros(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); }

// The benchmark's only children are the programs it runs, so the growth of its children's
// usage over one run is that run's.
Cost MeasuredRun(const fgtest::ProgramRun& run) {
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    auto start = std::chrono::steady_clock::now();
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    auto end = std::chrono::steady_clock::now();
    getrusage(RUSAGE_CHILDREN, &after);
    if (result.exitStatus < 0) {
        std::fprintf(stderr, "%s did not exit normally: %s\n", run.program.c_str(), result.errors.c_str());
        std::exit(2);
    }
    return {std::chrono::duration<double, std::micro>(end - start).count(),
            Micros(after.ru_utime) - Micros(before.ru_utime) + Micros(after.ru_stime) - Micros(before.ru_stime),
            static_cast<double>((after.ru_minflt - before.ru_minflt) + (after.ru_majflt - before.ru_majflt))};
}

// The case's files in `dir`; a mail case would need the benchmark's own SMTP server.
void WriteCaseFiles(const BenchCase& c, const std::string& dir) {
    if (c.ini) fgtest::WriteFile(dir + "/QUILPT.ini", *c.ini);
    for (const auto& [path, content] : c.files) {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + path).parent_path());
        fgtest::WriteFile(dir + "/" + path, content);
    }
}

int Prepare(const std::string& root) {
    int number = 0;
    for (const BenchCase& c : BenchCases()) {
        const std::string dir = root + "/case-" + std::to_string(++number);
        std::filesystem::create_directories(dir);
        WriteCaseFiles(c, dir);
        fgtest::WriteFile(dir + "/body", c.body);
        std::string script = "#!/bin/sh\n# " + c.name + ": run COMMAND... starts the command on this request.\n" +
                             "cd \"$(dirname \"$0\")\" && exec env -i";
        for (const std::string& variable : c.environment) script += " '" + variable + "'";
        script += " \"$@\" < body\n";
        fgtest::WriteFile(dir + "/run", script);
        std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all);
        std::printf("%s/run: %s\n", dir.c_str(), c.name.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--prepare") return Prepare(argv[2]);
    int runs = argc > 1 ? std::atoi(argv[1]) : 300;
    const std::string formgateProgram = argc > 2 ? argv[2] : fgtest::BinPath("formgate");
    if (runs <= 0 || argc > 3) {
        std::fprintf(stderr, "usage: %s [runs [formgate]] | --prepare DIR\n", argv[0]);
        return 2;
    }
    std::printf("%-30s %27s %27s %20s %9s\n", "", "wall us: formgate C ratio", "cpu us: formgate C ratio",
                "faults: formgate C", "C++/C");
    AcceptAllSmtpServer smtpServer;
    std::vector<BenchCase> cases = BenchCases();
    for (BenchCase& c : MailBenchCases(smtpServer.Port())) cases.push_back(std::move(c));
    for (const BenchCase& c : cases) {
        fgtest::TempDir dir;
        WriteCaseFiles(c, dir.Path());
        auto runOf = [&](const std::string& program) {
            return fgtest::ProgramRun{program, {}, c.environment, c.body, dir.Path()};
        };
        const fgtest::ProgramRun formgate = runOf(formgateProgram), cFloor = runOf(fgtest::BinPath("cgi_floor")),
                                 cxxFloor = runOf(fgtest::BinPath("cxx_floor"));
        Costs formgateCosts, cCosts, cxxCosts;
        for (int i = 0; i < runs; ++i) {
            formgateCosts.Add(MeasuredRun(formgate));
            cCosts.Add(MeasuredRun(cFloor));
            cxxCosts.Add(MeasuredRun(cxxFloor));
        }
        double wall = Median(formgateCosts.wall), cWall = Median(cCosts.wall);
        double cpu = Median(formgateCosts.cpu), cCpu = Median(cCosts.cpu);
        std::printf("%-30s %10.0f %8.0f %7.2f %10.0f %8.0f %7.2f %11.0f %8.0f %9.2f\n", c.name.c_str(), wall, cWall,
                    wall / cWall, cpu, cCpu, cpu / cCpu, Median(formgateCosts.faults), Median(cCosts.faults),
                    Median(cxxCosts.wall) / cWall);
    }
    // The two cases of a comparison run in turn, so both see the same load; the figure is the
    // median of the differences of each pair of runs.
    std::printf("\n%-36s %10s %10s\n", "cost of", "wall us", "cpu us");
    auto caseNamed = [&](const std::string& name) -> const BenchCase& {
        return *std::find_if(cases.begin(), cases.end(), [&](const BenchCase& c) { return c.name == name; });
    };
    for (const BenchComparison& comparison : MailBenchComparisons()) {
        const BenchCase& costlier = caseNamed(comparison.costlier);
        const BenchCase& baseline = caseNamed(comparison.baseline);
        fgtest::TempDir costlierDir, baselineDir;
        WriteCaseFiles(costlier, costlierDir.Path());
        WriteCaseFiles(baseline, baselineDir.Path());
        const fgtest::ProgramRun costlierRun{formgateProgram, {}, costlier.environment, costlier.body,
                                             costlierDir.Path()};
        const fgtest::ProgramRun baselineRun{formgateProgram, {}, baseline.environment, baseline.body,
                                             baselineDir.Path()};
        std::vector<double> wallDifferences, cpuDifferences;
        for (int i = 0; i < runs; ++i) {
            Cost more = MeasuredRun(costlierRun);
            Cost base = MeasuredRun(baselineRun);
            wallDifferences.push_back(more.wallMicros - base.wallMicros);
            cpuDifferences.push_back(more.cpuMicros - base.cpuMicros);
        }
        std::printf("%-36s %10.0f %10.0f\n", comparison.label.c_str(), Median(wallDifferences),
                    Median(cpuDifferences));
    }
    return 0;
}
