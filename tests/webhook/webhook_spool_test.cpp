// Webhooks through the spool in whole formgate and formgatectl runs: each post an entry of its
// own, synced before the answer and tried at once; 500 then 200 retried with the mail's back-off,
// 404 to failed/ with the status and the answer's first bytes, a redirection and a receiver that
// never answers kept for later; a receiver down for 200 submissions, then back, gets every post
// exactly once from two queue runs at once; a mail and a webhook side by side in one spool.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <thread>

#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/refusing_port.h"
#include "tests/support/file_io.h"
#include "tests/webhook/webhook_receiver.h"

namespace {

namespace fs = std::filesystem;

// Drives whole program runs against one temporary site directory and judges them by what they
// leave behind: answers, log lines, spool files and the posts and mails that arrived. A test
// starts its receiver first, because the site's settings need its URL, then submits forms and
// looks into the spool's new, state and failed directories. Time is simulated by moving the state
// files' times back between a submission and a queue run. Submission and queue runs share nothing
// in memory, so whatever a later delivery needs must come from the spool entry or from the queue's
// own settings file.
const char* const kSent = "Form Sent Successfully";

// A site with a spool, mailing to `smtpPort` and posting to the given webhook settings.
class SpoolSite : public FormSite {
public:
    // Writes the secret file for every site, but no setting names it here; a test that wants
    // signed posts adds WebhookSecretFile itself.
    SpoolSite(int smtpPort, const std::string& settings) : FormSite(smtpPort) {
        fgtest::WriteFile(Dir() / "secret", "It is a secret\n");
        chmod((Dir() / "secret").c_str(), 0600);
        AddSettings(Common() + settings);
    }

    std::string Secret() const { return Dir() / "secret"; }
    // With no part this is the spool's root, the value given to SpoolDir; with "new" it is the new
    // directory inside it.
    std::string Spool(const std::string& part = "") const { return Dir() / ("spool" + (part.empty() ? "" : "/" + part)); }

    std::vector<std::string> Files(const std::string& part) const { return fgtest::ListDirectory(Spool(part)); }

    // The mark tells submissions apart at the receiver, where Mark() reads it back out of the
    // posted body.
    fgtest::ProgramResult Submit(const std::string& mark, FormFields more = {}) const {
        FormFields fields = {{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"MARK", mark}};
        // Extra fields go after the fixed ones and replace nothing: a RECIPIENT given here is
        // posted as a second field of that name.
        fields.insert(fields.end(), more.begin(), more.end());
        return Post(fields);
    }

    // formgatectl queue with the site's settings, as the timer runs it.
    fgtest::ProgramRun QueueRun(int smtpPort, const std::vector<std::string>& words, const std::string& more = "") const {
        // Written afresh on each call, so a run can be given another mail port than the site had.
        // It holds no Webhook or WebhookSecretFile setting, so a delivery from the queue shows
        // that the entry carries both. The extra settings stand before SMTP, still inside the
        // [Quillpost] section.
        fgtest::WriteFile(Dir() / "queue.ini", "[Quillpost]\n" + more + "SMTP=127.0.0.1:" + std::to_string(smtpPort) +
                                                   "\nLOGFILE=" + (Dir() / "formgate.log") + "\nLOG_LEVEL=15\n" +
                                                   Common());
        fgtest::ProgramRun run;
        run.program = fgtest::BinPath("formgatectl");
        run.arguments = {"queue", "--ini", Dir() / "queue.ini"};
        run.arguments.insert(run.arguments.end(), words.begin(), words.end());
        run.environment = {"PATH=/usr/bin:/bin"};
        run.workingDirectory = Dir().Path();
        return run;
    }
    fgtest::ProgramResult Queue(int smtpPort, const std::vector<std::string>& words, const std::string& more = "") const {
        return fgtest::RunProgram(QueueRun(smtpPort, words, more));
    }

