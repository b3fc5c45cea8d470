/*
 * Prints how mail leaves under the given settings, then looks up which process, if one does, holds
 * the spool's service lock. The effective mode picks the first line and, together with the lock,
 * decides whether an idle spool deserves a warning.
 */
#include "formgate/ctl/check_delivery.h"

#include <cstdio>
#include <string>

#include "formgate/mail/delivery/spool.h"
#include "formgate/request/delivery_mode.h"
#include "formgate/request/settings.h"
#include "platform/presence_lock.h"

void ReportDelivery(const Settings& settings) {
    std::printf("Delivery:\n");
    std::string problem = DeliveryProblem(settings);
    bool queued = EffectiveDelivery(settings) == DeliveryMode::kQueue;
    if (queued) {
        std::printf("  %-18s queue: each mail is only spooled in %s and the visitor answered at once; a queue\n"
                    "  %-18s service (or queue run) delivers it and signs it with DKIM then\n",
                    "mode", settings.spoolDir.c_str(), "");
    } else {
        std::printf("  %-18s direct: each mail is sent during the request%s\n", "mode",
                    settings.spoolDir.empty() ? "" : " (after it is spooled)");
    }
    if (!problem.empty()) std::printf("  WARNING: %s\n", problem.c_str());
    // Without a spool there is no lock to look up. Direct mode with a spool does go on, so its
    // queue service is still reported.
    if (settings.spoolDir.empty()) return;
    pid_t holder = platform::PresenceHolder(Spool(settings.spoolDir).ServiceLockPath());
    // A holder of 0 means that no process has the lock; in direct mode this is only stated, with
    // no warning.
    if (holder != 0) {
        std::printf("  %-18s running (pid %d)\n", "queue service", static_cast<int>(holder));
    } else {
        std::printf("  %-18s not running\n", "queue service");
        if (queued) {
            std::printf("  WARNING: no queue service holds the spool: queued mail waits until one runs "
                        "(systemctl enable --now formgate-queue.service) or the timer's queue run takes it.\n");
        }
    }
}
