// Delivery=queue through whole formgate and formgatectl queue runs: the request only spools (no
// connection, no Sendmail run, no signing) and the queue run sends the spooled bytes signed with
// the key it has then; queueing without SpoolDir sends directly and says so; damaged files in
// new/ go to failed/ with the reason while the others are delivered.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>

#include "tests/mail/dkim_keys.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/refusing_port.h"
#include "tests/mail/spool_site.h"
#include "tests/support/file_io.h"

namespace {

namespace fs = std::filesystem;

// Submits forms with Delivery=queue, looks at the files this leaves in the spool, then starts a
// queue run with settings of its own and checks what reached the server or the Sendmail program.
// The two halves get different ports and sometimes different keys, which shows which of them did
// the work. They are linked by the spool directory alone: new/ holds waiting mails, state/ the
// notes on attempts, and failed/ the mails given up, with a .reason file beside them. The last
// test writes broken files into new/ itself, next to a good mail.
const char* const kSent = "Form Sent Successfully";

std::string DkimSettings(const DkimTestKey& key) {
    return "DKIM_Domain=example.org\nDKIM_Selector=forms\nDKIM_KeyFile=" + key.keyFile + "\n";
}

// The content of a spool file: what follows the envelope's empty line.
std::string StoredContentOf(const std::string& file) { return file.substr(file.find("\n\n") + 2); }

TEST(QueuedDelivery, TheRequestOnlySpoolsAndTheQueueRunSendsTheSameBytesSignedWithItsOwnKey) {
    SilentPort silent;  // a server that would hold a request for the send's whole time limit
    SpoolSite site(silent.Port());
    DkimTestKey spoolTimeKey = MakeDkimKey(site.Dir() / "", "rsa");
    // The second key gets a directory of its own, so both key files exist side by side and the
    // received mail can be verified against either.
    fs::create_directories(site.Dir() / "later");
    DkimTestKey deliveryKey = MakeDkimKey(site.Dir() / "later", "rsa");
    site.AddSettings("Delivery=queue\nMailFrom=forms@example.org\n" + DkimSettings(spoolTimeKey));

    auto started = std::chrono::steady_clock::now();
    fgtest::ProgramResult result = site.Submit("queued");
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_NE(result.output.find(kSent), std::string::npos) << result.output << site.Log();
    // The silent port accepts no dialogue, so a request that tried to send would sit there until
    // its time limit. Ten seconds leaves room for a slow machine.
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_FALSE(silent.WasConnected()) << "the request connected to the mail server";
    // These are pieces of log text from sending and signing; finding one would mean that the
    // request did work that belongs to the queue run.
    for (const char* step : {"Connecting", "Handing the message", "signed with DKIM"}) {
        EXPECT_EQ(site.Log().find(step), std::string::npos) << step;
    }
    EXPECT_NE(site.Log().find("for the queue's delivery"), std::string::npos) << site.Log();
    ASSERT_EQ(site.Files("new").size(), 1u);
    std::string spooled = fgtest::ReadFile(site.Spool("new/" + site.Files("new")[0]));
    // The envelope carries a line asking for the signature later, and the content holds none yet.
    // That is what lets the run use whichever key is configured by then.
    EXPECT_NE(spooled.find("\nsign-at-delivery\n"), std::string::npos) << spooled.substr(0, 200);
    EXPECT_EQ(spooled.find("DKIM-Signature"), std::string::npos);
    EXPECT_TRUE(site.TempFiles().empty());

    // The key was changed while the mail waited: the run signs with the one it has.
    RealSmtpServer server;
    fgtest::ProgramResult run = site.Queue(server.Port(), {"run"}, "MailFrom=forms@example.org\n" + DkimSettings(deliveryKey));
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    ASSERT_EQ(server.MessageCount(), 1) << run.output << site.Log();
    std::string received = server.Content(1);
    ASSERT_TRUE(received.starts_with("DKIM-Signature: ")) << received.substr(0, 200);
    // The signature field may be folded over several lines. The loop below moves on while the next
    // line begins with a space, so signatureEnd + 2 ends up at the first byte after the field,
    // where the spooled content must begin.
    std::size_t signatureEnd = received.find("\r\n", received.find("b="));
    while (received[signatureEnd + 2] == ' ') signatureEnd = received.find("\r\n", signatureEnd + 2);
    EXPECT_EQ(received.substr(signatureEnd + 2), StoredContentOf(spooled)) << "the spooled bytes, unchanged";
    // Verifying against both keys proves the choice: the signature fits the key given to the run
    // and not the one that was configured when the mail was spooled.
    EXPECT_EQ(VerifyDkim(site.Dir().Path(), received, deliveryKey), "True");
    EXPECT_EQ(VerifyDkim(site.Dir().Path(), received, spoolTimeKey), "False");
    EXPECT_TRUE(site.Files("new").empty());
}

TEST(QueuedDelivery, AKeyThatCannotBeLoadedKeepsTheMailWaitingUnsent) {
    RefusingPort unused;
    SpoolSite site(unused.Port());
    site.AddSettings("Delivery=queue\n");
    ASSERT_NE(site.Submit("keep").output.find(kSent), std::string::npos);
    // This server would accept the mail, so a count of 0 comes from the missing key and not from a
    // failed connection.
    RealSmtpServer server;
    fgtest::ProgramResult run =
        site.Queue(server.Port(), {"run"}, "DKIM_Domain=example.org\nDKIM_Selector=forms\nDKIM_KeyFile=" + (site.Dir() / "none.pem") + "\n");
    EXPECT_EQ(server.MessageCount(), 0) << "nothing to be signed goes out unsigned";
    ASSERT_EQ(site.Files("new").size(), 1u) << run.output;
    // The state file has the same name as the mail in new/ and records why the attempt did not
    // succeed.
    EXPECT_NE(fgtest::ReadFile(site.Spool("state/" + site.Files("new")[0])).find("cannot be signed"), std::string::npos);
}

TEST(QueuedDelivery, TheSendmailProgramRunsOnlyInTheQueueRunAndGetsTheSignature) {
    RefusingPort unused;
    SpoolSite site(unused.Port());
    DkimTestKey key = MakeDkimKey(site.Dir().Path(), "ed25519");
    std::string program = site.Dir() / "sendmail";
    fgtest::WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\ncat > \"$0.in\"\n");
    fs::permissions(program, fs::perms::owner_all);
    site.AddSettings("Delivery=queue\nSendmail=" + program + "\n" + DkimSettings(key));
    ASSERT_NE(site.Submit("handed").output.find(kSent), std::string::npos) << site.Log();
    // The script creates the .args file as its first step, so its absence shows that the program
    // was not started at all.
    EXPECT_FALSE(fs::exists(program + ".args")) << "the request ran the program";

