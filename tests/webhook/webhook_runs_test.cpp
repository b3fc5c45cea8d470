// Webhooks in whole formgate runs without a spool, posted during the request after the mail: a
// real HTTPS receiver (webhook_receiver.py) judges each body's shape and signature and answers
// 200, 500, 404, a redirection or never; a real SMTP server takes the mail. Every failed post is
// logged and leaves the visitor's answer alone when the mail went out; no refused submission is
// posted; nothing of the form steers the URL, the method or a header.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <sys/stat.h>

#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/support/file_io.h"
#include "tests/webhook/webhook_receiver.h"

namespace {

const char* const kSent = "Form Sent Successfully";
const char* const kFailed = "Error Sending Email!";

const FormFields kSubmission = {{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"SUBJECT", "Order"},
                                {"REDIRECT", "https://site.example/thanks"}, {"NAME", "Ann"},
                                {"MESSAGE", "Two boxes, please."}};

// A site that mails to the given server and posts to the given webhook settings.
class WebhookSite : public FormSite {
public:
    WebhookSite(const RealSmtpServer& server, const std::string& settings) : FormSite(server.Port()) {
        AddSettings("CAFile=" + ReceiverCaFile() + "\n" + settings);
    }
};

nlohmann::json Body(const ReceivedPost& post) { return nlohmann::json::parse(post.body); }

TEST(WebhookRuns, ASignedJsonPostOfTheSubmissionAfterTheMail) {
    RealSmtpServer server;
    fgtest::TempDir keys;
    fgtest::WriteFile(keys / "secret", "It is a secret\n");
    chmod((keys / "secret").c_str(), 0600);
    WebhookReceiver receiver(keys / "secret");
    WebhookSite site(server, "Webhook=" + receiver.Url("/ok/json") + "\nWebhookSecretFile=" + (keys / "secret") + "\n");
    FormFields fields = kSubmission;
    fields.push_back({"RECEIPT_NUMBER", "yes"});
    fields.push_back({"FORM", "contact"});
    const auto before = std::chrono::system_clock::now();
    const fgtest::ProgramResult result = site.Post(fields);
    ASSERT_NE(result.output.find("Location: https://site.example/thanks"), std::string::npos) << result.output;
    ASSERT_EQ(server.MessageCount(), 1) << site.Log();

    const std::vector<ReceivedPost> posts = receiver.Posts();
    ASSERT_EQ(posts.size(), 1u) << site.Log();
    const ReceivedPost& post = posts[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, "/ok/json");
    EXPECT_EQ(post.shape, "valid");
    EXPECT_EQ(post.signature, "valid");
    EXPECT_EQ(post.Header("Content-Type"), "application/json");
    EXPECT_EQ(post.Header("User-Agent"), "formgate");
    EXPECT_EQ(post.Header("Expect"), "");
    const nlohmann::json body = Body(post);
    EXPECT_EQ(body["form"], "contact");
    EXPECT_EQ(body["receipt"], "1");
    EXPECT_EQ(body["files"], nlohmann::json::array());
    // The mail's listing without the directives: EMAIL stays, it is the visitor's own address.
    EXPECT_EQ(body["fields"], nlohmann::json::parse(R"([{"name":"EMAIL","value":"ann@x.org"},)"
                                                    R"({"name":"NAME","value":"Ann"},)"
                                                    R"({"name":"MESSAGE","value":"Two boxes, please."}])"))
        << body.dump();
    const auto stamp = std::chrono::system_clock::from_time_t(std::stoll(post.Header("X-Formgate-Timestamp")));
    EXPECT_LE(std::chrono::floor<std::chrono::seconds>(before), stamp);
    EXPECT_LE(stamp, std::chrono::system_clock::now());
    EXPECT_NE(site.Log().find("Webhook to 127.0.0.1:" + std::to_string(receiver.Port()) + " posted: HTTP 200: ok\\x0A"),
              std::string::npos)
        << site.Log();
    EXPECT_TRUE(site.TempFiles().empty());
}

TEST(WebhookRuns, AFailedPostIsLoggedAndTheVisitorIsToldTheMailWentOut) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    const struct {
        const char* path;
        std::string logged;
    } cases[] = {
        {"/flaky/json", "failed: HTTP 500: try again later\\x0A"},
        {"/missing/json", "failed: HTTP 404: no such hook\\x0A" + std::string(187, 'x') + "\n"},
        {"/redirect/json", "failed: HTTP 302: moved\\x0A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        WebhookSite site(server, "Webhook=" + receiver.Url(c.path) + "\n");
        const fgtest::ProgramResult result = site.Post(kSubmission);
        EXPECT_NE(result.output.find("Location: https://site.example/thanks"), std::string::npos) << result.output;
        const std::string log = site.Log();
        const std::size_t entry = log.find("Webhook to 127.0.0.1:" + std::to_string(receiver.Port()) + " " + c.logged);
        EXPECT_NE(entry, std::string::npos) << log;
        EXPECT_EQ(log.find(c.path), std::string::npos) << "the log shows the host, not the URL's path";
    }
    EXPECT_EQ(server.MessageCount(), 3);
    for (const ReceivedPost& post : receiver.Posts()) EXPECT_NE(post.path, "/ok/redirected") << "a redirection is never followed";
    EXPECT_EQ(receiver.Posts().size(), 3u);
}

TEST(WebhookRuns, AReceiverThatNeverAnswersCostsTheTimeLimitOnly) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    WebhookSite site(server, "Webhook=" + receiver.Url("/never/json") + "\n");
    const auto start = std::chrono::steady_clock::now();
    const fgtest::ProgramResult result = site.Post(kSubmission);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(result.output.find("Location: https://site.example/thanks"), std::string::npos) << result.output;
    EXPECT_NE(site.Log().find("failed: Operation timed out after 10"), std::string::npos) << site.Log();
    EXPECT_GE(took, std::chrono::seconds(10));
    EXPECT_LT(took, std::chrono::seconds(14));
    EXPECT_EQ(server.MessageCount(), 1);
}

