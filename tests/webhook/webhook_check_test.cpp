// formgatectl check with webhooks as a site owner runs it: each URL tried up to its connection
// without a post, a signed test post with --send-to, and the step that fails named.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/mail/real_smtp_server.h"
#include "tests/mail/refusing_port.h"
#include "tests/mail/test_certificates.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/webhook/webhook_receiver.h"

namespace {


// formgatectl check on a site whose mail path works; `settings` stand first, so they win.
// `sections` follow [Quillpost].
fgtest::ProgramResult Check(const fgtest::TempDir& site, const RealSmtpServer& server, const std::string& settings,
                            std::vector<std::string> more = {}, const std::string& sections = "") {
    fgtest::WriteFile(site / "QUILPT.ini", "[Quillpost]\n" + settings + "CAFile=" + ReceiverCaFile() +
                                               "\nSMTP=127.0.0.1:" + std::to_string(server.Port()) + "\nTEMP=" +
                                               site.Path() + "\nLOGFILE=" + (site / "formgate.log") + "\n" + sections);
    const passwd* user = getpwuid(geteuid());
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgatectl");
    // The files a submission needs are judged for the user the tests run as, unless `more` says.
    run.arguments = {"check", "--ini", site / "QUILPT.ini", "--web-user", user != nullptr ? user->pw_name : "root"};
    run.arguments.insert(run.arguments.end(), more.begin(), more.end());
    run.environment = {"PATH=/usr/bin:/bin"};
    run.workingDirectory = site.Path();
    return fgtest::RunProgram(run);
}

TEST(WebhookCheck, EachUrlIsTriedWithoutAPostUnlessATestIsAskedFor) {
    RealSmtpServer server;
    fgtest::TempDir site;
    fgtest::WriteFile(site / "secret", "It is a secret\n");
    chmod((site / "secret").c_str(), 0600);
    WebhookReceiver receiver(site / "secret");
    const std::string settings = "Webhook=" + receiver.Url("/ok/slack") + " " + receiver.Url("/ok/slack") +
                                 "\nWebhookFormat=slack\nWebhookSecretFile=" + (site / "secret") + "\n";
    const std::string host = "127.0.0.1:" + std::to_string(receiver.Port());

    const fgtest::ProgramResult probed = Check(site, server, settings);
    EXPECT_EQ(probed.exitStatus, 0) << probed.output;
    EXPECT_NE(probed.output.find("Webhooks:\n  secret       " + (site / "secret") + ": readable, not by others\n"
                                 "  webhook 1    " + host + ": connected to 127.0.0.1, certificate verified\n"
                                 "  webhook 2    " + host + ": connected to 127.0.0.1, certificate verified\n"),
              std::string::npos)
        << probed.output;
    EXPECT_TRUE(receiver.Posts().empty());
    EXPECT_NE(probed.output.find("  webhook secret       " + (site / "secret") + ": readable\n"), std::string::npos);
    // The secret must be readable by the web server's user too.
    const fgtest::ProgramResult otherUser = Check(site, server, settings, {"--web-user", "nobody"});
    EXPECT_EQ(otherUser.exitStatus, 1);
    EXPECT_NE(otherUser.output.find("  webhook secret       " + (site / "secret") +
                                    ": FAILED: the web server's user nobody cannot read it\n"),
              std::string::npos)
        << otherUser.output;

    const fgtest::ProgramResult posted = Check(site, server, settings, {"--send-to", "owner@y.org"});
    EXPECT_EQ(posted.exitStatus, 0) << posted.output;
    EXPECT_NE(posted.output.find("test post: HTTP 200: ok\\x0A\n"), std::string::npos) << posted.output;
    const std::vector<ReceivedPost> posts = receiver.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].shape, "valid");
    EXPECT_EQ(posts[0].signature, "valid");
    EXPECT_NE(posts[0].body.find("formgatectl check"), std::string::npos);
    EXPECT_EQ(server.MessageCount(), 1);
}

TEST(WebhookCheck, AFormSectionsOwnWebhooksAreTriedToo) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    RefusingPort refusing;
    fgtest::TempDir site;
    const std::string settings = "Webhook=" + receiver.Url("/ok/json") + "\n";
    const std::string sections = "[Form contact]\nWebhook=https://127.0.0.1:" + std::to_string(refusing.Port()) +
                                 "/hook\n[Form other]\nSUBJECT=Other\n";
    const fgtest::ProgramResult all = Check(site, server, settings, {}, sections);
    EXPECT_EQ(all.exitStatus, 1) << all.output;
    EXPECT_NE(all.output.find("Webhooks:\n  secret       none: posts are not signed\n  webhook 1    127.0.0.1:" +
                              std::to_string(receiver.Port()) + ": connected"),
              std::string::npos)
        << all.output;
    EXPECT_NE(all.output.find("Webhooks of [Form contact]:\n  secret       none: posts are not signed\n"
                              "  webhook 1    127.0.0.1:" + std::to_string(refusing.Port()) + ": FAILED at step \"connection\""),
              std::string::npos)
        << all.output;
    EXPECT_EQ(all.output.find("Webhooks of [Form other]"), std::string::npos) << "the same as [Quillpost]'s";
    const fgtest::ProgramResult other = Check(site, server, settings, {"--form", "other"}, sections);
    EXPECT_EQ(other.exitStatus, 0) << other.output;
    EXPECT_NE(other.output.find("Webhooks of [Form other]:\n"), std::string::npos) << other.output;
    EXPECT_EQ(other.output.find("[Form contact]:"), std::string::npos) << other.output;
}

TEST(WebhookCheck, NamesWhatFails) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    RefusingPort refusing;
    fgtest::TempDir site;
    fgtest::WriteFile(site / "open", "It is a secret\n");
    chmod((site / "open").c_str(), 0644);
    const struct {
        const char* name;
        std::string settings;
        std::string shown;
    } cases[] = {
        {"nobody listens", "Webhook=https://127.0.0.1:" + std::to_string(refusing.Port()) + "/hook\n",
         "127.0.0.1:" + std::to_string(refusing.Port()) + ": FAILED at step \"connection\": "},
        {"a certificate of another CA", "Webhook=" + receiver.Url("/ok/json") + "\nCAFile=" + TestCertificate("otherca.pem") + "\n",
         ": FAILED at step \"TLS\": SSL certificate problem"},
        {"plain http elsewhere", "Webhook=http://192.0.2.1/hook\n",
         "192.0.2.1: FAILED at step \"URL\": plain http is allowed only to a loopback address"},
        {"a secret others may read", "Webhook=" + receiver.Url("/ok/json") + "\nWebhookSecretFile=" + (site / "open") + "\n",
         "secret       FAILED: the secret file '" + (site / "open") + "' may be read by others (mode 644); not used: "
         "chmod o-r it; formgate posts nothing\n"},
        {"an unknown format", "Webhook=" + receiver.Url("/ok/json") + "\nWebhookFormat=teams\n",
         "FAILED: WebhookFormat 'teams' is none of json, slack and discord; formgate posts json\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fgtest::ProgramResult result = Check(site, server, c.settings);
        EXPECT_EQ(result.exitStatus, 1) << result.output;
        EXPECT_NE(result.output.find(c.shown), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("Result: FAILED at step \"webhooks\": a webhook does not work (see above).\n"),
                  std::string::npos);
        EXPECT_NE(result.output.find("Result: the mail path works."), std::string::npos);
    }
    EXPECT_TRUE(receiver.Posts().empty());
}

}  // namespace
