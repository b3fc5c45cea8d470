#include "tests/mail/form_site.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tests/support/file_io.h"

std::string UrlEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '@' || c == '.') {
            out.push_back(static_cast<char>(c));
        } else {
            out += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return out;
}

FormSite::FormSite(int smtpPort, const std::string& pgpDirectory, const std::string& tempDirectory) {
    WriteIni("127.0.0.1:" + std::to_string(smtpPort), tempDirectory, pgpDirectory, "");
}

FormSite::FormSite(const std::string& smtp, const std::string& moreSettings) { WriteIni(smtp, "", "", moreSettings); }

void FormSite::WriteIni(const std::string& smtp, const std::string& tempDirectory, const std::string& pgpDirectory,
                        const std::string& moreSettings) const {
    fgtest::WriteFile(dir_ / "QUILPT.ini", "[Quillpost]\n" + moreSettings + "SMTP=" + smtp + "\nTEMP=" +
                                               (tempDirectory.empty() ? dir_.Path() : tempDirectory) +
                                               "\nLOGFILE=" + (dir_ / "formgate.log") +
                                               "\nLOG_LEVEL=15\nAllowedRecipients=@y.org\nPGP_Path=" +
                                               (pgpDirectory.empty() ? dir_ / "pgp" : pgpDirectory) + "\n");
}

void FormSite::AddSettings(const std::string& lines) const {
    fgtest::WriteFile(dir_ / "QUILPT.ini", fgtest::ReadFile(dir_ / "QUILPT.ini") + lines);
}

fgtest::ProgramResult FormSite::Post(const std::vector<std::pair<std::string, std::string>>& fields,
                                     const std::vector<std::string>& moreEnvironment) const {
    std::string body;
    for (const auto& [name, value] : fields) body += (body.empty() ? "" : "&") + name + "=" + UrlEncode(value);
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgate");
    run.environment = {"REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded",
                       "CONTENT_LENGTH=" + std::to_string(body.size()), "PATH=/usr/bin:/bin"};
    run.environment.insert(run.environment.end(), moreEnvironment.begin(), moreEnvironment.end());
    run.input = body;
    run.workingDirectory = dir_.Path();
    return fgtest::RunProgram(run);
}

std::vector<std::string> FormSite::TempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        if (entry.path().extension() == ".TMP") names.push_back(entry.path().filename());
    }
    return names;
}

std::string FormSite::Log() const { return fgtest::ReadFile(dir_ / "formgate.log"); }

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> WithPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.starts_with(prefix)) found.push_back(line.substr(prefix.size()));
    }
    return found;
}
