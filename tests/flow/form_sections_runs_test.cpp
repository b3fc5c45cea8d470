// Whole formgate runs against [Form NAME] sections and [Recipients] aliases: the answer's bytes,
// the mail a real SMTP server received (its envelope, header and body lines) and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"

namespace {

// The head of a page with the default charset and no colours. A form section that sets BGCOLOR,
// TEXTCOLOR or Charset changes it, and error answers put a Status line in front of it.
const std::string kPageHead = "Content-Type: text/html; charset=utf-8\n\n<HTML>\n<BODY>\n";
// The Accept header as CGI passes it on; a request carrying it is answered in JSON instead of
// HTML.
constexpr const char* kAcceptJson = "HTTP_ACCEPT=application/json";

// Leaves out the head so that a test can put a Status line before it. The message is inserted as
// it is.
std::string FailureBody(const std::string& message) {
    return "<CENTER>\n<H1>Form Was Not Processed</H1><P>\n" + message + "</CENTER></BODY>\n</HTML>\n";
}

// The built-in result page for the given rows ("<TR>...</TR>\n" each) and page head.
std::string ResultPage(const std::string& head, const std::string& rows, const std::string& link = "") {
    // The link goes between the closing rule and the end of the body with nothing added, so a
    // caller passing one includes its line end.
    return head + "<H1>Form Sent Successfully</H1>\n<P>\n<H2>The Following Information Was Sent:</H2>\n<HR>"
                  "<TABLE CELLSPACING=5 WIDTH=80%>" +
           rows + "</TABLE><HR>" + link + "</BODY>\n</HTML>";
}

// Name and value are inserted unescaped, and the name must be spelled as the page shows it: upper
// case without SORTORDER, otherwise as SORTORDER has it.
std::string Row(const std::string& name, const std::string& value) {
    return "<TR><TD VALIGN=TOP><B>" + name + "</B></TD><TD>" + value + "</TD></TR>\n";
}

// The log's entries without their stamps, from `from` on.
std::vector<std::string> LogEntries(const FormSite& site, std::size_t from = 0) {
    std::vector<std::string> entries;
    // The offset is normally the log's size before a request, which leaves just the entries
    // written since. It must not exceed the current size, or substr throws.
    const std::string log = site.Log().substr(from);
    // Only complete lines count; text after the last line end would be ignored.
    for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        // The stamp ends at the first "] " of the line, and every line is expected to have one.
        // For "[s] ok" the marker is at 2 and the line end at 6, so 6 - 2 - 2 = 2 characters are
        // taken from position 4.
        const std::size_t text = log.find("] ", at);
        entries.push_back(log.substr(text + 2, end - text - 2));
    }
    return entries;
}

// The mail lines the tests compare: envelope, the main headers and the body's lines.
std::vector<std::string> MailLines(const RealSmtpServer& server, int number) {
    // Messages are numbered from 1, so the latest is number MessageCount(). The lines keep the
    // order of the server's summary, which the expected lists have to follow.
    std::vector<std::string> lines;
    for (const std::string& line : server.Summary(number)) {
        for (const char* prefix : {"mail_from=", "rcpt=", "From=", "To=", "Subject=", "part1.line=", "decoded.Reply-To="}) {
            // None of the prefixes is the beginning of another, so a line is added at most once.
            if (line.starts_with(prefix)) lines.push_back(line);
        }
    }
    return lines;
}

// A form section that sets every directive a section may set, some of them to empty: the owner
// pins those off.
const std::string kContactSection =
    "[Form contact]\n"
    "RECIPIENT=owner@y.org\n"
    "SUBJECT=Contact form\n"
    "REQUIRED=name\n"
    "SORTORDER=name,comments\n"
    "REDIRECT=\n"
    "REDIR_MISSING=\n"
    "TEMPLATE_WEB=\n"
    "LINKBACK=/index.html\n"
    "LINKBACKTEXT=Home\n"
    "BGCOLOR=white\n"
    "BGIMAGE=\n"
    "TEXTCOLOR=black\n"
    "FULLHEAD=\n"
    "PGP_TARGET=\n"
    "DISABLE_MAIL=\n";

