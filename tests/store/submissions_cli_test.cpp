// formgatectl's store commands as a site owner runs them, on submissions that whole formgate runs
// made from hostile forms: spreadsheet formulas, terminal escape sequences, bytes that are not
// UTF-8, names and values that would break CSV lines. The CSV is judged by Python's csv module,
// the JSON by Python's json module; a file written out is compared byte for byte.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formgate/store/store_error.h"
#include "formgate/store/sql_schema.h"
#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/store/store_fixture.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"

namespace {

std::string Bytes(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += static_cast<char>((i * 31 + 7) % 256);
    return bytes;
}

class SubmissionsCli : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        if (GetParam() == StoreKind::kPostgresql) SKIP_WITHOUT_POSTGRESQL();
        store_ = std::make_unique<StoreUnderTest>(GetParam());
        site_ = std::make_unique<FormSite>(server_.Port(), "", "", store_->IniLines());
        Post({{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"SUBJECT", "First"}, {"NAME", "Ann"},
              {"MESSAGE", "Hello, \"world\"\r\nsecond line"}});
        Post({{"EMAIL", "Eve@X.org"}, {"RECIPIENT", "bob@y.org"}, {"NAME", "=HYPERLINK(\"http://evil\",\"x\")"},
              {"MESSAGE", "evil \x1b]0;owned\x07 \x1b[2J title"}, {"PHONE", "+1 555"}, {"@CMD", "@SUM(1)"},
              {"LATIN1", "caf\xe9"}});
        PostUpload();
    }

    void Post(const FormFields& fields) {
        fgtest::ProgramResult result = site_->Post(fields, {"HTTP_REFERER=https://example.org/contact.html"});
        ASSERT_NE(result.output.find("Form Sent Successfully"), std::string::npos) << result.output << site_->Log();
    }

    void PostUpload() {
        std::string body = "--B\r\nContent-Disposition: form-data; name=\"RECIPIENT\"\r\n\r\nbob@y.org\r\n--B\r\n"
                           "Content-Disposition: form-data; name=\"EMAIL\"\r\n\r\nann@x.org\r\n--B\r\n"
                           "Content-Disposition: form-data; name=\"CV\"; filename=\"cv.bin\"\r\nContent-Type: "
                           "application/octet-stream\r\n\r\n" +
                           Bytes(70000) + "\r\n--B--\r\n";
        fgtest::ProgramRun run = site_->PostRun(body);
        run.environment[1] = "CONTENT_TYPE=multipart/form-data; boundary=B";
        ASSERT_NE(fgtest::RunProgram(run).output.find("Form Sent Successfully"), std::string::npos) << site_->Log();
    }

    fgtest::ProgramResult Ctl(std::vector<std::string> arguments) const {
        fgtest::ProgramRun run;
        run.program = fgtest::BinPath("formgatectl");
        arguments.insert(arguments.begin() + 1, {"--ini", site_->Dir() / "QUILPT.ini"});
        run.arguments = arguments;
        run.environment = {"PATH=/usr/bin:/bin"};
        run.workingDirectory = site_->Dir().Path();
        return fgtest::RunProgram(run);
    }

    // Python's reading of a file: `script` gets the path as sys.argv[1] and prints its verdict.
    static std::string Python(const std::string& script, const std::string& path) {
        fgtest::ProgramRun run;
        run.program = "/usr/bin/python3";
        run.arguments = {"-c", script, path};
        run.environment = {"PATH=/usr/bin:/bin"};
        fgtest::ProgramResult result = fgtest::RunProgram(run);
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        return result.output;
    }

    RealSmtpServer server_;
    std::unique_ptr<StoreUnderTest> store_;
    std::unique_ptr<FormSite> site_;
};

