/*
 * Runs the spool's delivery as one event loop in front of a pool of delivery lanes. RunQueueServe
 * checks the arguments and the user, loads a setup and hands it to a QueueService, whose Open has
 * to succeed before Run. Run sleeps in poll until a signal, a new file, a finished delivery or a
 * planned time wakes it, offers message IDs to the pool and plans the next retry from the outcomes
 * it reads back. The loop itself delivers nothing, so a slow mail server does not hold up a
 * signal.
 */
#include "formgate/ctl/queue_serve.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>

#include "formgate/base/log_file.h"
#include "formgate/ctl/ini_location.h"
#include "formgate/ctl/queue_setup.h"
#include "formgate/ctl/store_retention.h"
#include "formgate/mail/delivery/delivery_pool.h"
#include "formgate/mail/delivery/spool.h"
#include "formgate/mail/delivery/spool_delivery.h"
#include "formgate/webhook/spool_entry_delivery.h"
#include "platform/directory_watch.h"
#include "platform/presence_lock.h"
#include "platform/signal_events.h"

namespace {

using Clock = std::chrono::steady_clock;

// Files in tmp/ this old were left by a run that was killed.
constexpr std::time_t kTemporaryMaxAge = 3600;
// Lanes get this long to end their messages after SIGTERM; then they abandon them, so the
// service is gone well within 10 s.
constexpr auto kStopGrace = std::chrono::seconds(6);
// The store's retention is applied this often (queue run applies it at each run).
constexpr auto kRetentionEvery = std::chrono::hours(1);
// A message another runner holds is looked at again after this, doubled each time, at most a minute.
constexpr auto kBusyFirstRecheck = std::chrono::milliseconds(200);
constexpr auto kBusyLastRecheck = std::chrono::seconds(60);

struct ServeOptions {
    std::string ini;
    bool foreground = false;
};

bool ParseOptions(const std::vector<std::string>& arguments, ServeOptions& options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // As the last word, --ini has no value and falls through to the usage error; otherwise the
        // extra ++i skips the value, so that it is not read as an option.
        if (word == "--ini" && i + 1 < arguments.size()) {
            options.ini = arguments[++i];
        } else if (word == "--foreground") {
            options.foreground = true;
        } else {
            std::fprintf(stderr, "formgatectl queue serve: unexpected argument '%s'\n"
                                 "usage: formgatectl [--user NAME] queue [--ini FILE] serve [--foreground]\n",
                         word.c_str());
            return false;
        }
    }
    return true;
}

// The service never runs as root: it would act on the spool the web server's user can write.
std::string RootProblem() {
    if (geteuid() != 0) return "";
    return "refuses to run as root, which must not act on the files the web server's user can write; run it as "
           "that user, e.g. formgatectl --user www-data queue serve";
}

// The plan (nextScan_, nextRetry_, nextRetention_, busy_) is touched only by Run and the methods
// it calls, on one thread, so it needs no mutex; the lanes report through the pool's outcomes
// instead of changing it.
class QueueService {
public:
    QueueService(std::string iniPath, bool foreground, std::shared_ptr<const ServiceSetup> setup)
        : iniPath_(std::move(iniPath)), foreground_(foreground), setup_(std::move(setup)),
          pool_(setup_, DeliverSpoolEntry), spool_(setup_->settings.spoolDir) {}

    // "" or why the service cannot start.
    std::string Open() {
        // Each step runs only while `error` is empty, so the first failure is the one reported and
        // the pool starts last, with the lock held. The watch is opened before Run makes its first
        // Rescan: a message that arrives between the two is still reported by the watch, where the
        // other order would leave it until the next scan.
        std::string error = spool_.Prepare();
        if (error.empty()) error = lock_.Hold(spool_.ServiceLockPath());
        if (error.empty()) error = signals_.Open();  // before any thread, so every thread blocks them
        if (error.empty()) error = watch_.Open(spool_.Directory() + "/new");
        if (error.empty()) error = pool_.Start();
        return error.empty() ? "" : "the spool " + spool_.Directory() + " cannot be used: " + error;
    }

