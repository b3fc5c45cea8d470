/*
 * Runs the check command: it finds the settings, applies them and prints what follows from them,
 * from single keys and files to a trial of the mail path. RunCheck stops early on arguments, a
 * settings file, a user or a form it cannot use; after that the remaining reports run even when
 * one fails, and their results are joined into the exit status. The mail reports work on their own
 * copy of the MailJob, because PrepareTrial replaces its log and temporary directory.
 */
#include "formgate/ctl/check.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/ctl/account_access.h"
#include "formgate/ctl/check_delivery.h"
#include "formgate/ctl/check_mail.h"
#include "formgate/ctl/check_needs.h"
#include "formgate/ctl/check_warnings.h"
#include "formgate/ctl/closest_name.h"
#include "formgate/ctl/ini_location.h"
#include "formgate/ctl/root_guard.h"
#include "formgate/ctl/sections_report.h"
#include "formgate/ctl/shown_setting.h"
#include "formgate/ctl/webhook_check.h"
#include "formgate/ctl/store_report.h"
#include "formgate/mail/smtp/greeting_name.h"
#include "formgate/mail/smtp/esmtp_opening.h"
#include "formgate/mail/delivery/send_form_mail.h"
#include "formgate/mail/delivery/send_with_worker.h"
#include "formgate/mail/smtp/server_connect.h"
#include "formgate/mail/delivery/server_probe.h"
#include "formgate/mail/smtp/smtp_login.h"
#include "formgate/mail/smtp/smtp_session.h"
#include "formgate/mail/message/worker_exit.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/body_limit.h"
#include "formgate/request/configuration.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"
#include "platform/directories.h"
#include "platform/host_name.h"
#include "platform/profile.h"
#include "platform/temp_file.h"

namespace {

struct CheckOptions {
    std::string ini;  // empty: found as formgate finds it
    // Empty: the mail path is tried without a test mail.
    std::string sendTo;
    std::string webUser;  // empty: www-data when there is such a user, else the user running the check
    std::string form;     // empty: every section
};

// Each option takes the next word as its value whatever it looks like, so "--ini --form" makes
// "--form" the settings path. An option that is the last word has no value and ends in the error
// branch. When an option is repeated, the last value stays.
bool ParseOptions(const std::vector<std::string>& arguments, CheckOptions& options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if ((word == "--ini" || word == "--send-to" || word == "--form" || word == "--web-user") &&
            i + 1 < arguments.size()) {
            (word == "--ini" ? options.ini : word == "--form" ? options.form : word == "--web-user" ? options.webUser
                                                                                              : options.sendTo) =
                arguments[++i];
        } else {
            std::fprintf(stderr, "formgatectl check: unexpected argument '%s'\n", word.c_str());
            return false;
        }
    }
    return true;
}

// A file that cannot be opened gives an empty text, with no error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- The settings ----

// The value formgate uses for an absent key; MaxRequestBytes' default follows the body's kind.
std::string DefaultShown(const KnownSetting& known, const Settings& settings) {
    // The key is recognised by the Settings member it fills, not by its name. Its default is two
    // numbers, so the one fallback text of the table cannot show it.
    if (known.number == &Settings::maxRequestBytes) {
        return std::to_string(RequestByteLimit(settings, false)) + " URL-encoded, " +
               std::to_string(RequestByteLimit(settings, true)) + " multipart";
    }
    return std::string(known.fallback);
}

