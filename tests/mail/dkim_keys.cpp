#include "tests/mail/dkim_keys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/mail/python_oracle.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"

namespace {

std::string Run(const std::string& program, const std::vector<std::string>& arguments) {
    fgtest::ProgramRun run;
    run.program = program;
    run.arguments = arguments;
    run.environment = {"PATH=/usr/bin:/bin"};
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    EXPECT_EQ(result.exitStatus, 0) << program << ": " << result.errors;
    return result.output;
}

}  // namespace

DkimTestKey MakeDkimKey(const std::string& directory, const std::string& type, int rsaBits) {
    DkimTestKey key{directory + "/" + type + ".pem", directory + "/" + type + ".txt"};
    if (type == "rsa") {
        Run("/usr/bin/openssl", {"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:" + std::to_string(rsaBits),
                                 "-out", key.keyFile});
    } else {
        Run("/usr/bin/openssl", {"genpkey", "-algorithm", "ED25519", "-out", key.keyFile});
    }
    chmod(key.keyFile.c_str(), 0600);
    std::string der = directory + "/" + type + ".der";
    Run("/usr/bin/openssl", {"pkey", "-in", key.keyFile, "-pubout", "-outform", "DER", "-out", der});
    // RSA publishes the whole public key structure, Ed25519 the bare 32 bytes at its end.
    std::string record = RunPython(
        "import sys, base64\n"
        "der = sys.stdin.buffer.read()\n"
        "k = '" + type + "'\n"
        "p = base64.b64encode(der if k == 'rsa' else der[-32:]).decode()\n"
        "sys.stdout.write('v=DKIM1; k=%s; p=%s' % (k, p))\n",
        fgtest::ReadFile(der));
    fgtest::WriteFile(key.recordFile, record);
    return key;
}

std::string VerifyDkim(const std::string& directory, const std::string& message, const DkimTestKey& key) {
    std::string path = directory + "/signed.eml";
    fgtest::WriteFile(path, message);
    std::string verdict = Run("/usr/bin/python3", {FG_SOURCE_DIR "/tests/mail/dkim_verify.py", path, key.recordFile});
    while (!verdict.empty() && verdict.back() == '\n') verdict.pop_back();
    return verdict;
}
