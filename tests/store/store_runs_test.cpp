// Whole formgate runs with a submission store against a real SMTP server: what a mailed form
// leaves in the store (its fields in the mail's order, its upload byte for byte, the mail's own
// Message-ID and where the mail went), that no mail leaves without its record and no record says
// sent without its mail, the spool's later deliveries noted by the queue, honeypot hits, stores
// that cannot be used, and 200 runs writing to one SQLite file at once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/store/store_fixture.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"

namespace {

// RECIPIENT is entry 1, which RefusedRequestsAreNeverKept changes by its index. The directives
// stand between the data fields, so a record that sorts them apart differs from the posted order.
const FormFields kContact = {{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"SUBJECT", "Hello"},
                             {"NAME", "Ann"},       {"MESSAGE", "Call me"}};

// Every submission kept, oldest first; none when no run made the store.
std::vector<Submission> All(const StoreUnderTest& store) {
    std::vector<Submission> all;
    // StoreUnderTest only names the SQLite path, so after a run that kept nothing there may be no
    // file to open.
    if (store.Target().kind == StoreKind::kSqlite && !fgtest::FileExists(store.Target().location)) return all;
    store.Open(StoreOpening::kExisting)->ForEach({}, [&](const Submission& s) { all.push_back(s); });
    return all;
}

// Runs the queue command on the site's own QUILPT.ini, so it works with the same spool and store
// as the site's form runs. The action's words go last, as in "queue --ini QUILPT.ini retry --all".
fgtest::ProgramResult Queue(const FormSite& site, const std::vector<std::string>& action) {
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgatectl");
    run.arguments = {"queue", "--ini", site.Dir() / "QUILPT.ini"};
    run.arguments.insert(run.arguments.end(), action.begin(), action.end());
    run.environment = {"PATH=/usr/bin:/bin"};
    run.workingDirectory = site.Dir().Path();
    return fgtest::RunProgram(run);
}

TEST(StoreRuns, AMailedFormIsKeptWithItsMailsMessageId) {
    RealSmtpServer server;
    StoreUnderTest store(StoreKind::kSqlite);
    FormSite site(server.Port(), "", "", store.IniLines());
    // No FORM field is posted, so the record's form comes from the referrer: its path without host
    // and query, here /forms/contact.html.
    fgtest::ProgramResult result = site.Post(kContact, {"HTTP_REFERER=https://example.org/forms/contact.html?x=1",
                                                        "REMOTE_ADDR=192.0.2.9"});
    ASSERT_EQ(server.MessageCount(), 1) << result.output << site.Log();
    std::vector<Submission> kept = All(store);
    ASSERT_EQ(kept.size(), 1u);
    const Submission& s = kept[0];
    EXPECT_EQ(s.state, DeliveryState::kSent);
    EXPECT_EQ(s.form, "/forms/contact.html");
    EXPECT_EQ(s.referrer, "https://example.org/forms/contact.html?x=1");
    EXPECT_EQ(s.clientAddress, "192.0.2.9");
    EXPECT_EQ(s.email, "ann@x.org");
    // Comparing whole lists checks two things at once: one mail arrived, and its Message-ID is the
    // one in the record.
    EXPECT_EQ(server.HeaderOfEach("Message-ID"), std::vector<std::string>{s.messageId});
    // The data fields as the mail lists them, then the directives.
    std::vector<std::string> fields;
    // A directive is marked with "!" after its name, so one list shows both the order and the kind
    // of the fields.
    for (const StoredField& field : s.fields) fields.push_back(field.name + (field.directive ? "!" : "") + "=" + field.value);
    EXPECT_EQ(fields, (std::vector<std::string>{"EMAIL=ann@x.org", "NAME=Ann", "MESSAGE=Call me", "SUBJECT!=Hello",
                                                "RECIPIENT!=bob@y.org"}));
    EXPECT_NE(site.Log().find("kept in the store"), std::string::npos) << site.Log();
    // Nobody but the web server's user reads what visitors sent.
    struct stat status {};
    ASSERT_EQ(stat(store.Target().location.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(StoreRuns, ASqliteStoreOpensItsModuleAndNotPostgresqls) {
    RealSmtpServer server;
    StoreUnderTest store(StoreKind::kSqlite);
    FormSite site(server.Port(), "", "", store.IniLines());
    // LD_DEBUG=files makes the dynamic loader write the libraries it opens to standard error,
    // which is where the checks below look for them.
    fgtest::ProgramResult result = site.Post(kContact, {"LD_DEBUG=files"});
    ASSERT_EQ(server.MessageCount(), 1) << result.output << site.Log();
    EXPECT_NE(result.errors.find("formgate_store_sqlite_module.so"), std::string::npos);
    EXPECT_NE(result.errors.find("file=libsqlite3.so"), std::string::npos);
    EXPECT_EQ(result.errors.find("file=libpq"), std::string::npos);
    EXPECT_EQ(result.errors.find("formgate_store_postgresql_module"), std::string::npos);
}

TEST(StoreRuns, AnUploadIsKeptByteForByte) {
    RealSmtpServer server;
    StoreUnderTest store(StoreKind::kSqlite);
    FormSite site(server.Port(), "", "", store.IniLines());
    std::string bytes;
    // The values run from 0 to 250 and start over, so the upload holds NUL, CR and LF bytes that
    // text handling would spoil. CR is never followed by LF here, so the boundary line cannot turn
    // up inside the content.
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i % 251);
    const std::string boundary = "XyZ";
    std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"RECIPIENT\"\r\n\r\nbob@y.org\r\n--" +
                       boundary +
                       "\r\nContent-Disposition: form-data; name=\"CV\"; filename=\"cv.pdf\"\r\nContent-Type: "
                       "application/pdf\r\n\r\n" +
                       bytes + "\r\n--" + boundary + "--\r\n";
    fgtest::ProgramRun run = site.PostRun(body);
    // This takes entry 1 of PostRun's environment to be the content type; if the order there
    // changes, this index must follow.
    run.environment[1] = "CONTENT_TYPE=multipart/form-data; boundary=" + boundary;
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    ASSERT_EQ(server.MessageCount(), 1) << result.output << site.Log();
    std::vector<Submission> kept = All(store);
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept[0].files.size(), 1u);
    EXPECT_EQ(kept[0].files[0].name, "cv.pdf");
    EXPECT_EQ(kept[0].files[0].type, "application/pdf");
    EXPECT_EQ(kept[0].files[0].size, 5000);
    std::string content;
    // The content arrives through the callback, possibly in several pieces, so it is appended
    // rather than assigned.
    store.Open(StoreOpening::kExisting)->FileContent(kept[0].id, "cv.pdf", [&](std::string_view p) { content.append(p); });
    EXPECT_EQ(content, bytes);
    EXPECT_TRUE(site.TempFiles().empty());
}

// A store that cannot take the submission: the failure page, no mail, and the log says why.
TEST(StoreRuns, AStoreThatCannotBeWrittenSendsNoMail) {
    struct Case {
        const char* what;
        // A function rather than a string, because the paths depend on a directory made only in
        // the loop below, and some cases must first put a file there.
        std::function<std::string(const fgtest::TempDir&)> ini;  // the store's lines
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"a directory that does not exist",
         [](const fgtest::TempDir& dir) { return "Store=sqlite:" + dir / "missing/submissions.sqlite" + "\n"; },
         "cannot be made: No such file or directory"},
        {"a file that is no database",
         [](const fgtest::TempDir& dir) {
             // The file exists and can be read but lacks SQLite's header, which sets this case
             // apart from the missing directory above.
             fgtest::WriteFile(dir / "junk.sqlite", std::string(4096, 'x'));
             return "Store=sqlite:" + dir / "junk.sqlite" + "\n";
         },
         "is not an SQLite database"},
        {"a store of a newer formgate",
         [](const fgtest::TempDir& dir) {
             const std::string path = dir / "newer.sqlite";
             // The archive is closed at once by reset, so that the sqlite3 program changes a
             // finished file that nobody else holds open.
             OpenSubmissionArchive({StoreKind::kSqlite, path}, "", StoreOpening::kCreate).reset();
             fgtest::RunProgram({"/usr/bin/sqlite3", {path, "UPDATE formgate_schema SET version = 7"}, {}, "", ""});
             return "Store=sqlite:" + path + "\n";
         },
         "version 7, newer than version 2 that this formgate knows; it writes nothing into it"},
        {"a setting naming no store", [](const fgtest::TempDir&) { return std::string("Store=mysql:forms\n"); },
         "Store=mysql:forms names no store"},
        {"a password file others may read",
         [](const fgtest::TempDir& dir) {
             // The password written here is the word the loop below looks for in the log and the
             // page, where it must not appear. Mode 0644 lets others read the file, which is the
             // reason expected in the log.
             fgtest::WriteFile(dir / "pw", "hunter2\n");
             chmod((dir / "pw").c_str(), 0644);
             return "Store=postgresql:host=/nonexistent\nStorePasswordFile=" + dir / "pw" + "\n";
         },
         "may be read by others (mode 644); not used: chmod o-r it"},
    };
    for (const Case& c : cases) {
        // Server, directory and site are new for each case, so a count of 0 mails and the log
        // lines belong to this case alone.
        RealSmtpServer server;
        fgtest::TempDir dir;
        FormSite site(server.Port(), "", "", c.ini(dir));
        fgtest::ProgramResult result = site.Post(kContact);
        EXPECT_EQ(server.MessageCount(), 0) << c.what;
        EXPECT_NE(result.output.find("Status: 503"), std::string::npos) << c.what << result.output;
        EXPECT_NE(result.output.find("This form cannot take submissions right now."), std::string::npos) << c.what;
        EXPECT_NE(site.Log().find(c.logged), std::string::npos) << c.what << "\n" << site.Log();
        EXPECT_EQ(site.Log().find("hunter2"), std::string::npos) << c.what;
        EXPECT_EQ(result.output.find("hunter2"), std::string::npos) << c.what;
        EXPECT_TRUE(site.TempFiles().empty()) << c.what;
    }
}

TEST(StoreRuns, AFailedSendMarksItsRecordFailed) {
    StoreUnderTest store(StoreKind::kSqlite);
    // Without a SpoolDir the mail has nowhere to wait, so the visitor sees the error and the
    // record ends as failed. The next test uses the same dead port with a spool and gets kSpooled
    // instead.
    FormSite site(1, "", "", store.IniLines());  // nothing listens on port 1
    fgtest::ProgramResult result = site.Post(kContact);
    EXPECT_NE(result.output.find("Error Sending Email!"), std::string::npos) << result.output;
    std::vector<Submission> kept = All(store);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].state, DeliveryState::kFailed);
}

