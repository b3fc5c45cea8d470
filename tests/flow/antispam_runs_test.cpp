// Whole formgate runs against the anti-spam settings and the JSON answers: the answer's bytes,
// the mail a real SMTP server received (or not), the log and the files left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "formgate/flow/rate_limit_table.h"
#include "platform/profile.h"
#include "tests/flow/cgi_run.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/refusing_port.h"
#include "tests/support/file_io.h"

namespace {

// Runs formgate as a CGI program and compares whole answers byte for byte, along with the mails,
// the log and the state it leaves. A Site writes its QUILPT.ini when it is built; Run prepares one
// request, Post launches it and Answer returns just the output. FailureBody and Json build the
// expected texts. Runs on one Site follow on from one another, because the log and the receipt
// counter stay in its directory, so the order of the calls within a test matters.
const std::string kPageHead = "Content-Type: text/html\n\n<HTML>\n<BODY>\n";

// Gives only the part after the head, so an expected page is kPageHead + FailureBody(message),
// with a Status line in front where one is sent. The message goes in as it is, without HTML
// escaping.
std::string FailureBody(const std::string& message) {
    return "<CENTER>\n<H1>Form Was Not Processed</H1><P>\n" + message + "</CENTER></BODY>\n</HTML>\n";
}

// A blank line ends the headers, and nothing follows the body, not even a newline.
std::string Json(const std::string& status, const std::string& body, const std::string& headers = "") {
    return "Status: " + status + "\n" + headers + "Content-Type: application/json\n\n" + body;
}

constexpr const char* kAcceptJson = "HTTP_ACCEPT=application/json";
constexpr const char* kAcceptBrowser = "HTTP_ACCEPT=text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

// A site with its QUILPT.ini, log and mail server; Post runs formgate once.
class Site {
public:
    // Without a port the site points at one that refuses connections. A test that needs no mail
    // server can therefore send disable_mail=1, and one that tries to send a mail gets the failure
    // answer.
    explicit Site(const std::string& settings = "", int smtpPort = 0) {
        fgtest::WriteFile(dir_ / "QUILPT.ini",
                          "[Quillpost]\nLOGFILE=formgate.log\nLOG_LEVEL=5\nDefaultRecipient=owner@example.test\n"
                          "AllowedRecipients=@example.test\nSMTP=127.0.0.1:" +
                              std::to_string(smtpPort != 0 ? smtpPort : refusing_.Port()) + "\n" + settings);
    }

    // Prepares the request without launching it, so that a caller can still change the program or
    // its arguments. CONTENT_LENGTH and REMOTE_ADDR get defaults only if the caller gave none,
    // which allows a length that does not match the body.
    fgtest::ProgramRun Run(const std::string& body, std::vector<std::string> environment = {}) const {
        const auto given = [&](const std::string& name) {
            // The = is part of the comparison, so a variable whose name merely starts the same
            // does not count as given.
            return std::any_of(environment.begin(), environment.end(),
                               [&](const std::string& entry) { return entry.starts_with(name + "="); });
        };
        environment.push_back("REQUEST_METHOD=POST");
        environment.push_back("CONTENT_TYPE=application/x-www-form-urlencoded");
        if (!given("CONTENT_LENGTH")) environment.push_back("CONTENT_LENGTH=" + std::to_string(body.size()));
        if (!given("REMOTE_ADDR")) environment.push_back("REMOTE_ADDR=192.0.2.10");
        return fgtest::FormgateRun(dir_, {std::nullopt, environment, body});
    }

    // The program ends with status 1 after a success as well as after a refusal, so the status
    // says only that it ran to its end; the output tells the two apart.
    fgtest::ProgramResult Post(const std::string& body, const std::vector<std::string>& environment = {}) const {
        fgtest::ProgramResult result = fgtest::RunProgram(Run(body, environment));
        EXPECT_EQ(result.exitStatus, 1) << body << "\n" << result.errors;
        return result;
    }

    std::string Answer(const std::string& body, const std::vector<std::string>& environment = {}) const {
        return Post(body, environment).output;
    }

