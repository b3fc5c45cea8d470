// The rate limit's state file: exact counts in a sliding window, client groups, a size that does
// not grow with the number of clients, and a damaged file started afresh.
#include "formgate/flow/rate_limit_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formgate/flow/client_group.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// Times are in seconds, the same unit as RateLimit's window. The tests pass each time explicitly
// as this plus an offset, so a window can go by without waiting on a real clock.
constexpr std::int64_t kNoon = 1'800'000'000;

// Owns one state file in its own temporary directory. Counts carry over between Admit calls on the
// same object, while a new object starts with none.
class StateFile {
public:
    RateDecision Admit(std::string_view address, RateLimit limit, std::int64_t now) {
        std::string error;
        const std::optional<RateDecision> decision = AdmitSubmission(path_, ClientGroupOf(address), limit, now, error);
        // Without a decision there is only an error text: this records a test failure with it, and
        // the caller goes on with a refusal instead of reading an empty optional.
        EXPECT_TRUE(decision.has_value()) << error;
        return decision.value_or(RateDecision{false, 0});
    }
    std::uintmax_t Size() const { return std::filesystem::file_size(path_); }
    const std::string& Path() const { return path_; }

private:
    fgtest::TempDir dir_;
    // Built from dir_, which must stay declared first because members are initialised in
    // declaration order.
    std::string path_ = dir_ / kRateStateFileName;
};

TEST(ParseRateLimit, Table) {
    EXPECT_EQ(ParseRateLimit("5/600")->count, 5);
    EXPECT_EQ(ParseRateLimit(" 5 / 600 ")->seconds, 600);
    EXPECT_EQ(ParseRateLimit("64/1")->count, 64);
    // The count must lie in 1 to 64 and the seconds must be at least 1, with nothing after them:
    // 65/600, 5/0 and 5/600s give no limit.
    for (const char* bad : {"", "5", "5/", "/600", "0/600", "65/600", "5/0", "-1/600", "5/600s", "a/b", "5/600/7"}) {
        EXPECT_FALSE(ParseRateLimit(bad).has_value()) << bad;
    }
}

TEST(RateStateFileNameOf, OnlySafeBytesReachTheFileName) {
    EXPECT_EQ(RateStateFileNameOf("Contact_Form-2"), "formgate-ratelimit-contact_form-2.state");
    // Each dot, slash or blank becomes % and two hex digits, so "../" turns into %2E%2E%2F and the
    // name cannot lead out of its directory.
    EXPECT_EQ(RateStateFileNameOf("../x y"), "formgate-ratelimit-%2E%2E%2Fx%20y.state");
}

TEST(ClientGroupOf, IPv6ByItsSlash64) {
    EXPECT_EQ(ClientGroupOf("2001:db8:1:2::1"), ClientGroupOf("2001:db8:1:2:ffff:ffff:ffff:ffff"));
    EXPECT_NE(ClientGroupOf("2001:db8:1:2::1"), ClientGroupOf("2001:db8:1:3::1"));
    EXPECT_NE(ClientGroupOf("192.0.2.1"), ClientGroupOf("192.0.2.2"));
    // A mapped address counts as its IPv4 address. Grouped by the first 64 bits, which are all
    // zero, every mapped client would share one count.
    EXPECT_EQ(ClientGroupOf("192.0.2.1"), ClientGroupOf("::ffff:192.0.2.1"));
    EXPECT_EQ(ClientGroupOf("fe80::1%eth0"), ClientGroupOf("fe80::2"));
    EXPECT_EQ(ClientGroupOf(""), ClientGroupOf("not an address"));
}

