// The lanes of queue serve: at most QueueConnections threads, each with a route of its own (an
// SMTP connection kept open from message to message, or the Sendmail program), so a slow server
// holds one lane, never the queue. Offer queues the id of a waiting entry once (an id queued or
// in a lane's hands is not queued again); a lane takes it and has its turn at it (TakeSpoolTurn:
// under its lock, so runners beside the service never send it twice at once), giving it to the
// one function that delivers an entry by its kind, notes in the submission store what became of the
// entry's mail (delivery_record.h), then reports the outcome through the descriptor. A lane with an open connection takes work first; a lane
// without one opens one only for work that the open, idle connections leave. The lanes take the
// setup anew for each message, so re-read settings apply to the next one.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "formgate/base/mail_job.h"
#include "formgate/mail/delivery/spool_delivery.h"
#include "formgate/request/settings.h"

class DeliveryRoute;
class DeliverySigner;
class Spool;

// What every lane delivers with; replaced as a whole when the service reads its settings again.
struct LaneSetup {
    virtual ~LaneSetup() = default;
    Settings settings;
    MailJob job;                              // its borrowed TLS context lives as long as the setup
    std::unique_ptr<DeliverySigner> signer;   // loaded before the setup is handed over
    int generation = 0;                       // routes made for an older one are closed
};

// The one attempt of an entry (DeliverSpoolEntry, whose layer lies above this one).
using EntryAttempt = std::function<SpoolOutcome(MailJob& job, const Settings& settings, const Spool& spool,
                                                const std::string& id, DeliveryRoute& route, DeliverySigner& signer)>;

class DeliveryPool {
public:
    DeliveryPool(std::shared_ptr<const LaneSetup> setup, EntryAttempt attempt);
    ~DeliveryPool();
    DeliveryPool(const DeliveryPool&) = delete;
    DeliveryPool& operator=(const DeliveryPool&) = delete;

    // "" or why no lane could be started.
    std::string Start();
    void Replace(std::shared_ptr<const LaneSetup> setup);
    void Offer(const std::string& id);

    struct Outcome {
        std::string id;
        SpoolTurn turn;
        std::time_t nextAttempt = 0;  // kKept and kNotDue: when the message is due
    };
    // Readable when outcomes wait.
    int Descriptor() const { return wake_; }
    std::vector<Outcome> TakeOutcomes();
    // Ids queued or in a lane's hands.
    std::size_t Pending() const;

    // Takes no more work, lets the lanes finish until `deadline`, then abandons what they still do
    // (the messages stay waiting, never half-removed) and joins them.
    void Stop(std::chrono::steady_clock::time_point deadline);

private:
    struct Lane;
    struct Work;
    Work Take(Lane& lane);
    void Finish(Outcome outcome);
    void RunLane(Lane& lane);
    void AddLanes();  // up to the setup's QueueConnections

    EntryAttempt attempt_;
    std::shared_ptr<const LaneSetup> setup_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::set<std::string> pending_;  // queued or in hand
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::vector<Outcome> outcomes_;
    bool stopping_ = false;
    std::atomic<bool> abandon_{false};
    int wake_ = -1;
};
