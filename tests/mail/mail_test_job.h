// A mail job for tests: defaults, its temporary directory and its log file (level 15) in a fresh
// test directory, and the helpers to read the log and list the temporary files left behind.
#pragma once

#include <string>
#include <vector>

#include "formgate/base/mail_job.h"
#include "tests/support/temp_dir.h"

struct MailTestJob {
    MailTestJob();

    std::string Log() const;
    // Names of the *.TMP files in the job's temporary directory.
    std::vector<std::string> TempFiles() const;
    // Writes a file in the temporary directory and returns its path.
    std::string WriteTempFile(const std::string& name, const std::string& content) const;

    fgtest::TempDir dir;
    MailJob job;
};