// A bot posting to a configured form may send every directive: the section's word stands, so
// the mail, its envelope and the answer are those of the plain form, and each field is logged.
TEST(FormSection, EveryHostileHiddenFieldIsIgnored) {
    RealSmtpServer server;
    FormSite site(server.Port());
    site.AddSettings(kContactSection);
    // A fake pgp that leaves started.txt behind when it is run and passes its input through. The
    // file's absence later proves that the page's PGP_TARGET did not start it.
    fgtest::WriteFile(site.Dir() / "pgp", "#!/bin/sh\necho started >> started.txt\ncat\n");
    std::filesystem::permissions(site.Dir() / "pgp", std::filesystem::perms::owner_all);
    const FormFields plain = {{"FORM", "contact"}, {"EMAIL", "ann@x.org"}, {"name", "Ann"}, {"comments", "Hello"}};
    // These are the same fifteen directives that kContactSection sets. A directive listed here but
    // not in the section would fail the log comparison, and one added only to the section would go
    // untested.
    const FormFields hostile = {{"RECIPIENT", "victim@y.org"},
                                {"SUBJECT", "Cheap pills"},
                                {"REQUIRED", "nothing_here"},
                                {"SORTORDER", "name,comments,SECRET"},
                                {"REDIRECT", "https://evil.example/"},
                                {"REDIR_MISSING", "https://evil.example/missing"},
                                {"TEMPLATE_WEB", "../../etc/passwd"},
                                {"LINKBACK", "https://evil.example/"},
                                {"LINKBACKTEXT", "Win"},
                                {"BGCOLOR", "red"},
                                {"BGIMAGE", "https://evil.example/track.png"},
                                {"TEXTCOLOR", "red"},
                                {"FULLHEAD", "1"},
                                {"PGP_TARGET", "attacker"},
                                {"DISABLE_MAIL", "1"}};
    // The BODY attributes come from the section's BGCOLOR and TEXTCOLOR; the empty BGIMAGE adds
    // none.
    const std::string expected = ResultPage(
        "Content-Type: text/html; charset=utf-8\n\n<HTML>\n<BODY BGCOLOR=\"white\" TEXT=\"black\">\n",
        Row("name", "Ann") + Row("comments", "Hello"), "<A HREF=\"/index.html\">Home</A>\n");
    const std::vector<std::string> mail = {"mail_from=ann@x.org", "rcpt=owner@y.org",        "From=ann@x.org",
                                           "To=owner@y.org",      "Subject=Contact form",    "part1.line=name:  Ann",
                                           "part1.line=comments:  Hello"};

    // The plain request comes first and fixes the answer and mail that the second request must
    // reproduce exactly.
    EXPECT_EQ(site.Post(plain).output, expected);
    ASSERT_EQ(server.MessageCount(), 1);
    EXPECT_EQ(MailLines(server, 1), mail);
    // Remembers where the log ends now, so that only the entries of the second request are
    // examined.
    const std::size_t logged = site.Log().size();

    FormFields attack = plain;
    attack.insert(attack.end(), hostile.begin(), hostile.end());
    // SECRET is named only by the hostile SORTORDER. If that list were used, a SECRET row would
    // turn up on the page and in the mail.
    attack.push_back({"SECRET", "x"});
    EXPECT_EQ(site.Post(attack).output, expected);
    ASSERT_EQ(server.MessageCount(), 2);
    EXPECT_EQ(MailLines(server, 2), mail);
    EXPECT_FALSE(std::filesystem::exists(site.Dir() / "started.txt")) << "no pgp ran";
    std::vector<std::string> overridden;
    for (const std::string& entry : LogEntries(site, logged)) {
        // The run logs other things as well; only the notices about overridden fields matter here.
        if (entry.find("is overridden") != std::string::npos) overridden.push_back(entry);
    }
    std::vector<std::string> expectedLog;
    for (const auto& [name, value] : hostile) {
        expectedLog.push_back("Form contact: the page's " + name + " is overridden by the form's section.");
    }
    // Both lists are sorted because the test requires one notice for each field but no particular
    // order.
    std::sort(overridden.begin(), overridden.end());
    std::sort(expectedLog.begin(), expectedLog.end());
    EXPECT_EQ(overridden, expectedLog);
    EXPECT_TRUE(site.TempFiles().empty());
}

