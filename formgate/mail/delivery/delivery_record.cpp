/*
 * Notes in the submission store whether a spooled mail was sent or given up, matched by the
 * Message-ID in its stored header. TakeNotedTurn sets the order: read the ID, let TakeSpoolTurn
 * run the attempt, then pass a final outcome through NoteOutcome to the recorder. The recorder
 * keeps its store open between notes and drops it after a StoreError, so the next note opens it
 * again.
 */
#include "formgate/mail/delivery/delivery_record.h"

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/text.h"
#include "formgate/mail/delivery/spool.h"
#include "formgate/request/configured_store.h"
#include "formgate/store/store_error.h"
#include "platform/ascii.h"

namespace {

// A header longer than this is no header formgate wrote.
constexpr std::size_t kMaxHeaderLines = 200;
constexpr std::size_t kMaxHeaderLine = 4096;

}  // namespace

DeliveryRecorder::DeliveryRecorder(const MailJob& job, const Settings& settings) : job_(job), settings_(settings) {}

DeliveryRecorder::~DeliveryRecorder() = default;

void DeliveryRecorder::Record(const std::string& messageId, DeliveryState state) {
    // An empty ID, which SpooledMessageId gives for an entry it cannot open or one without the
    // header, names no submission, so the store is not even opened.
    if (!StoreConfigured(settings_) || messageId.empty()) return;
    try {
        if (!store_) store_ = OpenConfiguredStore(settings_, StoreOpening::kExisting);
        store_->SetStateByMessageId(messageId, state);
    } catch (const StoreError& error) {
        // The error ends here: the caller's turn keeps its result, and the emptied pointer makes
        // the next call open the store afresh.
        store_.reset();
        WriteLog(job_, kLogFailure, "The store could not note the mail %s as %s: %s\n", messageId.c_str(),
                 std::string(StateName(state)).c_str(), error.what());
    }
}

std::string SpooledMessageId(const Spool& spool, const std::string& id) {
    SpoolEnvelope envelope;
    UniqueFile content = spool.Open(id, envelope);
    if (!content) return {};
    constexpr std::string_view kName = "Message-ID:";
    std::string line;
    for (std::size_t n = 0; n < kMaxHeaderLines && ReadLinePiece(content.get(), kMaxHeaderLine, line); ++n) {
        std::string_view text = Trim(line, "\r\n");
        if (text.empty()) break;
        // The name matches in any case: "message-id: <a@b>" gives "<a@b>". A line holding the bare
        // name and nothing after it is passed over.
        if (text.size() > kName.size() && platform::EqualsIgnoreCase(text.substr(0, kName.size()), kName)) {
            return std::string(Trim(text.substr(kName.size()), " \t"));
        }
    }
    return {};
}

void NoteOutcome(DeliveryRecorder& recorder, const std::string& messageId, SpoolOutcome outcome) {
    if (outcome == SpoolOutcome::kKept) return;
    recorder.Record(messageId, outcome == SpoolOutcome::kDelivered ? DeliveryState::kSent : DeliveryState::kFailed);
}

SpoolTurn TakeNotedTurn(const MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                        const std::function<SpoolOutcome()>& attempt, DeliveryRecorder& recorder) {
    // Read before the turn: a delivered message's file is gone after it.
    const std::string messageId = SpooledMessageId(spool, id);
    SpoolTurn turn = TakeSpoolTurn(job, settings, spool, id, attempt);
    // Any other turn, such as kKept or kNotDue, leaves the stored state as it was, because the
    // mail still waits.
    if (turn == SpoolTurn::kDelivered) NoteOutcome(recorder, messageId, SpoolOutcome::kDelivered);
    if (turn == SpoolTurn::kFailed) NoteOutcome(recorder, messageId, SpoolOutcome::kFailed);
    return turn;
}
