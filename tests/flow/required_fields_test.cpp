/*
 * Checks the names listed in REQUIRED against the form's values, by the number of incomplete
 * fields returned and by the message built for the visitor. A field counts as incomplete when it
 * is absent or empty, and names appear in the order and letter case of the list.
 */
#include "formgate/flow/required_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "formgate/request/cgi_request.h"
#include "tests/template/request_fixture.h"

namespace {

TEST(CheckRequiredFields, Table) {
    const std::string heading = "<P>Form entry not complete, the following required fields are incomplete:<P>\n";
    struct Case {
        const char* name;
        const char* query;
        int missing;
        std::string message;
    } cases[] = {
        {"one empty field", "required=name,phone&name=Ann&phone=", 1, heading + "phone<BR>\n"},
        {"names as the list writes them", "required=Name+Phone", 2, heading + "Name<BR>\nPhone<BR>\n"},
        {"a blank fills a field", "required=name&name=+", 0, "untouched"},
        {"no REQUIRED", "name=", 0, "untouched"},
        {"empty REQUIRED", "required=&name=", 0, "untouched"},
        {"any run of commas and blanks separates", "required=a+,+,b", 2, heading + "a<BR>\nb<BR>\n"},
        {"names are escaped", "required=%3Cx%3E", 1, heading + "&lt;x&gt;<BR>\n"},
    };
    for (const Case& c : cases) {
        auto request = fgtest::MakeRequest(c.query);
        // Starting with a known text shows that the message is left alone when nothing is missing,
        // and replaced rather than extended otherwise.
        std::string message = "untouched";
        EXPECT_EQ(CheckRequiredFields(*request, message), c.missing) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
}

TEST(CheckRequiredFields, LongListsAreCheckedWhole) {
    std::string list;
    for (int i = 0; i < 1000; ++i) list += "field" + std::to_string(i) + ",";
    // Only field999 has a value, so 999 of the 1,000 names are missing. The comma at the end of
    // the list adds no empty name.
    auto request = fgtest::MakeRequest("required=" + list + "&field999=x");
    std::string message;
    EXPECT_EQ(CheckRequiredFields(*request, message), 999);
    EXPECT_NE(message.find("field998<BR>\n"), std::string::npos);
    EXPECT_EQ(message.find("field999<BR>"), std::string::npos);
}

}  // namespace
