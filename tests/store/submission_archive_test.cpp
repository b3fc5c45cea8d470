// The submission archive against both real engines: what is added comes back byte for byte
// (text that is not UTF-8, quotes that would break spliced SQL, files with their digest), the
// filters and orders of listings, the receipt counter and the rate limit's counts, removal by
// age and by address with everything that belonged to a submission, and the schema's versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formgate/store/sql_schema.h"
#include "formgate/store/store_error.h"
#include "tests/store/store_fixture.h"
#include "tests/support/file_io.h"

namespace {

class ArchiveTest : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        if (GetParam() == StoreKind::kPostgresql) SKIP_WITHOUT_POSTGRESQL();
        store_ = std::make_unique<StoreUnderTest>(GetParam());
        archive_ = store_->Open();
    }

    Submission Sample(std::int64_t time, const std::string& email, const std::string& message) const {
        Submission submission;
        submission.time = time;
        submission.receipt = "17";
        submission.form = "contact";
        submission.referrer = "https://example.org/contact.html";
        submission.clientAddress = "192.0.2.7";
        submission.email = email;
        submission.messageId = "<" + std::to_string(time) + "@example.org>";
        submission.fields = {{"NAME", "Ann"}, {"EMAIL", email}, {"MESSAGE", message}, {"RECIPIENT", "bob@y.org", true}};
        return submission;
    }

    std::vector<std::int64_t> Ids(const SubmissionFilter& filter) const {
        std::vector<std::int64_t> ids;
        archive_->ForEach(filter, [&](const Submission& submission) { ids.push_back(submission.id); });
        return ids;
    }

    std::unique_ptr<StoreUnderTest> store_;
    std::unique_ptr<SubmissionArchive> archive_;
};

TEST_P(ArchiveTest, ASubmissionComesBackByteForByte) {
    Submission sent = Sample(1700000000, "Ann@X.org", "line one\r\nline two");
    // Bytes that are no UTF-8, and quotes that would end a literal spliced into SQL.
    sent.fields.push_back({"LATIN1", std::string("caf\xe9 \xff\xfe", 7)});
    sent.fields.push_back({"QUOTE'S", "'); DROP TABLE submissions; --"});
    sent.referrer = std::string("https://example.org/\xc3\x28", 22);
    const std::string upload = store_->Dir() / "upload.bin";
    std::string bytes;
    for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7 % 256);
    fgtest::WriteFile(upload, bytes);
    sent.files.push_back({"FILE", "report.pdf", "application/pdf", 0, "", upload});
    sent.state = DeliveryState::kSpooled;

    const std::int64_t id = archive_->Add(sent);
    std::optional<Submission> back = archive_->Find(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, id);
    EXPECT_EQ(back->time, sent.time);
    EXPECT_EQ(back->receipt, "17");
    EXPECT_EQ(back->form, "contact");
    EXPECT_EQ(back->referrer, sent.referrer);
    EXPECT_EQ(back->clientAddress, "192.0.2.7");
    EXPECT_EQ(back->email, "ann@x.org");  // kept folded, for erasure requests
    EXPECT_EQ(back->messageId, sent.messageId);
    EXPECT_EQ(back->state, DeliveryState::kSpooled);
    ASSERT_EQ(back->fields.size(), sent.fields.size());
    for (std::size_t i = 0; i < sent.fields.size(); ++i) {
        EXPECT_EQ(back->fields[i].name, sent.fields[i].name) << i;
        EXPECT_EQ(back->fields[i].value, sent.fields[i].value) << i;
        EXPECT_EQ(back->fields[i].directive, sent.fields[i].directive) << i;
    }
    ASSERT_EQ(back->files.size(), 1u);
    EXPECT_EQ(back->files[0].field, "FILE");
    EXPECT_EQ(back->files[0].name, "report.pdf");
    EXPECT_EQ(back->files[0].type, "application/pdf");
    EXPECT_EQ(back->files[0].size, 70000);
    std::string content;
    ASSERT_TRUE(archive_->FileContent(id, "report.pdf", [&](std::string_view piece) { content.append(piece); }));
    EXPECT_EQ(content, bytes);
    EXPECT_FALSE(archive_->FileContent(id, "other.pdf", [](std::string_view) {}));
    EXPECT_EQ(archive_->Schema().submissions, 1);
}

