/*
 * Builds form posts that share one settings text and differ in their directives and in the files
 * laid out beside them. A body is the directives followed by numbered fields, and the finished
 * body then gives the request its content length.
 */
#include "bench/formgate/bench_cases.h"

#include "bench/formgate/bench_template.h"

namespace {

// A POST of a form with `fields` ordinary fields plus the given directives.
BenchCase FormPost(std::string name, int fields, const std::string& directives, std::string ini) {
    std::string body = directives;
    // Each field brings its own ampersand, so the directives must come first without a trailing
    // one. Field 1 adds the 25 bytes "&field1=value+number+1%21", counted as encoded.
    for (int i = 1; i <= fields; ++i) {
        body += "&field" + std::to_string(i) + "=value+number+" + std::to_string(i) + "%21";
    }
    return {std::move(name), std::move(ini),
            {"REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded",
             "CONTENT_LENGTH=" + std::to_string(body.size()), "HTTP_REFERER=http://www.example.com/form.html",
             "PATH=/usr/bin:/bin"},
            body};
}

BenchCase WithFiles(BenchCase benchCase, std::vector<std::pair<std::string, std::string>> files) {
    benchCase.files = std::move(files);
    return benchCase;
}

constexpr const char* kIni =
    "[Quillpost]\nSMTP=127.0.0.1\nLOGFILE=bench.log\nLOG_LEVEL=1\nReferers=www.example.com\n"
    "DefaultRecipient=desk@example.com\nReceiptNumber=1\n";

}  // namespace

std::vector<BenchCase> BenchCases() {
    return {
        FormPost("debug dump, 20 fields", 20, "DEBUG_VARIABLES=1", kIni),
        WithFiles(FormPost("template page, 20 fields", 20, kBenchTemplateDirectives, kIni), BenchTemplateFiles()),
    };
}
