// The answers of whole formgate runs, byte for byte: the program runs as a web server would
// start it, from a copy in a fresh directory that also holds its QUILPT.ini and log file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

// The start of a built-in page under default settings: one header, the blank line that ends the
// headers, then the opening tags. A Charset setting or a bgcolor field changes these bytes, so
// tests that use either write out their own text. Template pages cannot reuse it either, because
// their header is spelled Content-type with a small t.
const std::string kPageHead = "Content-Type: text/html; charset=utf-8\n\n<HTML>\n<BODY>\n";
// Must stay below kPageHead: both are initialised at start-up in order of definition, and this one
// copies the other. It stops right after the TABLE tag with no newline, so the first Row follows
// directly.
const std::string kResultHead = kPageHead +
                                "<H1>Form Sent Successfully</H1>\n<P>\n<H2>The Following Information Was Sent:</H2>\n"
                                "<HR><TABLE CELLSPACING=5 WIDTH=80%>";

// Both arguments go in as they are, so a caller expecting special characters passes them already
// escaped, such as &quot;n&quot; for a field called "n".
std::string Row(const std::string& name, const std::string& value) {
    return "<TR><TD VALIGN=TOP><B>" + name + "</B></TD><TD>" + value + "</TD></TR>\n";
}

// The message is inserted unescaped and may carry markup and line ends of its own, as the list of
// missing fields does. Unlike the result page, this one ends with a newline after the closing HTML
// tag.
std::string FailurePage(const std::string& message) {
    return kPageHead + "<CENTER>\n<H1>Form Was Not Processed</H1><P>\n" + message + "</CENTER></BODY>\n</HTML>\n";
}

// One installation of the program in its own directory. Settings, templates and the log stay there
// between requests, so a test can change the settings halfway and the log gathers the entries of
// every run made so far.
class Site {
public:
    // Settings of its own from the start (every default), found before any of the machine's.
    Site() {
        // Copied rather than linked, because the program takes the settings beside the file a link
        // resolves to. A link here would lead to the directory of the built binary instead of this
        // one.
        std::filesystem::copy_file(fgtest::BinPath("formgate"), dir_ / "formgate");
        // Replaces the mode with read, write and execute for the owner, so the copy can be started
        // and overwritten whatever mode came with it.
        std::filesystem::permissions(dir_ / "formgate", std::filesystem::perms::owner_all);
        Ini("");
    }

    // Writes the whole file anew: settings from an earlier call are gone, including those the new
    // lines do not mention. The section heading is supplied here, and each setting passed in needs
    // its own line end.
    void Ini(const std::string& lines) { fgtest::WriteFile(dir_ / "QUILPT.ini", "[Quillpost]\n" + lines); }
    // The name is relative to the site and may contain directories, which are created first, so
    // tpl/thanks.htm needs no preparation.
    void File(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(dir_ / name).parent_path());
        fgtest::WriteFile(dir_ / name, bytes);
    }
    // Reads the log under its default name, so it does not follow a LOGFILE setting.
    std::string Log() const { return fgtest::ReadFile(dir_ / "HARLON.LOG"); }
    std::string Path(const std::string& name) const { return dir_ / name; }

    // A GET of the query; the result must end with exit status 1 like every run.
    std::string Get(const std::string& query, std::vector<std::string> environment = {}) {
        return Run(query, std::move(environment)).output;
    }

    // Starts the copy with the site as working directory and the query in QUERY_STRING, exactly as
    // given; special characters must therefore be URL-encoded by the caller. Extra variables such
    // as HTTP_REFERER come in through the second argument. Call this instead of Get when standard
    // error matters too.
    fgtest::ProgramResult Run(const std::string& query, std::vector<std::string> environment = {}) {
        fgtest::ProgramRun run;
        run.program = dir_ / "formgate";
        run.workingDirectory = dir_.Path();
        environment.push_back("QUERY_STRING=" + query);
        environment.push_back("REQUEST_METHOD=GET");
        // With only the site's directory on the PATH, a lookup through it cannot find programs
        // installed on the machine.
        environment.push_back("PATH=" + dir_.Path());
        run.environment = environment;
        const fgtest::ProgramResult result = fgtest::RunProgram(run);
        // Status 1 is expected of successful answers as well as refusals. The check is an EXPECT
        // because the ASSERT macros return without a value and so do not compile in a function
        // that returns one.
        EXPECT_EQ(result.exitStatus, 1) << query << "\n" << result.errors;
        return result;
    }

