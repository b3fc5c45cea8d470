#include "tests/mail/form_site.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tests/support/file_io.h"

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

std::string FormBody(const FormFields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) body += (body.empty() ? "" : "&") + name + "=" + UrlEncode(value);
    return body;
}

FormSite::FormSite(int smtpPort, const std::string& pgpDirectory, const std::string& tempDirectory,
                   const std::string& extraIni) {
    WriteIni("", "127.0.0.1:" + std::to_string(smtpPort), pgpDirectory, tempDirectory, extraIni);
}

FormSite::FormSite(const std::string& smtp, const std::string& leadingIni) { WriteIni(leadingIni, smtp, "", "", ""); }

void FormSite::WriteIni(const std::string& leadingIni, const std::string& smtp, const std::string& pgpDirectory,
                        const std::string& tempDirectory, const std::string& extraIni) const {
    std::string ini = "[Quillpost]\n" + leadingIni + "SMTP=" + smtp +
                      "\nTEMP=" + (tempDirectory.empty() ? dir_.Path() : tempDirectory) +
                      "\nLOGFILE=" + (dir_ / "formgate.log") + "\nLOG_LEVEL=15\n";
    if (extraIni.find("AllowedRecipients=") == std::string::npos) ini += "AllowedRecipients=@y.org\n";
    ini += "PGP_Path=" + (pgpDirectory.empty() ? dir_ / "pgp" : pgpDirectory) + "\n" + extraIni;
    fgtest::WriteFile(dir_ / "QUILPT.ini", ini);
}

fgtest::ProgramRun FormSite::PostRun(const std::string& body, const std::vector<std::string>& environment) const {
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgate");
    run.environment = {"REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded",
                       "CONTENT_LENGTH=" + std::to_string(body.size()), "PATH=/usr/bin:/bin"};
    run.environment.insert(run.environment.end(), environment.begin(), environment.end());
    run.input = body;
    run.workingDirectory = dir_.Path();
    return run;
}

fgtest::ProgramResult FormSite::Post(const FormFields& fields, const std::vector<std::string>& environment) const {
    return fgtest::RunProgram(PostRun(FormBody(fields), environment));
}

std::vector<std::string> FormSite::TempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        if (entry.path().extension() == ".TMP") names.push_back(entry.path().filename());
    }
    return names;
}

std::string FormSite::Log() const { return fgtest::ReadFile(dir_ / "formgate.log"); }
