/*
 * Decides between sending directly and queueing, and words the reason when the setting cannot be
 * followed. Both functions test the same two settings, so their conditions must change together.
 */
#include "formgate/request/delivery_mode.h"

#include "formgate/request/settings.h"
#include "platform/ascii.h"

namespace {

bool Asks(const Settings& settings, std::string_view mode) { return platform::EqualsIgnoreCase(settings.delivery, mode); }

}  // namespace

DeliveryMode EffectiveDelivery(const Settings& settings) {
    return Asks(settings, "queue") && !settings.spoolDir.empty() ? DeliveryMode::kQueue : DeliveryMode::kDirect;
}

std::string DeliveryProblem(const Settings& settings) {
    if (Asks(settings, "queue") && settings.spoolDir.empty()) {
        return "Delivery=queue needs SpoolDir, which is not set; the mail is sent directly.";
    }
    // An empty Delivery is no problem: it means direct without a message.
    if (!Asks(settings, "queue") && !Asks(settings, "direct") && !settings.delivery.empty()) {
        return "Delivery=" + settings.delivery + " is neither direct nor queue; the mail is sent directly.";
    }
    return "";
}