private:
    fgtest::TempDir dir_;
};

TEST(ResultPage, BuiltInPageBytes) {
    Site site;
    // Without sortorder the names appear in upper case and directives such as DISABLE_MAIL are
    // listed too. EMAIL was not sent and shows the value QuillpostLite. The rows do not follow the
    // query: name was sent first and comes last.
    EXPECT_EQ(site.Get("name=Ann&disable_mail=1"),
              kResultHead + Row("DISABLE_MAIL", "1") + Row("EMAIL", "QuillpostLite") + Row("NAME", "Ann") +
                  "</TABLE><HR></BODY>\n</HTML>");
}

TEST(ResultPage, ThroughALinkTheSettingsBesideTheRealProgramCount) {
    Site site;
    site.Ini("Charset=iso-8859-1\n");
    // Three directories are kept apart: the site with the real program, the one with the link, and
    // an empty working directory that is also the PATH. The two settings files differ in Charset,
    // so the header tells which one was read.
    fgtest::TempDir links, work;
    std::filesystem::create_symlink(site.Path("formgate"), links / "formgate");
    fgtest::WriteFile(links / "QUILPT.ini", "[Quillpost]\nCharset=koi8-r\n");
    fgtest::ProgramRun run;
    run.program = links / "formgate";
    run.workingDirectory = work.Path();
    run.environment = {"QUERY_STRING=disable_mail=1", "REQUEST_METHOD=GET", "PATH=" + work.Path()};
    const fgtest::ProgramResult result = fgtest::RunProgram(run);
    EXPECT_TRUE(result.output.starts_with("Content-Type: text/html; charset=iso-8859-1\n")) << result.output;
}

TEST(ResultPage, LinkBack) {
    Site site;
    // Putting only name in sortorder reduces the table to one row, spelled as in sortorder, and
    // keeps the link directives out of it.
    const std::string rows = kResultHead + Row("name", "Ann") + "</TABLE><HR>";
    const std::string end = "</BODY>\n</HTML>";
    EXPECT_EQ(site.Get("name=Ann&sortorder=name&disable_mail=1&linkback=http://x.example/"),
              rows + "<A HREF=\"http://x.example/\">Back To Site</A>\n" + end);
    EXPECT_EQ(site.Get("name=Ann&sortorder=name&disable_mail=1&linkback=/&linkbacktext=Home"),
              rows + "<A HREF=\"/\">Home</A>\n" + end);
    // A link text without a target produces no link at all.
    EXPECT_EQ(site.Get("name=Ann&sortorder=name&disable_mail=1&linkbacktext=Home"), rows + end);
}

// A refused target costs the page only its link; the rest of the answer stays the same. The scheme
// is matched in any letter case, and a colon after a slash, as in /a:b, does not make a scheme.
TEST(ResultPage, LinkBackOnlyToHarmlessTargets) {
    Site site;
    const std::string rows = kResultHead + Row("name", "Ann") + "</TABLE><HR>";
    const std::string end = "</BODY>\n</HTML>";
    // The values are decoded before they are judged: %3A becomes a colon, %09 a tab inside the
    // word, and the leading plus a space. None of these spellings gets a javascript target
    // through.
    struct Case {
        const char* linkback;  // URL-encoded
        const char* href;      // nullptr: no link
    } cases[] = {
        {"HTTPS://x.example/", "HTTPS://x.example/"},
        {"mailto:desk@x.example", "mailto:desk@x.example"},
        {"../index.htm", "../index.htm"},
        {"/a:b", "/a:b"},
        {"javascript:alert(1)", nullptr},
        {"JavaScript%3Aalert(1)", nullptr},
        {"java%09script:alert(1)", nullptr},
        {"+javascript:alert(1)", nullptr},
        {"data:text/html,x", nullptr},
    };
    for (const Case& c : cases) {
        const std::string link = c.href == nullptr ? "" : std::string("<A HREF=\"") + c.href + "\">Back To Site</A>\n";
        EXPECT_EQ(site.Get(std::string("name=Ann&sortorder=name&disable_mail=1&linkback=") + c.linkback),
                  rows + link + end) << c.linkback;
    }
}