// The directives the section leaves alone are still the page's, and FORM picks the section in
// any letter case.
TEST(FormSection, ThePageKeepsTheDirectivesTheSectionDoesNotSet) {
    RealSmtpServer server;
    FormSite site(server.Port());
    site.AddSettings("[Form Order]\nRECIPIENT=owner@y.org\n");
    // The section sets only RECIPIENT, so the page's recipient is replaced while its REDIRECT and
    // SUBJECT take effect.
    EXPECT_EQ(site.Post({{"FORM", "oRDER"}, {"RECIPIENT", "victim@y.org"}, {"REDIRECT", "/thanks.html"},
                         {"SUBJECT", "Order 7"}, {"name", "Ann"}})
                  .output,
              "Location: /thanks.html\n\n");
    ASSERT_EQ(server.MessageCount(), 1);
    const std::vector<std::string> mail = server.Summary(1);
    // WithPrefix returns what follows the prefix, so one bare address here means a single envelope
    // recipient and no trace of the victim. Has, by contrast, compares the whole line.
    EXPECT_EQ(WithPrefix(mail, "rcpt="), std::vector<std::string>{"owner@y.org"});
    EXPECT_TRUE(Has(mail, "Subject=Order 7"));
}

TEST(FormSection, AFormNamingNoSectionGets404) {
    RealSmtpServer server;
    FormSite site(server.Port());
    site.AddSettings(kContactSection);
    const std::string message = "This request names a form that is not configured here.";
    EXPECT_EQ(site.Post({{"FORM", "kontakt"}, {"RECIPIENT", "bob@y.org"}, {"name", "Ann"}}).output,
              "Status: 404 Not Found\n" + kPageHead + FailureBody(message));
    // The name contains a CR LF. The JSON answer does not repeat the name, and the log below shows
    // the two bytes as \x0D\x0A, so no entry is forged.
    EXPECT_EQ(site.Post({{"FORM", "kontakt\r\nForged entry"}}, {kAcceptJson}).output,
              "Status: 404 Not Found\nContent-Type: application/json\n\n{\"ok\":false,\"error\":\"form\",\"message\":\"" +
                  message + "\"}");
    EXPECT_EQ(server.MessageCount(), 0);
    // The entire log is compared: each refusal writes its reason and then the failure message.
    // This has to come before the next request, which adds entries of its own.
    EXPECT_EQ(LogEntries(site), (std::vector<std::string>{
                                    "FORM \"kontakt\" names no [Form ...] section of QUILPT.ini.",
                                    "Quillpost Failed: " + message,
                                    "FORM \"kontakt\\x0D\\x0AForged entry\" names no [Form ...] section of QUILPT.ini.",
                                    "Quillpost Failed: " + message,
                                }));
    // Without FORM the request is judged by [Quillpost] as before.
    EXPECT_EQ(site.Post({{"RECIPIENT", "bob@y.org"}, {"REDIRECT", "/thanks.html"}}).output, "Location: /thanks.html\n\n");
    // One message in total, from the last request; both requests with an unknown form were refused
    // before any mail was sent.
    EXPECT_EQ(server.MessageCount(), 1);
}

// With neither section FORM is an ordinary field and an alias's name an ordinary item, exactly
// as before: listed in the mail and on the page, judged by AllowedRecipients.
TEST(FormSection, WithNeitherSectionTheBytesAreTodays) {
    RealSmtpServer server;
    FormSite site(server.Port());
    // Without a Recipients section, sales is just a name that is not an allowed address.
    EXPECT_EQ(site.Post({{"FORM", "contact"}, {"RECIPIENT", "sales"}, {"NAME", "Ann"}}).output,
              kPageHead + FailureBody("This request names a recipient that is not allowed."));
    // FORM gets an ordinary row here and a line in the mail below, while RECIPIENT appears in
    // neither listing.
    EXPECT_EQ(site.Post({{"FORM", "contact"}, {"RECIPIENT", "bob@y.org"}, {"EMAIL", "ann@x.org"}, {"NAME", "Ann"}}).output,
              ResultPage(kPageHead, Row("FORM", "contact") + Row("EMAIL", "ann@x.org") + Row("NAME", "Ann")));
    ASSERT_EQ(server.MessageCount(), 1);
    EXPECT_EQ(MailLines(server, 1),
              (std::vector<std::string>{"mail_from=ann@x.org", "rcpt=bob@y.org", "From=ann@x.org", "To=bob@y.org",
                                        "Subject=", "part1.line=FORM:  contact", "part1.line=EMAIL:  ann@x.org",
                                        "part1.line=NAME:  Ann"}));
}

