// The mail delivery's cases: one submission mailed to the benchmark's own SMTP server, and the
// same submission with DISABLE_MAIL, so the difference of their medians is the cost of the mail.
#pragma once

#include <vector>

#include "bench/formgate/bench_cases.h"

std::vector<BenchCase> MailBenchCases(int smtpPort);