// Every known key with the value formgate uses, then each key of the file formgate ignores.
void ReportSettings(const std::string& iniPath, const Settings& settings) {
    std::vector<platform::ProfileEntry> entries;
    // Without a settings file the entries stay empty, and every known key below is shown with its
    // default.
    if (!iniPath.empty()) entries = platform::ReadProfileSection(iniPath, kIniSection);
    std::printf("Settings of [%s]:\n", kIniSection);
    for (const KnownSetting& known : KnownSettings()) {
        // The search stops at the first entry with that name, in any case of letters, which is the
        // one formgate uses when a key is given twice.
        auto given = std::find_if(entries.begin(), entries.end(), [&](const platform::ProfileEntry& entry) {
            return platform::EqualsIgnoreCase(entry.key, known.name);
        });
        if (given != entries.end()) {
            std::printf("  %-18s = %s\n", std::string(known.name).c_str(),
                        ShownSettingValue(known.name, given->value).c_str());
        } else {
            std::printf("  %-18s = %s (not set: the default)\n", std::string(known.name).c_str(),
                        DefaultShown(known, settings).c_str());
        }
    }
    std::vector<std::string> seen;
    for (const platform::ProfileEntry& entry : entries) {
        // This must be asked before the key is added to `seen`; otherwise each key would match
        // itself and count as repeated.
        bool again = std::any_of(seen.begin(), seen.end(), [&](const std::string& key) {
            return platform::EqualsIgnoreCase(key, entry.key);
        });
        seen.push_back(entry.key);
        if (FindKnownSetting(entry.key) != nullptr) {
            if (again) std::printf("  %s is given again; formgate uses the first one.\n", entry.key.c_str());
            continue;
        }
        std::vector<std::string_view> known;
        for (const KnownSetting& setting : KnownSettings()) known.push_back(setting.name);
        std::printf("  UNKNOWN KEY %s = %s: formgate ignores it%s\n", entry.key.c_str(), entry.value.c_str(),
                    DidYouMean(ClosestName(entry.key, known)).c_str());
    }
}

// ---- Files formgate writes ----

// The path with every link followed; the path itself when it cannot be resolved.
std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// Empty when the user may write there, else the reason.
std::string WriteProblem(const std::string& path, bool directory) {
    // access() answers for the user running the check, not for the account of --web-user. A
    // directory needs search permission as well as write permission before a file can be made in
    // it.
    if (access(path.c_str(), directory ? W_OK | X_OK : W_OK) == 0) return {};
    // A file that does not exist yet is no problem when its directory can take it: for a missing
    // /var/log/f.log the question becomes whether /var/log is writable. The inner call passes true
    // for `directory`, so it cannot recurse again.
    if (!directory && errno == ENOENT) {
        std::size_t slash = path.rfind('/');
        std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        std::string problem = WriteProblem(parent, true);
        return problem.empty() ? std::string() : "cannot be made in " + parent + ": " + problem;
    }
    // errno is still the one set by access(), as no other call was made on this way here.
    return std::strerror(errno);
}

// One line per file; false when a file that formgate must write is not writable.
bool ReportFile(const char* what, const std::string& path, bool directory, bool needed) {
    std::string problem = WriteProblem(path, directory);
    std::printf("  %-20s %s: %s\n", what, path.c_str(), problem.empty() ? "writable" : ("NOT writable (" + problem + ")").c_str());
    // A file that is not needed gets its line too, but it cannot make the check fail.
    return problem.empty() || !needed;
}

bool ReportFiles(const std::string& iniPath, const MailJob& job, const Settings& settings) {
    // A uid without an entry in the user database gives null here, and "?" is shown for it.
    const passwd* user = getpwuid(geteuid());
    std::printf("Files, as user %s (run this as the web server's user to see what formgate sees):\n",
                user != nullptr ? user->pw_name : "?");
    bool ok = true;
    // The device names NUL and CON, in upper or lower case, stand for no file on disk, so there is
    // nothing to test.
    bool logged = job.logFile == "NUL" || job.logFile == "nul" || job.logFile == "CON" || job.logFile == "con";
    // The call stands to the left of && so that it runs and prints its line even when an earlier
    // file has failed.
    if (!logged) ok = ReportFile("log file", job.logFile, false, true) && ok;
    ok = ReportFile("TEMP", job.tempDirectory, true, true) && ok;
    // Printed for information only: with `needed` false the result would be true in any case, so
    // it is not kept.
    ReportFile("template directory", settings.templateDirectory, true, false);
    // The receipt counter replaces its file (the one a link leads to), so that file's directory must
    // take a new file; the directory of the link itself is never written.
    const std::string& counter = settings.receiptCounterFile.empty() ? iniPath : settings.receiptCounterFile;
    // With neither a counter file nor a settings file there is no file to test.
    if (!counter.empty()) {
        ok = ReportFile(counter == iniPath ? "QUILPT.ini" : "receipt counter", counter, false, true) && ok;
        // When /etc/QUILPT.ini is a link to /srv/f/q.ini, the directory tested is /srv/f and not
        // /etc.
        const std::string target = ResolvedPath(counter);
        std::size_t slash = target.rfind('/');
        ok = ReportFile("its directory", slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash),
                        true, true) && ok;
    }
    return ok;
}

// ---- The mail path ----

// One step of the mail path and the status line that shows it was passed (none: the end of the
// conversation shows it).
struct Step {
    const char* name;
    const char* marker;
};