TEST(StoreRuns, TheQueueNotesWhatBecameOfASpooledMail) {
    StoreUnderTest store(StoreKind::kSqlite);
    fgtest::TempDir spool;
    // With a spool the visitor gets the success page although nothing has been delivered yet; the
    // record's state is what tells the difference.
    FormSite site(1, "", "", store.IniLines() + "SpoolDir=" + spool.Path() + "\n");  // the server is down
    fgtest::ProgramResult result = site.Post(kContact);
    EXPECT_NE(result.output.find("Form Sent Successfully"), std::string::npos) << result.output << site.Log();
    // The at call throws on an empty store, which the test reports as a failure, where an index
    // would read past the end.
    ASSERT_EQ(All(store).at(0).state, DeliveryState::kSpooled);

    RealSmtpServer server;  // back again
    std::string ini = fgtest::ReadFile(site.Dir() / "QUILPT.ini");
    // 17 is the length of the text searched for, its line end included. The line end also keeps
    // the search from matching a longer port that starts with 1. Were the line not found, replace
    // would throw.
    ini.replace(ini.find("SMTP=127.0.0.1:1\n"), 17, "SMTP=127.0.0.1:" + std::to_string(server.Port()) + "\n");
    fgtest::WriteFile(site.Dir() / "QUILPT.ini", ini);
    result = Queue(site, {"retry", "--all"});
    ASSERT_EQ(server.MessageCount(), 1) << result.output << result.errors << site.Log();
    // The record is read afresh after the retry. It must have moved from spooled to sent, and the
    // delivered mail must carry the Message-ID kept in it, so the queue sent the same mail and not
    // a new one.
    Submission kept = All(store).at(0);
    EXPECT_EQ(kept.state, DeliveryState::kSent);
    EXPECT_EQ(server.HeaderOfEach("Message-ID"), std::vector<std::string>{kept.messageId});
}

