#include "bench/formgate/bench_mail_cases.h"

#include <string>

namespace {

BenchCase Submission(std::string name, const std::string& directives, int smtpPort) {
    std::string body = "EMAIL=ann%40example.com&SUBJECT=Order" + directives;
    for (int i = 1; i <= 20; ++i) body += "&field" + std::to_string(i) + "=value+number+" + std::to_string(i);
    std::string ini = "[Quillpost]\nSMTP=127.0.0.1:" + std::to_string(smtpPort) +
                      "\nLOGFILE=bench.log\nLOG_LEVEL=1\nDefaultRecipient=desk@example.com\n";
    return {std::move(name), std::move(ini),
            {"REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded",
             "CONTENT_LENGTH=" + std::to_string(body.size()), "PATH=/usr/bin:/bin"},
            body};
}

}  // namespace

std::vector<BenchCase> MailBenchCases(int smtpPort) {
    return {
        Submission("mailed submission, 20 fields", "", smtpPort),
        Submission("same with DISABLE_MAIL", "&DISABLE_MAIL=1", smtpPort),
    };
}
