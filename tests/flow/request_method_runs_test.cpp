// Requests that must not send, through whole formgate runs against a real SMTP server: a HEAD
// request (a link checker, a previewer) and, with AcceptGet=off, a GET carrying form data.
// Judged by the answer's bytes, the mail received, the receipt counter, the rate limit's state,
// the spool and the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/support/file_io.h"

namespace {

namespace fs = std::filesystem;

const std::string kPageHead = "Content-Type: text/html; charset=utf-8\n\n";
const std::string kForm = "EMAIL=ann%40x.org&RECIPIENT=bob%40y.org&RECEIPT_NUMBER=x&name=Ann";

// A run of `method` with the form in the query string (GET, HEAD) or as the body (POST).
fgtest::ProgramResult Send(const FormSite& site, const std::string& method, const std::string& form,
                           std::vector<std::string> environment = {}) {
    fgtest::ProgramRun run = site.PostRun(method == "POST" ? form : "", environment);
    for (std::string& entry : run.environment) {
        if (entry.starts_with("REQUEST_METHOD=")) entry = "REQUEST_METHOD=" + method;
    }
    if (method != "POST") {
        std::erase_if(run.environment, [](const std::string& entry) { return entry.starts_with("CONTENT_"); });
        run.environment.push_back("QUERY_STRING=" + form);
    }
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    EXPECT_EQ(result.exitStatus, 1) << result.errors;
    return result;
}

std::string Receipt(const FormSite& site) {
    return platform::ReadProfileString(site.Dir() / "QUILPT.ini", "Quillpost", "ReceiptNumber", "");
}

// Every kind of answer a HEAD request can get is the head of the GET's answer, byte for byte,
// and nothing is acted on: no mail, no spooled file, no receipt number, no rate-limit count.
TEST(HeadRequest, GetsTheHeadOfTheAnswerAndActsOnNothing) {
    RealSmtpServer server;
    FormSite site(server.Port());
    site.AddSettings("ReceiptNumber=7\nRateLimit=1/3600\nStateDir=" + (site.Dir() / "state") +
                     "\nReferers=www.example.test\n");
    fs::create_directory(site.Dir() / "state");
    const std::string referrer = "HTTP_REFERER=http://www.example.test/form.html";
    const struct {
        const char* name;
        std::string form;
        std::vector<std::string> environment;
        std::string head;
    } cases[] = {
        {"the result page", kForm, {referrer}, kPageHead},
        {"a redirection", kForm + "&REDIRECT=http%3A%2F%2Fwww.example.test%2Fthanks.html", {referrer},
         "Location: http://www.example.test/thanks.html\n\n"},
        {"a JSON answer", kForm, {referrer, "HTTP_ACCEPT=application/json"},
         "Status: 200 OK\nContent-Type: application/json\n\n"},
        {"a refused referrer", kForm, {"HTTP_REFERER=http://elsewhere.test/"}, kPageHead},
        {"missing fields", kForm + "&REQUIRED=phone", {referrer}, kPageHead},
        {"a full head", kForm + "&FULLHEAD=1", {referrer}, "HTTP/1.0 200 OK\n" + kPageHead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fgtest::ProgramResult head = Send(site, "HEAD", c.form, c.environment);
        EXPECT_EQ(head.output, c.head);
    }
    EXPECT_EQ(server.MessageCount(), 0);
    EXPECT_EQ(Receipt(site), "7");
    EXPECT_TRUE(fs::is_empty(site.Dir() / "state")) << "the rate limit counted a HEAD request";
    EXPECT_NE(site.Log().find("HEAD request: answered with the headers only, no mail sent."), std::string::npos);

    // The same form posted: the receipt number HEAD showed is the one it gets, and the one
    // submission the rate limit allows is still there.
    const fgtest::ProgramResult post = Send(site, "POST", kForm, {referrer});
    EXPECT_NE(post.output.find("Form Sent Successfully"), std::string::npos) << post.output << site.Log();
    EXPECT_NE(post.output.find("<B>RECEIPT_NUMBER</B></TD><TD>7</TD>"), std::string::npos) << post.output;
    EXPECT_EQ(server.MessageCount(), 1);
    EXPECT_EQ(Receipt(site), "8");
}

TEST(HeadRequest, NothingIsSpooled) {
    RealSmtpServer server;
    FormSite site(server.Port());
    site.AddSettings("SpoolDir=" + (site.Dir() / "spool") + "\n");
    EXPECT_EQ(Send(site, "HEAD", kForm).output, kPageHead);
    EXPECT_EQ(server.MessageCount(), 0);
    for (const char* part : {"new", "tmp", "failed"}) {
        const fs::path dir = fs::path(site.Dir() / "spool") / part;
        EXPECT_TRUE(!fs::exists(dir) || fs::is_empty(dir)) << part;
    }
}

TEST(AcceptGet, OffRefusesEveryMethodButPostWith405AndSendsNothing) {
    RealSmtpServer server;
    FormSite site(server.Port(), "", "", "AcceptGet=off\nReceiptNumber=3\n");
    const std::string page = "Status: 405 Method Not Allowed\nAllow: POST\n" + kPageHead +
                             "<HTML>\n<BODY>\n<CENTER>\n<H1>Form Was Not Processed</H1><P>\n"
                             "This form takes submissions sent with POST only.</CENTER></BODY>\n</HTML>\n";
    EXPECT_EQ(Send(site, "GET", kForm).output, page);
    EXPECT_EQ(Send(site, "GET", "").output, page) << "a bare GET (a link to the program) sends nothing either";
    EXPECT_EQ(Send(site, "GET", kForm, {"HTTP_ACCEPT=application/json"}).output,
              "Status: 405 Method Not Allowed\nAllow: POST\nContent-Type: application/json\n\n"
              "{\"ok\":false,\"error\":\"method\",\"message\":\"This form takes submissions sent with POST only.\"}");
    EXPECT_EQ(Send(site, "PUT", kForm).output, page);
    EXPECT_EQ(Send(site, "HEAD", kForm).output, "Status: 405 Method Not Allowed\nAllow: POST\n" + kPageHead);
    EXPECT_EQ(server.MessageCount(), 0);
    EXPECT_EQ(Receipt(site), "3");
    EXPECT_NE(site.Log().find("Quillpost Failed: This form takes submissions sent with POST only."), std::string::npos);

    EXPECT_NE(Send(site, "POST", kForm).output.find("Form Sent Successfully"), std::string::npos) << site.Log();
    EXPECT_EQ(server.MessageCount(), 1);
}

TEST(AcceptGet, ByDefaultAGetSendsAsBefore) {
    RealSmtpServer server;
    FormSite site(server.Port());
    EXPECT_NE(Send(site, "GET", kForm).output.find("Form Sent Successfully"), std::string::npos) << site.Log();
    EXPECT_EQ(server.MessageCount(), 1);
}

}  // namespace