TEST(StoreRuns, HoneypotHitsAreKeptAsSpamOnlyWhenAsked) {
    for (const char* storeSpam : {"on", "off"}) {
        RealSmtpServer server;
        StoreUnderTest store(StoreKind::kSqlite);
        FormSite site(server.Port(), "", "", store.IniLines() + "Honeypot=WEBSITE\nStoreSpam=" + storeSpam + "\n");
        FormFields bot = kContact;
        // A value in the field that Honeypot names is what marks the post as a bot's. The answer
        // is still the success page, so only the mail count and the store show that it was
        // dropped.
        bot.push_back({"WEBSITE", "http://spam.example"});
        fgtest::ProgramResult result = site.Post(bot);
        EXPECT_NE(result.output.find("Form Sent Successfully"), std::string::npos) << result.output;
        EXPECT_EQ(server.MessageCount(), 0);
        std::vector<Submission> kept = All(store);
        if (std::string(storeSpam) == "on") {
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(kept[0].state, DeliveryState::kSpam);
            // No mail was sent for it, so there is no Message-ID to keep.
            EXPECT_TRUE(kept[0].messageId.empty());
        } else {
            // With StoreSpam=off the run may not even have made the file, which All also reports
            // as empty.
            EXPECT_TRUE(kept.empty());
        }
    }
}

