// Several web servers sharing one PostgreSQL store, for real: three install directories, each
// with its own QUILPT.ini pointing at the tests' own server, taking receipt numbers and rate-limit
// counts from it while many runs arrive at once; and the database going away while runs arrive,
// and coming back.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "formgate/store/store_error.h"
#include "tests/store/store_fixture.h"

namespace {

const FormFields kOrder = {{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"RECEIPT_NUMBER", "yes"}, {"ITEM", "tea"}};

class SharedStateRuns : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_POSTGRESQL();
        store_ = std::make_unique<StoreUnderTest>(StoreKind::kPostgresql);
        for (int i = 0; i < 3; ++i) {
            sites_.push_back(std::make_unique<FormSite>(server_.Port(), "", "",
                                                        store_->IniLines() + "LOG_LEVEL=1\nReceiptCounter=store\n"
                                                                             "RateLimitState=store\n"));
        }
    }

    // `count` posts at once, spread over the three sites; their standard outputs.
    std::vector<std::string> PostAtOnce(int count, const FormFields& fields, const std::vector<std::string>& environment) {
        std::vector<std::future<fgtest::ProgramResult>> runs;
        for (int i = 0; i < count; ++i) {
            FormFields numbered = fields;
            numbered.push_back({"NUMBER", std::to_string(i)});
            const FormSite& site = *sites_[i % sites_.size()];
            runs.push_back(std::async(std::launch::async, [&site, numbered, environment] {
                return site.Post(numbered, environment);
            }));
        }
        std::vector<std::string> outputs;
        for (auto& run : runs) outputs.push_back(run.get().output);
        return outputs;
    }

    std::string Logs() const {
        std::string logs;
        for (const auto& site : sites_) logs += site->Log();
        return logs;
    }

    RealSmtpServer server_;
    std::unique_ptr<StoreUnderTest> store_;
    std::vector<std::unique_ptr<FormSite>> sites_;
};

int Count(const std::vector<std::string>& outputs, const std::string& text) {
    int count = 0;
    for (const std::string& output : outputs) count += output.find(text) != std::string::npos;
    return count;
}

TEST_F(SharedStateRuns, ThreeHundredReceiptsWithoutAGapOverThreeServers) {
    constexpr int kRuns = 300;
    std::vector<std::string> outputs = PostAtOnce(kRuns, kOrder, {"REMOTE_ADDR=192.0.2.1"});
    ASSERT_EQ(Count(outputs, "Form Sent Successfully"), kRuns) << Logs();
    EXPECT_EQ(server_.MessageCount(), kRuns);
    std::map<std::string, int> receipts;  // receipt number -> submissions that show it
    std::set<std::string> numbers;
    store_->Open(StoreOpening::kExisting)->ForEach({}, [&](const Submission& s) {
        ++receipts[s.receipt];
        EXPECT_EQ(FindField(s, "RECEIPT_NUMBER")->value, s.receipt);
        EXPECT_EQ(s.state, DeliveryState::kSent);
        numbers.insert(FindField(s, "NUMBER")->value);
    });
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kRuns));  // every submission stored once
    ASSERT_EQ(receipts.size(), static_cast<std::size_t>(kRuns));
    for (int n = 1; n <= kRuns; ++n) EXPECT_EQ(receipts[std::to_string(n)], 1) << "receipt " << n;
}

TEST_F(SharedStateRuns, OneClientOverThreeServersGetsExactlyTheLimit) {
    for (const auto& site : sites_) site->AddSettings("RateLimit=10/3600\n");
    std::vector<std::string> outputs = PostAtOnce(30, kOrder, {"REMOTE_ADDR=198.51.100.7"});
    EXPECT_EQ(Count(outputs, "Form Sent Successfully"), 10) << Logs();
    EXPECT_EQ(Count(outputs, "Status: 429"), 20);
    EXPECT_EQ(server_.MessageCount(), 10);
    // Another client is counted on its own.
    EXPECT_EQ(Count(PostAtOnce(3, kOrder, {"REMOTE_ADDR=198.51.100.8"}), "Form Sent Successfully"), 3);
}

// Runs arrive while the database goes away: each visitor gets the success page with the mail and
// its record, or the failure page with neither; the first run after the database is back works.
TEST_F(SharedStateRuns, TheDatabaseGoingAwayMidRunLeavesNothingHalfDone) {
    constexpr int kRuns = 100;
    std::future<std::vector<std::string>> arriving =
        std::async(std::launch::async, [&] { return PostAtOnce(kRuns, kOrder, {"REMOTE_ADDR=192.0.2.2"}); });
    // Away once some are kept and most are still to come.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (std::int64_t kept = 0; kept < 10 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        try {
            kept = store_->Open(StoreOpening::kExisting)->Schema().submissions;
        } catch (const StoreError&) {
            // not made yet
        }
    }
    SharedPostgresqlServer()->Stop();
    std::vector<std::string> outputs = arriving.get();
    const int succeeded = Count(outputs, "Form Sent Successfully");
    const int refused = Count(outputs, "This form cannot take submissions right now.");
    EXPECT_EQ(succeeded + refused, kRuns) << Logs();
    EXPECT_GT(refused, 0) << "the database went away only after every run";
    EXPECT_EQ(server_.MessageCount(), succeeded);

    SharedPostgresqlServer()->Start();
    EXPECT_EQ(Count(PostAtOnce(1, kOrder, {"REMOTE_ADDR=192.0.2.2"}), "Form Sent Successfully"), 1) << Logs();
    // Every mail that left has its record: none without one, none marked sent without its mail.
    std::set<std::string> kept;
    int sent = 0;
    store_->Open(StoreOpening::kExisting)->ForEach({}, [&](const Submission& s) {
        kept.insert(s.messageId);
        sent += s.state == DeliveryState::kSent;
    });
    const std::vector<std::string> mailed = server_.HeaderOfEach("Message-ID");
    EXPECT_EQ(mailed.size(), static_cast<std::size_t>(succeeded + 1));
    for (const std::string& id : mailed) EXPECT_EQ(kept.count(id), 1u) << id;
    EXPECT_LE(sent, succeeded + 1);
}

}  // namespace
