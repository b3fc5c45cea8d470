// Which redirection targets AllowedRedirects lets through, read the way a browser reads them.
#include "formgate/flow/redirect_check.h"

#include <gtest/gtest.h>

namespace {

// Targets without a scheme or host stay on the site and pass. Others need http or https and a host
// equal to a listed one, after user information and port are taken off and letter case is ignored.
// Browsers read a backslash as a slash and drop tabs, so "/\t/evil.example" means "//evil.example"
// and names a host.
TEST(RedirectAllowed, Table) {
    const char* allowed = "example.org, www.example.org";
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"/thanks.html", true},
        {"thanks.html", true},
        {"?sent=1", true},
        {"http://example.org/thanks", true},
        {"HTTPS://WWW.Example.ORG:8443/thanks", true},
        {"https://user:pw@example.org/", true},
        {"https://evil.example/", false},
        {"https://example.org.evil.example/", false},
        {"https://example.org@evil.example/", false},
        {"//evil.example/", false},
        {"///evil.example/", false},
        {"/\\evil.example/", false},
        {"\\\\evil.example", false},
        {"http:evil.example", false},
        {"http:/\\evil.example", false},
        {" \t//evil.example", false},
        {"/\t/evil.example", false},
        {"javascript:alert(1)", false},
        {"data:text/html,x", false},
        {"ftp://example.org/", false},
        {"http://", false},
        {"http://[::1]/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(RedirectAllowed(c.url, allowed), c.allowed) << c.url;
}

}  // namespace
