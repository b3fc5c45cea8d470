// A run directory for whole submissions through the formgate program: QUILPT.ini naming the
// mail server, a log at level 15 in the directory, and posting a form as a web server would.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

class FormSite {
public:
    // SMTP=127.0.0.1:port and a PGP directory.
    explicit FormSite(int smtpPort, const std::string& pgpDirectory = "", const std::string& tempDirectory = "");
    // SMTP=smtp and further lines of section [Quillpost] (each ending in a line end); they come
    // first, so they win over the keys above (the first of two equal keys counts).
    FormSite(const std::string& smtp, const std::string& moreSettings);

    fgtest::ProgramResult Post(const std::vector<std::pair<std::string, std::string>>& fields) const;
    // Names of the *.TMP files left in the directory.
    std::vector<std::string> TempFiles() const;
    std::string Log() const;

    const fgtest::TempDir& Dir() const { return dir_; }

private:
    void WriteIni(const std::string& smtp, const std::string& tempDirectory, const std::string& pgpDirectory,
                  const std::string& moreSettings) const;

    fgtest::TempDir dir_;
};