// Each per-request setting a form section sets beats [Quillpost]'s for that form, and only for it.
TEST(FormSection, ItsSettingsBeatThoseOfQuillpost) {
    RealSmtpServer server;
    // The site's own values, which the sections below replace: a honeypot field called website,
    // and recipients limited to y.org.
    FormSite site(server.Port(), "", "", "Honeypot=website\nAllowedRecipients=@y.org\n");
    // Each section changes one aspect, so a failing case points to the setting at fault. The
    // captcha section names a secret file that does not exist and a verifier on a loopback port
    // where no service is expected, so the check cannot succeed and the form has to be refused.
    site.AddSettings(
        "[Form hp]\nHoneypot=url\n"
        "[Form from]\nMailFrom=forms@y.org\nMailFromName=name\n"
        "[Form one]\nMaxRecipients=1\n"
        "[Form redirects]\nAllowedRedirects=good.example\n"
        "[Form raw]\nCharset=\n"
        "[Form captcha]\nCaptchaVerifyURL=https://127.0.0.1:1/siteverify\nCaptchaSecretFile=/nonexistent/secret\n"
        "CaptchaField=token\n");
    // Only the beginning of a successful page, because the rows differ from case to case and the
    // answers are compared by their start.
    const std::string sent = kPageHead + "<H1>Form Sent Successfully</H1>";
    const struct {
        const char* title;
        FormFields fields;
        std::string answerStart;
        // A filled honeypot is answered like a success but sends nothing, so only a count of 0
        // tells it from a real one.
        int mails;
        // Lines that must be among those of the mail, not the complete list; the default lets a
        // case leave them out.
        std::vector<std::string> mailLines = {};
    } cases[] = {
        {"the site's honeypot is no honeypot of the form", {{"FORM", "hp"}, {"website", "x"}}, sent, 1},
        {"the form's honeypot", {{"FORM", "hp"}, {"url", "x"}}, sent, 0},
        {"the site's honeypot without FORM", {{"website", "x"}}, sent, 0},
        {"the form's sender", {{"FORM", "from"}, {"EMAIL", "ann@x.org"}, {"name", "Ann Lee"}}, sent, 1,
         {"mail_from=forms@y.org", "From=Ann Lee <forms@y.org>", "decoded.Reply-To=ann@x.org"}},
        {"the form's MaxRecipients", {{"FORM", "one"}, {"RECIPIENT", "a@y.org, b@y.org"}},
         kPageHead + FailureBody("This request names a recipient that is not allowed."), 0},
        {"no MaxRecipients without FORM", {{"RECIPIENT", "a@y.org, b@y.org"}}, sent, 1},
        {"the form's AllowedRedirects", {{"FORM", "redirects"}, {"REDIRECT", "https://evil.example/"}},
         kPageHead + FailureBody("This request names a redirection that is not allowed."), 0},
        {"the form's Charset", {{"FORM", "raw"}, {"name", "Ann"}},
         "Content-Type: text/html\n\n<HTML>\n<BODY>\n<H1>Form Sent Successfully</H1>", 1},
        {"the form's CAPTCHA, fail closed", {{"FORM", "captcha"}, {"token", "t"}},
         kPageHead + FailureBody("The anti-spam check failed. Please go back and try again."), 0},
    };
    for (const auto& c : cases) {
        // All cases share one server, so each is judged by how many messages it adds.
        const int before = server.MessageCount();
        FormFields fields = c.fields;
        // Every request gets an allowed recipient. Cases that name RECIPIENT themselves therefore
        // send the field twice.
        fields.push_back({"RECIPIENT", "bob@y.org"});
        const std::string answer = site.Post(fields).output;
        EXPECT_TRUE(answer.starts_with(c.answerStart)) << c.title << "\n" << answer;
        // An ASSERT, because the summary read below belongs to the newest message, which would be
        // an earlier case's if this one had sent none.
        ASSERT_EQ(server.MessageCount(), before + c.mails) << c.title;
        for (const std::string& line : c.mailLines) {
            EXPECT_TRUE(Has(server.Summary(server.MessageCount()), line)) << c.title << ": " << line;
        }
    }
}