TEST(AdmitSubmission, AnySlidingWindowHoldsAtMostN) {
    StateFile state;
    const RateLimit limit{3, 600};
    EXPECT_TRUE(state.Admit("192.0.2.1", limit, kNoon).accepted);
    EXPECT_TRUE(state.Admit("192.0.2.1", limit, kNoon + 100).accepted);
    EXPECT_TRUE(state.Admit("192.0.2.1", limit, kNoon + 200).accepted);
    const RateDecision refused = state.Admit("192.0.2.1", limit, kNoon + 300);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.retryAfterSeconds, 300);  // when the first leaves the window
    EXPECT_TRUE(state.Admit("192.0.2.2", limit, kNoon + 300).accepted) << "another client";
    EXPECT_FALSE(state.Admit("192.0.2.1", limit, kNoon + 599).accepted) << "refusals do not count, nor reset";
    // At exactly 600 seconds the first submission stops counting, leaving +100, +200 and +600. At
    // +650 the one from +100 is only 550 seconds old, so that call is refused; at +700 it has
    // left.
    EXPECT_TRUE(state.Admit("192.0.2.1", limit, kNoon + 600).accepted);
    EXPECT_FALSE(state.Admit("192.0.2.1", limit, kNoon + 650).accepted);
    EXPECT_TRUE(state.Admit("192.0.2.1", limit, kNoon + 700).accepted);
    // A clock set back counts earlier submissions as just now, not as gone.
    EXPECT_FALSE(state.Admit("192.0.2.1", limit, kNoon).accepted);
    EXPECT_EQ(state.Size(), kRateStateFileSize);
}

TEST(AdmitSubmission, SizeStaysFixedOverAHundredThousandClients) {
    StateFile state;
    const RateLimit limit{2, 3600};
    ASSERT_TRUE(state.Admit("198.51.100.7", limit, kNoon).accepted);
    ASSERT_TRUE(state.Admit("198.51.100.7", limit, kNoon).accepted);
    ASSERT_FALSE(state.Admit("198.51.100.7", limit, kNoon).accepted);
    for (int i = 0; i < 100'000; ++i) {
        // Odd i gives an IPv6 address, even i an IPv4 one: 70001 makes 2001:db8:1:2::2 and 70000
        // makes 10.1.17.112. The times reach only kNoon + 100, well inside the 3600-second window,
        // so no entry expires during the loop.
        const std::string address = "2001:db8:" + std::to_string(i / 60000) + ":" + std::to_string(i % 60000 % 9999) +
                                    "::" + std::to_string(i % 7 + 1);
        state.Admit(i % 2 ? address : "10." + std::to_string(i >> 16) + "." + std::to_string((i >> 8) & 255) + "." +
                                          std::to_string(i & 255),
                    limit, kNoon + 1 + i / 1000);
    }
    EXPECT_EQ(state.Size(), kRateStateFileSize);
    EXPECT_LT(kRateStateFileSize, 2u * 1024 * 1024);
    // The table still works: an old entry gave way to newer ones, and fresh counts are exact.
    EXPECT_TRUE(state.Admit("198.51.100.7", limit, kNoon + 200).accepted);
    EXPECT_TRUE(state.Admit("203.0.113.9", limit, kNoon + 200).accepted);
    EXPECT_TRUE(state.Admit("203.0.113.9", limit, kNoon + 200).accepted);
    EXPECT_FALSE(state.Admit("203.0.113.9", limit, kNoon + 200).accepted);
}

TEST(AdmitSubmission, AFileThatIsNoStateFileIsStartedAfresh) {
    StateFile state;
    fgtest::WriteFile(state.Path(), "not a state file");
    EXPECT_TRUE(state.Admit("192.0.2.1", {1, 60}, kNoon).accepted);
    EXPECT_EQ(state.Size(), kRateStateFileSize);
    // The refusal shows that the first submission was stored in the rebuilt file, not merely let
    // through.
    EXPECT_FALSE(state.Admit("192.0.2.1", {1, 60}, kNoon).accepted);
    std::string error;
    // Called directly because StateFile::Admit would report the missing decision as a test
    // failure, and here it is the expected result.
    EXPECT_FALSE(AdmitSubmission("/nonexistent-dir/state", ClientGroupOf("192.0.2.1"), {1, 60}, kNoon, error));
    EXPECT_NE(error.find("/nonexistent-dir/state"), std::string::npos) << error;
}

}  // namespace
