/*
 * Feeds environments and request bodies into a CgiRequest and compares the form values and
 * variables that come out with tables of expected results. Most parsing tests go through Load,
 * which builds a null-terminated environment and an in-memory input stream, initializes a fresh
 * request from them and copies its contents out; Lookup then picks single values from the copy.
 * The remaining tests set values directly on a request and check its lookups, its notion of a
 * visitor's value and the text it prints. No state passes from one test to the next.
 */
#include "formgate/request/cgi_request.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Holds copies in the order in which the request hands them out. Comparing a whole list thus
// checks names, values and order together, and also that nothing extra is present.
struct Loaded {
    Pairs form;
    Pairs environment;
};

// Runs Initialize on a fresh request with the given environment and body.
Loaded Load(std::vector<std::string> environment, std::string body = "") {
    // The pointers refer to the strings of the by-value parameter, which lives until the function
    // returns, so they stay valid during initialization. The null at the end marks the end of the
    // list, as in a process environment.
    std::vector<const char*> envp;
    for (const std::string& entry : environment) envp.push_back(entry.c_str());
    envp.push_back(nullptr);
    // An empty body is passed as no stream at all. Otherwise the stream is given the body's full
    // size, so a zero byte inside it reaches the reader like any other.
    std::FILE* input = body.empty() ? nullptr : fmemopen(body.data(), body.size(), "r");
    CgiRequest request;
    request.InitializeFrom(envp.data(), input, ", ");
    if (input != nullptr) std::fclose(input);
    Loaded loaded;
    // The callbacks receive views, which are copied into strings because the request is destroyed
    // when this function returns.
    request.ForEachFormValue([&](std::string_view n, std::string_view v) { loaded.form.emplace_back(n, v); });
    request.ForEachEnvValue([&](std::string_view n, std::string_view v) { loaded.environment.emplace_back(n, v); });
    return loaded;
}

// The name must match exactly, letter case included, so a lookup in capitals also checks that
// names were upper-cased. The default answer tells a missing name from one that is present with an
// empty value.
std::string Lookup(const Pairs& pairs, const std::string& name, const std::string& absent = "<absent>") {
    for (const auto& [n, v] : pairs) {
        if (n == name) return v;
    }
    return absent;
}

TEST(ParseFormData, Table) {
    // A name runs up to the equals sign, ampersands included, so "flag&b=2" is one pair named
    // FLAG&B. A value ends at the first ampersand, so in "a=1&&b=2" the second one opens the next
    // name. Repeated names are joined with the separator that Load passes, but only if the earlier
    // value is not empty.
    struct Case {
        const char* name;
        const char* query;
        Pairs expected;  // in map order
    } cases[] = {
        {"plain pair", "name=Jo", {{"NAME", "Jo"}}},
        {"empty value", "a=&b=v", {{"A", ""}, {"B", "v"}}},
        {"value keeps an equals sign", "a=x=y", {{"A", "x=y"}}},
        {"pair without equals joins the next name", "flag&b=2", {{"FLAG&B", "2"}}},
        {"doubled ampersand starts the next name", "a=1&&b=2", {{"&B", "2"}, {"A", "1"}}},
        {"trailing name gets the empty value", "a=1&tail", {{"TAIL", ""}, {"A", "1"}}},
        {"repeated names join with comma blank", "x=1&x=2", {{"X", "1, 2"}}},
        {"empty first value is not joined", "x=&x=2", {{"X", "2"}}},
        {"empty last value still joins", "x=1&x=", {{"X", "1, "}}},
        {"names are not decoded", "my+name=1", {{"MY+NAME", "1"}}},
        {"names are upper-cased", "email=a&Email=b", {{"EMAIL", "a, b"}}},
        {"leading equals signs are skipped", "==a=1", {{"A", "1"}}},
        {"empty form", "", {}},
    };
    for (const Case& c : cases) {
        Loaded loaded = Load({std::string("QUERY_STRING=") + c.query});
        EXPECT_EQ(loaded.form, c.expected) << c.name;
    }
}

