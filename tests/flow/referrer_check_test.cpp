/*
 * Checks which HTTP_REFERER values CheckReferrer accepts (1) or refuses (0) under a given
 * allowedReferrers setting. Each check builds its own request, with the referrer as its only
 * listed environment entry, and passes it in together with the settings, so no case depends on
 * another. The table covers host, port and missing-value rules; a second test covers very long
 * referrers.
 */
#include "formgate/flow/referrer_check.h"

#include <gtest/gtest.h>

#include <string>

#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "tests/template/request_fixture.h"

namespace {

TEST(CheckReferrer, Table) {
    struct Case {
        const char* name;
        const char* allowed;
        const char* referrer;  // nullptr: no HTTP_REFERER
        int expected;
    } cases[] = {
        {"no setting accepts a missing referrer", "", nullptr, 1},
        {"no setting accepts any referrer", "", "http://anywhere.example/", 1},
        {"second name in capitals", "good.example, other.example", "http://OTHER.EXAMPLE/form.htm", 1},
        {"first name with a port", "good.example, other.example", "http://good.example:8080/form.htm", 0},
        {"missing referrer", "good.example, other.example", nullptr, 0},
        {"empty referrer", "good.example", "", 0},
        {"port in the setting", "good.example:8080", "http://good.example:8080/", 1},
        {"parent domain is another host", "example.org", "http://www.example.org/", 0},
        {"referrer without a slash", "good.example", "good.example", 0},
        {"host without a path", "good.example", "https://good.example", 1},
        {"user information belongs to the host", "good.example", "http://ann@good.example/", 0},
        {"blanks and commas only", " , ,", "http://evil.example/", 1},
        {"blanks and commas only, no referrer", " , ,", nullptr, 0},
        {"blank-separated setting", "a.example b.example", "ftp://b.example/x", 1},
        {"scheme is not considered", "good.example", "gopher://good.example/", 1},
        {"http's default port", "good.example", "http://good.example:80/form.htm", 1},
        {"https's default port", "good.example", "HTTPS://good.example:443", 1},
        {"https's port on http", "good.example", "http://good.example:443/", 0},
        {"http's port on https", "good.example", "https://good.example:80/", 0},
        {"the setting names the default port", "good.example:443", "https://good.example/", 1},
        {"a default port of no scheme", "good.example", "gopher://good.example:80/", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> environment;
        // A null referrer leaves the variable out altogether, which is a different case from
        // setting it to an empty string.
        if (c.referrer != nullptr) environment.push_back(std::string("HTTP_REFERER=") + c.referrer);
        auto request = fgtest::MakeRequest("", environment);
        Settings settings;
        settings.allowedReferrers = c.allowed;
        EXPECT_EQ(CheckReferrer(*request, settings), c.expected) << c.name;
    }
}

TEST(CheckReferrer, LongReferrerIsReadUpToItsLimit) {
    Settings settings;
    settings.allowedReferrers = "good.example";
    // The host stands at the front, so cutting off the long path does not change the answer.
    auto request = fgtest::MakeRequest("", {"HTTP_REFERER=http://good.example/" + std::string(100000, 'x')});
    EXPECT_EQ(CheckReferrer(*request, settings), 1);
    // Here the slashes alone use up the limit, so the allowed name lies beyond the part that is
    // read and cannot count as a match.
    auto hidden = fgtest::MakeRequest("", {"HTTP_REFERER=" + std::string(kMaxReferrerText, '/') + "x/good.example/"});
    EXPECT_EQ(CheckReferrer(*hidden, settings), 0);
}

}  // namespace