    // Returns an empty text while no log exists. The time stamps are masked as [*], so entries can
    // be compared as fixed text.
    std::string Log() const {
        const std::string path = dir_ / "formgate.log";
        return std::filesystem::exists(path) ? fgtest::MaskLogStamps(fgtest::ReadFile(path)) : "";
    }
    std::string Path(const std::string& name) const { return dir_ / name; }
    const fgtest::TempDir& Dir() const { return dir_; }

private:
    // Lives as long as the Site, so the port in its QUILPT.ini goes on refusing connections during
    // each run.
    RefusingPort refusing_;
    fgtest::TempDir dir_;
};

TEST(SizeLimit, ALargerBodyIsRefusedBeforeItIsRead) {
    Site site("MaxRequestBytes=14\n");
    const std::string message = "The form data is too large: this form accepts at most 14 bytes.";
    // disable_mail=12 is 15 bytes, one more than the limit; disable_mail=1 below is exactly 14.
    EXPECT_EQ(site.Answer("disable_mail=12"), "Status: 413 Content Too Large\n" + kPageHead + FailureBody(message));
    EXPECT_EQ(site.Answer("disable_mail=12", {kAcceptJson}),
              Json("413 Content Too Large",
                   "{\"ok\":false,\"error\":\"too_large\",\"message\":\"" + message + "\"}"));
    EXPECT_TRUE(site.Answer("disable_mail=1").starts_with(kPageHead + "<H1>Form Sent Successfully</H1>"))
        << "exactly the limit passes";
    // The two refusals log one line each, and the accepted request adds none.
    EXPECT_EQ(site.Log(), "[*] Quillpost Failed: " + message + "\n[*] Quillpost Failed: " + message + "\n");
}

TEST(SizeLimit, TheDefaultLimitAnswersWithoutWaitingForTheBody) {
    Site site;
    // The body never comes: formgate must answer from CONTENT_LENGTH alone, not wait for it.
    fgtest::ProgramRun run = site.Run("", {"CONTENT_LENGTH=1048577"});
    run.environment.push_back("FORMGATE=" + fgtest::BinPath("formgate"));
    // A FIFO opened for reading and writing: reads block, and no other process is needed.
    run.arguments = {"-c", "/usr/bin/mkfifo body && exec 3<>body && exec /usr/bin/timeout 20 \"$FORMGATE\" <&3"};
    run.program = "/bin/bash";
    const auto start = std::chrono::steady_clock::now();
    const fgtest::ProgramResult result = fgtest::RunProgram(run);
    // If formgate waited for the body, timeout would end it after 20 seconds, and both this check
    // and the status below would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output, "Status: 413 Content Too Large\n" + kPageHead +
                                 FailureBody("The form data is too large: this form accepts at most 1048576 bytes."));
    EXPECT_EQ(site.Log(),
              "[*] Quillpost Failed: The form data is too large: this form accepts at most 1048576 bytes.\n");
}

// A program that fills every field, the hidden honeypot included, must get exactly the answer a
// person gets, while nothing is mailed, no receipt number is used up and one level-5 entry is logged.
TEST(Honeypot, AHitLooksExactlyLikeASuccess) {
    RealSmtpServer server;
    // Both names are honeypots. The forms below leave website empty and fill homepage, so a
    // present but empty field must not count, and the second name of the list must.
    Site site("Honeypot=website, homepage\nReceiptNumber=7\n", server.Port());
    const struct {
        const char* name;
        std::string form;
        std::vector<std::string> environment;
    } answers[] = {
        {"redirect", "name=Ann&REDIRECT=/thanks.html", {}},
        {"built-in page", "name=Ann&SORTORDER=name", {}},
        {"JSON with a receipt", "name=Ann&RECEIPT_NUMBER=1", {kAcceptJson}},
    };
    for (const auto& a : answers) {
        // The three cases share one server and one site, so counts, receipt and log are compared
        // with their values just before the bot's request.
        const int mails = server.MessageCount();
        const std::string receipt = platform::ReadProfileString(site.Path("QUILPT.ini"), "Quillpost", "ReceiptNumber", "");
        const std::string logBefore = site.Log();
        const std::string bot = site.Answer(a.form + "&website=&homepage=http://spam.example/", a.environment);
        EXPECT_EQ(server.MessageCount(), mails) << a.name << ": no mail for the bot";
        EXPECT_EQ(platform::ReadProfileString(site.Path("QUILPT.ini"), "Quillpost", "ReceiptNumber", ""), receipt)
            << a.name << ": the receipt counter did not move";
        // Masked stamps leave the earlier text the same, so cutting off its old length leaves
        // exactly what the bot's request added.
        EXPECT_EQ(site.Log().substr(logBefore.size()),
                  "[*] Honeypot field homepage filled: answered as sent, no mail sent.\n")
            << a.name;
        // A person sending the same right afterwards gets the same answer, and a mail.
        EXPECT_EQ(site.Answer(a.form + "&website=&homepage=", a.environment), bot) << a.name;
        EXPECT_EQ(server.MessageCount(), mails + 1) << a.name;
    }
    // Only the last form asks for a receipt. The bot is shown 7 without using it up, the person
    // then really gets 7, and the counter moves to 8 once.
    EXPECT_EQ(platform::ReadProfileString(site.Path("QUILPT.ini"), "Quillpost", "ReceiptNumber", ""), "8");
}

