// A site for whole formgate runs: a directory with QUILPT.ini pointing at a given SMTP port (log
// level 15 into formgate.log, temporary files in the directory, AllowedRecipients=@y.org unless
// the extra settings say otherwise), form posts into it as a web server makes them, and the
// helpers that read a received mail's summary lines.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Whether a summary line is among `lines`.
bool Has(const std::vector<std::string>& lines, const std::string& line);

// The rest of each line that begins with `prefix`, in order.
std::vector<std::string> WithPrefix(const std::vector<std::string>& lines, const std::string& prefix);

// Percent-encoding of every byte but letters, digits, '@' and '.'.
std::string UrlEncode(const std::string& text);

// The urlencoded body of a form post.
std::string FormBody(const FormFields& fields);

class FormSite {
public:
    // `extraIni`: further "Key=value\n" lines of the [Quillpost] section.
    explicit FormSite(int smtpPort, const std::string& pgpDirectory = "", const std::string& tempDirectory = "",
                      const std::string& extraIni = "");
    // SMTP=smtp (a name, [IPv6] or host:port); `leadingIni` lines stand before all others, so they
    // win over the defaults above (the first of two equal keys counts).
    FormSite(const std::string& smtp, const std::string& leadingIni);

    // A POST; `environment` adds CGI variables (HTTP_REFERER, say).
    fgtest::ProgramResult Post(const FormFields& fields, const std::vector<std::string>& environment = {}) const;
    // The run a POST of this body would be, for callers that start it themselves.
    fgtest::ProgramRun PostRun(const std::string& body, const std::vector<std::string>& environment = {}) const;

    std::vector<std::string> TempFiles() const;
    std::string Log() const;
    const fgtest::TempDir& Dir() const { return dir_; }

private:
    void WriteIni(const std::string& leadingIni, const std::string& smtp, const std::string& pgpDirectory,
                  const std::string& tempDirectory, const std::string& extraIni) const;

    fgtest::TempDir dir_;
};
