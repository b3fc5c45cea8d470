/*
 * Judges one need after another for the web server's user and prints a line for each one the
 * settings ask for. Each Report function returns true without printing when its setting is not in
 * use; otherwise it works out a problem text and hands it to Line, where an empty text means good.
 * ReportNeeds joins the results, and the shared linesShown tells it whether a line was printed.
 * SendmailProblem only returns its text, so it can be used without printing.
 */
#include "formgate/ctl/check_needs.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "formgate/base/secret_file.h"
#include "formgate/flow/captcha_check.h"
#include "formgate/mail/dkim/dkim_signer.h"
#include "formgate/request/settings.h"

namespace {

// Counted by Line and read by ReportNeeds; it counts over the whole process, not per call.
int linesShown = 0;

// One line: what is good, or FAILED and the problem; returns whether it was good.
bool Line(const char* what, const std::string& subject, const std::string& problem, const std::string& good) {
    ++linesShown;
    if (problem.empty()) {
        std::printf("  %-20s %s: %s\n", what, subject.c_str(), good.c_str());
    } else {
        std::printf("  %-20s %s: FAILED: %s\n", what, subject.c_str(), problem.c_str());
    }
    return problem.empty();
}

// Returns a problem in the form Line expects. Callers ask only when their earlier checks found
// nothing, so the more basic problem is the one shown.
std::string Unreadable(const Account& webUser, const std::string& path) {
    if (MayAccess(webUser, path, Access::kRead)) return {};
    return "the web server's user " + webUser.name + " cannot read it";
}

bool ReportDkim(const Settings& settings, const Account& webUser) {
    const DkimSettings dkim{settings.dkimDomain, settings.dkimSelector, settings.dkimKeyFile};
    if (!dkim.Requested()) return true;
    std::string error;
    std::unique_ptr<DkimSigner> signer = DkimSigner::Load(dkim, error);
    // Load reads the key as the user who runs formgatectl, perhaps root, so a key that loads here
    // may still be closed to the web server's user.
    if (error.empty()) error = Unreadable(webUser, settings.dkimKeyFile);
    return Line("DKIM key", settings.dkimKeyFile.empty() ? "(DKIM_KeyFile not set)" : settings.dkimKeyFile, error,
                "signs as " + settings.dkimSelector + "._domainkey." + settings.dkimDomain);
}

bool ReportCaptcha(const Settings& settings, const Account& webUser) {
    if (settings.captchaVerifyUrl.empty()) return true;
    std::string secret;
    std::string error;
    ReadCaptchaSecret(settings.captchaSecretFile, secret, error);
    if (error.empty()) error = Unreadable(webUser, settings.captchaSecretFile);
    // Looked at last, so it shows only when the secret itself raised no problem.
    if (error.empty() && settings.captchaField.empty()) error = "CaptchaField is not set: every form would be refused";
    return Line("CAPTCHA secret", settings.captchaSecretFile.empty() ? "(CaptchaSecretFile not set)" : settings.captchaSecretFile,
                error, "readable");
}

bool ReportWebhookSecret(const Settings& settings, const Account& webUser) {
    // The secret is optional: webhooks without a secret file pass silently, and a secret file
    // without webhooks is not looked at.
    if (settings.webhooks.empty() || settings.webhookSecretFile.empty()) return true;
    std::string secret;
    std::string error;
    ReadSecretFile(settings.webhookSecretFile, secret, error);
    if (error.empty()) error = Unreadable(webUser, settings.webhookSecretFile);
    return Line("webhook secret", settings.webhookSecretFile, error, "readable");
}

// Matters only when a login name is set. The file is judged by its mode and access alone; its
// content is not read here.
bool ReportPasswordFile(const Settings& settings, const Account& webUser) {
    if (settings.smtpUser.empty()) return true;
    std::string problem;
    struct stat status {};
    if (settings.smtpPasswordFile.empty()) {
        problem = "SMTP_PasswordFile is not set";
    } else if (stat(settings.smtpPasswordFile.c_str(), &status) != 0) {
        problem = "it does not exist";
    } else if ((status.st_mode & S_IROTH) != 0) {
        // Mode 0644 has the others-read bit 0004 and ends here; 0640 goes on to the access test.
        problem = "others may read it: chmod o-r it";
    } else {
        problem = Unreadable(webUser, settings.smtpPasswordFile);
    }
    return Line("password file", settings.smtpPasswordFile.empty() ? "(not set)" : settings.smtpPasswordFile, problem,
                "readable");
}

bool ReportSpool(const Settings& settings, const Account& webUser) {
    if (settings.spoolDir.empty()) return true;
    std::string problem;
    struct stat status {};
    // front() needs a path that is not empty, which the return above ensures.
    if (settings.spoolDir.front() != '/') {
        problem = "not an absolute path: formgate and the queue run start in different directories";
    } else if (stat(settings.spoolDir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        problem = "no such directory";
    } else if (!MayAccess(webUser, settings.spoolDir, Access::kWrite) ||
               !MayAccess(webUser, settings.spoolDir, Access::kExecute)) {
        // Making files in a directory takes write and search permission together, so lacking
        // either one is a failure.
        problem = "the web server's user " + webUser.name + " cannot write it: every form would fail";
    } else if ((status.st_mode & S_IRWXO) != 0) {
        // One bit for others is enough: 0751 leaves 1 under S_IRWXO and is shown as 751, while
        // 0750 passes. The mask 0777 drops the set-id and sticky bits, so three digits and the
        // terminator fit in the buffer.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(status.st_mode & 0777));
        problem = std::string("others may enter it (mode ") + mode + "): chmod o-rwx it";
    }
    return Line("spool", settings.spoolDir, problem, "writable");
}

}  // namespace

std::string SendmailProblem(const std::string& program, const Account& webUser) {
    struct stat status {};
    // The program must not be empty, or front() is undefined; ReportNeeds calls this only when
    // Sendmail is set.
    if (program.front() != '/') return "not an absolute path; give the program's whole path, e.g. /usr/sbin/sendmail";
    if (stat(program.c_str(), &status) != 0) return "it does not exist";
    if (!S_ISREG(status.st_mode)) return "not a regular file";
    if (!MayAccess(webUser, program, Access::kExecute)) {
        return "the web server's user " + webUser.name + " cannot execute it";
    }
    const std::string writable = WritablePlaceOf(webUser, program);
    if (!writable.empty()) {
        return "the web server's user " + webUser.name + " can write " + writable +
               ", so it could change the program that runs for every mail";
    }
    return {};
}

bool ReportNeeds(const Settings& settings, const Account& webUser) {
    std::printf("What a submission needs, for the web server's user %s:\n", webUser.name.c_str());
    bool ok = ReportDkim(settings, webUser);
    // The call stands left of && so that it runs even when ok is already false; the other way
    // round, one failed need would hide the lines of those after it.
    ok = ReportCaptcha(settings, webUser) && ok;
    ok = ReportWebhookSecret(settings, webUser) && ok;
    ok = ReportPasswordFile(settings, webUser) && ok;
    ok = ReportSpool(settings, webUser) && ok;
    if (!settings.sendmail.empty()) {
        ok = Line("Sendmail program", settings.sendmail, SendmailProblem(settings.sendmail, webUser),
                  "executable, and not writable by " + webUser.name) && ok;
    }
    if (linesShown == 0) std::printf("  nothing beyond the files (no DKIM key, CAPTCHA, login, spool or Sendmail)\n");
    return ok;
}