// 200 submissions at once from 4 addresses against 10 per hour: exactly 10 per address get
// through, the rest get 429 with Retry-After, and the state file keeps its size.
TEST(RateLimit, TwoHundredSimultaneousSubmissionsFromFourAddresses) {
    Site site("RateLimit=10/3600\nLOG_LEVEL=1\nStateDir=state\n");
    std::filesystem::create_directory(site.Path("state"));
    constexpr int kSubmissions = 200;
    const std::vector<std::string> addresses = {"192.0.2.1", "192.0.2.2", "2001:db8:0:1::1", "2001:db8:0:2::1"};
    std::vector<fgtest::ProgramResult> results(kSubmissions);
    // Each index is handed out once, so a single thread writes each element of results, which has
    // its full size from the start and needs no lock.
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 40; ++w) {
        workers.emplace_back([&] {
            for (int i; (i = next++) < kSubmissions;) {
                // The IPv6 clients vary their last 64 bits; their /64 is what counts.
                std::string address = addresses[i % 4];
                // The last digit of an IPv6 address becomes 1 to 9: submission 6 takes
                // 2001:db8:0:1::1 and sends 2001:db8:0:1::7. It is still counted under its entry
                // in addresses, which holds only if the limit looks at the /64.
                if (address.find(':') != std::string::npos) address = address.substr(0, address.size() - 1) + std::to_string(i % 9 + 1);
                results[i] = fgtest::RunProgram(site.Run("disable_mail=1", {"REMOTE_ADDR=" + address}));
            }
        });
    }
    // The results may be read only after all workers are done.
    for (std::thread& worker : workers) worker.join();

    const std::regex refused("Status: 429 Too Many Requests\nRetry-After: (\\d+)\nContent-Type: text/html\n\n<HTML>\n"
                             "<BODY>\n<CENTER>\n<H1>Form Was Not Processed</H1><P>\nToo many submissions from your "
                             "address\\. Please try again later\\.</CENTER></BODY>\n</HTML>\n");
    std::map<std::string, int> accepted;
    int refusals = 0;
    for (int i = 0; i < kSubmissions; ++i) {
        std::smatch match;
        if (std::regex_match(results[i].output, match, refused)) {
            ++refusals;
            // The wait shrinks as the hour runs on, so the lower bound leaves about ten seconds
            // for all the submissions to finish.
            EXPECT_GE(std::stoi(match[1]), 3590);
            EXPECT_LE(std::stoi(match[1]), 3600);
        } else {
            EXPECT_TRUE(results[i].output.starts_with(kPageHead + "<H1>Form Sent Successfully</H1>"))
                << results[i].output << results[i].errors;
            ++accepted[addresses[i % 4]];
        }
    }
    // Each address sends 50 and gets 10 through, which leaves 4 * 40 = 160 refusals.
    EXPECT_EQ(refusals, 160);
    // The total alone would not notice one address getting 11 through and another 9.
    for (const std::string& address : addresses) EXPECT_EQ(accepted[address], 10) << address;
    EXPECT_EQ(std::filesystem::file_size(site.Path("state/formgate-ratelimit.state")), kRateStateFileSize);
    // Only the owner may read and write the state file, whatever the umask of the run would have
    // allowed.
    EXPECT_EQ(std::filesystem::status(site.Path("state/formgate-ratelimit.state")).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // An address that has sent nothing yet still gets through after the other four have used up
    // their allowance.
    EXPECT_TRUE(site.Answer("disable_mail=1", {"REMOTE_ADDR=192.0.2.3"}).starts_with(kPageHead + "<H1>Form Sent"));
}

