/*
 * Delivers queued mail on several threads, called lanes, each keeping its route from message to
 * message. Offer queues an id, a lane gets it from Take, RunLane makes the attempt, and Finish
 * stores the outcome and signals wake_ so that TakeOutcomes can collect it. One mutex guards the
 * queue, the pending ids, the outcomes, the idle flags and the current setup, while changed_ wakes
 * the waiting threads. Start comes before any delivery, and Stop joins the lanes for good.
 */
#include "formgate/mail/delivery/delivery_pool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/eventfd.h>
#include <system_error>
#include <utility>
#include <unistd.h>

#include "formgate/mail/delivery/delivery_record.h"
#include "formgate/mail/delivery/delivery_route.h"
#include "formgate/mail/delivery/delivery_signer.h"
#include "formgate/mail/delivery/reused_smtp_route.h"
#include "formgate/mail/delivery/sendmail_handoff.h"
#include "formgate/mail/delivery/spool.h"

namespace {

// No more lanes than this, whatever QueueConnections says.
constexpr int kMaxLanes = 64;

// A setting of 0 or less still gives one lane, and 500 gives 64.
int LaneLimit(const Settings& settings) { return std::clamp(settings.queueConnections, 1, kMaxLanes); }

}  // namespace

struct DeliveryPool::Lane {
    int index = 0;
    std::thread thread;
    // Seen by the other lanes under the pool's mutex: waiting for work with an open connection.
    bool idleConnected = false;
};

struct DeliveryPool::Work {
    enum { kMessage, kCloseIdle, kEnd } kind;
    // Filled for kMessage only.
    std::string id;
};

DeliveryPool::DeliveryPool(std::shared_ptr<const LaneSetup> setup, EntryAttempt attempt)
    : attempt_(std::move(attempt)), setup_(std::move(setup)) {
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

DeliveryPool::~DeliveryPool() {
    // With the deadline already reached, a message still in a lane's hands is told to abandon.
    // wake_ is closed only after the lanes are joined, because Finish writes to it.
    Stop(std::chrono::steady_clock::now());
    if (wake_ >= 0) close(wake_);
}

std::string DeliveryPool::Start() {
    if (wake_ < 0) return std::string("cannot make an event descriptor: ") + std::strerror(errno);
    std::lock_guard lock(mutex_);
    AddLanes();
    return lanes_.empty() ? "cannot start a delivery thread" : "";
}

void DeliveryPool::AddLanes() {
    // Callers hold mutex_, so a new lane, which locks it first, waits until the adding is done. A
    // lowered limit removes no lane here.
    while (static_cast<int>(lanes_.size()) < LaneLimit(setup_->settings)) {
        auto lane = std::make_unique<Lane>();
        lane->index = static_cast<int>(lanes_.size());
        try {
            // The Lane lives on the heap, so this pointer stays valid when lanes_ grows and moves
            // its elements.
            lane->thread = std::thread([this, raw = lane.get()] { RunLane(*raw); });
        } catch (const std::system_error&) {
            // The pool goes on with the lanes it has; Start reports an error only when there are
            // none.
            return;
        }
        lanes_.push_back(std::move(lane));
    }
}

void DeliveryPool::Replace(std::shared_ptr<const LaneSetup> setup) {
    std::lock_guard lock(mutex_);
    // Lanes still using the former setup hold their own reference, which keeps it alive until they
    // let go.
    setup_ = std::move(setup);
    if (!stopping_) AddLanes();
    changed_.notify_all();
}

void DeliveryPool::Offer(const std::string& id) {
    std::lock_guard lock(mutex_);
    // An id stays in pending_ from here until Finish, so offering it again while it is queued or
    // being attempted does nothing, and no two lanes get it at once.
    if (stopping_ || !pending_.insert(id).second) return;
    queue_.push_back(id);
    // Waking a single lane could pick one that leaves the work to an idle connection, so all are
    // woken.
    changed_.notify_all();
}

std::vector<DeliveryPool::Outcome> DeliveryPool::TakeOutcomes() {
    uint64_t count = 0;
    // The signal is cleared before the outcomes are taken. An outcome arriving in between is still
    // collected, at worst followed by one call that finds nothing; the reverse order could clear
    // the signal of an outcome left behind.
    while (read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    return std::exchange(outcomes_, {});
}

std::size_t DeliveryPool::Pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

DeliveryPool::Work DeliveryPool::Take(Lane& lane) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_) return {Work::kEnd, {}};
        bool inLimit = lane.index < LaneLimit(setup_->settings);
        // An open connection has the first claim; a lane without one takes what those leave.
        int idleOthers = 0;
        for (const auto& other : lanes_) idleOthers += other.get() != &lane && other->idleConnected ? 1 : 0;
        // With two messages queued and two other lanes idle on open connections, a lane without
        // one waits; with three queued it takes one.
        if (inLimit && !queue_.empty() && (lane.idleConnected || static_cast<int>(queue_.size()) > idleOthers)) {
            std::string id = std::move(queue_.front());
            queue_.pop_front();
            lane.idleConnected = false;
            changed_.notify_all();  // the idle connections are fewer: other lanes may take work now
            return {Work::kMessage, std::move(id)};
        }
        if (lane.idleConnected && !inLimit) return {Work::kCloseIdle, {}};
        // An idle connection's lane looks at the clock every second (RunLane closes it when due).
        if (changed_.wait_for(lock, std::chrono::seconds(1)) == std::cv_status::timeout && lane.idleConnected) {
            // This only asks RunLane to check the idle time. If the connection is not yet due, the
            // lane comes back here.
            return {Work::kCloseIdle, {}};
        }
    }
}

