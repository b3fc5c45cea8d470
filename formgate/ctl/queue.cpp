/*
 * Does the one-shot work on the spool: delivering what is due, and listing, retrying or dropping
 * entries. RunQueue splits off serve and status, parses the options, applies the settings and
 * builds a Queue, which holds the spool, route, signer and recorder for that command. Run and a
 * retry share Deliver, but Run goes through turns that may find an entry not yet due, whereas a
 * retry locks the entry and attempts it at once. The root guard must pass for the settings file
 * before it is read, and for the paths it names before the Queue is built.
 */
#include "formgate/ctl/queue.h"

#include <cstdio>
#include <ctime>

#include "formgate/base/mail_job.h"
#include "formgate/ctl/ini_location.h"
#include "formgate/ctl/queue_serve.h"
#include "formgate/ctl/queue_status.h"
#include "formgate/ctl/root_guard.h"
#include "formgate/ctl/store_retention.h"
#include "formgate/mail/delivery/delivery_record.h"
#include "formgate/mail/delivery/delivery_route.h"
#include "formgate/mail/delivery/delivery_signer.h"
#include "formgate/mail/delivery/spool.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/configuration.h"
#include "formgate/request/configured_store.h"
#include "formgate/request/settings.h"
#include "formgate/webhook/spool_entry_delivery.h"
#include "platform/ascii.h"
#include "platform/directories.h"
#include "platform/durable_file.h"

namespace {

// A file in tmp/ this old was left by a run that was killed: no run writes that long.
constexpr std::time_t kTemporaryMaxAge = 3600;

// An empty ini makes RunQueue search for the file with FindFormgateIni.
struct QueueOptions {
    std::string ini;
    std::string action;  // run, list, retry or drop
    std::string id;      // of retry and drop; "--all" for retry --all
};

// The action must come before its ID, while --ini FILE may stand before, between or after them.
// Each false return has already printed its reason, and RunQueue turns it into status 2.
bool ParseOptions(const std::vector<std::string>& arguments, QueueOptions& options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--ini" && i + 1 < arguments.size()) {
            options.ini = arguments[++i];
        } else if (options.action.empty() && (word == "run" || word == "list" || word == "retry" || word == "drop")) {
            options.action = word;
        } else if ((options.action == "retry" || options.action == "drop") && options.id.empty() &&
                   (word != "--all" || options.action == "retry")) {
            // The word --all is taken only for retry; "drop --all" ends as an unexpected argument,
            // so one command cannot drop every entry.
            options.id = word;
        } else {
            std::fprintf(stderr, "formgatectl queue: unexpected argument '%s'\n", word.c_str());
            return false;
        }
    }
    bool needsId = options.action == "retry" || options.action == "drop";
    // The need for an ID and its presence must agree: a bare "retry" compares true with false and
    // gets the usage line.
    if (options.action.empty() || needsId != !options.id.empty()) {
        std::fprintf(stderr, "usage: formgatectl queue [--ini FILE] run|list|retry ID|retry --all|drop ID|status [--check]|serve\n");
        return false;
    }
    // The id becomes a file name in the spool's directories: only the spool's own form is one.
    if (!options.id.empty() && options.id != "--all" && !Spool::IsId(options.id)) {
        std::fprintf(stderr,
                     "formgatectl queue: '%s' is not a spool id; ids look like 1767400000.123456789P4242 "
                     "(formgatectl queue list shows them)\n",
                     options.id.c_str());
        return false;
    }
    return true;
}

// What a queue command acts on: every command reads and changes the spool; one that delivers also
// starts the Sendmail program, writes the log and makes temporary files.
std::vector<GuardedPath> GuardedPaths(const std::string& action, const Settings& settings, const MailJob& job) {
    std::vector<GuardedPath> paths = DirectoryTree("the spool", settings.spoolDir);
    if (action == "run" || action == "retry") {
        paths.push_back({"the Sendmail program", settings.sendmail});
        // NUL and CON are device names and not files, so there is no path to guard.
        if (!platform::EqualsIgnoreCase(job.logFile, "NUL") && !platform::EqualsIgnoreCase(job.logFile, "CON")) {
            paths.push_back({"the log file", job.logFile});
        }
        paths.push_back({"the TEMP directory", job.tempDirectory});
    }
    return paths;
}

// Shows at most two units, each rounded down: 59 seconds give 0m, 3900 give 1h05m and 93600 give
// 1d02h.
std::string Age(std::time_t seconds) {
    char text[32];
    if (seconds < 3600) {
        std::snprintf(text, sizeof text, "%ldm", static_cast<long>(seconds / 60));
    } else if (seconds < 86400) {
        std::snprintf(text, sizeof text, "%ldh%02ldm", static_cast<long>(seconds / 3600),
                      static_cast<long>(seconds % 3600 / 60));
    } else {
        std::snprintf(text, sizeof text, "%ldd%02ldh", static_cast<long>(seconds / 86400),
                      static_cast<long>(seconds % 86400 / 3600));
    }
    return text;
}

