/*
 * Checks how the TEMPLATE_WEB value and the configured directory become the path of a page
 * template. The two are joined as they stand, with no slash put between them, and a name with two
 * dots in a row gives an empty path.
 */
#include "formgate/flow/template_selection.h"

#include <gtest/gtest.h>

#include <string>

#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "tests/template/request_fixture.h"

namespace {

TEST(SelectTemplates, Table) {
    struct Case {
        const char* name;
        const char* query;
        const char* directory;
        std::string expected;
    } cases[] = {
        {"default directory", "template_web=thanks.htm", kDefaultTemplateDirectory, "./Harlon/Templates/thanks.htm"},
        {"plain concatenation", "template_web=thanks.htm", "/srv/tpl", "/srv/tplthanks.htm"},
        {"subdirectory", "template_web=Mailer/ok.htm", "/srv/tpl/", "/srv/tpl/Mailer/ok.htm"},
        {"two dots and a backslash", "template_web=..%5Csecret", "/srv/tpl/", ""},
        {"two dots anywhere", "template_web=a/../../etc/passwd", "/srv/tpl/", ""},
        {"single dots are fine", "template_web=a.b.htm", "/srv/tpl/", "/srv/tpl/a.b.htm"},
        {"no template", "name=x", "/srv/tpl/", ""},
        {"empty template", "template_web=", "/srv/tpl/", ""},
    };
    for (const Case& c : cases) {
        auto request = fgtest::MakeRequest(c.query);
        Settings settings;
        settings.templateDirectory = c.directory;
        // The old text must be gone in every case, also where no template is chosen: the path is
        // then emptied and the result is still 1.
        std::string path = "stale";
        EXPECT_EQ(SelectTemplates(*request, settings, path), 1);
        EXPECT_EQ(path, c.expected) << c.name;
    }
}

}  // namespace