void DeliveryPool::Finish(Outcome outcome) {
    {
        std::lock_guard lock(mutex_);
        // The id is freed under the same lock that adds the outcome, so whoever collects the
        // outcome can offer the id again at once. It must be read before the next line moves the
        // outcome away.
        pending_.erase(outcome.id);
        outcomes_.push_back(std::move(outcome));
        changed_.notify_all();
    }
    // Signalled after the outcome is stored and the lock released, so a woken reader finds it
    // there.
    uint64_t one = 1;
    while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void DeliveryPool::RunLane(Lane& lane) {
    std::shared_ptr<const LaneSetup> setup;
    // What the lane keeps from message to message, made for one setup: its route and the store's
    // connection for the notes of delivery, with that setup held for them.
    std::shared_ptr<const LaneSetup> kept;
    std::unique_ptr<DeliveryRoute> route;
    std::unique_ptr<DeliveryRecorder> recorder;
    auto closeRoute = [&] {
        // The route is closed with the job it was made for, so kept must be let go last.
        if (route) route->Close(kept->job);
        route.reset();
        recorder.reset();
        kept.reset();
    };
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // Take clears this flag when it hands out a message; it is set afresh here from the
            // state the attempt left the route in.
            lane.idleConnected = route && route->Connected();
        }
        Work work = Take(lane);
        if (work.kind == Work::kEnd) break;
        if (work.kind == Work::kCloseIdle) {
            auto idle = std::chrono::steady_clock::now() - (route ? route->IdleSince() : std::chrono::steady_clock::now());
            if (route && (idle >= std::chrono::seconds(kQueueIdleSeconds) || lane.index >= LaneLimit(kept->settings))) {
                closeRoute();
            }
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            // The lane's own reference lets the whole message run under one setup, even if Replace
            // is called meanwhile.
            setup = setup_;
        }
        // A new generation means the old route no longer fits, so it is closed and made anew
        // before this message.
        if (route && kept->generation != setup->generation) closeRoute();
        if (!route) {
            kept = setup;
            recorder = std::make_unique<DeliveryRecorder>(kept->job, kept->settings);
            if (!setup->settings.sendmail.empty()) {
                route = std::make_unique<SendmailRoute>(setup->settings.sendmail, &abandon_);
            } else {
                route = std::make_unique<ReusedSmtpRoute>(std::max(1, setup->settings.queueReuseMessages), abandon_);
            }
        }
        // The setup is const and shared between lanes, so each message works on its own copy of
        // the job.
        MailJob job = setup->job;
        Spool spool(setup->settings.spoolDir);
        Outcome outcome{work.id, TakeNotedTurn(
                                     job, setup->settings, spool, work.id,
                                     [&] { return attempt_(job, setup->settings, spool, work.id, *route, *setup->signer); },
                                     *recorder)};
        // Only these two turns get a next attempt time, read from the spool once the turn is over;
        // other outcomes keep the default.
        if (outcome.turn == SpoolTurn::kKept || outcome.turn == SpoolTurn::kNotDue) {
            outcome.nextAttempt = SpoolAttemptTime(spool.State(work.id));
        }
        Finish(std::move(outcome));
    }
    closeRoute();
}

void DeliveryPool::Stop(std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard lock(mutex_);
        // Makes a repeated call harmless, such as the destructor's after an explicit Stop.
        if (stopping_ && lanes_.empty()) return;
        stopping_ = true;
        // Ids still queued are dropped without an outcome.
        for (const std::string& id : queue_) pending_.erase(id);  // what remains is in the lanes' hands
        queue_.clear();
        changed_.notify_all();
    }
    // The lanes end once their current message is done; past the deadline they abandon it.
    std::thread abandoner([this, deadline] {
        std::unique_lock lock(mutex_);
        // This waits on its own thread because the caller is blocked joining the lanes. Once each
        // lane has finished its message pending_ is empty and nothing is abandoned; otherwise
        // abandon_ is set at the deadline, and the routes were given access to it when made.
        if (!changed_.wait_until(lock, deadline, [this] { return pending_.empty(); })) abandon_ = true;
    });
    // Joined without the mutex, which the lanes need to finish and to see stopping_. lanes_ cannot
    // grow meanwhile, since Replace adds none while stopping.
    for (auto& lane : lanes_) {
        if (lane->thread.joinable()) lane->thread.join();
    }
    {
        std::lock_guard lock(mutex_);
        // Makes the abandoner's condition true in any case, so its join does not sit out the rest
        // of the deadline.
        pending_.clear();
        changed_.notify_all();
    }
    abandoner.join();
    lanes_.clear();
}