// A form with a RateLimit of its own counts its submissions in a table of its own.
TEST(FormSection, ItsOwnRateLimitCountsItsOwnSubmissions) {
    RealSmtpServer server;
    // Read the limit as requests per seconds: two within 600 seconds for the site, and one within
    // 600 for Tight Form.
    FormSite site(server.Port(), "", "", "RateLimit=2/600\n");
    site.AddSettings("[Form Tight Form]\nRateLimit=1/600\n[Form plain]\nSUBJECT=Plain\n");
    // The fixed REMOTE_ADDR makes all requests come from one client. An empty argument leaves FORM
    // out altogether, and DISABLE_MAIL keeps the server out of the test.
    const auto post = [&](const std::string& form) {
        FormFields fields = {{"RECIPIENT", "bob@y.org"}, {"DISABLE_MAIL", "1"}};
        if (!form.empty()) fields.push_back({"FORM", form});
        return site.Post(fields, {"REMOTE_ADDR=192.0.2.7"}).output;
    };
    const std::string sent = kPageHead + "<H1>Form Sent Successfully</H1>";
    EXPECT_TRUE(post("tight form").starts_with(sent));
    EXPECT_TRUE(post("tight form").starts_with("Status: 429 Too Many Requests\n")) << "its own 1/600";
    // The order of these calls matters. The plain form has no limit of its own and takes the first
    // of the site's two places, the next request without FORM takes the second, and the one after
    // that is the third and gets 429.
    EXPECT_TRUE(post("plain").starts_with(sent)) << "the site's 2/600, not touched by the other form";
    EXPECT_TRUE(post("").starts_with(sent));
    EXPECT_TRUE(post("").starts_with("Status: 429 Too Many Requests\n")) << "a form without its own shares the site's";
    // The file name shows the table is kept per form: it carries the form's name in lower case,
    // with the space written as %20.
    EXPECT_TRUE(std::filesystem::exists(site.Dir() / "formgate-ratelimit-tight%20form.state"));
}

// The four dashes belong to the boundary itself. On the wire each delimiter has two more in front,
// and the last one two more behind.
constexpr const char* kBoundary = "----fgFormBoundary";

// A part is its delimiter line, its headers, an empty line and the value. The final CRLF belongs
// to the next delimiter, not to the value. The name is not escaped, so it must not contain a
// quote.
std::string TextPart(const std::string& name, const std::string& value) {
    return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
           "\r\n";
}

// The file consists of the given number of f characters, so the size limits are tested against
// exact byte counts. The field is called file in every part.
std::string FilePart(const std::string& fileName, std::size_t size) {
    return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + std::string(size, 'f') + "\r\n";
}