TEST_P(ArchiveTest, TheDigestOfAFileIsItsSha256) {
    const std::string upload = store_->Dir() / "abc.txt";
    fgtest::WriteFile(upload, "abc");
    Submission sent = Sample(1, "a@x.org", "m");
    sent.files.push_back({"F", "abc.txt", "text/plain", 0, "", upload});
    std::optional<Submission> back = archive_->Find(archive_->Add(sent));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->files.at(0).sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_P(ArchiveTest, AnUnreadableUploadAddsNothing) {
    Submission sent = Sample(1, "a@x.org", "m");
    sent.files.push_back({"F", "gone.txt", "text/plain", 0, "", store_->Dir() / "gone.txt"});
    EXPECT_THROW(archive_->Add(sent), StoreError);
    EXPECT_EQ(archive_->Schema().submissions, 0);
}

// A statement whose result is not waited for may travel with later ones; its failure still fails
// its transaction, at the latest at the commit, undoes all of it and leaves the connection usable.
TEST_P(ArchiveTest, AFailingStatementSentAheadFailsItsWholeTransaction) {
    std::unique_ptr<SqlConnection> raw = store_->Raw();
    raw->Run(raw->SchemaSql("CREATE TABLE probe (n {INT} NOT NULL UNIQUE)"));
    auto count = [&] {
        std::int64_t rows = -1;
        raw->Run("SELECT count(*) FROM probe", {}, [&](const SqlRow& row) { rows = row.Int(0); });
        return rows;
    };
    const struct {
        const char* what;
        bool readAfter;
    } cases[] = {{"failure seen at the commit", false}, {"failure seen at a later query", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(raw->Transaction([&] {
            raw->Send("INSERT INTO probe (n) VALUES (?)", {std::int64_t{1}});
            raw->Send("INSERT INTO probe (n) VALUES (?)", {std::int64_t{1}});
            raw->Send("INSERT INTO probe (n) VALUES (?)", {std::int64_t{2}});
            if (c.readAfter) count();
        }),
                     StoreError);
        EXPECT_EQ(count(), 0);
    }
    raw->Transaction([&] { raw->Send("INSERT INTO probe (n) VALUES (?)", {std::int64_t{3}}); });
    EXPECT_EQ(count(), 1);
}

TEST_P(ArchiveTest, FiltersChooseAndOrder) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 6; ++i) {
        Submission submission = Sample(1000 + i * 100, "p" + std::to_string(i) + "@x.org", "Message " + std::to_string(i));
        if (i % 2 == 1) submission.form = "order";
        if (i == 4) submission.state = DeliveryState::kFailed;
        if (i == 5) submission.fields[2].value = "Please CALL me back";
        ids.push_back(archive_->Add(submission));
    }
    struct Case {
        const char* what;
        SubmissionFilter filter;
        std::vector<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"all, oldest first", {}, ids},
        {"newest first", {.newestFirst = true}, {ids[5], ids[4], ids[3], ids[2], ids[1], ids[0]}},
        {"since, inclusive", {.since = 1200}, {ids[2], ids[3], ids[4], ids[5]}},
        {"until, exclusive", {.until = 1200}, {ids[0], ids[1]}},
        {"a form", {.form = "order"}, {ids[1], ids[3], ids[5]}},
        {"a state", {.state = DeliveryState::kFailed}, {ids[4]}},
        {"a search, any letter case", {.search = "call ME"}, {ids[5]}},
        {"a search matching nothing", {.search = "%"}, {}},
        {"a limit, newest first", {.limit = 2, .newestFirst = true}, {ids[5], ids[4]}},
        {"everything together", {.since = 1100, .form = "order", .search = "message", .limit = 1}, {ids[1]}},
    };
    for (const Case& c : cases) EXPECT_EQ(Ids(c.filter), c.expected) << c.what;
}

