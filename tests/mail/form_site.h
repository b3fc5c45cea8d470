// A site for whole submissions through the formgate program: a run directory with QUILPT.ini for
// an SMTP server (its own temporary and PGP directories, log level 15 in the directory, recipients
// @y.org allowed), more settings on request, and a POST of form fields as a web server would send
// it; helpers to read a message's summary.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

std::string UrlEncode(const std::string& text);

class FormSite {
public:
    // SMTP=127.0.0.1:port and a PGP directory.
    explicit FormSite(int smtpPort, const std::string& pgpDirectory = "", const std::string& tempDirectory = "");
    // SMTP=smtp and further lines of section [Quillpost] (each ending in a line end); they come
    // first, so they win over the keys above (the first of two equal keys counts).
    FormSite(const std::string& smtp, const std::string& moreSettings);

    // Appends "key=value" lines to the section.
    void AddSettings(const std::string& lines) const;
    // With more "NAME=value" entries of the environment when given.
    fgtest::ProgramResult Post(const std::vector<std::pair<std::string, std::string>>& fields,
                               const std::vector<std::string>& moreEnvironment = {}) const;
    // Names of the *.TMP files left in the directory.
    std::vector<std::string> TempFiles() const;
    std::string Log() const;

    const fgtest::TempDir& Dir() const { return dir_; }

private:
    void WriteIni(const std::string& smtp, const std::string& tempDirectory, const std::string& pgpDirectory,
                  const std::string& moreSettings) const;

    fgtest::TempDir dir_;
};

bool Has(const std::vector<std::string>& lines, const std::string& line);
// The rest of each line that begins with the prefix.
std::vector<std::string> WithPrefix(const std::vector<std::string>& lines, const std::string& prefix);