TEST(WebhookRuns, WithTheMailSwitchedOffTheWebhooksAreTheRecord) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    FormFields fields = kSubmission;
    fields.push_back({"DISABLE_MAIL", "1"});
    WebhookSite delivered(server, "Webhook=" + receiver.Url("/ok/json") + "\n");
    EXPECT_NE(delivered.Post(fields).output.find("Location: https://site.example/thanks"), std::string::npos);
    WebhookSite refused(server, "Webhook=" + receiver.Url("/ok/json") + " " + receiver.Url("/missing/json") + "\n");
    const fgtest::ProgramResult result = refused.Post(fields);
    EXPECT_NE(result.output.find(kFailed), std::string::npos) << result.output;
    EXPECT_EQ(server.MessageCount(), 0);
    EXPECT_EQ(receiver.Posts().size(), 3u);
}

TEST(WebhookRuns, AnAnswerPastItsLimitIsCutAndItsStatusCounts) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    WebhookSite site(server, "Webhook=" + receiver.Url("/big/json") + "\n");
    FormFields fields = kSubmission;
    fields.push_back({"DISABLE_MAIL", "1"});
    EXPECT_NE(site.Post(fields).output.find("Location: https://site.example/thanks"), std::string::npos) << site.Log();
    EXPECT_NE(site.Log().find("posted: HTTP 200: " + std::string(200, 'b') + "\n"), std::string::npos) << site.Log();
}

TEST(WebhookRuns, EachUrlOfTheListAndEachFormat) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    const struct {
        const char* format;
        const char* path;
    } cases[] = {{"json", "/ok/json"}, {"Slack", "/ok/slack"}, {"discord", "/ok/discord"}, {"teams", "/ok/json"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        WebhookSite site(server, "Webhook=" + receiver.Url(c.path) + "  " + receiver.Url(c.path) + "?second\n" +
                                     "WebhookFormat=" + c.format + "\n");
        const std::size_t before = receiver.Posts().size();
        EXPECT_NE(site.Post(kSubmission).output.find("Location: "), std::string::npos);
        const std::vector<ReceivedPost> posts = receiver.Posts();
        ASSERT_EQ(posts.size(), before + 2) << site.Log();
        EXPECT_EQ(posts[before].path, c.path);
        EXPECT_EQ(posts[before + 1].path, std::string(c.path) + "?second");
        EXPECT_EQ(posts[before].shape, "valid") << posts[before].body;
        EXPECT_EQ(posts[before].signature, "");
        EXPECT_EQ(posts[before].Header("X-Formgate-Signature"), "") << "no secret, no signature";
        if (std::string(c.format) == "teams") {
            EXPECT_NE(site.Log().find("WebhookFormat 'teams' is none of json, slack and discord; json is posted."),
                      std::string::npos);
        }
    }
}

