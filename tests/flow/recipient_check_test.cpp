/*
 * Checks which final RECIPIENT values may be mailed to, given the allowed list and the default
 * recipient. Each case puts the value straight into a request and expects 1 for allowed or 0 for
 * refused. One bad item refuses the whole list, and addresses or entries that a length limit may
 * have cut are judged with care, since a cut can turn one domain into another.
 */
#include "formgate/flow/recipient_check.h"

#include <gtest/gtest.h>

#include <string>

#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "platform/text_limit.h"
#include "tests/template/request_fixture.h"

namespace {

// The default recipient is allowed without being listed, and "webmaster" takes its place only
// while no default is set. An entry that starts with an at sign stands for exactly that domain,
// without its subdomains. A list of separators alone names nobody and passes.
TEST(CheckRecipients, Table) {
    struct Case {
        const char* name;
        std::string allowed;           // AllowedRecipients
        std::string defaultRecipient;  // DefaultRecipient
        std::string recipient;         // the final RECIPIENT value
        int expected;
    } cases[] = {
        {"fresh installation allows the fallback", "", "", "webmaster", 1},
        {"fresh installation is no relay", "", "", "anyone@example.org", 0},
        {"fallback in other letter case", "", "", "WebMaster", 1},
        {"configured default recipient", "", "orders@shop.example", "orders@shop.example", 1},
        {"webmaster is no fallback once a default is set", "", "orders@shop.example", "webmaster", 0},
        {"every item of a default list", "", "a@shop.example, b@shop.example", "b@shop.example;a@shop.example", 1},
        {"listed address, any letter case", "sales@shop.example", "", "Sales@Shop.Example", 1},
        {"domain entry", "@corp.example", "", "bob@CORP.example", 1},
        {"domain entry needs the whole domain", "@corp.example", "", "bob@evilcorp.example", 0},
        {"subdomain is another domain", "@corp.example", "", "bob@mail.corp.example", 0},
        {"two at signs are refused", "@corp.example", "", "evil@other.org@corp.example", 0},
        {"angle brackets are removed", "sales@shop.example", "", "<sales@shop.example>", 1},
        {"display text with brackets is refused", "sales@shop.example", "", "Sales<evil@x.org>", 0},
        {"one item not allowed refuses all", "a@x.example, b@x.example", "", "a@x.example, c@x.example", 0},
        {"commas and blanks separate entries", "a@x.example  ,b@x.example", "", "b@x.example^a@x.example", 1},
        {"entry must match whole", "sales@shop.example", "", "sales@shop.example.evil.org", 0},
        {"no item at all", "", "", " ,;", 1},
    };
    for (const Case& c : cases) {
        auto request = fgtest::MakeRequest("");
        request->SetFormValue("RECIPIENT", c.recipient);
        Settings settings;
        settings.allowedRecipients = c.allowed;
        settings.defaultRecipient = c.defaultRecipient;
        EXPECT_EQ(CheckRecipients(*request, settings), c.expected) << c.name;
    }
}

TEST(CheckRecipients, AddressCutShortInTheHeaderLineMustBeAllowedToo) {
    // The To line holds 1,999 characters: the last address is cut there to "x@corp.exam".
    std::string recipients;
    // In the To line "To: " takes 4 characters and each of the 124 addresses 14 plus a separator
    // of 2, together 1,988. That leaves 11 of the 1,999 for the last address.
    for (int i = 0; i < 124; ++i) recipients += "a@corp.example ";
    recipients += "x@corp.example.org";
    auto request = fgtest::MakeRequest("");
    request->SetFormValue("RECIPIENT", recipients);
    Settings settings;
    settings.allowedRecipients = "@corp.example @corp.example.org";
    EXPECT_EQ(CheckRecipients(*request, settings), 0);
    request->SetFormValue("RECIPIENT", recipients.substr(15));
    EXPECT_EQ(CheckRecipients(*request, settings), 1);
}

// A cut could shorten "@corp.example.com" to "@corp.example.co" and so admit a foreign domain. The
// last entry of a value that fills the limit is therefore not believed.
TEST(CheckRecipients, EntryThatMayHaveBeenCutAtTheProfileLimitIsDropped) {
    auto request = fgtest::MakeRequest("");
    request->SetFormValue("RECIPIENT", "bob@corp.example.co");
    Settings settings;
    const std::string entry = " @corp.example.co";
    // The filler makes the value kMaxPath - 1 characters long, one short of the limit, with the
    // tested entry at its very end where a cut would fall.
    settings.allowedRecipients = std::string(platform::kMaxPath - 1 - entry.size(), 'a') + entry;
    EXPECT_EQ(CheckRecipients(*request, settings), 1);
    settings.allowedRecipients = "a" + settings.allowedRecipients;  // as long as a value can be
    EXPECT_EQ(CheckRecipients(*request, settings), 0);
}

}  // namespace