// Keeps references to the settings and the job, so both must outlive it, as the locals of RunQueue
// do. The route and the signer are made once and serve every entry the command delivers.
class Queue {
public:
    Queue(const Settings& settings, MailJob& job)
        : settings_(settings), job_(job), spool_(settings.spoolDir), route_(SingleRunRoute(settings)), signer_(settings),
          recorder_(job, settings) {}

    int Run() {
        // The age limit spares temporary files that another process may be writing at this moment.
        int cleaned = spool_.CleanTemporary(std::time(nullptr) - kTemporaryMaxAge);
        // Indexed by the number of a SpoolOutcome. The summary below and kWords in Report both
        // rely on delivered, kept and failed being 0, 1 and 2, so a change to that enum must be
        // carried through to them.
        int counts[3] = {0, 0, 0};
        int notDue = 0;
        for (const std::string& id : spool_.Waiting()) {
            // The delivery goes in as a callback and the recorder along with it, so Run makes no
            // recorder call of its own, unlike Attempt.
            SpoolTurn turn = TakeNotedTurn(job_, settings_, spool_, id, [&] { return Deliver(id); }, recorder_);
            if (turn == SpoolTurn::kNotDue) ++notDue;
            // Only turns that ended in an outcome are counted and reported here; kNotDue has its
            // own counter, and other results pass silently.
            if (turn != SpoolTurn::kDelivered && turn != SpoolTurn::kKept && turn != SpoolTurn::kFailed) continue;
            SpoolOutcome outcome = turn == SpoolTurn::kDelivered ? SpoolOutcome::kDelivered
                                   : turn == SpoolTurn::kKept    ? SpoolOutcome::kKept
                                                                 : SpoolOutcome::kFailed;
            ++counts[static_cast<int>(outcome)];
            Report(id, outcome);
        }
        // A timer runs this every minute: an empty spool leaves no line in its journal.
        if (counts[0] + counts[1] + counts[2] + notDue + cleaned == 0) return 0;
        std::printf("queue run: %d delivered, %d kept for later, %d failed, %d not yet due; %d old temporary files "
                    "removed\n",
                    counts[0], counts[1], counts[2], notDue, cleaned);
        // Zero even when entries were kept or failed: the printed lines tell of them, the status
        // does not.
        return 0;
    }

    // Takes no lock, so an entry may change or leave the spool between being listed and being
    // read.
    int List() const {
        std::time_t now = std::time(nullptr);
        std::printf("%-28s %-7s %-8s %-30s %s\n", "ID", "AGE", "ATTEMPTS", "RECIPIENTS", "LAST ERROR");
        for (const std::string& id : spool_.Waiting()) {
            SpoolEnvelope envelope;
            spool_.Open(id, envelope);
            SpoolState state = spool_.State(id);
            std::printf("%-28s %-7s %-8d %-30s %s\n", id.c_str(), Age(now - Spool::CreatedAt(id)).c_str(),
                        state.attempts, SpoolEntryDestination(envelope).c_str(), state.lastError.c_str());
        }
        for (const std::string& id : spool_.Failed()) {
            std::printf("%-28s %-7s %-8s %-30s failed: %s\n", id.c_str(), Age(now - Spool::CreatedAt(id)).c_str(), "-",
                        SpoolEntryDestination(spool_.FailedEnvelope(id)).c_str(), spool_.Reason(id).c_str());
        }
        return 0;
    }

    // With --all only waiting entries are walked; one in failed/ must be named by its ID. The
    // statuses are or-ed, so a single undelivered entry makes the result 1 while the others still
    // get their attempt.
    int Retry(const std::string& which) {
        if (which != "--all") return RetryOne(which);
        int status = 0;
        for (const std::string& id : spool_.Waiting()) status |= RetryOne(id);
        return status;
    }

    int Drop(const std::string& id) {
        platform::FileInUse lock;
        // The lock keeps a delivery from working on the entry while it is removed. When it cannot
        // be had, the ID may belong to failed/, which is tried next; only when both fail is the
        // result 1.
        if (spool_.Lock(id, lock)) {
            // Has to be read before Remove takes away the entry it comes from, because the
            // recorder needs it afterwards.
            const std::string messageId = SpooledMessageId(spool_, id);
            spool_.Remove(id);
            recorder_.Record(messageId, DeliveryState::kFailed);  // it will never be delivered now
        } else if (!spool_.RemoveFailed(id)) {
            std::fprintf(stderr, "formgatectl queue: no mail or webhook %s in the spool (or it is being sent just now)\n",
                         id.c_str());
            return 1;
        }
        std::printf("%s: dropped\n", id.c_str());
        return 0;
    }

private:
    // Expects the caller to hold the entry's lock, as RetryOne does. The message ID is fetched
    // before the delivery, since the entry may have left the waiting spool afterwards.
    SpoolOutcome Attempt(const std::string& id) {
        const std::string messageId = SpooledMessageId(spool_, id);
        SpoolOutcome outcome = Deliver(id);
        NoteOutcome(recorder_, messageId, outcome);
        Report(id, outcome);
        return outcome;
    }

