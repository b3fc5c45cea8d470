/*
 * Runs fifty formgate processes at once in one directory and checks that the receipt counter and
 * the log they share come out complete. One thread per process stores its result in its own slot,
 * and once all threads have joined, the receipt numbers, the stored counter and the log are
 * examined. The whole round is done twice, each time in a fresh directory, for the two places the
 * counter can live.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/profile.h"
#include "tests/flow/cgi_run.h"
#include "tests/support/file_io.h"

namespace {

constexpr int kRuns = 50;
constexpr int kStart = 1000;

// Many simultaneous submissions share one counter and one log: every run gets its own number
// and every log entry stays whole, with the counter in QUILPT.ini and in a file of its own.
TEST(ReceiptCounter, FiftySimultaneousRunsGetDistinctNumbers) {
    for (const bool ownFile : {false, true}) {
        SCOPED_TRACE(ownFile ? "ReceiptCounterFile" : "ReceiptNumber");
        fgtest::TempDir dir;
        // The counter file is named but not created here, so in that round too the numbering has
        // to begin at the ReceiptNumber setting.
        const std::string settings = "[Quillpost]\nLOGFILE=shared.log\nLOG_LEVEL=1\nReceiptNumber=" +
                                     std::to_string(kStart) + "\n" +
                                     (ownFile ? "ReceiptCounterFile=" + (dir / "counter") + "\n" : "");
        fgtest::CgiRun cgi{settings, {"QUERY_STRING=RECEIPT_NUMBER=yes&DEBUG_VARIABLES=1"}, ""};
        fgtest::ProgramRun run = fgtest::FormgateRun(dir, cgi);

        // Sized before any thread starts, so each thread writes its own element and the vector
        // never reallocates under them.
        std::vector<fgtest::ProgramResult> results(kRuns);
        std::vector<std::thread> threads;
        for (int i = 0; i < kRuns; ++i) threads.emplace_back([&, i] { results[i] = fgtest::RunProgram(run); });
        for (std::thread& thread : threads) thread.join();

        std::set<int> numbers;
        const std::regex receipt(R"(\t\[RECEIPT_NUMBER\] = (\d+)\n)");
        for (const fgtest::ProgramResult& result : results) {
            EXPECT_EQ(result.exitStatus, 1);
            std::smatch match;
            ASSERT_TRUE(std::regex_search(result.output, match, receipt)) << result.output << result.errors;
            numbers.insert(std::stoi(match[1]));
        }
        // The set drops duplicates. Fifty distinct numbers with lowest 1000 and highest 1049 leave
        // no room for a repeat or a gap.
        EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kRuns));
        EXPECT_EQ(*numbers.begin(), kStart);
        EXPECT_EQ(*numbers.rbegin(), kStart + kRuns - 1);
        if (ownFile) {
            EXPECT_EQ(fgtest::ReadFile(dir / "counter"), std::to_string(kStart + kRuns) + "\n");
            EXPECT_EQ(fgtest::ReadFile(dir / "QUILPT.ini"), settings) << "the settings are only read";
        } else {
            EXPECT_EQ(platform::ReadProfileInt(dir / "QUILPT.ini", "Quillpost", "ReceiptNumber", 0), kStart + kRuns);
        }

        std::istringstream log(fgtest::ReadFile(dir / "shared.log"));
        // regex_match must cover the whole line, so two entries run together or cut apart would
        // fail.
        const std::regex entry(R"(\[\d\d/\d\d/\d\d\|\d\d:\d\d:\d\d\|\d{5,}\] VARIABLE DEBUG MODE)");
        std::set<std::string> processes;
        int lines = 0;
        for (std::string line; std::getline(log, line); ++lines) {
            EXPECT_TRUE(std::regex_match(line, entry)) << line;
            // The bracket, date, bar, time and bar take 1+8+1+8+1 = 19 characters, so the digits
            // up to the closing bracket start at index 19. They must differ for each run.
            processes.insert(line.substr(19, line.find(']') - 19));
        }
        EXPECT_EQ(lines, kRuns);
        EXPECT_EQ(processes.size(), static_cast<std::size_t>(kRuns));
    }
}

}  // namespace
