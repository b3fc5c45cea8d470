/*
 * Checks the From, To and Subject lines composed from form values, and the replacement of
 * recipient aliases by their addresses. Values are set on an empty request and read back from it
 * before composing, so a field left out of a row arrives the way an absent form field does. The
 * composed header is compared as a whole, which also catches any extra line that a value might
 * have brought in.
 */
#include "formgate/mail/message/mail_header.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formgate/request/cgi_request.h"
#include "tests/template/request_fixture.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string Header(const Pairs& form) {
    auto request = fgtest::MakeRequest("");
    for (const auto& [name, value] : form) request->SetFormValue(name, value);
    return ComposeMailHeader(request->GetFormValue("EMAIL"), request->GetFormValue("RECIPIENT"),
                             request->GetFormValue("SUBJECT"));
}

// In the line break row the sender stops at its first item, "a@x". The recipients split at the
// line break and the blank into "b@x", "Bcc:" and "f@y", all on the To line. In the subject CR and
// LF each become a blank, hence the two blanks after "Hi".
TEST(ComposeMailHeader, Table) {
    struct Case {
        const char* name;
        Pairs form;
        std::string expected;
    } cases[] = {
        {"first sender item, every recipient",
         {{"EMAIL", "Ann Lee"}, {"RECIPIENT", "sales; support"}, {"SUBJECT", "Order"}},
         "From: Ann\nTo: sales, support\nSubject: Order\n"},
        {"empty items are dropped", {{"RECIPIENT", "a,b,,c"}}, "From: \nTo: a, b, c\nSubject: \n"},
        {"caret separates", {{"RECIPIENT", "^a^b"}}, "From: \nTo: a, b\nSubject: \n"},
        {"leading separators before the sender", {{"EMAIL", ",; ann@x.org,bob"}}, "From: ann@x.org\nTo: \nSubject: \n"},
        {"separators only", {{"EMAIL", " ;,"}, {"RECIPIENT", "\r\n"}}, "From: \nTo: \nSubject: \n"},
        {"line breaks cannot add header lines",
         {{"EMAIL", "a@x\r\nBcc: e@y"}, {"RECIPIENT", "b@x\nBcc: f@y"}, {"SUBJECT", "Hi\r\nBcc: g@y"}},
         "From: a@x\nTo: b@x, Bcc:, f@y\nSubject: Hi  Bcc: g@y\n"},
        {"nothing given", {}, "From: \nTo: \nSubject: \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Header(c.form), c.expected) << c.name;
}

// The limit counts the field name but not the line end: "From: " takes 6 characters of it and
// "Subject: " takes 9. All three inputs are longer than the limit, so each line must come out cut.
TEST(ComposeMailHeader, LinesAreCutAtTheHeaderLineLimit) {
    std::string recipients;
    for (int i = 0; i < 400; ++i) recipients += "user" + std::to_string(i) + "@example.org ";
    const std::string header = Header({{"SUBJECT", std::string(3000, 's')}, {"RECIPIENT", recipients},
                                       {"EMAIL", std::string(2500, 'e')}});
    const std::string from = "From: " + std::string(kMaxHeaderLine - 6, 'e');
    const std::string subject = "Subject: " + std::string(kMaxHeaderLine - 9, 's');
    const std::string to = ComposeRecipientLine(recipients);
    EXPECT_EQ(to.size(), kMaxHeaderLine);
    EXPECT_EQ(to.substr(0, 23), "To: user0@example.org, ");
    EXPECT_EQ(header, from + "\n" + to + "\n" + subject + "\n");
}

// Aliases match a whole item without regard to case, so "salesman" is not "sales", and the later
// "SALES" entry is never reached. When an alias is replaced, the whole list is written anew with
// ", " between addresses, including those inside the alias's own value.
TEST(ResolveAliases, Table) {
    const std::vector<RecipientAlias> aliases = {{"sales", "a@x.org, b@x.org"}, {"desk", "  c@x.org;d@x.org "},
                                                 {"SALES", "late@x.org"}};
    const struct {
        const char* recipients;
        const char* resolved;
    } cases[] = {
        {"sales", "a@x.org, b@x.org"},
        {"Sales;desk", "a@x.org, b@x.org, c@x.org, d@x.org"},  // the first of two equal names counts
        {"bob@y.org sales", "bob@y.org, a@x.org, b@x.org"},
        {"salesman, bob@y.org", "salesman, bob@y.org"},  // no alias: the value as it stands
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveAliases(c.recipients, aliases), c.resolved) << c.recipients;
    // Without a match the value is not tidied: blanks and separators stay as they were.
    EXPECT_EQ(ResolveAliases(" a ;b", {}), " a ;b");
}

}  // namespace