    int Run() {
        WriteLog(Job(), kLogProgress, "queue serve (pid %d) delivers the spool %s with up to %d connections.\n",
                 static_cast<int>(getpid()), spool_.Directory().c_str(), setup_->settings.queueConnections);
        // The result can be ignored: a failed scan leaves nextScan_ at the time of construction,
        // which has passed, so the first turn of the loop scans again and stops there.
        Rescan();
        for (;;) {
            pollfd waits[] = {{signals_.Descriptor(), POLLIN, 0}, {watch_.Descriptor(), POLLIN, 0},
                              {pool_.Descriptor(), POLLIN, 0}};
            poll(waits, 3, TimeoutMs());
            if (waits[0].revents != 0) {
                // Takes the signals until Next gives 0. A SIGHUP only reloads and the loop goes
                // on, so a SIGTERM queued behind it is still acted on in the same turn. Signals
                // come before arrivals, so a stopping service offers nothing new.
                for (int number; (number = signals_.Next()) != 0;) {
                    if (number == SIGHUP) {
                        Reload();
                    } else {
                        return Stop(0, "stopping on signal " + std::to_string(number));
                    }
                }
            }
            if (waits[1].revents != 0 && !TakeArrivals()) {
                return Stop(1, "the directory " + spool_.Directory() + "/new was removed or moved away");
            }
            // Outcomes come before the checks below, because they can bring nextRetry_ forward or
            // set the recheck time of a busy message.
            if (waits[2].revents != 0) TakeOutcomes();
            OfferBusyRechecks();
            if (Clock::now() >= nextScan_ || std::time(nullptr) >= nextRetry_) {
                if (!Rescan()) return Stop(1, "the spool " + spool_.Directory() + " cannot be read or written any more");
            }
            if (Clock::now() >= nextRetention_) {
                ApplyStoreRetention(setup_->settings);
                nextRetention_ = Clock::now() + kRetentionEvery;
            }
        }
    }

private:
    const MailJob& Job() const { return setup_->job; }

