// Times and weighs `formgatectl submissions export --format csv` of 20,000 SQLite-stored
// submissions (eight fields each, one in three with a directive more) against the sqlite3
// command's own -csv output of the same rows (each submission's columns with each of its
// fields), both written to /dev/null. Each is run five times; prints the medians of wall time,
// their ratio, and the largest resident memory each reached.
//
// export_bench [submissions]   (default 20000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

#include "formgate/store/submission_archive.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

// Fills a temporary SQLite archive, then has two separate programs read that same database file
// and compares what they cost. main builds the store, writes the configuration that points
// formgatectl at it, and hands each command line to MedianOf, which repeats Run and folds the
// results into one Measure. The store has to be complete and its archive object destroyed before
// the first timed run. A run that fails ends the benchmark with status 2, so the figures come only
// from commands that succeeded.
struct Measure {
    double seconds;
    long maxRssKb;
};

// Runs the program with its output to /dev/null; its wall time and peak resident memory.
Measure Run(const std::vector<std::string>& words) {
    // The clock starts before the fork, so process creation and program loading count towards the
    // time.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        // Only standard output is redirected; a failing program's messages still reach the
        // terminal.
        dup2(null, 1);
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves the stdio buffers inherited from the parent
        // unflushed, and 127 makes the parent report the failure.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would give the largest peak
    // of all children so far.
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", words[0].c_str());
        std::exit(2);
    }
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

Measure MedianOf(const std::vector<std::string>& words, int times) {
    std::vector<Measure> all;
    for (int i = 0; i < times; ++i) all.push_back(Run(words));
    std::sort(all.begin(), all.end(), [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
    long rss = 0;
    for (const Measure& m : all) rss = std::max(rss, m.maxRssKb);
    // Five runs give index 2, the third fastest; the memory figure may come from a different run.
    // times must be at least 1.
    return {all[all.size() / 2].seconds, rss};
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    fgtest::TempDir dir;
    const std::string path = dir / "submissions.sqlite";
    {
        // The inner block destroys the archive before other processes open its file.
        std::unique_ptr<SubmissionArchive> archive =
            OpenSubmissionArchive({StoreKind::kSqlite, path}, "", StoreOpening::kCreate);
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            Submission s;
            s.time = 1767225600 + i * 60;
            s.receipt = n;
            s.form = i % 2 ? "/contact.html" : "/order.html";
            s.referrer = "https://www.example.test" + s.form;
            // The remainder keeps the last octet within 0 to 249, so addresses repeat from
            // submission 250 on.
            s.clientAddress = "192.0.2." + std::to_string(i % 250);
            s.email = "visitor" + n + "@example.test";
            s.messageId = "<" + n + "f00dfeedfacecafebeefdeadbeef@example.test>";
            s.state = DeliveryState::kSent;
            s.fields = {{"EMAIL", s.email},
                        {"NAME", "Visitor " + n},
                        {"PHONE", "+44 20 7946 " + n},
                        {"COMPANY", "Example, Ltd."},
                        {"MESSAGE", "Hello,\nplease call me back about order " + n + " \"soon\"."},
                        {"RECEIPT_NUMBER", n},
                        {"RECIPIENT", "sales@example.test", true},
                        {"SUBJECT", "Enquiry " + n, true}};
            // With 20,000 submissions 6,667 get this ninth field, so the join below yields 160,000
            // + 6,667 = 166,667 rows.
            if (i % 3 == 0) s.fields.push_back({"REDIRECT", "https://www.example.test/thanks.html", true});
            archive->Add(s);
        }
    }
    fgtest::WriteFile(dir / "QUILPT.ini", "[Quillpost]\nLOGFILE=NUL\nStore=sqlite:" + path + "\n");
    const Measure ours = MedianOf({fgtest::BinPath("formgatectl"), "submissions", "--ini", dir / "QUILPT.ini", "export",
                                   "--format", "csv"},
                                  5);
    const Measure theirs = MedianOf(
        {"/usr/bin/sqlite3", "-csv", path,
         "SELECT s.id, s.received_at, s.receipt, s.form, s.referrer, s.client_address, s.email, s.message_id, s.state, "
         "f.name, f.value FROM submissions s JOIN submission_fields f ON f.submission_id = s.id ORDER BY s.id, "
         "f.position"},
        5);
    std::printf("CSV export of %d SQLite-stored submissions to /dev/null (median of 5 runs each)\n", count);
    std::printf("  formgatectl submissions export  %7.3f s   peak resident %6.1f MB\n", ours.seconds,
                ours.maxRssKb / 1024.0);
    std::printf("  sqlite3 -csv of the same rows   %7.3f s   peak resident %6.1f MB\n", theirs.seconds,
                theirs.maxRssKb / 1024.0);
    // Above 1 means formgatectl took longer than sqlite3.
    std::printf("  ratio                           x%.2f\n", ours.seconds / theirs.seconds);
    return 0;
}