TEST(WebhookRuns, ChatBodiesForMarkupALongValueAndTextBeyondAscii) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    const std::string markup = "<!channel> @everyone **bold** [click](https://evil.example) & <@U1> `x`";
    const std::string international = "Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x98\x80";
    const FormFields fields = {{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"SORTORDER", "MARKUP INTERNATIONAL LONG"},
                               {"MARKUP", markup}, {"INTERNATIONAL", international}, {"LONG", std::string(5000, 'L')}};
    const struct {
        const char* format;
        std::string escaped;
    } cases[] = {
        {"slack", "&lt;!channel&gt; @everyone **bold** [click](https://evil.example) &amp; &lt;@U1&gt; `x`"},
        {"discord", "\\<!channel\\> \\@everyone \\*\\*bold\\*\\* \\[click\\]\\(https\\://evil.example\\) & "
                    "\\<\\@U1\\> \\`x\\`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        WebhookSite site(server, "Webhook=" + receiver.Url(std::string("/ok/") + c.format) + "\nWebhookFormat=" +
                                     c.format + "\n");
        EXPECT_NE(site.Post(fields).output.find(kSent), std::string::npos);
        const ReceivedPost post = receiver.Posts().back();
        EXPECT_EQ(post.shape, "valid") << post.body;
        EXPECT_NE(post.body.find(international), std::string::npos) << "UTF-8 as it is, not \\u escapes";
        const nlohmann::json body = Body(post);
        std::string text = body.contains("content") ? body["content"] : "";
        for (const auto& block : body.value("blocks", nlohmann::json::array())) text += block["text"]["text"];
        EXPECT_NE(text.find(c.escaped), std::string::npos) << text.substr(0, 300);
        EXPECT_NE(text.find("LLLL"), std::string::npos);
    }
}

TEST(WebhookRuns, UploadedFilesAreListedWithSizeAndDigest) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    WebhookSite site(server, "Webhook=" + receiver.Url("/ok/json") + "\n");
    const std::string boundary = "----fgBoundary7MA4";
    const auto part = [&](const std::string& disposition, const std::string& value) {
        return "--" + boundary + "\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + value + "\r\n";
    };
    const std::string body = part("name=\"RECIPIENT\"", "bob@y.org") + part("name=\"NAME\"", "Ann") +
                             part("name=\"CV\"; filename=\"C:\\\\docs\\\\cv.pdf\"", "abc") + "--" + boundary + "--\r\n";
    const fgtest::ProgramResult result =
        fgtest::RunProgram(site.PostRun(body, {"CONTENT_TYPE=multipart/form-data; boundary=" + boundary}));
    EXPECT_NE(result.output.find(kSent), std::string::npos) << result.output << site.Log();
    ASSERT_EQ(receiver.Posts().size(), 1u) << site.Log();
    const ReceivedPost post = receiver.Posts()[0];
    EXPECT_EQ(post.shape, "valid");
    EXPECT_EQ(Body(post)["files"], nlohmann::json::parse(R"([{"name":"cv.pdf","size":3,)"
                                                         R"("sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}])"));
    EXPECT_EQ(server.MessageCount(), 1);
    EXPECT_TRUE(site.TempFiles().empty());
}

TEST(WebhookRuns, NoPostForARefusedOrHoneypotSubmission) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    const struct {
        const char* name;
        std::string settings;
        FormFields extra;
        std::vector<std::string> environment;
    } cases[] = {
        {"a page not allowed to post", "Referers=site.example\n", {}, {"HTTP_REFERER=https://evil.example/form"}},
        {"a recipient not allowed", "", {{"RECIPIENT", "victim@evil.example"}}, {}},
        {"a required field missing", "", {{"REQUIRED", "PHONE"}}, {}},
        {"a filled honeypot", "Honeypot=WEBSITE\n", {{"WEBSITE", "http://spam.example"}}, {}},
        {"a rate limit passed", "RateLimit=1/600\n", {}, {"REMOTE_ADDR=192.0.2.9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebhookSite site(server, "Webhook=" + receiver.Url("/ok/json") + "\n" + c.settings);
        FormFields fields = c.extra;
        fields.insert(fields.end(), kSubmission.begin(), kSubmission.end());
        if (c.settings.starts_with("RateLimit")) site.Post(fields, c.environment);  // the one allowed
        const std::size_t before = receiver.Posts().size();
        site.Post(fields, c.environment);
        EXPECT_EQ(receiver.Posts().size(), before) << site.Log();
    }
}

TEST(WebhookRuns, NothingOfTheFormSteersTheUrlTheMethodOrAHeader) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    WebhookReceiver proxy("", Transport::kPlainHttp);
    WebhookSite site(server, "Webhook=" + receiver.Url("/ok/json") + "\n");
    const FormFields hostile = {{"EMAIL", "ann@x.org"},
                                {"RECIPIENT", "bob@y.org"},
                                {"WEBHOOK", proxy.Url("/stolen/json")},
                                {"WEBHOOKFORMAT", "slack"},
                                {"X-Formgate-Signature", "sha256=forged"},
                                {"NOTE", "x\r\nX-Injected: 1\r\n\r\nPOST /stolen HTTP/1.1"}};
    // A request's "Proxy:" header reaches the environment as HTTP_PROXY; "Method:" as HTTP_METHOD.
    const std::vector<std::string> environment = {"HTTP_PROXY=" + proxy.Url(""), "HTTPS_PROXY=" + proxy.Url(""),
                                                  "ALL_PROXY=" + proxy.Url(""), "HTTP_METHOD=PUT"};
    EXPECT_NE(site.Post(hostile, environment).output.find(kSent), std::string::npos);
    // A form sent by GET is posted just the same.
    fgtest::ProgramRun get = site.PostRun("", environment);
    get.environment[0] = "REQUEST_METHOD=GET";
    get.environment.push_back("QUERY_STRING=" + FormBody(hostile));
    fgtest::RunProgram(get);

    const std::vector<ReceivedPost> posts = receiver.Posts();
    ASSERT_EQ(posts.size(), 2u) << site.Log();
    for (const ReceivedPost& post : posts) {
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(post.path, "/ok/json");
        EXPECT_EQ(post.shape, "valid") << "json, whatever the form says";
        EXPECT_EQ(post.Header("X-Injected"), "");
        EXPECT_EQ(post.Header("X-Formgate-Signature"), "");
        EXPECT_NE(post.body.find(R"({"name":"NOTE","value":"x\r\nX-Injected: 1\r\n\r\nPOST /stolen HTTP/1.1"})"),
                  std::string::npos)
            << post.body;
    }
    EXPECT_TRUE(proxy.Posts().empty()) << "no proxy taken from the environment";
}

