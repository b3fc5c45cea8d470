// The mail delivery's cases: one submission mailed to the benchmark's own SMTP server, the same
// with DISABLE_MAIL (their difference is the cost of the mail), with the character set switched
// off (today's bytes: shows that plain ASCII mail pays nothing for charsets), with text beyond
// ASCII (quoted-printable and encoded words), signed with DKIM keys made for the run, and kept in
// a spool (SpoolDir) until the server has it.
#pragma once

#include <string>
#include <vector>

#include "bench/formgate/bench_cases.h"

std::vector<BenchCase> MailBenchCases(int smtpPort);

// A difference of two cases' medians that the benchmark reports: what `costlier` costs more than
// `baseline`.
struct BenchComparison {
    std::string label;
    std::string costlier;
    std::string baseline;
};

std::vector<BenchComparison> MailBenchComparisons();