// Two faults end in opposite ways. If the state cannot be kept, the form is refused with a 503,
// because submissions could no longer be counted; if the setting itself cannot be read, no limit
// applies and the log says so.
TEST(RateLimit, AStateFileThatCannotBeWrittenRefusesRatherThanLetsAllThrough) {
    Site site("RateLimit=5/60\nStateDir=/nonexistent/state\n");
    EXPECT_EQ(site.Answer("disable_mail=1"),
              "Status: 503 Service Unavailable\n" + kPageHead +
                  FailureBody("This form cannot take submissions right now. Please try again later."));
    EXPECT_NE(site.Log().find("Rate limit state: could not open '/nonexistent/state/formgate-ratelimit.state.lock'"),
              std::string::npos)
        << site.Log();
    Site misconfigured("RateLimit=lots\n");
    EXPECT_TRUE(misconfigured.Answer("disable_mail=1").starts_with(kPageHead + "<H1>Form Sent"));
    EXPECT_EQ(misconfigured.Log(), "[*] RateLimit \"lots\" is not N/SECONDS with N from 1 to 64: no limit applied.\n");
}

TEST(MaxRecipients, MoreAddressesGetTheRecipientRefusal) {
    Site site("MaxRecipients=2\n");
    const std::string refusal = kPageHead + FailureBody("This request names a recipient that is not allowed.");
    // A comma and a semicolon both separate addresses, so this names three against a limit of two.
    // In the next request the space after the comma must not count as a further address.
    EXPECT_EQ(site.Answer("disable_mail=1&RECIPIENT=a@example.test,b@example.test;c@example.test"), refusal);
    EXPECT_TRUE(site.Answer("disable_mail=1&RECIPIENT=a@example.test, b@example.test")
                    .starts_with(kPageHead + "<H1>Form Sent"));
    EXPECT_TRUE(Site().Answer("disable_mail=1&RECIPIENT=a@example.test b@example.test c@example.test")
                    .starts_with(kPageHead + "<H1>Form Sent"))
        << "0, the default, is no limit";
}

TEST(AllowedRedirects, OnlyTheNamedHostsAreRedirectedTo) {
    RealSmtpServer server;
    Site site("AllowedRedirects=www.example.test\n", server.Port());
    const std::string refusal = kPageHead + FailureBody("This request names a redirection that is not allowed.");
    EXPECT_EQ(site.Answer("name=Eve&REDIRECT=https://evil.example/"), refusal);
    // The value is /\evil.example/. Browsers read a backslash there as a slash, which makes it the
    // same as //evil.example/, another host and not a local path.
    EXPECT_EQ(site.Answer("name=Eve&REDIRECT=/\\evil.example/"), refusal);
    // The required phone is missing, so REDIR_MISSING would be the target; it is held to the same
    // list as REDIRECT.
    EXPECT_EQ(site.Answer("name=Eve&REQUIRED=phone&REDIR_MISSING=//evil.example/"), refusal);
    EXPECT_EQ(server.MessageCount(), 0);
    EXPECT_EQ(site.Answer("name=Ann&REDIRECT=https://www.example.test/thanks"),
              "Location: https://www.example.test/thanks\n\n");
    // A path without a host stays on the site and is allowed although the list does not name it.
    EXPECT_EQ(site.Answer("name=Ann&REQUIRED=phone&REDIR_MISSING=/missing.html"), "Location: /missing.html\n\n");
    // Only the request with the allowed REDIRECT was mailed; the one with a missing field was not.
    EXPECT_EQ(server.MessageCount(), 1);
    EXPECT_EQ(Site("", server.Port()).Answer("name=Ann&REDIRECT=https://evil.example/"),
              "Location: https://evil.example/\n\n")
        << "without the setting any host, as before";
}