TEST(WebhookRuns, UrlsAndSecretsTheRulesRefuse) {
    WebhookReceiver receiver;
    WebhookReceiver plain("", Transport::kPlainHttp);
    const struct {
        const char* name;
        std::string settings;
        std::string logged;
        std::size_t posts;  // that the receivers see
    } cases[] = {
        {"plain http to a loopback address", "Webhook=" + plain.Url("/ok/json") + "\n", "posted: HTTP 200", 1},
        {"plain http elsewhere", "Webhook=http://192.0.2.1/hook\n",
         "Webhook to 192.0.2.1 failed: plain http is allowed only to a loopback address (127.0.0.1 or [::1]), not to "
         "'192.0.2.1': use https",
         0},
        {"another protocol", "Webhook=ftp://127.0.0.1/hook\n", "failed: Protocol \"ftp\" not supported", 0},
        {"a certificate the system store does not trust",
         "Webhook=" + receiver.Url("/ok/json") + "\nCAFile=\n", "failed: SSL certificate problem", 0},
        {"a secret others may read", "Webhook=" + receiver.Url("/ok/json") + "\nWebhookSecretFile=%OPEN%\n",
         "No webhook was posted: the secret file '%OPEN%' may be read by others (mode 644); not used: chmod o-r it", 0},
        {"a secret file that is missing", "Webhook=" + receiver.Url("/ok/json") + "\nWebhookSecretFile=/nonexistent\n",
         "No webhook was posted: the secret file '/nonexistent' cannot be read: No such file or directory", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealSmtpServer mail;
        fgtest::TempDir dir;
        std::string settings = c.settings;
        std::string logged = c.logged;
        for (std::string* text : {&settings, &logged}) {
            for (std::size_t at; (at = text->find("%OPEN%")) != std::string::npos;) text->replace(at, 6, dir / "open");
        }
        fgtest::WriteFile(dir / "open", "It is a secret\n");
        chmod((dir / "open").c_str(), 0644);
        // The first of two equal keys counts: the case's CAFile stands before the site's.
        FormSite site("127.0.0.1:" + std::to_string(mail.Port()), settings + "CAFile=" + ReceiverCaFile() + "\n");
        const std::size_t before = receiver.Posts().size() + plain.Posts().size();
        EXPECT_NE(site.Post(kSubmission).output.find("Location: "), std::string::npos);
        EXPECT_NE(site.Log().find(logged), std::string::npos) << site.Log();
        EXPECT_EQ(receiver.Posts().size() + plain.Posts().size(), before + c.posts);
        EXPECT_EQ(mail.MessageCount(), 1);
    }
}

TEST(WebhookRuns, TheHttpModuleIsOpenedOnlyForAWebhook) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    WebhookSite site(server, "Webhook=" + receiver.Url("/ok/json") + "\n");
    const fgtest::ProgramResult result = site.Post(kSubmission, {"LD_DEBUG=files"});
    EXPECT_NE(result.errors.find("formgate_http_module.so"), std::string::npos) << result.errors.substr(0, 2000);
    EXPECT_NE(result.errors.find("file=libcurl.so"), std::string::npos);
    EXPECT_EQ(receiver.Posts().size(), 1u);
}

}  // namespace