    // How long poll may sleep: until the nearest of the next scan, the next retry and the busy
    // rechecks. With a scan due in 300 s and a retry in 90 s the nearest is 90 s, which the last
    // clamp cuts to 60000 ms. That cap also bounds how late a changed wall clock is noticed, as
    // nextRetry_ is wall time. Rounding up keeps a remainder of 0.4 ms from becoming a timeout of
    // 0 and a busy loop.
    int TimeoutMs() const {
        auto until = nextScan_;
        std::time_t toRetry = std::clamp<std::time_t>(nextRetry_ - std::time(nullptr), 0, 3600);
        until = std::min(until, Clock::now() + std::chrono::seconds(toRetry));
        for (const auto& [id, recheck] : busy_) until = std::min(until, recheck.at);
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, 60000));
    }

    // False when new/ itself is gone.
    bool TakeArrivals() {
        platform::DirectoryWatch::Events events = watch_.Read();
        if (events.gone) return false;
        for (const std::string& name : events.names) {
            if (Spool::IsId(name)) pool_.Offer(name);
        }
        // Some names were lost, so only a look through the whole directory can find them; a scan
        // time of now makes Run do that in this same turn.
        if (events.overflowed) nextScan_ = Clock::now();
        return true;
    }

    void TakeOutcomes() {
        for (const DeliveryPool::Outcome& outcome : pool_.TakeOutcomes()) {
            if (outcome.turn == SpoolTurn::kBusy) {
                // A new entry has a wait of zero, which marks the first busy outcome. The waits
                // then run 200 ms, 400 ms, 800 ms and so on to 51.2 s, after which the doubled
                // 102.4 s is cut to 60 s.
                Recheck& recheck = busy_[outcome.id];
                recheck.wait = recheck.wait == Clock::duration{} ? Clock::duration(kBusyFirstRecheck)
                                                                 : std::min<Clock::duration>(recheck.wait * 2, kBusyLastRecheck);
                recheck.at = Clock::now() + recheck.wait;
                continue;
            }
            // Any other outcome ends the series, so the message starts again at 200 ms if it is
            // found busy later.
            busy_.erase(outcome.id);
            if (outcome.turn == SpoolTurn::kKept || outcome.turn == SpoolTurn::kNotDue) {
                // Only ever moves the time forward to an earlier one; Rescan is what sets it back.
                nextRetry_ = std::min(nextRetry_, outcome.nextAttempt);
            }
        }
    }

    void OfferBusyRechecks() {
        auto now = Clock::now();
        for (auto& [id, recheck] : busy_) {
            if (recheck.at > now) continue;
            // Left in the past, the time would make TimeoutMs return 0 and offer the message again
            // at every turn.
            recheck.at = Clock::time_point::max();  // until the outcome of this offer
            pool_.Offer(id);
        }
    }

    // Offers every waiting message that is due or expired and notes when the next one falls due.
    // False when the spool cannot be looked through.
    bool Rescan() {
        std::string newPart = spool_.Directory() + "/new";
        if (access(newPart.c_str(), R_OK | W_OK | X_OK) != 0) return false;
        std::time_t now = std::time(nullptr);
        spool_.CleanTemporary(now - kTemporaryMaxAge);
        // Built anew from the messages that are not offered. One that is offered adds nothing
        // here, since its past due time would cause scan after scan while a lane has it; its
        // outcome brings the next attempt.
        nextRetry_ = std::numeric_limits<std::time_t>::max();
        for (const std::string& id : spool_.Waiting()) {
            std::time_t due = SpoolAttemptTime(spool_.State(id));
            // An expired message is offered even when its next attempt lies ahead, so it does not
            // sit out a long back-off first.
            if (due <= now || SpoolExpired(setup_->settings, Spool::CreatedAt(id), now)) {
                pool_.Offer(id);
            } else {
                nextRetry_ = std::min(nextRetry_, due);
            }
        }
        nextScan_ = Clock::now() + std::chrono::seconds(setup_->settings.queueScanSeconds);
        return true;
    }

    void Reload() {
        std::string why;
        std::shared_ptr<const ServiceSetup> fresh = LoadServiceSetup(iniPath_, foreground_, setup_->generation + 1, why);
        // The lock, the watch and spool_ were all set up for the old directory, and a reload
        // replaces only the settings.
        if (fresh && fresh->settings.spoolDir != setup_->settings.spoolDir) {
            why = "SpoolDir cannot change while the service runs (restart it to serve " + fresh->settings.spoolDir + ")";
            fresh.reset();
        }
        if (!fresh) {
            WriteLog(Job(), kLogFailure, "queue serve: SIGHUP: %s; the settings in use are kept.\n", why.c_str());
            return;
        }
        setup_ = std::move(fresh);
        // The pool shares the setup, so the old one lives on for as long as anything still holds
        // it.
        pool_.Replace(setup_);
        WriteLog(Job(), kLogProgress, "queue serve: SIGHUP: %s read again; the next messages use it.\n",
                 iniPath_.c_str());
        // Applies the new expiry to the waiting messages and counts the new QueueScanSeconds from
        // now, not from the end of the old interval.
        Rescan();
    }

    int Stop(int status, const std::string& why) {
        if (status != 0) {
            WriteLog(Job(), kLogFailure, "queue serve: %s; it stops.\n", why.c_str());
            std::fprintf(stderr, "formgatectl queue serve: %s; it stops.\n", why.c_str());
        } else {
            WriteLog(Job(), kLogProgress, "queue serve: %s; %zu messages in hand.\n", why.c_str(), pool_.Pending());
        }
        pool_.Stop(Clock::now() + kStopGrace);
        WriteLog(Job(), kLogProgress, "queue serve (pid %d) has stopped.\n", static_cast<int>(getpid()));
        return status;
    }

    struct Recheck {
        Clock::duration wait{};
        Clock::time_point at;
    };

    std::string iniPath_;
    bool foreground_;
    // Has to stay above pool_ and spool_: members are initialised in the order of declaration, and
    // both are built from it.
    std::shared_ptr<const ServiceSetup> setup_;
    DeliveryPool pool_;
    Spool spool_;
    platform::PresenceLock lock_;
    platform::SignalEvents signals_;
    platform::DirectoryWatch watch_;
    Clock::time_point nextScan_ = Clock::now();
    Clock::time_point nextRetention_ = Clock::now();
    // Wall time, because it is compared with the attempt times of the spool; the other two use the
    // steady clock, which a change of the system time does not move.
    std::time_t nextRetry_ = std::numeric_limits<std::time_t>::max();
    std::map<std::string, Recheck> busy_;
};

}  // namespace

int RunQueueServe(const std::vector<std::string>& arguments) {
    ServeOptions options;
    if (!ParseOptions(arguments, options)) return 2;
    // Comes before the settings file is looked for or read, so as root nothing of it is opened.
    if (std::string error = RootProblem(); !error.empty()) {
        std::fprintf(stderr, "formgatectl queue serve: %s\n", error.c_str());
        return 1;
    }
    std::string iniPath = options.ini.empty() ? FindFormgateIni() : options.ini;
    std::string why;
    std::shared_ptr<const ServiceSetup> setup = LoadServiceSetup(iniPath, options.foreground, 1, why);
    if (!setup) {
        std::fprintf(stderr, "formgatectl queue serve: %s\n", why.c_str());
        return 1;
    }
    QueueService service(iniPath, options.foreground, setup);
    if (std::string error = service.Open(); !error.empty()) {
        WriteLog(setup->job, kLogFailure, "queue serve: %s\n", error.c_str());
        std::fprintf(stderr, "formgatectl queue serve: %s\n", error.c_str());
        return 1;
    }
    return service.Run();
}