TEST_P(SubmissionsCli, ListShowsNewestFirstWithEscapesDefused) {
    fgtest::ProgramResult list = Ctl({"submissions", "list"});
    ASSERT_EQ(list.exitStatus, 0) << list.errors;
    EXPECT_EQ(list.output.find('\x1b'), std::string::npos) << list.output;
    EXPECT_LT(list.output.find("\n3 "), list.output.find("\n2 ")) << list.output;
    EXPECT_LT(list.output.find("\n2 "), list.output.find("\n1 ")) << list.output;
    EXPECT_NE(list.output.find("First"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("3 submissions"), std::string::npos) << list.output;

    fgtest::ProgramResult filtered = Ctl({"submissions", "list", "--search", "HYPERLINK", "--status", "sent"});
    EXPECT_NE(filtered.output.find("1 submission\n"), std::string::npos) << filtered.output;
    EXPECT_NE(Ctl({"submissions", "list", "--since", "2000-01-01", "--until", "2000-01-02"}).output.find("0 submissions"),
              std::string::npos);
    EXPECT_EQ(Ctl({"submissions", "list", "--since", "yesterday"}).exitStatus, 2);
}

TEST_P(SubmissionsCli, ShowGivesEveryValueWithoutTheTerminalsControls) {
    fgtest::ProgramResult shown = Ctl({"submissions", "show", "2"});
    ASSERT_EQ(shown.exitStatus, 0) << shown.errors;
    EXPECT_EQ(shown.output.find('\x1b'), std::string::npos);
    EXPECT_EQ(shown.output.find('\x07'), std::string::npos);
    EXPECT_NE(shown.output.find("MESSAGE: evil \\x1b]0;owned\\x07 \\x1b[2J title"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("LATIN1: caf\\xe9"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("Directives:\n  RECIPIENT: bob@y.org"), std::string::npos) << shown.output;
    fgtest::ProgramResult first = Ctl({"submissions", "show", "1"});
    EXPECT_NE(first.output.find("MESSAGE: Hello, \"world\"\\r\n           second line"), std::string::npos) << first.output;
    fgtest::ProgramResult upload = Ctl({"submissions", "show", "3"});
    EXPECT_NE(upload.output.find("cv.bin (application/octet-stream, 70000 bytes, sha256 "), std::string::npos)
        << upload.output;
    EXPECT_EQ(Ctl({"submissions", "show", "99"}).exitStatus, 1);
}

TEST_P(SubmissionsCli, AnAttachmentIsWrittenOutByteForByte) {
    const std::string out = site_->Dir() / "cv.out";
    fgtest::ProgramResult written = Ctl({"submissions", "attachment", "3", "cv.bin", "--output", out});
    ASSERT_EQ(written.exitStatus, 0) << written.errors;
    EXPECT_EQ(fgtest::ReadFile(out), Bytes(70000));
    struct stat status {};
    stat(out.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Never through a link an attacker may have planted.
    const std::string target = site_->Dir() / "victim";
    fgtest::WriteFile(target, "keep");
    ASSERT_EQ(symlink(target.c_str(), (site_->Dir() / "link").c_str()), 0);
    EXPECT_EQ(Ctl({"submissions", "attachment", "3", "cv.bin", "--output", site_->Dir() / "link"}).exitStatus, 1);
    EXPECT_EQ(fgtest::ReadFile(target), "keep");
    EXPECT_EQ(Ctl({"submissions", "attachment", "3", "other.bin", "--output", out}).exitStatus, 1);
}

TEST_P(SubmissionsCli, TheCsvExportIsRfc4180WithFormulasDefused) {
    const std::string out = site_->Dir() / "export.csv";
    fgtest::ProgramResult exported = Ctl({"submissions", "export", "--format", "csv", "--output", out});
    ASSERT_EQ(exported.exitStatus, 0) << exported.errors;
    EXPECT_NE(exported.output.find("3 submissions written"), std::string::npos);
    // Python reads it as a spreadsheet would: one row per submission, one column per field name.
    const std::string rows = Python(
        "import csv,sys\n"
        "data=open(sys.argv[1],'rb').read()\n"
        "assert b'\\r\\n' in data\n"
        "rows=list(csv.DictReader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
        "for r in rows: print('|'.join(k+'='+repr(r[k]) for k in ('id','NAME','MESSAGE','PHONE',\"'@CMD\",'LATIN1',"
        "'attachments','status')))\n",
        out);
    EXPECT_EQ(rows,
              "id='1'|NAME='Ann'|MESSAGE='Hello, \"world\"\\r\\nsecond line'|PHONE=''|'@CMD=''|LATIN1=''|"
              "attachments=''|status='sent'\n"
              "id='2'|NAME='\\'=HYPERLINK(\"http://evil\",\"x\")'|MESSAGE='evil \\x1b]0;owned\\x07 \\x1b[2J title'|"
              "PHONE=\"'+1 555\"|'@CMD=\"'@SUM(1)\"|LATIN1='café'|attachments=''|status='sent'\n"
              "id='3'|NAME=''|MESSAGE=''|PHONE=''|'@CMD=''|LATIN1=''|attachments='cv.bin'|status='sent'\n");
    // Chosen columns, in the order asked.
    ASSERT_EQ(Ctl({"submissions", "export", "--fields", "id,name,email", "--output", out}).exitStatus, 0);
    EXPECT_EQ(fgtest::ReadFile(out), "id,name,email\r\n1,Ann,ann@x.org\r\n2,\"'=HYPERLINK(\"\"http://evil\"\",\"\"x\"\")\","
                                     "eve@x.org\r\n3,,ann@x.org\r\n");
}

TEST_P(SubmissionsCli, TheJsonExportsParse) {
    const std::string out = site_->Dir() / "export.json";
    ASSERT_EQ(Ctl({"submissions", "export", "--format", "json", "--output", out, "--since", "2000-01-01"}).exitStatus, 0);
    EXPECT_EQ(Python("import json,sys\n"
                     "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                     "print(len(d), d[1]['fields']['MESSAGE']==u'evil \\x1b]0;owned\\x07 \\x1b[2J title',"
                     " d[1]['fields']['LATIN1'], d[0]['directives']['SUBJECT'], d[2]['attachments'][0]['size'])\n",
                     out),
              "3 True café First 70000\n");
    ASSERT_EQ(Ctl({"submissions", "export", "--format", "ndjson", "--fields", "id,NAME", "--output", out}).exitStatus, 0);
    EXPECT_EQ(Python("import json,sys\n"
                     "for line in open(sys.argv[1],encoding='utf-8'): print(json.dumps(json.loads(line),sort_keys=True))\n",
                     out),
              "{\"fields\": {\"NAME\": \"Ann\"}, \"id\": 1}\n"
              "{\"fields\": {\"NAME\": \"=HYPERLINK(\\\"http://evil\\\",\\\"x\\\")\"}, \"id\": 2}\n"
              "{\"id\": 3}\n");
}

TEST_P(SubmissionsCli, EraseRemovesEveryPersonsSubmission) {
    fgtest::ProgramResult erased = Ctl({"submissions", "erase", "--email", "ANN@x.org"});
    ASSERT_EQ(erased.exitStatus, 0) << erased.errors;
    EXPECT_EQ(erased.output, "2 submissions of ANN@x.org removed\n");
    fgtest::ProgramResult list = Ctl({"submissions", "list"});
    EXPECT_NE(list.output.find("1 submission\n"), std::string::npos) << list.output;
    EXPECT_EQ(list.output.find("ann@x.org"), std::string::npos);
    EXPECT_EQ(Ctl({"submissions", "erase", "--email", "ann@x.org"}).output, "0 submissions of ann@x.org removed\n");
}

TEST_P(SubmissionsCli, PurgeAndQueueRunRemoveByAge) {
    Submission old;
    old.time = 1000;  // 1970
    old.form = "old";
    old.fields = {{"NAME", "Old"}};
    store_->Open(StoreOpening::kExisting)->Add(old);
    fgtest::ProgramResult purged = Ctl({"submissions", "purge", "--older-than", "30"});
    EXPECT_EQ(purged.output, "1 submissions older than 30 days removed\n") << purged.errors;
    store_->Open(StoreOpening::kExisting)->Add(old);
    site_->AddSettings("StoreRetentionDays=365\n");
    fgtest::ProgramResult run = Ctl({"queue", "run"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find("1 submissions older than 365 days removed from the store"), std::string::npos)
        << run.output;
    EXPECT_NE(Ctl({"submissions", "list"}).output.find("3 submissions"), std::string::npos);
}

TEST_P(SubmissionsCli, ResendMailsAStoredSubmissionAgain) {
    fgtest::ProgramResult resent = Ctl({"submissions", "resend", "3"});
    ASSERT_EQ(resent.exitStatus, 0) << resent.output << resent.errors << site_->Log();
    ASSERT_EQ(server_.MessageCount(), 4);
    const std::vector<std::string> ids = server_.HeaderOfEach("Message-ID");
    std::optional<Submission> renewed = store_->Open(StoreOpening::kExisting)->Find(3);
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->state, DeliveryState::kSent);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), renewed->messageId), 1);
    EXPECT_NE(resent.output.find("mailed again as " + renewed->messageId), std::string::npos);
    EXPECT_NE(server_.Content(4).find("filename=\"cv.bin\""), std::string::npos);  // the upload rides along again
    // Today's settings judge the recipients.
    site_->AddSettings("AllowedRecipients=@z.org\n");
    std::string ini = fgtest::ReadFile(site_->Dir() / "QUILPT.ini");
    ini.erase(ini.find("AllowedRecipients=@y.org\n"), 25);
    fgtest::WriteFile(site_->Dir() / "QUILPT.ini", ini);
    fgtest::ProgramResult refused = Ctl({"submissions", "resend", "1"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.errors.find("names a recipient that today's settings do not allow"), std::string::npos);
    EXPECT_EQ(server_.MessageCount(), 4);
}

TEST_P(SubmissionsCli, CheckReportsTheStore) {
    fgtest::ProgramResult check = Ctl({"check"});
    EXPECT_NE(check.output.find("Store:\n"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("  reachable          yes\n  schema version     2 (this formgate writes version 2)\n"
                                "  submissions        3\n"),
              std::string::npos)
        << check.output;
}

INSTANTIATE_TEST_SUITE_P(Engines, SubmissionsCli, testing::Values(StoreKind::kSqlite, StoreKind::kPostgresql),
                         KindName);

fgtest::ProgramResult CtlWith(const std::string& ini, const std::vector<std::string>& arguments) {
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "QUILPT.ini", "[Quillpost]\nLOGFILE=NUL\n" + ini);
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgatectl");
    run.arguments = {arguments[0], "--ini", dir / "QUILPT.ini"};
    run.arguments.insert(run.arguments.end(), arguments.begin() + 1, arguments.end());
    run.environment = {"PATH=/usr/bin:/bin"};
    return fgtest::RunProgram(run);
}

TEST(StoreCli, MigrateBringsAnOlderStoreForwardAndLeavesANewerOne) {
    StoreUnderTest store(StoreKind::kSqlite);
    {
        std::unique_ptr<SqlConnection> raw = store.Raw();
        raw->Transaction([&] {
            for (std::string_view statement : SchemaStep(1)) raw->Run(raw->SchemaSql(statement));
            raw->Run("UPDATE formgate_schema SET version = 1");
        });
    }
    fgtest::ProgramResult list = CtlWith(store.IniLines(), {"submissions", "list"});
    EXPECT_EQ(list.exitStatus, 1);
    EXPECT_NE(list.errors.find("older than version 2: run formgatectl store migrate"), std::string::npos) << list.errors;
    fgtest::ProgramResult migrated = CtlWith(store.IniLines(), {"store", "migrate"});
    EXPECT_EQ(migrated.exitStatus, 0) << migrated.errors;
    EXPECT_NE(migrated.output.find("schema version 1 -> 2, 0 submissions kept"), std::string::npos) << migrated.output;
    EXPECT_NE(CtlWith(store.IniLines(), {"store", "migrate"}).output.find("schema version 2 already"), std::string::npos);
    store.Raw()->Run("UPDATE formgate_schema SET version = 3");
    fgtest::ProgramResult newer = CtlWith(store.IniLines(), {"store", "migrate"});
    EXPECT_EQ(newer.exitStatus, 1);
    EXPECT_NE(newer.errors.find("version 3, newer than version 2"), std::string::npos) << newer.errors;
}

TEST(StoreCli, RootLeavesTheWebServersStoreAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "only root is refused";
    StoreUnderTest store(StoreKind::kSqlite);
    store.Open().reset();
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown(store.Target().location.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"submissions", "list"}, {"submissions", "purge", "--older-than", "1"}, {"store", "migrate"}}) {
        fgtest::ProgramResult result = CtlWith(store.IniLines(), command);
        EXPECT_EQ(result.exitStatus, 1) << command[0];
        EXPECT_NE(result.errors.find("belongs to nobody, and root does not work on its files: run this as that user"),
                  std::string::npos)
            << result.errors;
    }
    EXPECT_NE(CtlWith(store.IniLines(), {"check"}).output.find("belongs to nobody: run formgatectl check as that user"),
              std::string::npos);
}

TEST(StoreCli, CheckNeverShowsTheStoresPassword) {
    const std::string ini = "Store=postgresql:postgresql://formgate:hunter2@127.0.0.1:1/forms?password=hunter3\n";
    fgtest::ProgramResult check = CtlWith(ini, {"check"});
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_EQ(check.output.find("hunter"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("postgresql://formgate:****@127.0.0.1:1/forms?password=****"), std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find("Result: FAILED at step \"store\""), std::string::npos) << check.output;
}

TEST(StoreCli, CheckSaysWhenNothingIsKept) {
    fgtest::ProgramResult check = CtlWith("ReceiptCounter=store\n", {"check"});
    EXPECT_NE(check.output.find("Store:\n  none: submissions are not kept (Store is empty)\n  ReceiptCounter=store and "
                                "RateLimitState=store need a Store"),
              std::string::npos)
        << check.output;
}

}  // namespace
