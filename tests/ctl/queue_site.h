// A site with one spooled mail for formgatectl queue runs: settings in etc/queue.ini, the spool
// (SpoolDir) holding one mail that a Sendmail stand-in (bin/sendmail) did not take yet, the log
// and TEMP. The stand-in notes who ran it and now takes every mail. Made as the test's user, with
// modes that do not depend on the umask.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

class QueueSite {
public:
    QueueSite();

    std::string Dir() const { return dir_.Path(); }
    std::string Path(const std::string& name) const { return dir_ / name; }
    std::string Ini() const { return dir_ / "etc/queue.ini"; }
    std::string Sendmail() const { return dir_ / "bin/sendmail"; }
    std::string Log() const;
    // The mails in new/.
    std::vector<std::string> Waiting() const;
    // Who ran the stand-in; "" when nobody did.
    std::string RanAs() const;

    // formgatectl with these arguments, from the root directory.
    fgtest::ProgramResult Ctl(std::vector<std::string> arguments) const;
    // Every file of the site to the user, as the web server's user holds its own.
    void GiveAllTo(uid_t uid, gid_t gid) const;

private:
    fgtest::TempDir dir_;
};