    // The SMTP port given here refuses connections, so a successful run must have gone through the
    // program.
    fgtest::ProgramResult run = site.Queue(unused.Port(), {"run"}, "Sendmail=" + program + "\n" + DkimSettings(key));
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    std::string input = fgtest::ReadFile(program + ".in");
    EXPECT_TRUE(input.starts_with("DKIM-Signature: ")) << input.substr(0, 100);
    // The program is handed lines ending in LF alone, and this holds for the added signature field
    // as well as for the mail.
    EXPECT_EQ(input.find('\r'), std::string::npos);
    EXPECT_NE(input.find("\nMARK:  handed\n"), std::string::npos);
    EXPECT_TRUE(site.Files("new").empty());
}

TEST(QueuedDelivery, WithoutSpoolDirTheMailIsSentDirectlyAndTheLogSaysWhy) {
    RealSmtpServer server;
    // The second value is not "queue", yet it takes the same path: the mail goes out at once and
    // the log says so. Both sites use one server, so the final count of 2 means one mail from
    // each.
    for (const char* setting : {"Delivery=queue\n", "Delivery=later\n"}) {
        FormSite site(server.Port(), "", "", setting);
        fgtest::ProgramResult result = site.Post({{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}});
        EXPECT_NE(result.output.find(kSent), std::string::npos) << result.output;
        EXPECT_NE(site.Log().find("the mail is sent directly"), std::string::npos) << site.Log();
    }
    EXPECT_EQ(server.MessageCount(), 2);
}

