// The receiver's signature checks that README shows, in Python and in a shell with openssl, run as
// a reader would copy them, on a post that a whole formgate run made: the genuine post passes;
// a changed body, a changed or old timestamp and a hostile timestamp do not.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>

#include "formgate/http/digests.h"
#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/support/file_io.h"
#include "tests/webhook/webhook_receiver.h"

namespace {

// The code block that follows README's marker line.
std::string ReadmeBlock(const std::string& marker) {
    // FG_SOURCE_DIR comes from the build, so the README read is that of the source tree, whatever
    // the working directory.
    const std::string readme = fgtest::ReadFile(std::string(FG_SOURCE_DIR) + "/README.md");
    std::size_t at = readme.find("<!-- receiver check: " + marker + " -->\n```");
    if (at == std::string::npos) return {};
    // Skips the rest of the opening fence line, such as a language name, so the block starts at
    // its first line of code and runs up to the closing fence.
    at = readme.find('\n', readme.find("```", at)) + 1;
    return readme.substr(at, readme.find("```", at) - at);
}

struct Post {
    std::string timestamp;
    std::string signature;
    std::string body;
};

struct Verdicts {
    std::string python;  // "True" or "False"
    int shell;           // exit status
};

// Runs both README checks on one post. `dir` must already hold the file `secret`; the body and the
// script are written anew at each call, so nothing of an earlier post remains.
Verdicts Judge(const fgtest::TempDir& dir, const Post& post) {
    fgtest::WriteFile(dir / "body", post.body);
    // The added lines call `verified`, which README's block has to define. They strip the line
    // feed that ends the secret file but pass the body as raw bytes.
    fgtest::WriteFile(dir / "check.py",
                      ReadmeBlock("python") +
                          "import sys\nheaders = {'X-Formgate-Timestamp': sys.argv[3], 'X-Formgate-Signature': sys.argv[4]}\n"
                          "print(verified(open(sys.argv[1], 'rb').read().strip(), headers, open(sys.argv[2], 'rb').read()))\n");
    fgtest::ProgramRun python;
    python.program = "/usr/bin/python3";
    python.arguments = {dir / "check.py", dir / "secret", dir / "body", post.timestamp, post.signature};
    python.environment = {"PATH=/usr/bin:/bin"};
    const fgtest::ProgramResult judged = fgtest::RunProgram(python);
    // A refusal must be a clean False: a script that stops with a traceback fails here.
    EXPECT_EQ(judged.errors, "");
    fgtest::ProgramRun shell;
    shell.program = "/bin/sh";
    shell.arguments = {"-c", ReadmeBlock("shell")};
    shell.environment = {"PATH=/usr/bin:/bin", "SECRET_FILE=" + (dir / "secret"), "BODY_FILE=" + (dir / "body"),
                         "TIMESTAMP=" + post.timestamp, "SIGNATURE=" + post.signature};
    // A `touch pwned` run by the shell check would leave its file here, where the test looks for
    // it at the end.
    shell.workingDirectory = dir.Path();
    return {judged.output.substr(0, judged.output.find('\n')), fgtest::RunProgram(shell).exitStatus};
}

TEST(ReadmeReceiverChecks, PassTheGenuinePostAndNothingElse) {
    ASSERT_NE(ReadmeBlock("python"), "");
    // An empty script makes sh exit with 0, which would pass for an accepted post.
    ASSERT_NE(ReadmeBlock("shell"), "");
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "secret", "3fb149570e6d38d24179a6325361083f\n");
    chmod((dir / "secret").c_str(), 0600);
    RealSmtpServer server;
    WebhookReceiver receiver;
    FormSite site(server.Port());
    // The site signs with the same secret file that Judge hands to both checks. The receiver has
    // to exist first, as its address goes into the settings.
    site.AddSettings("CAFile=" + ReceiverCaFile() + "\nWebhook=" + receiver.Url("/ok/json") +
                     "\nWebhookSecretFile=" + (dir / "secret") + "\n");
    site.Post({{"RECIPIENT", "bob@y.org"}, {"NAME", "Zo\xc3\xab"}, {"MESSAGE", "A \"quoted\" line\nand another"}});
    // Stops the test before Posts()[0] could reach into an empty list.
    ASSERT_EQ(receiver.Posts().size(), 1u) << site.Log();
    const ReceivedPost received = receiver.Posts()[0];
    const Post genuine{received.Header("X-Formgate-Timestamp"), received.Header("X-Formgate-Signature"), received.body};

    const Verdicts passed = Judge(dir, genuine);
    EXPECT_EQ(passed.python, "True");
    EXPECT_EQ(passed.shell, 0);

    // An hour in the past. The replayed post below is signed correctly for this time, so only its
    // age can get it refused.
    const std::string old = std::to_string(std::time(nullptr) - 3600);
    Post changedBody = genuine;
    changedBody.body.replace(changedBody.body.find("Zo"), 2, "Jo");
    Post changedTime = genuine;
    // One second later is still recent, so here the signature has to give the change away.
    changedTime.timestamp = std::to_string(std::stoll(genuine.timestamp) + 1);
    const struct {
        const char* name;
        Post post;
    } forgeries[] = {
        {"a changed body", changedBody},
        {"a changed timestamp", changedTime},
        {"an old post replayed", {old, WebhookSignature("3f1c0a9d8e7b6a5c4d3e2f1a0b9c8d7e", old, genuine.body), genuine.body}},
        {"no signature", {genuine.timestamp, "", genuine.body}},
        {"a timestamp that is an expression", {"a[$(touch pwned)]", genuine.signature, genuine.body}},
    };
    for (const auto& forgery : forgeries) {
        SCOPED_TRACE(forgery.name);
        const Verdicts judged = Judge(dir, forgery.post);
        EXPECT_EQ(judged.python, "False");
        // Exactly 1 is expected, because a shell that cannot find a command exits with 127, which
        // is no verdict.
        EXPECT_EQ(judged.shell, 1);
    }
    // The file would exist if a shell had evaluated the timestamp as an expression and run the
    // command inside it.
    EXPECT_FALSE(fgtest::FileExists(dir / "pwned"));
}

}  // namespace