// The upload limits of a form, whether its FORM comes before the files or after them.
TEST(FormSection, ItsUploadLimitsHoldWhereverFormStands) {
    RealSmtpServer server;
    // The limits for requests without FORM: one txt file of at most 100 bytes.
    FormSite site(server.Port(), "", "", "MaxUploadBytes=100\nMaxUploads=1\nUploadTypes=txt\n");
    // The big form raises size and count, and its empty UploadTypes lifts the restriction to txt.
    // The strict form sets no MaxUploads, so the site's limit of one file still applies to it.
    site.AddSettings("[Form big]\nMaxUploadBytes=5000\nMaxUploads=2\nUploadTypes=\n"
                     "[Form strict]\nMaxUploadBytes=10\nUploadTypes=pdf\n");
    const std::string refused = "Status: 413 Content Too Large\n" + kPageHead + "<CENTER>\n<H1>Form Was Not Processed</H1><P>\n";
    // FORM may come after the files, so a file over the site's limit can still be fine for a form
    // named later; a.bin with 500 bytes passes that way. The cases past every limit use 6000
    // bytes, more than the largest limit of 5000, and a third file where the largest count is 2.
    // Their answers still quote the limit of the request's own form or of the site.
    const struct {
        const char* title;
        std::string parts;
        std::string answerStart;
        int attachments;  // -1: no mail
    } cases[] = {
        {"the site's limit", FilePart("a.txt", 500), refused + "The file 'a.txt' is too large: this form accepts files of at most 100 bytes.", -1},
        {"a larger form, FORM first", TextPart("FORM", "big") + FilePart("a.bin", 500) + FilePart("b.bin", 4000),
         kPageHead + "<H1>Form Sent Successfully</H1>", 2},
        {"a larger form, FORM last", FilePart("a.bin", 500) + FilePart("b.bin", 4000) + TextPart("FORM", "big"),
         kPageHead + "<H1>Form Sent Successfully</H1>", 2},
        {"a stricter form's types", FilePart("a.txt", 5) + TextPart("FORM", "strict"),
         refused + "The file 'a.txt' is not accepted: this form accepts only files of the types pdf.", -1},
        {"a stricter form's size", TextPart("FORM", "strict") + FilePart("a.pdf", 50),
         refused + "The file 'a.pdf' is too large: this form accepts files of at most 10 bytes.", -1},
        {"the site's count", TextPart("FORM", "strict") + FilePart("a.pdf", 5) + FilePart("b.pdf", 5),
         refused + "The file 'b.pdf' is one too many: this form accepts at most 1 file.", -1},
        {"past every form's limit while reading, FORM first", TextPart("FORM", "strict") + FilePart("a.pdf", 6000),
         refused + "The file 'a.pdf' is too large: this form accepts files of at most 10 bytes.", -1},
        {"past every form's limit while reading, no FORM", FilePart("a.txt", 6000),
         refused + "The file 'a.txt' is too large: this form accepts files of at most 100 bytes.", -1},
        {"one file past every form's count", FilePart("a.txt", 5) + FilePart("b.txt", 5) + FilePart("c.txt", 5),
         refused + "The file 'c.txt' is one too many: this form accepts at most 1 file.", -1},
    };
    for (const auto& c : cases) {
        const int before = server.MessageCount();
        // RECIPIENT leads, then the parts of the case in their own order, then the closing
        // delimiter that ends the body.
        const std::string body = TextPart("RECIPIENT", "bob@y.org") + c.parts + "--" + kBoundary + "--\r\n";
        const fgtest::ProgramResult result = fgtest::RunProgram(
            site.PostRun(body, {std::string("CONTENT_TYPE=multipart/form-data; boundary=") + kBoundary}));
        EXPECT_TRUE(result.output.starts_with(c.answerStart)) << c.title << "\n" << result.output;
        ASSERT_EQ(server.MessageCount(), before + (c.attachments < 0 ? 0 : 1)) << c.title;
        if (c.attachments >= 0) {
            // The text of the mail is a part too, so two attachments give a parts value of 3.
            EXPECT_EQ(WithPrefix(server.Summary(server.MessageCount()), "parts="),
                      std::vector<std::string>{std::to_string(1 + c.attachments)})
                << c.title;
        }
        std::vector<std::string> left;
        // Uploads are kept during a run in files whose names start with UPL, and accepted and
        // refused requests alike must have removed them by the end.
        for (const auto& entry : std::filesystem::directory_iterator(site.Dir().Path())) {
            if (entry.path().filename().string().starts_with("UPL")) left.push_back(entry.path().filename());
        }
        EXPECT_TRUE(left.empty()) << c.title << ": no uploaded file is left";
    }
}

// A form section's fields and its FORM are the owner's: the mail and the result page list only
// the visitor's data, where a page's REDIR_MISSING, say, is listed without a section.
TEST(FormSection, TheListingsLeaveOutWhatTheSectionSets) {
    RealSmtpServer server;
    FormSite site(server.Port());
    site.AddSettings("[Form contact]\nRECIPIENT=owner@y.org\nREDIR_MISSING=/missing.html\nPGP_TARGET=\n");
    // The EMAIL row shows that the default sender is still listed, though the visitor sent none;
    // FORM and the page's REDIR_MISSING are not.
    EXPECT_EQ(site.Post({{"FORM", "contact"}, {"name", "Ann"}, {"REDIR_MISSING", "/elsewhere.html"}}).output,
              ResultPage(kPageHead, Row("EMAIL", "QuillpostLite") + Row("NAME", "Ann")));
    // Naming these fields in SORTORDER does not bring them back: of the four, only name gets a
    // row.
    EXPECT_EQ(site.Post({{"FORM", "contact"}, {"name", "Ann"}, {"SORTORDER", "FORM,RECIPIENT,name,REDIR_MISSING"}}).output,
              ResultPage(kPageHead, Row("name", "Ann")));
    ASSERT_EQ(server.MessageCount(), 2);
    EXPECT_EQ(WithPrefix(server.Summary(1), "part1.line="),
              (std::vector<std::string>{"EMAIL:  QuillpostLite", "NAME:  Ann"}));
    EXPECT_EQ(WithPrefix(server.Summary(2), "part1.line="), std::vector<std::string>{"name:  Ann"});
    EXPECT_EQ(WithPrefix(server.Summary(2), "rcpt="), std::vector<std::string>{"owner@y.org"});
    // A second site without a form section, using the same server, so its mail is number 3. It
    // shows that REDIR_MISSING is left out above because of the section.
    FormSite plain(server.Port());
    plain.Post({{"RECIPIENT", "bob@y.org"}, {"name", "Ann"}, {"REDIR_MISSING", "/elsewhere.html"}});
    ASSERT_EQ(server.MessageCount(), 3);
    EXPECT_TRUE(Has(server.Summary(3), "part1.line=REDIR_MISSING:  /elsewhere.html")) << "as before without a section";
}