TEST(ResultPage, RedirectOnly) {
    Site site;
    // The header and its blank line are the entire answer; no page follows a redirection.
    EXPECT_EQ(site.Get("redirect=http://x.example/thanks.htm&disable_mail=1"), "Location: http://x.example/thanks.htm\n\n");
}

TEST(ResultPage, TemplatePage) {
    Site site;
    site.Ini("TEMPLATE_DIR=" + site.Path("tpl/") + "\n");
    // The template covers three things: %name% is replaced by the field's value, the text in
    // braces appears because NAME equals "ann" in another letter case, and the CRLF line end comes
    // out as a plain LF.
    site.File("tpl/thanks.htm", "Thanks, %name%!\r\n[NAME=\"ann\"]{Hi Ann}\n");
    const std::string page = "Content-type: text/html; charset=utf-8\n\nThanks, Ann!\nHi Ann\n";
    EXPECT_EQ(site.Get("name=Ann&template_web=thanks.htm&disable_mail=1"), page);
    EXPECT_EQ(site.Get("name=Ann&template_web=thanks.htm&redirect=http://x.example/&disable_mail=1"), page)
        << "the template wins over the redirection";
}

TEST(ResultPage, DefaultTemplateDirectory) {
    Site site;
    // With no TEMPLATE_DIR set, template names are looked up below Harlon/Templates, and a name
    // may include a subdirectory. The file has no final newline, and neither has the answer.
    site.File("Harlon/Templates/Mailer/ok.htm", "ok %email%");
    EXPECT_EQ(site.Get("template_web=Mailer/ok.htm&disable_mail=1"), "Content-type: text/html; charset=utf-8\n\nok QuillpostLite\n");
}

TEST(ResultPage, TemplateNotFound) {
    Site site;
    const std::string tail = "\n</BODY></HTML>\n";
    const std::string heading = kPageHead + "<H1>Web Template File Not Found</H1><BR>";
    // The page shows the path that was tried, built from the default template directory and the
    // name sent.
    EXPECT_EQ(site.Get("template_web=missing.htm&disable_mail=1"), heading + "./Harlon/Templates/missing.htm" + tail);
    // %5C is a backslash. A name that climbs out with two dots gets the same page, but with no
    // path on it.
    EXPECT_EQ(site.Get("template_web=..%5CQUILPT.ini&disable_mail=1"), heading + tail);
    EXPECT_EQ(site.Get("template_web=%3Cb%3E.htm&disable_mail=1"), heading + "./Harlon/Templates/&lt;b&gt;.htm" + tail);
}

TEST(ResultPage, WithCharsetEmptyThePagesSayNoCharset) {
    Site site;
    // Referers is set so that one site can give all three kinds of page: the two requests with a
    // matching referrer get the template and the result page, and the one without gets the failure
    // page. The expected heads are written out because the shared constants contain the charset.
    site.Ini("Charset=\nTEMPLATE_DIR=" + site.Path("tpl/") + "\nReferers=good.example\n");
    site.File("tpl/thanks.htm", "Thanks, %name%!\n");
    EXPECT_EQ(site.Get("name=Ann&template_web=thanks.htm&disable_mail=1", {"HTTP_REFERER=http://good.example/"}),
              "Content-type: text/html\n\nThanks, Ann!\n");
    EXPECT_EQ(site.Get("sortorder=name&name=Ann&disable_mail=1", {"HTTP_REFERER=http://good.example/"}),
              "Content-Type: text/html\n\n<HTML>\n<BODY>\n<H1>Form Sent Successfully</H1>\n<P>\n"
              "<H2>The Following Information Was Sent:</H2>\n<HR><TABLE CELLSPACING=5 WIDTH=80%>" +
                  Row("name", "Ann") + "</TABLE><HR></BODY>\n</HTML>");
    EXPECT_EQ(site.Get("name=Ann&disable_mail=1"),
              "Content-Type: text/html\n\n<HTML>\n<BODY>\n<CENTER>\n<H1>Form Was Not Processed</H1><P>\n"
              "This request was submitted from a Form with Insufficent Permissions.</CENTER></BODY>\n</HTML>\n");
}