    SpoolOutcome Deliver(const std::string& id) { return DeliverSpoolEntry(job_, settings_, spool_, id, *route_, signer_); }

    void Report(const std::string& id, SpoolOutcome outcome) const {
        static const char* const kWords[] = {"delivered", "kept for a later attempt", "moved to failed/"};
        // Each outcome leaves its explanation in another place: a failed entry has a reason, a
        // kept one the last error in its state, and a delivered one needs none.
        std::string detail = outcome == SpoolOutcome::kFailed   ? spool_.Reason(id)
                             : outcome == SpoolOutcome::kKept ? spool_.State(id).lastError
                                                              : "";
        std::printf("%s: %s%s%s\n", id.c_str(), kWords[static_cast<int>(outcome)], detail.empty() ? "" : ": ",
                    detail.c_str());
    }

    int RetryOne(const std::string& id) {
        // A false result is no error, as the entry may be waiting already; the lock below decides
        // whether there is one to try.
        if (spool_.Requeue(id)) std::printf("%s: back from failed/\n", id.c_str());
        platform::FileInUse lock;
        if (!spool_.Lock(id, lock)) {
            std::fprintf(stderr, "formgatectl queue: no mail or webhook %s in the spool (or it is being sent just now)\n",
                         id.c_str());
            return 1;
        }
        // An entry kept for later also gives 1: only a delivery made now counts as success.
        return Attempt(id) == SpoolOutcome::kDelivered ? 0 : 1;
    }

    const Settings& settings_;
    MailJob& job_;
    Spool spool_;
    std::unique_ptr<DeliveryRoute> route_;
    DeliverySigner signer_;
    DeliveryRecorder recorder_;
};

}  // namespace

int RunQueue(const std::vector<std::string>& arguments) {
    // serve and status have files of their own; they get every other argument.
    std::vector<std::string> others;
    std::string action;
    // Takes out the action and gathers the rest, keeping --ini with its file so that FILE is not
    // mistaken for the action. From "--ini a.ini status --check" the action is status, and others
    // holds --ini, a.ini and --check.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--ini" && i + 1 < arguments.size()) {
            others.insert(others.end(), {arguments[i], arguments[i + 1]});
            ++i;
        } else if (action.empty() && !arguments[i].starts_with("--")) {
            action = arguments[i];
        } else {
            others.push_back(arguments[i]);
        }
    }
    if (action == "serve") return RunQueueServe(others);
    if (action == "status") return RunQueueStatus(others);
    QueueOptions options;
    // Reads the full arguments again, because others no longer contains the action.
    if (!ParseOptions(arguments, options)) return 2;
    std::string iniPath = options.ini.empty() ? FindFormgateIni() : options.ini;
    // Comes before ApplyConfiguration, because this file decides which directories and programs
    // the rest of the command uses.
    if (!MayActAsRoot("queue", {{"the settings file", iniPath}})) return 1;
    MailJob job;
    InitMailJob(&job);
    Settings settings;
    CgiRequest request;
    ApplyConfiguration(iniPath, platform::CurrentDirectory(), job, request, settings);
    // Only a run applies the store's retention, and it does so before asking for a spool: a site
    // with a store but no SpoolDir still gets it, and its status is then the result.
    const int retention = options.action == "run" ? ApplyStoreRetention(settings) : 0;
    if (settings.spoolDir.empty() && options.action == "run" && StoreConfigured(settings)) return retention;
    if (settings.spoolDir.empty()) {
        std::fprintf(stderr, "formgatectl queue: %s sets no SpoolDir, so there is no spool to work on\n",
                     iniPath.empty() ? "no QUILPT.ini was found; formgate's defaults set" : iniPath.c_str());
        return 1;
    }
    // This second guard can only come now, as the spool, log and TEMP paths are known once the
    // configuration is applied.
    if (!MayActAsRoot("queue", GuardedPaths(options.action, settings, job))) return 1;
    Queue queue(settings, job);
    // Run itself returns 0, so a status other than 0 comes from the retention.
    if (options.action == "run") return queue.Run() | retention;
    if (options.action == "list") return queue.List();
    if (options.action == "retry") return queue.Retry(options.id);
    // ParseOptions lets through only run, list, retry and drop, so drop is what remains.
    return queue.Drop(options.id);
}