// One alias with two addresses and one with a single address, written with and without spaces
// around the equals sign.
const std::string kAliases = "[Recipients]\nsales=sales@example.com, lead@example.com\nsupport = help@example.com\n";

// An alias stands for its addresses, which need no AllowedRecipients; other items are judged as
// before; RecipientsOnlyAliases takes nothing but aliases (and the default recipient).
TEST(RecipientAliases, AnAliasStandsForItsAddresses) {
    RealSmtpServer server;
    FormSite site(server.Port());
    site.AddSettings(kAliases);
    // The same aliases, but nothing else may be named. The default recipient lets a request
    // without RECIPIENT through.
    FormSite strict(server.Port(), "", "", "RecipientsOnlyAliases=on\nDefaultRecipient=owner@y.org\n");
    strict.AddSettings(kAliases);
    const std::string refused = kPageHead + FailureBody("This request names a recipient that is not allowed.");
    const std::vector<std::string> sales = {"sales@example.com", "lead@example.com"};
    const struct {
        const char* title;
        // A reference, so both sites must be declared before this table and outlive it.
        const FormSite& site;
        FormFields fields;
        // The addresses in the order the envelope must have them. Several aliases are expanded in
        // the order they were named, so "support sales" puts help before the two sales addresses.
        std::vector<std::string> recipients;  // empty: refused
    } cases[] = {
        {"one alias", site, {{"RECIPIENT", "sales"}}, sales},
        {"in any letter case", site, {{"RECIPIENT", "SaLeS"}}, sales},
        {"several", site, {{"RECIPIENT", "support sales"}}, {"help@example.com", "sales@example.com", "lead@example.com"}},
        {"an alias and an allowed address", site, {{"RECIPIENT", "sales;bob@y.org"}},
         {"sales@example.com", "lead@example.com", "bob@y.org"}},
        {"an alias and an address not allowed", site, {{"RECIPIENT", "sales, eve@evil.example"}}, {}},
        {"an alias's address named itself", site, {{"RECIPIENT", "lead@example.com"}}, {}},
        {"no alias: as before", site, {{"RECIPIENT", "bob@y.org"}}, {"bob@y.org"}},
        {"only aliases: an alias", strict, {{"RECIPIENT", "support"}}, {"help@example.com"}},
        {"only aliases: an allowed address", strict, {{"RECIPIENT", "owner@y.org, bob@y.org"}}, {}},
        {"only aliases: the default recipient", strict, {}, {"owner@y.org"}},
    };
    for (const auto& c : cases) {
        const int before = server.MessageCount();
        const std::string answer = c.site.Post(c.fields).output;
        if (c.recipients.empty()) {
            EXPECT_EQ(answer, refused) << c.title;
            EXPECT_EQ(server.MessageCount(), before) << c.title;
            // One item that is not allowed refuses the whole request, so the alias beside it
            // receives no mail either.
            continue;
        }
        ASSERT_EQ(server.MessageCount(), before + 1) << c.title << "\n" << answer;
        const std::vector<std::string> mail = server.Summary(server.MessageCount());
        EXPECT_EQ(WithPrefix(mail, "rcpt="), c.recipients) << c.title;
        std::string to;
        // The To header must be a single line with all addresses joined by a comma and a space, in
        // the same order as the envelope.
        for (const std::string& address : c.recipients) to += (to.empty() ? "" : ", ") + address;
        EXPECT_EQ(WithPrefix(mail, "To="), std::vector<std::string>{to}) << c.title;
    }
    // The log is the owner's: it names the addresses.
    const std::string log = site.Log();
    // The earlier checks cover what the visitor and the mail server see; here the expansion of the
    // alias and the delivery to each address must be in the log.
    EXPECT_NE(log.find("] RECIPIENT sales names sales@example.com, lead@example.com.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] To: <lead@example.com>...\n"), std::string::npos) << log;
}