// The steps must stand in the order of the conversation, because ReportSmtpPath matches them
// against the status lines in one pass forward. With STARTTLS, ESMTP, a login and a test mail the
// list is: connect, greeting and EHLO, STARTTLS and TLS, EHLO inside TLS, login, test mail.
std::vector<Step> StepsOf(const MailJob& job, bool testMail) {
    std::vector<Step> steps = {{"connect", "Connected to Server"}};
    bool login = !job.smtpUser.empty();
    if (job.security == SmtpSecurity::kTls) steps.push_back({"TLS", "TLS: "});
    if (WantsEsmtp(job)) {
        steps.push_back({"greeting and EHLO", "EHLO capabilities: "});
    } else {
        steps.push_back({"greeting and HELO", nullptr});
    }
    if (job.security == SmtpSecurity::kStartTls) {
        steps.push_back({"STARTTLS and TLS", "TLS: "});
        // This is the same marker as for the first EHLO. The two are told apart by order alone: a
        // matched status line is used up, so this step needs a second one after the TLS line.
        steps.push_back({"EHLO inside TLS", "EHLO capabilities: "});
    }
    if (login) steps.push_back({"login", "Logged in as "});
    if (testMail) steps.push_back({"test mail", nullptr});
    return steps;
}

// The messages of the log's entries, without their stamps.
std::string LogMessages(const std::string& log) {
    // A message starts after "] " and runs up to the next line that begins with "[", so one of
    // several lines stays whole: "[t] a\nb\n[t] c\n" becomes "    a\nb\n    c\n". Only its first
    // line is indented.
    std::string messages;
    std::size_t at = 0;
    while ((at = log.find("] ", at)) != std::string::npos) {
        at += 2;
        std::size_t next = log.find("\n[", at);
        std::size_t end = next == std::string::npos ? log.size() : next + 1;
        messages += "    " + log.substr(at, end - at);
        at = end;
    }
    // Ends the text with a line end, so that whatever is printed next starts on a line of its own.
    if (!messages.empty() && messages.back() != '\n') messages += '\n';
    return messages;
}

// The job of a trial: its log in a file of its own (shown when the trial fails), its files in the
// system's temporary directory, which the user running the check can write.
bool PrepareTrial(MailJob& job, std::string& logPath) {
    std::string error;
    // The file is made before the job is touched: on failure the job is unchanged and there is
    // nothing to remove. On success the caller must call TakeLog once the trial is over, or the
    // file stays behind.
    logPath = platform::CreateTempFile(platform::SystemTempDirectory(), "CHK", error);
    if (logPath.empty()) {
        std::printf("  FAILED: no file for the trial's log in %s: %s\n", platform::SystemTempDirectory().c_str(),
                    error.c_str());
        return false;
    }
    job.logFile = logPath;
    job.logLevel = kLogFailure;
    job.tempDirectory = platform::SystemTempDirectory();
    job.connectTimeLimit = kSendConnectLimitSeconds;
    return true;
}

std::string TakeLog(const std::string& logPath) {
    // The log is read before its file is removed, so call this only after the last entry of the
    // trial has been written; a second call would find nothing.
    std::string log = ReadText(logPath);
    std::remove(logPath.c_str());
    return LogMessages(log);
}

// With Sendmail set formgate hands every mail to that program and never speaks SMTP.
bool ReportSendmailPath(MailJob job, const Settings& settings, const std::string& sendTo, const Account& webUser) {
    std::printf("Mail path: the Sendmail program %s takes every mail (formgate speaks no SMTP)\n",
                settings.sendmail.c_str());
    // The program is judged for the web server's account. When there is a problem the check ends
    // here, before a log file is made or a mail is handed over.
    const std::string problem = SendmailProblem(settings.sendmail, webUser);
    if (!problem.empty()) {
        std::printf("Result: FAILED at step \"Sendmail program\": %s.\n", problem.c_str());
        return false;
    }
    if (sendTo.empty()) {
        std::printf("Result: the mail path works as far as it can be seen without a mail; --send-to ADDRESS hands "
                    "the program a test mail.\n");
        return true;
    }
    std::string logPath;
    if (!PrepareTrial(job, logPath)) return false;
    const bool sent = SendCheckMail(job, settings, sendTo);
    // Taken whether or not the mail was sent, because TakeLog also deletes the file; the text is
    // shown only after a failure.
    const std::string log = TakeLog(logPath);
    if (sent) {
        std::printf("Result: the mail path works, the Sendmail program took the test mail to %s.\n", sendTo.c_str());
        return true;
    }
    std::printf("Result: FAILED at step \"Sendmail program\":\n%s", log.c_str());
    return false;
}

