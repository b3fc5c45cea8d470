/*
 * Checks which form fields are listed, in what order and with what escaping. A request is built
 * from a query string, the listing is captured from a FILE stream, and the text is compared in
 * full with the expected lines. The same listing serves the mail body, which stays unescaped, and
 * HTML pages.
 */
#include "formgate/mail/message/form_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "formgate/request/cgi_request.h"
#include "tests/template/request_fixture.h"

namespace {

// The form of the examples, after configuration and the required-field step added their values.
std::unique_ptr<CgiRequest> SampleForm(const std::string& extra) {
    // The extra text is appended to the query as it stands, so it must start with "&" and be
    // URL-encoded.
    auto request = fgtest::MakeRequest("name=Ann&phone=555&comments=Hi" + extra);
    request->SetFormValue("RECIPIENT", "webmaster");
    request->SetFormValue("EMAIL", "QuillpostLite");
    return request;
}

std::string MailBody(const CgiRequest& request) {
    return fgtest::Capture([&](std::FILE* out) { ListFormFields(request, out, kMailBodyLineFormat); });
}

TEST(ListFormFields, Table) {
    // The order is the map's own, neither alphabetical nor the order of setting. RECIPIENT is set
    // by SampleForm too, but is missing here because it is a directive; only a sort order that
    // names it brings it out.
    const std::string wholeMap = "EMAIL:  QuillpostLite\nPHONE:  555\nCOMMENTS:  Hi\nNAME:  Ann\n";
    struct Case {
        const char* name;
        std::string extra;  // appended to the sample query
        std::string expected;
    } cases[] = {
        {"map order without the listed-out directives", "", wholeMap},
        {"sort order with names as written", "&SORTORDER=name,+comments", "name:  Ann\ncomments:  Hi\n"},
        {"absent field in the sort order", "&sortorder=name,fax", "name:  Ann\nfax:  \n"},
        {"directive named by the sort order", "&sortorder=recipient", "recipient:  webmaster\n"},
        {"a repeated name is listed at its first place only", "&sortorder=name+phone+NAME+name",
         "name:  Ann\nphone:  555\n"},
        {"empty sort order lists the whole map", "&sortorder=", wholeMap},
        {"separators only list nothing", "&sortorder=,+,", ""},
        {"layout directives are left out", "&subject=x&Bgcolor=red&textcolor=1&bgimage=2&linkback=3&linkbacktext=4"
         "&redirect=5&required=6&fullhead=7", wholeMap},
    };
    for (const Case& c : cases) EXPECT_EQ(MailBody(*SampleForm(c.extra)), c.expected) << c.name;

    // Directives are matched by their whole name: SUBJECT is left out, while SUBJECTS is an
    // ordinary field.
    const std::string withSubjects = MailBody(*SampleForm("&subjects=y"));
    EXPECT_NE(withSubjects.find("SUBJECTS:  y\n"), std::string::npos);
}

TEST(ListFormFields, EmptyMapWritesNothing) {
    auto request = fgtest::MakeRequest("");
    EXPECT_EQ(MailBody(*request), "");
}

TEST(ListFormFields, HtmlEscapingForPages) {
    // The value is URL-decoded but the name is only put in capitals, so "%3Cb%3E" is listed as
    // "%3CB%3E".
    auto request = fgtest::MakeRequest("%3Cb%3E=%22x%22%26%27&sortorder=");
    EXPECT_EQ(fgtest::Capture([&](std::FILE* out) { ListFormFields(*request, out, "%s=%s\n", FieldEscaping::kHtml); }),
              "%3CB%3E=&quot;x&quot;&amp;&#39;\n");
    // A name with real angle brackets can only be set directly, and shows that names are escaped
    // as well as values.
    request->SetFormValue("<B>", "<i>");
    EXPECT_EQ(fgtest::Capture([&](std::FILE* out) { ListFormFields(*request, out, "%s=%s\n", FieldEscaping::kHtml); }),
              "&lt;B&gt;=&lt;i&gt;\n%3CB%3E=&quot;x&quot;&amp;&#39;\n");
    EXPECT_EQ(MailBody(*request), "<B>:  <i>\n%3CB%3E:  \"x\"&'\n") << "the mail body stays unescaped";
}

}  // namespace
