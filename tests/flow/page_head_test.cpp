/*
 * Builds a request from a query string, lets WritePageHead write to a captured stream and compares
 * the whole output byte for byte. Status line, header, blank line and BODY tag are thus checked
 * together, so a change in spacing or order fails here.
 */
#include "formgate/flow/page_head.h"

#include <gtest/gtest.h>

#include <string>

#include "formgate/request/cgi_request.h"
#include "tests/template/request_fixture.h"

namespace {

// The query of the three-attribute row names BGIMAGE first, yet BGCOLOR comes out first: the order
// is the writer's, not the form's.
TEST(WritePageHead, Table) {
    struct Case {
        const char* name;
        const char* query;
        std::string expected;
    } cases[] = {
        {"no directive", "", "Content-Type: text/html\n\n<HTML>\n<BODY>\n"},
        {"status line and attributes in fixed order", "textcolor=black&fullhead=1&bgcolor=%23FFFFFF",
         "HTTP/1.0 200 OK\nContent-Type: text/html\n\n<HTML>\n<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"black\">\n"},
        {"all three attributes", "bgimage=b.gif&bgcolor=red&textcolor=blue",
         "Content-Type: text/html\n\n<HTML>\n<BODY BGCOLOR=\"red\" BACKGROUND=\"b.gif\" TEXT=\"blue\">\n"},
        {"empty FULLHEAD gives no status line", "fullhead=", "Content-Type: text/html\n\n<HTML>\n<BODY>\n"},
        {"attribute values are escaped", "bgcolor=%22%3E%3Cscript%3E",
         "Content-Type: text/html\n\n<HTML>\n<BODY BGCOLOR=\"&quot;&gt;&lt;script&gt;\">\n"},
    };
    for (const Case& c : cases) {
        auto request = fgtest::MakeRequest(c.query);
        // An empty charset argument leaves the charset parameter out of the Content-Type line.
        EXPECT_EQ(fgtest::Capture([&](std::FILE* out) { WritePageHead(*request, "", out); }), c.expected) << c.name;
    }
}

TEST(WritePageHead, SaysThePagesCharset) {
    auto request = fgtest::MakeRequest("fullhead=1");
    EXPECT_EQ(fgtest::Capture([&](std::FILE* out) { WritePageHead(*request, "utf-8", out); }),
              "HTTP/1.0 200 OK\nContent-Type: text/html; charset=utf-8\n\n<HTML>\n<BODY>\n");
}

}  // namespace
