/*
 * Builds variants of one twenty-field mail submission and the pairs of them whose costs are
 * subtracted. The SMTP port is written into every case's settings, so the server must have its
 * port before the list is built. The DKIM cases run openssl while the list is being built, which
 * keeps key generation out of the timed runs. The two lists are tied together only by the case
 * names.
 */
#include "bench/formgate/bench_mail_cases.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

// The benchmark looks up a comparison's cases by exact name and takes the first match, so both
// lists use these constants and each name must be present and distinct.
constexpr const char* kMailed = "mailed submission, 20 fields";
constexpr const char* kDisabled = "same with DISABLE_MAIL";
constexpr const char* kNoCharset = "mailed, Charset empty";
constexpr const char* kNonAscii = "mailed, text beyond ASCII";
constexpr const char* kRsa = "mailed, DKIM rsa-sha256 2048";
constexpr const char* kEd25519 = "mailed, DKIM ed25519-sha256";
constexpr const char* kSpooled = "mailed through SpoolDir";

// A key file made by the openssl command, readable by its owner only; lives as long as the run.
std::string MakeKey(const std::vector<std::string>& algorithm) {
    // Static because the settings carry only the key's path, which is used long after this
    // function has returned.
    static fgtest::TempDir keys;
    // The second element names the algorithm, so {"-algorithm", "RSA", ...} gives RSA.pem. Two
    // keys of one algorithm would share a file.
    std::string path = keys / (algorithm[1] + ".pem");
    fgtest::ProgramRun run{"/usr/bin/openssl", {"genpkey"}, {"PATH=/usr/bin:/bin"}, "", ""};
    // The caller's order is kept: openssl wants -algorithm before any -pkeyopt.
    run.arguments.insert(run.arguments.end(), algorithm.begin(), algorithm.end());
    run.arguments.insert(run.arguments.end(), {"-out", path});
    if (fgtest::RunProgram(run).exitStatus != 0) {
        std::fprintf(stderr, "openssl genpkey %s failed\n", algorithm[1].c_str());
        std::exit(2);
    }
    chmod(path.c_str(), 0600);
    return path;
}

BenchCase Submission(std::string name, const std::string& directives, const std::string& settings, int smtpPort,
                     const std::string& value = "value+number+") {
    // The directives are joined straight to the subject: "&DISABLE_MAIL=1" starts a new field,
    // while "%C3%BC%E2%80%93" lengthens the subject itself.
    std::string body = "EMAIL=ann%40example.com&SUBJECT=Order" + directives;
    for (int i = 1; i <= 20; ++i) body += "&field" + std::to_string(i) + "=" + value + std::to_string(i);
    // The extra settings end the file, so each must be a complete line with its newline.
    std::string ini = "[Quillpost]\nSMTP=127.0.0.1:" + std::to_string(smtpPort) +
                      "\nLOGFILE=bench.log\nLOG_LEVEL=1\nDefaultRecipient=desk@example.com\n" + settings;
    return {std::move(name), std::move(ini),
            {"REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded",
             "CONTENT_LENGTH=" + std::to_string(body.size()), "PATH=/usr/bin:/bin"},
            body};
}

std::string DkimSettings(const std::string& keyFile) {
    return "DKIM_Domain=example.com\nDKIM_Selector=bench\nDKIM_KeyFile=" + keyFile + "\n";
}

}  // namespace

std::vector<BenchCase> MailBenchCases(int smtpPort) {
    return {
        Submission(kMailed, "", "", smtpPort),
        Submission(kDisabled, "&DISABLE_MAIL=1", "", smtpPort),
        Submission(kNoCharset, "", "Charset=\n", smtpPort),
        Submission(kNonAscii, "%C3%BC%E2%80%93", "", smtpPort, "Zo%C3%AB+%E2%80%93+%E6%9D%B1%E4%BA%AC+"),
        Submission(kRsa, "", DkimSettings(MakeKey({"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"})), smtpPort),
        Submission(kEd25519, "", DkimSettings(MakeKey({"-algorithm", "ED25519"})), smtpPort),
        // In the case's own directory: stored, synced twice, delivered and removed each run.
        Submission(kSpooled, "", "SpoolDir=spool\n", smtpPort),
    };
}

// The order within a pair sets the sign: the first case's time minus the second's is reported. The
// plain mailed case is the costlier side in the first two pairs and the baseline in the rest.
std::vector<BenchComparison> MailBenchComparisons() {
    return {
        {"the mail itself", kMailed, kDisabled},
        {"charset handling for ASCII mail", kMailed, kNoCharset},
        {"quoted-printable and encoded words", kNonAscii, kMailed},
        {"DKIM signing, RSA 2048", kRsa, kMailed},
        {"DKIM signing, Ed25519", kEd25519, kMailed},
        {"the spool (write, fsync, rename, remove)", kSpooled, kMailed},
    };
}
