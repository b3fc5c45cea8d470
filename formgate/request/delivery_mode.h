// How a submission's mail leaves (Delivery): directly during the request, as always, or queued:
// stored durably in the spool and delivered by formgatectl queue serve or queue run, so the
// visitor never waits for a mail server. Queueing needs SpoolDir; without it, or with a value that
// names neither mode, mail is sent directly and DeliveryProblem says why.
#pragma once

#include <string>

struct Settings;

enum class DeliveryMode { kDirect, kQueue };

// The mode the request uses.
DeliveryMode EffectiveDelivery(const Settings& settings);

// "" when the setting is used as given, else the sentence the log and formgatectl check show.
std::string DeliveryProblem(const Settings& settings);