TEST(FailurePage, ReferrerRefused) {
    Site site;
    site.Ini("Referers=good.example, other.example\n");
    const std::string refused = FailurePage("This request was submitted from a Form with Insufficent Permissions.");
    // The port is part of what is compared: good.example in the list does not cover
    // good.example:8080.
    EXPECT_EQ(site.Get("name=Ann&disable_mail=1", {"HTTP_REFERER=http://good.example:8080/f.htm"}), refused);
    EXPECT_EQ(site.Get("name=Ann&disable_mail=1"), refused);
    EXPECT_NE(site.Log().find("Quillpost Failed: This request was submitted from a Form with Insufficent Permissions."),
              std::string::npos);
    // The second list entry matches despite the space after the comma and the capitals in the
    // request.
    EXPECT_EQ(site.Get("sortorder=name&name=Ann&disable_mail=1", {"HTTP_REFERER=http://OTHER.example/f.htm"}),
              kResultHead + Row("name", "Ann") + "</TABLE><HR></BODY>\n</HTML>");
}

// The log names the referrer that was refused as it was sent (control characters shown), so the
// owner sees what Referers lacks; the default port of the scheme is no port.
TEST(FailurePage, ARefusedReferrerIsLoggedAsSent) {
    Site site;
    site.Ini("Referers=good.example\n");
    // The value carries a control byte and a CR LF followed by text shaped like a new log entry.
    // Written raw, that text would begin a line of its own.
    EXPECT_NE(site.Get("name=Ann&disable_mail=1", {"HTTP_REFERER=http://evil.example:8080/f\x01.htm\r\n[x] forged"})
                  .find("Insufficent Permissions"),
              std::string::npos);
    EXPECT_NE(site.Get("name=Ann&disable_mail=1").find("Insufficent Permissions"), std::string::npos);
    const std::string log = site.Log();
    // The search text starts with the end of the stamp and finishes with the line end, so a match
    // proves that the referrer, its escaped CR LF included, stayed within a single entry.
    EXPECT_NE(log.find("] Referrer refused: http://evil.example:8080/f\\x01.htm\\x0D\\x0A[x] forged (host "
                       "evil.example:8080) is not in Referers; add the host, with :port when the pages use one, if "
                       "its pages may post.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("] Referrer refused: the request sent none, and with Referers set one is required.\n"),
              std::string::npos)
        << log;
    // Port 80 for http and 443 for https are dropped before the comparison, so both referrers
    // count as plain good.example.
    for (const char* referrer : {"http://good.example:80/f.htm", "https://GOOD.example:443/f.htm"}) {
        EXPECT_TRUE(site.Get("name=Ann&disable_mail=1", {std::string("HTTP_REFERER=") + referrer})
                        .starts_with(kResultHead))
            << referrer;
    }
}

// A log that cannot be written says so in the web server's error log: path and reason, beside
// the tone; the answer is unchanged.
TEST(LogFile, OneThatCannotBeWrittenIsReportedOnStandardError) {
    Site site;
    // A directory in place of the log file makes opening it for writing fail even for root, which
    // a file without write permission would not.
    std::filesystem::create_directory(site.Path("logs"));
    site.Ini("LOGFILE=" + site.Path("logs") + "\nLOG_LEVEL=5\n");
    const fgtest::ProgramResult result = site.Run("required=phone&name=Ann&disable_mail=1");
    EXPECT_EQ(result.output, FailurePage("<P>Form entry not complete, the following required fields are incomplete:"
                                         "<P>\nphone<BR>\n"));
    EXPECT_NE(result.errors.find("formgate: the log file " + site.Path("logs") + " cannot be written: Is a directory\n"),
              std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("tone 1800 Hz 500 ms\n"), std::string::npos) << result.errors;
}