// Whatever the answer (the built-in page listing RECIPIENT, a template showing it, a redirection,
// a refusal, JSON or the debug dump), the visitor sees the alias's name, never its addresses.
TEST(RecipientAliases, NoAnswerShowsAnAliasAddress) {
    RealSmtpServer server;
    FormSite site(server.Port());
    // All addresses behind the aliases and the form section are in example.com, so one search for
    // that domain finds any of them in an answer.
    site.AddSettings(kAliases + "[Form contact]\nRECIPIENT=owner@example.com\nSUBJECT=Contact\n");
    std::filesystem::create_directories(site.Dir() / "Harlon/Templates");
    // Placed in the default template directory, so no TEMPLATE_DIR is needed. It prints RECIPIENT,
    // which must come out as the name the visitor typed, capitals included.
    fgtest::WriteFile(site.Dir() / "Harlon/Templates/show.htm", "Sent to %RECIPIENT% for %NAME%.\n");
    const std::string dump = "Content-type: text/html; charset=utf-8\n\n<PRE>\nForm Data\n";
    const struct {
        const char* title;
        FormFields fields;
        std::vector<std::string> environment;
        std::string shows;  // a part of the answer
    } cases[] = {
        {"the built-in page", {{"RECIPIENT", "sales"}, {"SORTORDER", "RECIPIENT,name"}}, {}, Row("RECIPIENT", "sales")},
        {"a template", {{"RECIPIENT", "Sales"}, {"TEMPLATE_WEB", "show.htm"}}, {}, "Sent to Sales for Ann.\n"},
        {"a redirection", {{"RECIPIENT", "sales"}, {"REDIRECT", "/thanks.html"}}, {}, "Location: /thanks.html\n\n"},
        {"JSON", {{"RECIPIENT", "sales"}}, {kAcceptJson}, "{\"ok\":true}"},
        {"a refusal", {{"RECIPIENT", "sales"}, {"REQUIRED", "phone"}}, {kAcceptJson}, "\"fields\":[\"phone\"]"},
        {"the debug dump", {{"RECIPIENT", "sales"}, {"DEBUG_VARIABLES", "1"}}, {}, "\t[RECIPIENT] = sales\n"},
        {"the dump of a form section's address", {{"FORM", "contact"}, {"DEBUG_VARIABLES", "1"}}, {},
         "\t[RECIPIENT] = (set by [Form contact])\n"},
        {"a form section's address on the built-in page", {{"FORM", "contact"}, {"SORTORDER", "RECIPIENT,name"}}, {},
         ResultPage(kPageHead, Row("name", "Ann"))},
    };
    for (const auto& c : cases) {
        FormFields fields = c.fields;
        fields.push_back({"name", "Ann"});
        const std::string answer = site.Post(fields, c.environment).output;
        EXPECT_NE(answer.find(c.shows), std::string::npos) << c.title << "\n" << answer;
        // The name Ann and the aliases do not contain the domain, so a hit can only be an address
        // that leaked into the answer.
        EXPECT_EQ(answer.find("example.com"), std::string::npos) << c.title << "\n" << answer;
    }
    // Eight requests, of which the refusal and the two debug dumps send nothing, leaving 8 - 3 =
    // 5.
    EXPECT_EQ(server.MessageCount(), 5) << "page, template, redirection, JSON and the section's form were mailed";
    // Message 1 belongs to the first case and message 5 to the last. Hiding the addresses from the
    // answer must not change where the mail goes.
    EXPECT_EQ(WithPrefix(server.Summary(1), "rcpt="), (std::vector<std::string>{"sales@example.com", "lead@example.com"}));
    EXPECT_EQ(WithPrefix(server.Summary(5), "rcpt="), std::vector<std::string>{"owner@example.com"});
}

}  // namespace
