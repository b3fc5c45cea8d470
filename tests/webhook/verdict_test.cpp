// What a webhook's answer means, the loopback rule of plain http, the hosts the log may show,
// the signature and the file digest against Python's hmac and hashlib.
#include <gtest/gtest.h>

#include "formgate/http/curl_transfer.h"
#include "formgate/http/digests.h"
#include "formgate/http/webhook_post.h"
#include "formgate/request/settings.h"
#include "formgate/webhook/webhook_urls.h"
#include "formgate/webhook/webhook_verdict.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(WebhookVerdict, TwoHundredsDeliverMostFourHundredsRefuseTheRestRetry) {
    for (long status : {200, 201, 202, 204, 299}) {
        EXPECT_EQ(JudgeWebhookAnswer({status, {}, {}, false}), WebhookVerdict::kDelivered) << status;
    }
    for (long status : {400, 401, 403, 404, 405, 410, 413, 422, 499}) {
        EXPECT_EQ(JudgeWebhookAnswer({status, {}, {}, false}), WebhookVerdict::kRefused) << status;
    }
    for (long status : {0, 100, 301, 302, 307, 308, 408, 429, 500, 502, 503, 504}) {
        EXPECT_EQ(JudgeWebhookAnswer({status, {}, {}, false}), WebhookVerdict::kRetry) << status;
    }
    EXPECT_EQ(JudgeWebhookAnswer({0, {}, "plain http is allowed only ...", true}), WebhookVerdict::kRefused);
}

TEST(WebhookVerdict, TheAnswerOnOneLine) {
    EXPECT_EQ(WebhookAnswerText({404, "no such hook\r\nX-Forged: 1", {}, false}), "HTTP 404: no such hook\\x0D\\x0AX-Forged: 1");
    EXPECT_EQ(WebhookAnswerText({204, "", {}, false}), "HTTP 204");
    EXPECT_EQ(WebhookAnswerText({0, "", "Connection refused", false}), "Connection refused");
}

TEST(PlainHttp, OnlyToALoopbackAddressGivenAsSuch) {
    for (const char* host : {"127.0.0.1", "127.255.3.4", "[::1]", "[0:0:0:0:0:0:0:1]"}) {
        EXPECT_EQ(PlainHttpProblem(host), "") << host;
    }
    for (const char* host : {"localhost", "128.0.0.1", "10.0.0.1", "127.1", "0x7f000001", "[::2]", "[::ffff:127.0.0.1]",
                             "example.net", ""}) {
        EXPECT_NE(PlainHttpProblem(host), "") << host;
    }
}

TEST(WebhookUrls, BlankSeparatedAndShownByHostOnly) {
    Settings settings;
    settings.webhooks = " https://a.example/x\thttps://b.example:8443/y,https://c.example ";
    EXPECT_EQ(WebhookUrls(settings),
              (std::vector<std::string>{"https://a.example/x", "https://b.example:8443/y", "https://c.example"}));
    settings.webhooks = "https://a.example/x " + std::string(kMaxWebhookList - 20, 'y');
    EXPECT_EQ(WebhookUrls(settings), std::vector<std::string>{"https://a.example/x"}) << "a URL cut at the limit is left out";

    EXPECT_EQ(UrlHost("https://hooks.example.com/services/T000/B000/SECRET"), "hooks.example.com");
    EXPECT_EQ(UrlHost("https://user:pass@hooks.example.com:8443?token=SECRET"), "hooks.example.com:8443");
    EXPECT_EQ(UrlHost("http://[::1]:8080/x#y"), "[::1]:8080");
}

TEST(WebhookDigests, AsPythonsHmacAndHashlibComputeThem) {
    EXPECT_EQ(WebhookSignature("It is a secret", "1700000000", R"({"a":1})"),
              "sha256=6ef91a8184cca4e6198d522d1ce360755474c3af4fc7c80e1f7c5b870023b941");
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "abc", "abc");
    std::string hex;
    std::string error;
    ASSERT_TRUE(Sha256OfFile(dir / "abc", hex, error)) << error;
    EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_FALSE(Sha256OfFile(dir / "missing", hex, error));
    EXPECT_NE(error.find("missing': No such file or directory"), std::string::npos) << error;
}

}  // namespace