// Every answer a scripted form can get, with texts JSON-escaped.
TEST(JsonAnswers, EveryStatus) {
    RealSmtpServer server;
    // All cases below share this site's allowance of 5 an hour and its receipt counter. A further
    // case that gets as far as the rate limit would use up the allowance and turn a later answer
    // into a 429.
    Site site("Referers=forms.example.test\nMaxRequestBytes=200\nRateLimit=5/3600\nReceiptNumber=41\n",
              server.Port());
    const std::string referrer = "HTTP_REFERER=http://forms.example.test/contact.html";
    const struct {
        const char* name;
        std::string form;
        std::vector<std::string> environment;
        std::string answer;
    } cases[] = {
        {"sent", "name=Ann", {referrer, kAcceptJson}, Json("200 OK", "{\"ok\":true}")},
        {"sent with a receipt", "name=Ann&RECEIPT_NUMBER=1", {referrer, kAcceptJson},
         Json("200 OK", "{\"ok\":true,\"receipt\":41}")},
        {"missing fields, even with REDIR_MISSING",
         "REQUIRED=phone,%22odd%22+n%C3%A4me,tab%09name&REDIR_MISSING=/missing.html",
         {referrer, kAcceptJson},
         Json("400 Bad Request",
              "{\"ok\":false,\"error\":\"missing\",\"fields\":[\"phone\",\"\\\"odd\\\"\",\"n\xC3\xA4me\",\"tab\\u0009name\"]}")},
        {"foreign referrer", "name=Eve", {"HTTP_REFERER=http://elsewhere.example/", kAcceptJson},
         Json("403 Forbidden", "{\"ok\":false,\"error\":\"referrer\",\"message\":\"This request was submitted from a "
                               "Form with Insufficent Permissions.\"}")},
        {"recipient", "RECIPIENT=someone@elsewhere.example", {referrer, kAcceptJson},
         Json("403 Forbidden", "{\"ok\":false,\"error\":\"recipient\",\"message\":\"This request names a recipient "
                               "that is not allowed.\"}")},
        {"too large", std::string(201, 'x'), {referrer, kAcceptJson},
         Json("413 Content Too Large", "{\"ok\":false,\"error\":\"too_large\",\"message\":\"The form data is too "
                                       "large: this form accepts at most 200 bytes.\"}")},
        {"a browser's Accept gets the page", "name=Ann&REDIRECT=/thanks.html", {referrer, kAcceptBrowser},
         "Location: /thanks.html\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(site.Answer(c.form, c.environment), c.answer) << c.name;
    // Five of them reached the rate limit; the sixth is one too many.

    const std::string limited = site.Answer("name=Ann", {referrer, kAcceptJson});
    // The pattern takes waits from 3500 seconds up, so the runs before it may have used some of
    // the hour.
    EXPECT_TRUE(std::regex_match(limited, std::regex("Status: 429 Too Many Requests\nRetry-After: 3[56]\\d\\d\n"
                                                     "Content-Type: application/json\n\n\\{\"ok\":false,\"error\":"
                                                     "\"rate_limited\",\"message\":\"Too many submissions from your "
                                                     "address\\. Please try again later\\.\"\\}")))
        << limited;

    // This site's mail port refuses connections, yet the answer is 413 and not 502: the size is
    // checked before the mail is sent.
    EXPECT_EQ(Site("MaxMailBytes=10\n").Answer("name=Ann+Lee+with+a+long+message", {kAcceptJson}),
              Json("413 Content Too Large", "{\"ok\":false,\"error\":\"too_large\",\"message\":\"The form holds "
                                            "more data than this site accepts.\"}"));

    Site failing("ReceiptNumber=1\n");  // its mail server refuses connections
    EXPECT_EQ(failing.Answer("name=Ann", {kAcceptJson}),
              Json("502 Bad Gateway", "{\"ok\":false,\"error\":\"mail\",\"message\":\"Error Sending Email!  Check log "
                                      "file for specific error!\"}"));
    // The JSON answer points to the log file, so the failure has to be found there too.
    EXPECT_NE(failing.Log().find("[*] Quillpost Failed: Error Sending Email!  Check log file for specific error!\n"),
              std::string::npos);
}

}  // namespace