TEST_P(ArchiveTest, FieldNamesInTheOrderTheyFirstAppear) {
    Submission first = Sample(1, "a@x.org", "m");
    first.fields = {{"NAME", "a"}, {"PHONE", "1"}, {"SUBJECT", "s", true}};
    Submission second = Sample(2, "b@x.org", "m");
    second.fields = {{"CITY", "b"}, {"NAME", "b"}, {"ZIP", "2"}};
    archive_->Add(first);
    archive_->Add(second);
    EXPECT_EQ(archive_->FieldNames({}), (std::vector<std::string>{"NAME", "PHONE", "CITY", "ZIP"}));
    EXPECT_EQ(archive_->FieldNames({.newestFirst = true}), (std::vector<std::string>{"CITY", "NAME", "ZIP", "PHONE"}));
    EXPECT_EQ(archive_->FieldNames({.since = 2}), (std::vector<std::string>{"CITY", "NAME", "ZIP"}));
}

TEST_P(ArchiveTest, StatesFollowTheMail) {
    const std::int64_t a = archive_->Add(Sample(1, "a@x.org", "m"));
    const std::int64_t b = archive_->Add(Sample(2, "b@x.org", "m"));
    archive_->SetState(a, DeliveryState::kSent);
    archive_->SetState(a, DeliveryState::kSpooled);  // only a pending one takes the send's word
    EXPECT_EQ(archive_->SetStateByMessageId("<2@example.org>", DeliveryState::kFailed), 1);
    EXPECT_EQ(archive_->SetStateByMessageId("<none@example.org>", DeliveryState::kFailed), 0);
    EXPECT_EQ(archive_->SetStateByMessageId("", DeliveryState::kFailed), 0);
    EXPECT_EQ(archive_->Find(a)->state, DeliveryState::kSent);
    EXPECT_EQ(archive_->Find(b)->state, DeliveryState::kFailed);
    archive_->Renew(b, "<resent@example.org>");
    EXPECT_EQ(archive_->Find(b)->state, DeliveryState::kPending);
    EXPECT_EQ(archive_->SetStateByMessageId("<resent@example.org>", DeliveryState::kSent), 1);
}

TEST_P(ArchiveTest, RemovalTakesEverythingOfASubmission) {
    const std::string upload = store_->Dir() / "f.txt";
    fgtest::WriteFile(upload, "file");
    Submission old = Sample(100, "Erase.Me@x.org", "old");
    old.files.push_back({"F", "f.txt", "text/plain", 0, "", upload});
    const std::int64_t oldId = archive_->Add(old);
    const std::int64_t keptId = archive_->Add(Sample(200, "keep@x.org", "kept"));
    const std::int64_t erasedId = archive_->Add(Sample(300, "erase.me@X.ORG", "newer"));

    EXPECT_EQ(archive_->RemoveOlderThan(150), 1);
    EXPECT_FALSE(archive_->Find(oldId));
    EXPECT_FALSE(archive_->FileContent(oldId, "f.txt", [](std::string_view) {}));
    EXPECT_EQ(archive_->RemoveByEmail("ERASE.me@x.org"), 1);
    EXPECT_FALSE(archive_->Find(erasedId));
    EXPECT_EQ(archive_->RemoveByEmail(""), 0);
    EXPECT_TRUE(archive_->Find(keptId));
    // No field or file row outlives its submission.
    std::int64_t rows = -1;
    store_->Raw()->Run("SELECT (SELECT count(*) FROM submission_fields) + (SELECT count(*) FROM submission_files)", {},
                       [&](const SqlRow& row) { rows = row.Int(0); });
    EXPECT_EQ(rows, 4);  // the kept submission's four fields
}

TEST_P(ArchiveTest, ReceiptNumbersStartAtTheFirstAndNeverRepeat) {
    EXPECT_EQ(archive_->PeekReceipt(40), 40);
    EXPECT_EQ(archive_->NextReceipt(40), 40);
    EXPECT_EQ(archive_->NextReceipt(1), 41);  // the counter, once used, ignores a later first
    EXPECT_EQ(archive_->PeekReceipt(1), 42);
    EXPECT_EQ(store_->Open()->NextReceipt(1), 42);
}

