/*
 * Points a default mail job at a fresh directory and reads the results back from disk, so a test
 * sees what was really written there.
 */
#include "tests/mail/mail_test_job.h"

#include <algorithm>
#include <filesystem>

#include "formgate/base/log_file.h"
#include "tests/support/file_io.h"

MailTestJob::MailTestJob() {
    InitMailJob(&job);
    job.tempDirectory = dir.Path();
    job.logFile = dir / "mail.log";
    job.logLevel = kLogDetail;
}

std::string MailTestJob::Log() const { return fgtest::ReadFile(job.logFile); }

std::vector<std::string> MailTestJob::TempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        std::string name = entry.path().filename().string();
        if (name.ends_with(".TMP")) names.push_back(name);
    }
    // The directory iterator promises no order, so the names are sorted to let tests compare the
    // whole list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string MailTestJob::WriteTempFile(const std::string& name, const std::string& content) const {
    std::string path = dir / name;
    fgtest::WriteFile(path, content);
    return path;
}