// A file in new/ under a fresh id, as if spooled now.
std::string PlaceInNew(const SpoolSite& site, int number, const std::string& bytes) {
    // The number fills the last of nine digits, so it must stay between 0 and 9: number 3 gives
    // ".000000003P1". It keeps files apart that are placed within the same second.
    std::string id = std::to_string(std::time(nullptr)) + ".00000000" + std::to_string(number) + "P1";
    fgtest::WriteFile(site.Spool("new/" + id), bytes);
    return id;
}

TEST(QueuedDelivery, DamagedFilesGoToFailedWithTheReasonAndTheOthersAreDelivered) {
    RefusingPort unused;
    SpoolSite site(unused.Port());
    DkimTestKey key = MakeDkimKey(site.Dir().Path(), "rsa");
    site.AddSettings("Delivery=queue\n");
    // This mail stays in new/ beside the damaged ones and is the one that must still be delivered.
    // Its bytes are also the source for several of the damaged cases.
    ASSERT_NE(site.Submit("good").output.find(kSent), std::string::npos);
    std::string good = fgtest::ReadFile(site.Spool("new/" + site.Files("new")[0]));
    std::string envelope = good.substr(0, good.find("\n\n") + 2);
    std::string content = good.substr(envelope.size());
    // Removes the first line that starts with prefix. Searching for the line break before it
    // avoids a match in mid-line, so the very first line cannot be removed and the prefix must
    // occur. In "formgate-spool 1\nfrom a\nto b\n" the prefix "from " is found at 16; the first 17
    // characters are kept and the copy resumes at "to b".
    auto without = [&](const std::string& prefix) {
        std::size_t at = good.find("\n" + prefix);
        return good.substr(0, at + 1) + good.substr(good.find('\n', at + 1) + 1);
    };
    // The fixed seed yields the same 3000 bytes in every run, so a failure can be repeated.
    std::mt19937 random(25);
    std::string garbage;
    for (int i = 0; i < 3000; ++i) garbage.push_back(static_cast<char>(random()));
    // Both fields are complete but no empty line follows them, so the envelope can be read while
    // the mail's own header never ends.
    std::string headerOnly = "From: a@b\r\nSubject: s\r\n";
    struct Case {
        const char* title;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"cut in its content", good.substr(0, good.size() - 40), "the file was cut"},
        {"cut in its envelope", good.substr(0, 30), "envelope is cut off"},
        {"garbage", garbage, "no spool file"},
        {"no sender line", without("from "), "no sender line"},
        {"no recipient line", without("to "), "names no recipient"},
        {"no end of its header", "formgate-spool 1\nfrom a@b\nto bob@y.org\nsign-at-delivery\n\n" + headerOnly,
         "no end of its header"},
        {"an empty file", "", "no spool file"},
    };
    std::vector<std::string> ids;
    int number = 1;
    // The ids are stored in the order of the cases, which lets the loop below pair ids[i] with
    // cases[i].
    for (const Case& c : cases) ids.push_back(PlaceInNew(site, number++, c.bytes));

    RealSmtpServer server;
    fgtest::ProgramResult run = site.Queue(server.Port(), {"run"}, DkimSettings(key));
    // Damaged files do not make the run itself fail: it exits with 0, and the one message counted
    // next is the good mail.
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_EQ(server.MessageCount(), 1) << run.output;
    EXPECT_TRUE(site.Files("new").empty()) << run.output;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].title);
        std::string reason = fgtest::ReadFile(site.Spool("failed/" + ids[i] + ".reason"));
        EXPECT_TRUE(reason.starts_with("damaged: ")) << reason;
        EXPECT_NE(reason.find(cases[i].reason), std::string::npos) << reason;
        // The move must not alter the file, not even for the empty one or the random bytes, so
        // that it can still be examined afterwards.
        EXPECT_EQ(fgtest::ReadFile(site.Spool("failed/" + ids[i])), cases[i].bytes) << "kept as it was found";
    }
    EXPECT_NE(site.Log().find("is damaged, moved to failed/"), std::string::npos);
}

}  // namespace
