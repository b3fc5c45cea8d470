// The one place that delivers an entry of the spool by its kind: a mail goes to its mail server
// or Sendmail program (spool_delivery.h), a webhook post to its receiver (webhook_spool.h), each
// with the back-off and expiry of the spool. formgatectl's queue commands call it for every
// entry, and queue serve's lanes call the same; the caller holds the entry's lock.
#pragma once

#include <string>

#include "formgate/mail/delivery/spool_delivery.h"

struct MailJob;
struct Settings;

// One attempt of the entry; a mail goes by `route`, signed by `signer` when it is to be signed at
// delivery (a webhook's post needs neither).
SpoolOutcome DeliverSpoolEntry(MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                               DeliveryRoute& route, DeliverySigner& signer);

// How `formgatectl queue list` names where the entry goes: a mail's recipients, or "webhook"
// and the host of a webhook's URL (never the rest of the URL, which may carry a secret).
std::string SpoolEntryDestination(const SpoolEnvelope& envelope);