    // Moves the time of every state file back, as if that much time had passed.
    void Age(std::chrono::seconds by) const {
        // The back-off is counted from a state file's modification time, so moving 12:00 back by
        // two minutes to 11:58 makes an entry due without waiting. Call it after the failed
        // attempt, since an entry with no state file yet is not touched.
        for (const std::string& name : Files("state")) {
            fs::path path = Spool("state/" + name);
            fs::last_write_time(path, fs::last_write_time(path) - by);
        }
    }

private:
    // Shared by the site's settings and queue.ini, so that both programs work on the same spool
    // and use the same CA file for the receiver.
    std::string Common() const { return "SpoolDir=" + Spool() + "\nCAFile=" + ReceiverCaFile() + "\n"; }
};

// Works on bodies with a "fields" array of name and value pairs, as the /json posts have. That key
// must exist, because the parsed object is const and cannot gain a missing one. Without a MARK
// field the result is empty; a body that is not JSON throws.
std::string Mark(const ReceivedPost& post) {
    const nlohmann::json body = nlohmann::json::parse(post.body);
    for (const auto& field : body["fields"]) {
        if (field["name"] == "MARK") return field["value"];
    }
    return {};
}

std::string Host(const WebhookReceiver& receiver) { return "127.0.0.1:" + std::to_string(receiver.Port()); }

TEST(WebhookSpool, APostIsSpooledSyncedAndTriedAtOnce) {
    RealSmtpServer server;
    // The receiver needs the key before the site and its directory exist, so it gets its own copy
    // with the same content.
    fgtest::TempDir keys;
    fgtest::WriteFile(keys / "secret", "It is a secret\n");  // the site's secret, as the receiver keeps it
    WebhookReceiver receiver(keys / "secret");
    SpoolSite site(server.Port(), "Webhook=" + receiver.Url("/ok/json") + "\n");
    site.AddSettings("WebhookSecretFile=" + site.Secret() + "\n");
    EXPECT_NE(site.Submit("one").output.find(kSent), std::string::npos);
    // No queue run comes before this, so the post must have been made during the submission
    // itself. The assertion also guards the indexing below.
    ASSERT_EQ(receiver.Posts().size(), 1u) << site.Log();
    EXPECT_EQ(receiver.Posts()[0].signature, "valid");
    EXPECT_EQ(Mark(receiver.Posts()[0]), "one");
    EXPECT_EQ(server.MessageCount(), 1);
    EXPECT_TRUE(site.Files("new").empty());
    EXPECT_TRUE(site.Files("tmp").empty());
    const std::string log = site.Log();
    const std::size_t spooled = log.find("Webhook to " + Host(receiver) + " spooled as ");
    ASSERT_NE(spooled, std::string::npos) << log;
    // Searching from the "spooled as" position proves the order: the delivery was logged after the
    // entry was spooled.
    EXPECT_NE(log.find(" to " + Host(receiver) + " delivered: HTTP 200", spooled), std::string::npos) << log;
}

TEST(WebhookSpool, FiveHundredThenTwoHundredIsRetriedWithTheMailsBackOff) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    SpoolSite site(server.Port(), "Webhook=" + receiver.Url("/flaky/json") + "\n");
    site.AddSettings("WebhookSecretFile=" + site.Secret() + "\n");
    EXPECT_NE(site.Submit("one").output.find(kSent), std::string::npos);
    // The mail server is up and takes its mail at once, so the one entry left is the webhook's.
    ASSERT_EQ(site.Files("new").size(), 1u) << site.Log();
    const std::string id = site.Files("new")[0];
    // The entry: its kind, URL and secret file, the body's length, then the body as it was posted.
    const std::string entry = fgtest::ReadFile(site.Spool("new/" + id));
    char length[32];
    // The length is padded to 20 digits, enough for any 64-bit size: a body of 345 bytes gives
    // "length 00000000000000000345". With the word, the newline and the terminating null that is
    // 29 bytes, within the buffer's 32.
    std::snprintf(length, sizeof length, "length %020zu\n", receiver.Posts().at(0).body.size());
    const std::string head = "formgate-spool 1\nkind webhook\nurl " + receiver.Url("/flaky/json") + "\nsecret-file " +
                             site.Secret() + "\n" + length + "\n";
    EXPECT_EQ(entry.substr(0, head.size()), head);
    EXPECT_EQ(entry.substr(head.size()), receiver.Posts().at(0).body);
    // The newline of the receiver's answer is kept as the four characters \x0A, so the error stays
    // on one line.
    EXPECT_NE(fgtest::ReadFile(site.Spool("state/" + id)).find("the receiver answered HTTP 500: try again later\\x0A"),
              std::string::npos);