bool ReportSmtpPath(MailJob job, const Settings& settings, const std::string& sendTo) {
    std::printf("Mail path:\n");
    std::string logPath;
    if (!PrepareTrial(job, logPath)) return false;
    std::vector<std::string> status;
    // The job holds a pointer to this local list, which the loop over the steps reads afterwards.
    // The job is this function's own copy, so the caller's job never points here.
    job.statusList = &status;
    const std::string greeting = GreetingName(job, platform::FullyQualifiedHostName());
    std::printf("  %-18s %s\n", "greeting name",
                greeting.empty() ? "the address of this end of the connection, e.g. [192.0.2.1]" : greeting.c_str());

    std::string host;
    int port = 0;
    ServerHostPort(job, host, port);
    std::vector<platform::IpAddress> addresses;
    int code = 0;
    // Names the step about to run, so it is already right when a WorkerExit is thrown: "password
    // file" at first, "resolution" once the password has been read.
    std::string failedStep = "password file";
    try {
        // Without a user name there is no login, so the password file is not read and cannot fail
        // the check.
        if (!job.smtpUser.empty()) ReadPasswordFile(job);
        failedStep = "resolution";
        addresses = ServerAddresses(job, host);
    } catch (const WorkerExit& exit) {
        code = exit.code;
    }
    // The code is still 0 when nothing was thrown; otherwise the server is not contacted and
    // failedStep keeps its name.
    if (code == 0) {
        std::string list;
        for (const platform::IpAddress& address : addresses) list += (list.empty() ? "" : ", ") + address.Text();
        std::printf("  %-18s %s -> %s\n", "resolution", host.c_str(), list.c_str());
        // Without an address the server is only probed. SendCheckMail answers just yes or no,
        // which becomes kWorkerSent or kWorkerFailed, so on that way kWorkerStopped and its text
        // about the time limit cannot appear.
        code = sendTo.empty()                             ? ProbeServer(job, kSendLimitSeconds)
               : SendCheckMail(job, settings, sendTo) ? kWorkerSent
                                                       : kWorkerFailed;
        failedStep.clear();
        // `line` only moves forward. Status lines that belong to no step are passed over, and a
        // step whose marker does not come again runs to the end of the list and is the failed one:
        // with a "Connected to Server" line but no "TLS: " line after it, the report names the TLS
        // step.
        std::size_t line = 0;
        for (const Step& step : StepsOf(job, !sendTo.empty())) {
            bool passed = false;
            if (step.marker == nullptr) {
                passed = code == kWorkerSent;
            } else {
                while (line < status.size() && !status[line].starts_with(step.marker)) ++line;
                passed = line < status.size();
            }
            if (!passed) {
                failedStep = step.name;
                break;
            }
            // The increment uses up the matched line, so the next step searches behind it.
            std::printf("  %-18s %s\n", step.name, step.marker != nullptr ? status[line++].c_str() : "ok");
        }
        // Every step has left its mark and the conversation still did not end well, for example
        // when a probe fails after its login was accepted.
        if (failedStep.empty() && code != kWorkerSent) failedStep = "the end of the conversation";
    }
    const std::string log = TakeLog(logPath);
    if (failedStep.empty()) {
        std::printf("Result: the mail path works%s.\n", sendTo.empty() ? "" : (", test mail sent to " + sendTo).c_str());
        return true;
    }
    // The log is printed below the step in either case; only a stop by the time limit gets words
    // of its own.
    std::printf("Result: FAILED at step \"%s\"%s\n%s", failedStep.c_str(),
                code == kWorkerStopped ? ": the server did not answer within the time limit." : ":", log.c_str());
    return false;
}

// The account the answers are given for: the one named, else the package's web server user.
std::optional<Account> WebServerAccount(const std::string& name) {
    // A name that was given has no fallback: an unknown one returns nothing and RunCheck stops,
    // instead of answering for some other account.
    if (!name.empty()) return LookUpAccount(name);
    std::optional<Account> webUser = LookUpAccount("www-data");
    return webUser ? webUser : CurrentAccount();
}

}  // namespace

