/*
 * Runs the real formgate program once with a form post while a shell script standing for Sendmail
 * answers 75, so that one mail stays in the spool. The script's answer then becomes 0, and the
 * methods run formgatectl on that spool or read back what the runs left. The steps hand their
 * results on through files in the temporary directory.
 */
#include "tests/ctl/queue_site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/file_io.h"

namespace fs = std::filesystem;

QueueSite::QueueSite() {
    chmod(dir_.Path().c_str(), 0755);
    for (const char* part : {"etc", "bin", "tmp"}) fs::create_directory(dir_ / part);
    // $0 is the script's own path, so its note and its exit status lie beside it, in sendmail.ran
    // and sendmail.status; rewriting the latter changes the answer without touching the program.
    fgtest::WriteFile(Sendmail(), "#!/bin/sh\nid -un > \"$0.ran\"\ncat > /dev/null\nexit $(cat \"$0.status\")\n");
    fgtest::WriteFile(Sendmail() + ".status", "75\n");  // not now: the mail stays in the spool
    const std::string settings = "[Quillpost]\nSpoolDir=" + (dir_ / "spool") + "\nSendmail=" + Sendmail() +
                                 "\nLOGFILE=" + (dir_ / "formgate.log") + "\nLOG_LEVEL=5\nTEMP=" + (dir_ / "tmp") +
                                 "\nAllowedRecipients=@y.org\n";
    // One copy lies in the working directory of the formgate run below, the other at Ini() for
    // formgatectl, so a test can alter the second alone.
    fgtest::WriteFile(dir_ / "QUILPT.ini", settings);
    fgtest::WriteFile(Ini(), settings);
    for (const std::string& directory : {dir_ / "etc", dir_ / "bin", dir_ / "tmp"}) chmod(directory.c_str(), 0755);
    for (const std::string& file : {dir_ / "QUILPT.ini", Ini(), Sendmail() + ".status"}) chmod(file.c_str(), 0644);
    chmod(Sendmail().c_str(), 0755);

    const std::string body = "EMAIL=ann%40x.org&RECIPIENT=bob%40y.org&NAME=Ann";
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgate");
    run.environment = {"REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded",
                       "CONTENT_LENGTH=" + std::to_string(body.size()), "PATH=/usr/bin:/bin"};
    run.input = body;
    run.workingDirectory = dir_.Path();
    const fgtest::ProgramResult result = fgtest::RunProgram(run);
    EXPECT_NE(result.output.find("Form Sent Successfully"), std::string::npos) << result.output << Log();
    EXPECT_EQ(Waiting().size(), 1u) << Log();
    // The setup's own delivery attempt left a note too; without this RanAs() would report it as a
    // later run.
    std::remove((Sendmail() + ".ran").c_str());
    fgtest::WriteFile(Sendmail() + ".status", "0\n");
}

std::string QueueSite::Log() const {
    return fs::exists(dir_ / "formgate.log") ? fgtest::ReadFile(dir_ / "formgate.log") : "";
}

std::vector<std::string> QueueSite::Waiting() const {
    std::vector<std::string> names;
    if (!fs::exists(dir_ / "spool/new")) return names;
    for (const auto& entry : fs::directory_iterator(dir_ / "spool/new")) names.push_back(entry.path().filename());
    // Directory iteration has no set order, and tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string QueueSite::RanAs() const {
    return fs::exists(Sendmail() + ".ran") ? fgtest::ReadFile(Sendmail() + ".ran") : "";
}

fgtest::ProgramResult QueueSite::Ctl(std::vector<std::string> arguments) const {
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgatectl");
    run.arguments = std::move(arguments);
    run.environment = {"PATH=/usr/bin:/bin"};
    run.workingDirectory = "/";
    return fgtest::RunProgram(run);
}

void QueueSite::GiveAllTo(uid_t uid, gid_t gid) const {
    // The iterator does not yield the directory it starts from, hence the separate call after the
    // loop. lchown changes a link itself, not what it leads to.
    for (const auto& entry : fs::recursive_directory_iterator(dir_.Path())) {
        EXPECT_EQ(lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
    }
    EXPECT_EQ(lchown(dir_.Path().c_str(), uid, gid), 0);
}