    const fgtest::ProgramResult list = site.Queue(server.Port(), {"list"});
    EXPECT_NE(list.output.find(id), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("webhook " + Host(receiver)), std::string::npos) << list.output;
    EXPECT_EQ(list.output.find("/flaky"), std::string::npos) << "the host only";

    // Run straight after the failure, the queue must leave the entry alone; the unchanged post
    // count below confirms that nothing was sent.
    EXPECT_NE(site.Queue(server.Port(), {"run"}).output.find("1 not yet due"), std::string::npos);
    EXPECT_EQ(receiver.Posts().size(), 1u);
    site.Age(std::chrono::minutes(2));
    const fgtest::ProgramResult run = site.Queue(server.Port(), {"run"});
    EXPECT_NE(run.output.find("1 delivered"), std::string::npos) << run.output << site.Log();
    const std::vector<ReceivedPost> posts = receiver.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].body, posts[0].body) << "the same bytes";
    // This receiver was built without a secret, so the test checks that a signature is present,
    // not that it is right.
    EXPECT_NE(posts[1].Header("X-Formgate-Signature"), "");
    EXPECT_TRUE(site.Files("new").empty());
    EXPECT_TRUE(site.Files("state").empty());
    // Still the one mail from the submission: retrying the webhook does not send the mail again.
    EXPECT_EQ(server.MessageCount(), 1);
}

TEST(WebhookSpool, NotFoundMovesToFailedWithTheStatusAndTheAnswer) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    SpoolSite site(server.Port(), "Webhook=" + receiver.Url("/missing/json") + "\n");
    EXPECT_NE(site.Submit("one").output.find(kSent), std::string::npos);
    // One refused post makes two files: the entry and its reason, named after it with ".reason"
    // added.
    ASSERT_EQ(site.Files("failed").size(), 2u) << site.Log();
    // Relies on a sorted listing, in which the plain id comes before the same id with ".reason".
    const std::string id = site.Files("failed")[0];
    // The answer is kept up to 200 bytes: "no such hook" and its newline are 13, and 187 times x
    // makes up the rest. The newline counts as one byte although it is written as four characters.
    const std::string reason = "the receiver answered HTTP 404: no such hook\\x0A" + std::string(187, 'x');
    EXPECT_EQ(fgtest::ReadFile(site.Spool("failed/" + id + ".reason")), reason + "\n");
    const fgtest::ProgramResult list = site.Queue(server.Port(), {"list"});
    EXPECT_NE(list.output.find("webhook " + Host(receiver)), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("failed: " + reason), std::string::npos) << list.output;
    site.Queue(server.Port(), {"run"});
    EXPECT_EQ(receiver.Posts().size(), 1u) << "a refusal is never retried by the queue";
    // The owner may send it again by its id.
    EXPECT_EQ(site.Queue(server.Port(), {"retry", id}).exitStatus, 1);
    EXPECT_EQ(receiver.Posts().size(), 2u);
    EXPECT_EQ(site.Files("failed").size(), 2u);
}

