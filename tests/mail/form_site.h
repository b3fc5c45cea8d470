// A site for whole submissions through the formgate program: a run directory with QUILPT.ini for
// an SMTP port (its own temporary and PGP directories, log level 15, recipients @y.org allowed),
// more settings on request, and a POST of form fields; helpers to read a message's summary.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

std::string UrlEncode(const std::string& text);

class FormSite {
public:
    explicit FormSite(int smtpPort, const std::string& pgpDirectory = "", const std::string& tempDirectory = "");

    // Appends "key=value" lines to the section.
    void AddSettings(const std::string& lines) const;
    fgtest::ProgramResult Post(const std::vector<std::pair<std::string, std::string>>& fields) const;
    std::vector<std::string> TempFiles() const;
    const fgtest::TempDir& Dir() const { return dir_; }

private:
    fgtest::TempDir dir_;
};

bool Has(const std::vector<std::string>& lines, const std::string& line);
// The rest of each line that begins with the prefix.
std::vector<std::string> WithPrefix(const std::vector<std::string>& lines, const std::string& prefix);
