/*
 * Reports the state of the spool without delivering or changing a message. RunQueueStatus reads
 * the settings, asks the spool for its waiting and failed entries and the lock file for its
 * holder, then prints either one line for a monitor or a short summary. The exit status carries
 * the verdict only with --check; the summary ends with 0 even when mails have failed.
 */
#include "formgate/ctl/queue_status.h"

#include <cstdio>
#include <ctime>

#include "formgate/base/mail_job.h"
#include "formgate/ctl/ini_location.h"
#include "formgate/ctl/root_guard.h"
#include "formgate/mail/delivery/spool.h"
#include "formgate/request/configuration.h"
#include "formgate/request/settings.h"
#include "platform/directories.h"
#include "platform/presence_lock.h"

namespace {

struct StatusOptions {
    std::string ini;
    bool check = false;
};

bool ParseOptions(const std::vector<std::string>& arguments, StatusOptions& options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--ini" && i + 1 < arguments.size()) {
            options.ini = arguments[++i];
        } else if (arguments[i] == "--check") {
            options.check = true;
        } else {
            std::fprintf(stderr, "formgatectl queue status: unexpected argument '%s'\n"
                                 "usage: formgatectl queue [--ini FILE] status [--check]\n",
                         arguments[i].c_str());
            return false;
        }
    }
    return true;
}

// Rounds down: 119 seconds are shown as "1 min".
std::string Minutes(std::time_t seconds) { return std::to_string(seconds / 60) + " min"; }

}  // namespace

int RunQueueStatus(const std::vector<std::string>& arguments) {
    StatusOptions options;
    if (!ParseOptions(arguments, options)) return 2;
    std::string iniPath = options.ini.empty() ? FindFormgateIni() : options.ini;
    // Has to come before ApplySettings, so that as root a settings file others can change is
    // refused unread.
    if (!MayActAsRoot("queue", {{"the settings file", iniPath}})) return 1;
    MailJob job;
    InitMailJob(&job);
    Settings settings;
    ApplySettings(iniPath, platform::CurrentDirectory(), job, settings);
    if (settings.spoolDir.empty()) {
        // A monitor gets a line of its own kind here, with status 1, so a missing setting does not
        // pass for an empty queue.
        std::printf("%sno SpoolDir is set in %s, so there is no spool\n", options.check ? "QUEUE UNKNOWN: " : "",
                    iniPath.empty() ? "(no QUILPT.ini found)" : iniPath.c_str());
        return 1;
    }
    Spool spool(settings.spoolDir);
    std::vector<std::string> waiting = spool.Waiting();
    std::vector<std::string> failed = spool.Failed();
    std::time_t now = std::time(nullptr);
    // Takes the first ID as the oldest, so it relies on Waiting listing the messages in order of
    // age.
    std::time_t oldest = waiting.empty() ? 0 : now - Spool::CreatedAt(waiting.front());
    pid_t holder = platform::PresenceHolder(spool.ServiceLockPath());
    std::string service = holder != 0 ? "running (pid " + std::to_string(holder) + ")" : "not running";

    if (options.check) {
        // The comparison below is in seconds and strict: with QueueAlertMinutes=30 the limit is
        // 1800, so 1800 s is still OK and 1801 s alerts, though both are shown as "30 min". Failed
        // mails are tested first and alert whatever the age of the waiting ones.
        std::time_t limit = static_cast<std::time_t>(settings.queueAlertMinutes) * 60;
        if (!failed.empty()) {
            std::printf("QUEUE ALERT: %zu mail(s) failed in %s/failed (formgatectl queue list shows why)\n",
                        failed.size(), settings.spoolDir.c_str());
        } else if (!waiting.empty() && oldest > limit) {
            std::printf("QUEUE ALERT: mail %s has waited %s, longer than QueueAlertMinutes=%d; service %s\n",
                        waiting.front().c_str(), Minutes(oldest).c_str(), settings.queueAlertMinutes, service.c_str());
        } else {
            std::printf("QUEUE OK: %zu waiting%s, none failed; service %s\n", waiting.size(),
                        waiting.empty() ? "" : (", the oldest for " + Minutes(oldest)).c_str(), service.c_str());
            return 0;
        }
        return 1;
    }
    std::printf("Spool:   %s\n", settings.spoolDir.c_str());
    std::printf("Waiting: %zu%s\n", waiting.size(),
                waiting.empty() ? "" : (" (the oldest, " + waiting.front() + ", for " + Minutes(oldest) + ")").c_str());
    std::printf("Failed:  %zu%s\n", failed.size(), failed.empty() ? "" : " (formgatectl queue list shows why)");
    std::printf("Service: %s\n", service.c_str());
    return 0;
}