TEST(WebhookSpool, ARedirectionAndAReceiverThatNeverAnswersAreKept) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    // Two URLs separated by a space make two entries, each with its own state and outcome.
    SpoolSite site(server.Port(), "Webhook=" + receiver.Url("/redirect/json") + " " + receiver.Url("/never/json") + "\n");
    EXPECT_NE(site.Submit("one").output.find(kSent), std::string::npos);
    const std::vector<std::string> waiting = site.Files("new");
    ASSERT_EQ(waiting.size(), 2u) << site.Log();
    // The ids do not tell which entry belongs to which URL, so the state texts are sorted instead;
    // a capital O sorts before a small t.
    std::multiset<std::string> errors;
    for (const std::string& id : waiting) errors.insert(fgtest::ReadFile(site.Spool("state/" + id)));
    // In order: "error O..." before "error t...".
    EXPECT_NE(errors.begin()->find("error Operation timed out after 10"), std::string::npos) << *errors.begin();
    EXPECT_NE(errors.rbegin()->find("error the receiver answered HTTP 302: moved\\x0A\n"), std::string::npos)
        << *errors.rbegin();
    // The redirection's target was never asked for, so a 302 is treated as a failed attempt and
    // not followed.
    for (const ReceivedPost& post : receiver.Posts()) EXPECT_NE(post.path, "/ok/redirected");
    // Expired: failed/, the last error named.
    site.Queue(server.Port(), {"run"}, "SpoolExpireHours=0\n");
    EXPECT_TRUE(site.Files("new").empty());
    ASSERT_EQ(site.Files("failed").size(), 4u);
    EXPECT_NE(fgtest::ReadFile(site.Spool("failed/" + waiting[0] + ".reason")).find("expired after 0 hours; last error: "),
              std::string::npos);
    EXPECT_NE(site.Log().find("Spooled webhook " + waiting[0] + " expired after 0 hours"), std::string::npos) << site.Log();
}

TEST(WebhookSpool, TheReceiverDownForTwoHundredSubmissionsThenBackGetsEachPostOnce) {
    WebhookReceiver receiver;
    // The spooled URLs contain this port, so the receiver must come back on the same one or no
    // entry could reach it.
    const int port = receiver.Port();
    receiver.Stop();
    RefusingPort noMailServer;
    SpoolSite site(noMailServer.Port(), "Webhook=" + receiver.Url("/ok/json") + "\n");
    for (int i = 0; i < 200; ++i) {
        // DISABLE_MAIL keeps mails out of the spool, so 200 submissions leave exactly 200 entries.
        const fgtest::ProgramResult result = site.Submit("run" + std::to_string(i), {{"DISABLE_MAIL", "1"}});
        ASSERT_NE(result.output.find(kSent), std::string::npos) << i << result.output << site.Log();
    }
    ASSERT_EQ(site.Files("new").size(), 200u);

    receiver.Start();
    ASSERT_EQ(receiver.Port(), port);
    site.Age(std::chrono::minutes(2));
    // Two runs at once, as a timer and an owner's retry might: each entry is delivered by one of them.
    std::vector<fgtest::ProgramResult> results(2);
    // The vector has its full size before the thread starts and each run writes its own element,
    // so neither disturbs the other; join() comes before the results are read.
    std::thread other([&] { results[1] = fgtest::RunProgram(site.QueueRun(noMailServer.Port(), {"run"})); });
    results[0] = site.Queue(noMailServer.Port(), {"run"});
    other.join();
    // Both runs must end with 0, including one that finds entries already taken by the other.
    for (const fgtest::ProgramResult& result : results) EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;

    const std::vector<ReceivedPost> posts = receiver.Posts();
    std::set<std::string> marks;
    for (const ReceivedPost& post : posts) {
        EXPECT_EQ(post.shape, "valid");
        marks.insert(Mark(post));
    }
    // Both counts are needed: one post lost and another sent twice would still make 200 posts, but
    // only 199 different marks.
    EXPECT_EQ(posts.size(), 200u);
    EXPECT_EQ(marks.size(), 200u);
    EXPECT_TRUE(site.Files("new").empty());
    EXPECT_TRUE(site.Files("state").empty());
    EXPECT_TRUE(site.Files("failed").empty());
}

