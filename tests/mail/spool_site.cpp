/*
 * Drives a form site through its mail spool from both ends: Submit posts a form to the site, and
 * Queue runs formgatectl over the same directory with an INI written for that run. Spool builds
 * the path each helper uses, so the site's settings, the queue's INI and the direct file access
 * agree on one place. Between runs, tests can list files, shift their times, plant copies of a
 * message or compare the Message-IDs waiting with those a server received.
 */
#include "tests/mail/spool_site.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "tests/mail/real_smtp_server.h"
#include "tests/support/file_io.h"

namespace fs = std::filesystem;

std::string Smtp(int port) { return "127.0.0.1:" + std::to_string(port); }

// The setting is added in the body because Spool() needs the directory that the FormSite base sets
// up first.
SpoolSite::SpoolSite(int smtpPort) : FormSite(Smtp(smtpPort), "") { AddSettings("SpoolDir=" + Spool() + "\n"); }

// An empty part gives the spool's root, and "new" or "new/name" gives a directory or file below
// it.
std::string SpoolSite::Spool(const std::string& part) const {
    return Dir() / ("spool" + (part.empty() ? "" : "/" + part));
}

std::vector<std::string> SpoolSite::Files(const std::string& part) const {
    std::vector<std::string> names;
    // A part that has not been created yet counts as empty, where directory_iterator would throw.
    if (!fs::is_directory(Spool(part))) return names;
    for (const auto& entry : fs::directory_iterator(Spool(part))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void SpoolSite::Override(const std::string& line) const {
    std::string ini = Dir() / "QUILPT.ini";
    // The 12 characters cut off are the "[Quillpost]\n" the INI must begin with, so the new line
    // lands directly under a single header. With repeated calls the latest line comes first.
    fgtest::WriteFile(ini, "[Quillpost]\n" + line + "\n" + fgtest::ReadFile(ini).substr(12));
}

fgtest::ProgramResult SpoolSite::Submit(const std::string& mark, const std::vector<std::string>& moreEnvironment) const {
    return Post({{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"SUBJECT", "Order"}, {"MARK", mark}},
                moreEnvironment);
}

std::string SpoolSite::QueueIni(int smtpPort, const std::string& moreSettings) const {
    std::string ini = Dir() / "queue.ini";
    // SMTP= follows moreSettings directly, so each extra line must bring its own newline.
    fgtest::WriteFile(ini, "[Quillpost]\n" + moreSettings + "SMTP=" + Smtp(smtpPort) + "\nSpoolDir=" + Spool() +
                               "\nLOGFILE=" + (Dir() / "formgate.log") + "\nLOG_LEVEL=15\nTEMP=" + Dir().Path() + "\n");
    return ini;
}

fgtest::ProgramResult SpoolSite::Queue(int smtpPort, const std::vector<std::string>& words,
                                       const std::string& moreSettings) const {
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgatectl");
    run.arguments = {"queue", "--ini", QueueIni(smtpPort, moreSettings)};
    run.arguments.insert(run.arguments.end(), words.begin(), words.end());
    run.environment = {"PATH=/usr/bin:/bin"};
    run.workingDirectory = Dir().Path();
    return fgtest::RunProgram(run);
}

void SpoolSite::Age(const std::string& part, std::chrono::seconds by) const {
    for (const std::string& name : Files(part)) {
        fs::path path = Spool(part) + "/" + name;
        std::error_code ignored;  // a file that is gone meanwhile (delivered) needs no ageing
        fs::last_write_time(path, fs::last_write_time(path, ignored) - by, ignored);
    }
}

std::multiset<std::string> SpoolSite::SpooledMessageIds() const {
    std::multiset<std::string> ids;
    for (const std::string& name : Files("new")) {
        std::string text = fgtest::ReadFile(Spool("new/" + name));
        std::size_t at = text.find("\r\nMessage-ID: ");
        // 14 is the length of "\r\nMessage-ID: ", so the id runs from there to the next CR, angle
        // brackets included.
        if (at != std::string::npos) ids.insert(text.substr(at + 14, text.find('\r', at + 14) - at - 14));
    }
    return ids;
}

std::vector<std::string> SpoolSite::SpoolCopies(const std::string& model, int count) const {
    // The Message-ID's 32 hexadecimal digits are replaced by as many of the copy's own, so the
    // length the envelope gives stays right.
    std::size_t at = model.find("\r\nMessage-ID: <") + 15;
    std::vector<std::string> ids;
    fs::create_directories(Spool("new"));
    fs::create_directories(Spool("tmp"));
    long long now = std::time(nullptr);
    for (int i = 0; i < count; ++i) {
        char digits[40];
        // Copy 1 gets 28 zeros and then 5001, exactly the 32 characters replaced in the model,
        // which must hold an id that long.
        std::snprintf(digits, sizeof digits, "%032x", 0x5000 + i);
        std::string copy = model;
        copy.replace(at, 32, digits);
        char id[64];
        // The padded counter makes the sorted order of the names the order of creation.
        std::snprintf(id, sizeof id, "%lld.%09dP1", now, i);
        fgtest::WriteFile(Spool("tmp/" + std::string(id)), copy);
        // Renaming a finished file means that a reader of new/ does not meet a half-written copy.
        fs::rename(Spool("tmp/" + std::string(id)), Spool("new/" + std::string(id)));
        ids.push_back(id);
    }
    return ids;
}

std::multiset<std::string> Received(const RealSmtpServer& server) {
    std::vector<std::string> ids = server.HeaderOfEach("Message-ID");
    // A multiset ignores the order of arrival but keeps duplicates, so a message delivered twice
    // shows.
    return {ids.begin(), ids.end()};
}

bool Complete(const std::string& text) {
    // A file cut short while being written lacks the closing boundary and fails here.
    return text.starts_with("formgate-spool 1\n") && text.ends_with("\r\n--divider--\r\n\r\n");
}