TEST(Initialize, PostBodyReplacesTheQueryString) {
    // The body is exactly the 14 bytes announced. Afterwards QUERY_STRING holds the body as sent,
    // and only the unescaped variable and the form value have the plus turned into a blank and %21
    // into an exclamation mark.
    Loaded loaded = Load({"CONTENT_LENGTH=14", "QUERY_STRING=url=1"}, "a=1&b=x+y%21zz");
    EXPECT_EQ(loaded.form, (Pairs{{"A", "1"}, {"B", "x y!zz"}}));
    EXPECT_EQ(Lookup(loaded.environment, "QUERY_STRING"), "a=1&b=x+y%21zz");
    EXPECT_EQ(Lookup(loaded.environment, "QUERY_STRING_UNESCAPED"), "a=1&b=x y!zz");
    EXPECT_EQ(Lookup(loaded.environment, "CONTENT_LENGTH"), "14");
}

TEST(Initialize, ContentLengthTable) {
    // A positive length selects the body, reads no more than that many bytes and leaves the
    // variable as it was, even when the body is shorter. A length that counts as zero ignores the
    // body, uses the query string and rewrites the variable: "-5" with "q=1" becomes 3.
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::string body;
        std::string queryString;
        std::string contentLength;
    } cases[] = {
        {"GET sets the length of the query", {"QUERY_STRING=name=Jo"}, "", "name=Jo", "7"},
        {"nothing at all", {}, "", "", "0"},
        {"short body is the data", {"CONTENT_LENGTH=100"}, "a=1", "a=1", "100"},
        {"long body is cut to the length", {"CONTENT_LENGTH=3"}, "a=12345", "a=1", "3"},
        {"body ends at a zero byte", {"CONTENT_LENGTH=7"}, std::string("a=1\0b=2", 7), "a=1", "7"},
        {"leading blanks and digits only", {"CONTENT_LENGTH=  3xyz"}, "a=12", "a=1", "  3xyz"},
        {"negative counts as zero", {"CONTENT_LENGTH=-5", "QUERY_STRING=q=1"}, "a=1", "q=1", "3"},
        {"no digits counts as zero", {"CONTENT_LENGTH=abc"}, "a=1", "", "0"},
        {"huge length with a small body", {"CONTENT_LENGTH=2147483647"}, "a=1", "a=1", "2147483647"},
    };
    for (const Case& c : cases) {
        Loaded loaded = Load(c.environment, c.body);
        // An absent query string counts as an empty one here, while CONTENT_LENGTH below has to
        // exist in every case.
        EXPECT_EQ(Lookup(loaded.environment, "QUERY_STRING", ""), c.queryString) << c.name;
        EXPECT_EQ(Lookup(loaded.environment, "CONTENT_LENGTH"), c.contentLength) << c.name;
    }
}

TEST(Initialize, UnescapedQueryOnlyWhenNotEmpty) {
    EXPECT_EQ(Lookup(Load({}).environment, "QUERY_STRING_UNESCAPED"), "<absent>");
    EXPECT_EQ(Lookup(Load({"QUERY_STRING=a=%41"}).environment, "QUERY_STRING_UNESCAPED"), "a=A");
}

TEST(LoadEnvironment, Table) {
    // A value starts after any leading backticks and stops at the next one, so "``v`w" gives "v".
    // The limit of 16383 characters covers the whole entry: "A=" takes two, which leaves 16381 for
    // the value.
    struct Case {
        const char* name;
        std::string entry;
        std::string key;
        std::string value;
    } cases[] = {
        {"name upper-cased", "http_referer=x", "HTTP_REFERER", "x"},
        {"value cut before a backtick", "A=safe`rm -rf", "A", "safe"},
        {"leading backticks skipped", "A=``v`w", "A", "v"},
        {"only backticks", "A=```", "A", ""},
        {"nothing after the equals sign", "A=", "A", ""},
        {"equals signs in the value", "A=b=c", "A", "b=c"},
        {"entry cut at 16383 characters", "A=" + std::string(20000, 'v'), "A", std::string(16381, 'v')},
        {"non-ASCII letters keep their case", "\xE9t\xE9=1", "\xE9T\xE9", "1"},
    };
    for (const Case& c : cases) {
        Loaded loaded = Load({c.entry});
        EXPECT_EQ(Lookup(loaded.environment, c.key), c.value) << c.name;
    }
}