TEST(WebhookSpool, AMailAndItsWebhookWaitSideBySideAndEachGoesItsWay) {
    RefusingPort noMailServer;
    WebhookReceiver receiver;
    const int port = receiver.Port();
    receiver.Stop();
    SpoolSite site(noMailServer.Port(), "Webhook=" + receiver.Url("/ok/json") + "\n");
    EXPECT_NE(site.Submit("one").output.find(kSent), std::string::npos);
    // With both servers down, one submission leaves two entries, and the form still reports
    // success because both are safely waiting.
    ASSERT_EQ(site.Files("new").size(), 2u);
    const fgtest::ProgramResult list = site.Queue(noMailServer.Port(), {"list"});
    EXPECT_NE(list.output.find("bob@y.org"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("webhook 127.0.0.1:" + std::to_string(port)), std::string::npos) << list.output;

    // The mail server may come up on a new port, since the queue takes it from its own settings;
    // the webhook goes to the URL stored in its entry, so its receiver has to be restarted.
    RealSmtpServer server;
    receiver.Start();
    site.Age(std::chrono::minutes(2));
    const fgtest::ProgramResult run = site.Queue(server.Port(), {"run"});
    EXPECT_NE(run.output.find("2 delivered"), std::string::npos) << run.output << site.Log();
    EXPECT_EQ(server.MessageCount(), 1);
    ASSERT_EQ(receiver.Posts().size(), 1u);
    EXPECT_EQ(Mark(receiver.Posts()[0]), "one");
}

TEST(WebhookSpool, AFormSectionsWebhookAndSecretHoldInTheQueueToo) {
    RealSmtpServer server;
    fgtest::TempDir keys;
    fgtest::WriteFile(keys / "secret", "It is a secret\n");  // the site's secret, as the receiver keeps it
    WebhookReceiver receiver(keys / "secret");
    SpoolSite site(server.Port(), "Webhook=" + receiver.Url("/site/json") + "\n");
    // The section's Webhook replaces the site's: the single post below goes to /flaky/slack and
    // none to /site/json. The section is added last, so the site-wide settings stay outside it.
    site.AddSettings("[Form contact]\nRECIPIENT=bob@y.org\nWebhook=" + receiver.Url("/flaky/slack") +
                     "\nWebhookFormat=slack\nWebhookSecretFile=" + site.Secret() + "\n");
    EXPECT_NE(site.Submit("one", {{"FORM", "contact"}, {"RECIPIENT", "victim@y.org"}}).output.find(kSent),
              std::string::npos)
        << site.Log();
    ASSERT_EQ(receiver.Posts().size(), 1u) << site.Log();
    EXPECT_EQ(receiver.Posts()[0].path, "/flaky/slack");
    EXPECT_EQ(receiver.Posts()[0].shape, "valid");
    EXPECT_NE(receiver.Posts()[0].body.find("New form submission: contact"), std::string::npos);
    EXPECT_EQ(receiver.Posts()[0].body.find("victim"), std::string::npos) << "the page's RECIPIENT is not listed";
    // The queue reads [Quillpost] only; the entry itself names the form's URL and secret.
    site.Age(std::chrono::minutes(2));
    // The first attempt, made during the submission, got the 500; this one gets the 200.
    EXPECT_NE(site.Queue(server.Port(), {"run"}).output.find("1 delivered"), std::string::npos) << site.Log();
    ASSERT_EQ(receiver.Posts().size(), 2u);
    EXPECT_EQ(receiver.Posts()[1].path, "/flaky/slack");
    EXPECT_EQ(receiver.Posts()[1].signature, "valid");
}

TEST(WebhookSpool, ASpoolThatCannotBeWrittenFailsAFormWithoutMail) {
    WebhookReceiver receiver;
    RefusingPort noMailServer;
    fgtest::TempDir other;
    fgtest::WriteFile(other / "file", "");  // a spool under a file cannot be made
    // Uses the plain FormSite, because SpoolSite would set a SpoolDir that can be written.
    FormSite site("127.0.0.1:" + std::to_string(noMailServer.Port()),
                  "SpoolDir=" + (other / "file/spool") + "\nWebhook=" + receiver.Url("/ok/json") + "\n");
    const fgtest::ProgramResult result = site.Post({{"RECIPIENT", "bob@y.org"}, {"MARK", "one"}, {"DISABLE_MAIL", "1"}});
    EXPECT_NE(result.output.find("Error Sending Email!"), std::string::npos) << result.output;
    EXPECT_NE(site.Log().find("The webhook to " + Host(receiver) + " could not be spooled in '"), std::string::npos)
        << site.Log();
    // Without an entry on disk the post is not attempted at all, even though the receiver is up.
    EXPECT_TRUE(receiver.Posts().empty());
}

}  // namespace