TEST(FailurePage, RequiredFieldsMissing) {
    Site site;
    const std::string list = "<P>Form entry not complete, the following required fields are incomplete:<P>\n"
                             "phone<BR>\n&lt;x&gt;<BR>\n";
    // The name field was sent and is not listed; the two missing ones appear in the order of
    // required, each escaped and followed by a BR tag and a line end.
    EXPECT_EQ(site.Get("required=name,phone,%3Cx%3E&name=Ann&disable_mail=1"), FailurePage(list));
    // The log entry is one line: the message's own line ends are shown, not written.
    EXPECT_NE(site.Log().find("Quillpost Failed: <P>Form entry not complete, the following required fields are "
                              "incomplete:<P>\\x0Aphone<BR>\\x0A&lt;x&gt;<BR>\n"),
              std::string::npos)
        << site.Log();
    // With redir_missing the visitor is sent to that address and gets no failure page.
    EXPECT_EQ(site.Get("required=phone&redir_missing=http://x.example/missing.htm"),
              "Location: http://x.example/missing.htm\n\n");
}

TEST(FailurePage, RecipientNotAllowed) {
    Site site;
    const std::string refused = FailurePage("This request names a recipient that is not allowed.");
    // No AllowedRecipients is set at this point, and an address named by the request is refused.
    EXPECT_EQ(site.Get("recipient=anyone@example.org&disable_mail=1"), refused);
    EXPECT_NE(site.Log().find("Quillpost Failed: This request names a recipient that is not allowed."),
              std::string::npos);

    site.Ini("DefaultRecipient=orders@shop.example\nAllowedRecipients=sales@shop.example, @corp.example\n");
    const std::string sent = kResultHead + Row("name", "Ann") + "</TABLE><HR></BODY>\n</HTML>";
    // DefaultRecipient is used without being listed in AllowedRecipients.
    EXPECT_EQ(site.Get("sortorder=name&name=Ann&disable_mail=1"), sent) << "the default recipient";
    // Two rules in one request: sales matches the listed address in any letter case, and bob is
    // covered by @corp.example, which admits the whole domain. A semicolon separates the two.
    EXPECT_EQ(site.Get("sortorder=name&name=Ann&disable_mail=1&recipient=Sales@Shop.example;bob@corp.example"), sent);
    // A bare name matches neither a full address nor a domain entry.
    EXPECT_EQ(site.Get("sortorder=name&name=Ann&disable_mail=1&recipient=webmaster"), refused);
    // Refused before the required fields are looked at.
    EXPECT_EQ(site.Get("required=phone&recipient=x@evil.example"), refused);
}

TEST(Escaping, FormValuesInPages) {
    Site site;
    // One request puts markup in each place the page echoes a value: a row's name and value, the
    // BODY attribute, the link's target and its text. The field "n" is named in sortorder but
    // never sent, so its row has an empty value.
    EXPECT_EQ(site.Get("sortorder=note,%22n%22&note=%3Cscript%3Ealert(%22x%22)%3C/script%3E&disable_mail=1"
                       "&bgcolor=%22%3E%3Cscript%3E&linkback=%22%3E&linkbacktext=%3Ci%3E"),
              "Content-Type: text/html; charset=utf-8\n\n<HTML>\n<BODY BGCOLOR=\"&quot;&gt;&lt;script&gt;\">\n"
              "<H1>Form Sent Successfully</H1>\n<P>\n<H2>The Following Information Was Sent:</H2>\n"
              "<HR><TABLE CELLSPACING=5 WIDTH=80%>" +
                  Row("note", "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;") + Row("&quot;n&quot;", "") +
                  "</TABLE><HR><A HREF=\"&quot;&gt;\">&lt;i&gt;</A>\n</BODY>\n</HTML>");
}

}  // namespace