TEST(LoadEnvironment, LaterEntryDifferingInCaseReplacesTheEarlier) {
    // Both names become PATH once upper-cased. Unlike repeated form fields, variables are not
    // joined; the last one wins.
    Loaded loaded = Load({"Path=/a", "PATH=/b"});
    EXPECT_EQ(Lookup(loaded.environment, "PATH"), "/b");
}

TEST(CgiRequest, LookupsIgnoreLetterCaseAndEmptyCountsAsMissing) {
    CgiRequest request;
    request.SetFormValue("EMAIL", "a@b");
    request.SetFormValue("EMPTY", "");
    EXPECT_EQ(request.GetFormValue("email"), "a@b");
    EXPECT_EQ(request.GetFormValue("EMAIL"), "a@b");
    EXPECT_EQ(request.HasFormValue("Email"), 1);
    // An empty value is stored, yet HasFormValue treats it like a name that was never set.
    EXPECT_EQ(request.IsFormValueEmpty("EMPTY"), 1);
    EXPECT_EQ(request.HasFormValue("EMPTY"), 0);
    EXPECT_EQ(request.HasFormValue("ABSENT"), 0);
    EXPECT_EQ(request.GetFormValue("ABSENT"), "");
    EXPECT_EQ(request.GetEnvValue("ABSENT"), "");
}

TEST(CgiRequest, ADefaultIsAValueButNotTheVisitors) {
    CgiRequest request;
    // A default answers lookups like any other value; only HasVisitorValue tells the two apart.
    // Setting the field afterwards makes it the visitor's, unless the value set is empty.
    request.SetDefaultValue("EMAIL", "desk@example.test");
    EXPECT_EQ(request.GetFormValue("email"), "desk@example.test");
    EXPECT_EQ(request.HasFormValue("EMAIL"), 1);
    EXPECT_FALSE(request.HasVisitorValue("email"));
    request.SetFormValue("EMAIL", "ann@example.org");  // set as the visitor's again
    EXPECT_TRUE(request.HasVisitorValue("Email"));
    request.SetFormValue("NAME", "");
    EXPECT_FALSE(request.HasVisitorValue("NAME"));
    EXPECT_FALSE(request.HasVisitorValue("ABSENT"));
}

// Captures what a function writes to standard output.
template <typename Fn>
std::string CaptureStdout(Fn&& fn) {
    testing::internal::CaptureStdout();
    fn();
    // Pushes text still held in the stdio buffer out to the redirected output before the capture
    // ends. Captures cannot be nested, so fn must not start one itself.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(CgiRequest, HeadersAndDumps) {
    CgiRequest request;
    EXPECT_EQ(CaptureStdout([&] { request.PrintContentType("text/html"); }), "Content-type: text/html\n\n");
    // Line breaks are dropped from the address, so the text after them stays part of the Location
    // line and does not become a header of its own. The blank line that ends the headers is added
    // by the function.
    EXPECT_EQ(CaptureStdout([&] { request.PrintLocation("http://x/a\r\nSet-Cookie: y\n"); }),
              "Location: http://x/aSet-Cookie: y\n\n");
    // B is set before A, yet the dump lists A first, so the output does not follow the order of
    // setting. The angle brackets come out as HTML entities.
    request.SetFormValue("B", "2");
    request.SetFormValue("A", "<1>");
    EXPECT_EQ(CaptureStdout([&] { request.DumpFormData(stdout); }),
              "Form Data\n---------------------\n\t[A] = &lt;1&gt;\n\t[B] = 2\n");
    EXPECT_EQ(CaptureStdout([&] { request.DumpEnvironment(stdout); }),
              "Environment Variables\n---------------------\n");
}

}  // namespace