TEST(StoreRuns, AFormSectionNamesTheFormAndMayKeepNothing) {
    RealSmtpServer server;
    StoreUnderTest store(StoreKind::kSqlite);
    // The store's lines must come before the first section to hold for the whole site. The empty
    // Store= in the newsletter's section then overrides them for that form alone.
    FormSite site(server.Port(), "", "",
                  store.IniLines() + "[Form contact]\nRECIPIENT=bob@y.org\n[Form newsletter]\nRECIPIENT=bob@y.org\nStore=\n");
    // Neither post names a recipient; it comes from the section that FORM chooses. Both forms are
    // mailed, so the count of 2 below shows that keeping nothing does not stop the mail.
    site.Post({{"FORM", "contact"}, {"EMAIL", "ann@x.org"}, {"NAME", "Ann"}});
    site.Post({{"FORM", "newsletter"}, {"EMAIL", "eve@x.org"}});
    ASSERT_EQ(server.MessageCount(), 2) << site.Log();
    std::vector<Submission> kept = All(store);
    ASSERT_EQ(kept.size(), 1u);  // the newsletter's section keeps nothing
    EXPECT_EQ(kept[0].form, "contact");
    std::vector<std::string> fields;
    for (const StoredField& field : kept[0].fields) fields.push_back(field.name + (field.directive ? "!" : ""));
    // The section's RECIPIENT and the FORM that chose it are the owner's, not the visitor's data.
    EXPECT_EQ(fields, (std::vector<std::string>{"EMAIL", "NAME", "FORM!", "RECIPIENT!"}));
}

TEST(StoreRuns, RefusedRequestsAreNeverKept) {
    RealSmtpServer server;
    StoreUnderTest store(StoreKind::kSqlite);
    FormSite site(server.Port(), "", "", store.IniLines());
    FormFields foreign = kContact;
    // Entry 1 of kContact is RECIPIENT.
    foreign[1].second = "eve@elsewhere.example";  // not allowed by AllowedRecipients
    site.Post(foreign);
    EXPECT_EQ(server.MessageCount(), 0);
    // A refused post leaves no record at all, unlike a failed send, which keeps one marked
    // kFailed.
    EXPECT_TRUE(All(store).empty());
}

// Every run opens the file, takes the write lock for its transaction and commits with a sync; none
// may fail with "database is locked".
TEST(StoreRuns, TwoHundredRunsAtOnceAreAllKept) {
    RealSmtpServer server;
    StoreUnderTest store(StoreKind::kSqlite);
    FormSite site(server.Port(), "", "", store.IniLines() + "LOG_LEVEL=1\n");
    constexpr int kRuns = 200;
    // Declared after the site on purpose of order: futures from std::async wait for their runs
    // when destroyed, so the site outlives the threads that use it even if the test stops early.
    std::vector<std::future<fgtest::ProgramResult>> runs;
    for (int i = 0; i < kRuns; ++i) {
        FormFields fields = kContact;
        fields.push_back({"NUMBER", std::to_string(i)});
        // The async policy gives each run its own thread; the default could put the runs off until
        // get and do them one by one. The fields are copied because the loop's variable is gone
        // before the thread may read it.
        runs.push_back(std::async(std::launch::async, [&site, fields] { return site.Post(fields); }));
    }
    int succeeded = 0;
    // Each get waits for its run, so after this loop nothing writes to the store any more and it
    // can be counted.
    for (auto& run : runs) succeeded += run.get().output.find("Form Sent Successfully") != std::string::npos;
    EXPECT_EQ(succeeded, kRuns) << site.Log();
    EXPECT_EQ(site.Log().find("locked"), std::string::npos) << site.Log();
    std::vector<Submission> kept = All(store);
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(kRuns));
    std::set<std::string> numbers;
    for (const Submission& s : kept) {
        EXPECT_EQ(s.state, DeliveryState::kSent);
        numbers.insert(FindField(s, "NUMBER")->value);
    }
    // 200 rows could still be one post kept twice and another lost; 200 different NUMBER values
    // rule that out.
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kRuns));
}

}  // namespace