int RunCheck(const std::vector<std::string>& arguments) {
    CheckOptions options;
    if (!ParseOptions(arguments, options)) return 2;
    std::string iniPath = options.ini;
    // Finding no file in the search is no error, since formgate then runs on its defaults. A file
    // named with --ini must be readable, or the check ends with status 1.
    if (iniPath.empty()) {
        std::string formgateDirectory = FormgateDirectory();
        iniPath = FindFormgateIni();
        std::printf("Initialisation file: %s\n  (searched as formgate in %s would: its directory, the current directory, "
                    "/etc, PATH)\n",
                    iniPath.empty() ? "none found; formgate uses its defaults" : iniPath.c_str(),
                    formgateDirectory.c_str());
    } else if (access(iniPath.c_str(), R_OK) != 0) {
        std::printf("Initialisation file: %s cannot be read: %s\nResult: FAILED at step \"settings\".\n", iniPath.c_str(),
                    std::strerror(errno));
        return 1;
    } else {
        std::printf("Initialisation file: %s\n", iniPath.c_str());
    }

    // The settings name the files this reads and the server it sends them to.
    if (!MayActAsRoot("check", {{"the settings file", iniPath}})) return 1;
    MailJob job;
    InitMailJob(&job);
    Settings settings;
    CgiRequest request;
    // This reads the settings file, so it must come after the root guard for that file, and after
    // InitMailJob has prepared the job. The guard for the Sendmail program can only follow it, as
    // the program's path comes from these settings.
    ApplyConfiguration(iniPath, platform::CurrentDirectory(), job, request, settings);
    // The test mail of --send-to goes to the Sendmail program, when one is set.
    if (!options.sendTo.empty() && !MayActAsRoot("check", {{"the Sendmail program", settings.sendmail}})) return 1;
    if (!iniPath.empty() && ResolvedPath(iniPath) != iniPath) {
        std::printf("  (a link to %s)\n", ResolvedPath(iniPath).c_str());
    }
    // Looked up before the reports, because needs, warnings and the Sendmail path are judged for
    // this account. Only a name given with --web-user can fail here: the search without a name
    // ends in CurrentAccount, which gives an account even for a uid without an entry.
    std::optional<Account> webUser = WebServerAccount(options.webUser);
    if (!webUser) {
        std::printf("Result: FAILED at step \"settings\": there is no user %s.\n", options.webUser.c_str());
        return 2;
    }

    ReportSettings(iniPath, settings);
    if (!ReportSections(iniPath, settings, options.form)) {
        // Collects the names of the form sections there are, so that the message can list them
        // beside the one that was not found.
        std::string forms;
        for (const FormSection& form : settings.forms) forms += (forms.empty() ? "" : ", ") + form.name;
        std::printf("Result: FAILED at step \"form\": there is no section [%s %s]%s%s.\n",
                    std::string(kFormSectionWord).c_str(), options.form.c_str(),
                    forms.empty() ? "; the file has no form sections" : "; its forms are ", forms.c_str());
        return 1;
    }
    // Each result goes into a variable of its own instead of one chain of &&, so that a failed
    // report does not keep the later ones from running.
    bool filesOk = ReportFiles(iniPath, job, settings);
    bool needsOk = ReportNeeds(settings, *webUser);
    bool storeOk = ReportStore(settings);
    // The warnings and the delivery report have no part in the exit status.
    ReportWarnings(settings, iniPath, *webUser);
    ReportDelivery(settings);
    // Just one of the two mail paths is tried, and a Sendmail program that is set takes precedence
    // over SMTP.
    bool mailOk = settings.sendmail.empty() ? ReportSmtpPath(job, settings, options.sendTo)
                                            : ReportSendmailPath(job, settings, options.sendTo, *webUser);
    bool webhooksOk = ReportWebhooks(settings, options.form, !options.sendTo.empty());
    // These lines repeat the failures at the end, since the mail path and its log may stand
    // between them and their details.
    if (!filesOk) std::printf("Result: FAILED at step \"files\": formgate cannot write a file it needs (see above).\n");
    if (!needsOk) std::printf("Result: FAILED at step \"needs\": every submission would fail (see above).\n");
    if (!webhooksOk) std::printf("Result: FAILED at step \"webhooks\": a webhook does not work (see above).\n");
    // A failed store report has no closing line here but still makes the status 1; the mail path
    // has printed its own result already.
    return filesOk && needsOk && storeOk && mailOk && webhooksOk ? 0 : 1;
}