TEST_P(ArchiveTest, TheRateLimitCountsPerClientWithinTheWindow) {
    EXPECT_TRUE(archive_->Admit("a", 2, 60, 1000).accepted);
    EXPECT_TRUE(archive_->Admit("a", 2, 60, 1010).accepted);
    RateVerdict refused = archive_->Admit("a", 2, 60, 1020);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.retryAfterSeconds, 40);  // when the count of 1000 leaves the window
    EXPECT_TRUE(archive_->Admit("b", 2, 60, 1020).accepted);
    EXPECT_TRUE(archive_->Admit("a", 2, 60, 1060).accepted);  // 1000 has left
    EXPECT_FALSE(archive_->Admit("a", 2, 60, 1061).accepted);
    archive_->ForgetRateCountsBefore(5000);
    EXPECT_TRUE(archive_->Admit("a", 2, 60, 1062).accepted);
}

TEST_P(ArchiveTest, ANewerSchemaIsRefusedAndLeftAlone) {
    archive_->Add(Sample(1, "a@x.org", "m"));
    archive_.reset();
    store_->Raw()->Run("UPDATE formgate_schema SET version = 99");
    for (StoreOpening opening : {StoreOpening::kCreate, StoreOpening::kExisting, StoreOpening::kMigrate}) {
        try {
            store_->Open(opening);
            ADD_FAILURE() << "opened a schema of version 99";
        } catch (const StoreError& error) {
            EXPECT_NE(std::string(error.what()).find("version 99, newer than version 2"), std::string::npos)
                << error.what();
        }
    }
    std::int64_t version = 0;
    store_->Raw()->Run("SELECT version FROM formgate_schema", {}, [&](const SqlRow& row) { version = row.Int(0); });
    EXPECT_EQ(version, 99);
}

TEST_P(ArchiveTest, AnOlderSchemaIsMigratedOnlyWhenAsked) {
    // A store as version 1 made it: the first step only, with a submission in it.
    StoreUnderTest old(GetParam());
    {
        std::unique_ptr<SqlConnection> raw = old.Raw();
        raw->Transaction([&] {
            for (std::string_view statement : SchemaStep(1)) raw->Run(raw->SchemaSql(statement));
            raw->Run("UPDATE formgate_schema SET version = 1");
            raw->Run("INSERT INTO submissions (received_at, receipt, form, referrer, client_address, email, message_id, "
                     "state, file_count) VALUES (5, '', 'old', '', '', '', '', 'sent', 0)");
        });
    }
    try {
        old.Open(StoreOpening::kCreate);
        ADD_FAILURE() << "formgate wrote into a schema of version 1";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("version 1, older than version 2: run formgatectl store migrate"),
                  std::string::npos)
            << error.what();
    }
    std::unique_ptr<SubmissionArchive> migrated = old.Open(StoreOpening::kMigrate);
    EXPECT_EQ(migrated->Schema().version, kStoreSchemaVersion);
    EXPECT_EQ(migrated->Schema().submissions, 1);
    EXPECT_EQ(migrated->NextReceipt(1), 1);  // the table of the second step is there
    EXPECT_NO_THROW(old.Open(StoreOpening::kCreate));
}

TEST_P(ArchiveTest, AnEmptyDatabaseIsMadeOnlyByFormgateOrAMigration) {
    StoreUnderTest fresh(GetParam());
    if (GetParam() == StoreKind::kPostgresql) {
        EXPECT_THROW(fresh.Open(StoreOpening::kExisting), StoreError);
    } else {
        // No file is made for a listing of a store that does not exist.
        EXPECT_THROW(fresh.Open(StoreOpening::kExisting), StoreError);
        EXPECT_FALSE(fgtest::FileExists(fresh.Target().location));
    }
    EXPECT_EQ(fresh.Open(StoreOpening::kCreate)->Schema().version, kStoreSchemaVersion);
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveTest, testing::Values(StoreKind::kSqlite, StoreKind::kPostgresql), KindName);

}  // namespace
