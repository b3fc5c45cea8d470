/*
 * Routes one attempt on a spool entry by the kind in its envelope, and describes where an entry
 * goes. KindOf opens the entry for its kind alone; AttemptSpooledWebhook opens it again for the
 * body.
 */
#include "formgate/webhook/spool_entry_delivery.h"

#include "formgate/webhook/webhook_spool.h"
#include "formgate/webhook/webhook_urls.h"

namespace {

SpoolKind KindOf(const Spool& spool, const std::string& id) {
    SpoolEnvelope envelope;
    spool.Open(id, envelope);
    return envelope.kind;  // an entry that cannot be read (or is damaged) is left to the mail's attempt, which says so
}

}  // namespace

SpoolOutcome DeliverSpoolEntry(MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                               DeliveryRoute& route, DeliverySigner& signer) {
    if (KindOf(spool, id) == SpoolKind::kWebhook) return AttemptSpooledWebhook(job, settings, spool, id);
    return AttemptSpooled(job, settings, spool, id, route, signer);
}

std::string SpoolEntryDestination(const SpoolEnvelope& envelope) {
    if (envelope.kind == SpoolKind::kWebhook) return "webhook " + UrlHost(envelope.url);
    std::string text;
    // Commas stand between recipients and not before the first: A and B give "A,B", and no
    // recipients give an empty text.
    for (const std::string& recipient : envelope.recipients) text += (text.empty() ? "" : ",") + recipient;
    return text;
}
