/*
 * Composes the plain-text mail that tells the alert recipient about a given-up message and puts it
 * into the same spool. SpoolFailureNotice decides whether a notice is due, fills its envelope and
 * stores the content built by FailureNoticeContent. Text taken from settings, addresses and
 * replies passes through Plain first, so the line structure of the notice stays the one written
 * here.
 */
#include "formgate/mail/delivery/failure_notice.h"

#include <ctime>

#include "formgate/base/log_file.h"
#include "formgate/mail/delivery/spool.h"
#include "formgate/mail/message/mail_date.h"
#include "formgate/mail/message/message_id.h"
#include "formgate/request/settings.h"
#include "platform/host_name.h"

namespace {

// Printable ASCII only: a server's reply or an address cannot add a header line or a byte a
// plain-text notice cannot carry.
std::string Plain(std::string_view text) {
    std::string plain;
    for (char c : text) plain.push_back(c >= ' ' && c <= '~' ? c : '?');
    return plain;
}

// Serves both the envelope sender and the From line, so the two agree.
std::string SiteSender(const Settings& settings) {
    return settings.mailFrom.empty() ? settings.sender : settings.mailFrom;
}

// The notice's content in wire form (header and body), as of `now`.
std::string FailureNoticeContent(const Settings& settings, const std::string& id, const SpoolEnvelope& failed,
                                 const std::string& reason, std::time_t now) {
    std::string recipients;
    for (const std::string& recipient : failed.recipients) recipients += "  " + Plain(recipient) + "\n";
    std::string text =
        "Date: " + FormatMailDate(now) + "\n" +
        "Message-ID: " + MakeMessageId(MessageIdDomain(settings.mailFrom, platform::FullyQualifiedHostName())) + "\n" +
        "From: " + Plain(SiteSender(settings)) + "\n" +
        "To: " + Plain(settings.queueAlertRecipient) + "\n" +
        "Subject: formgate: mail " + Plain(id) + " could not be delivered\n" +
        "MIME-Version: 1.0\n"
        "Content-Type: text/plain; charset=\"us-ascii\"\n"
        "\n"
        "formgate has given up a mail from a form and moved it to failed/ in its spool.\n"
        "\n"
        "Mail:       " + Plain(id) + "\n" +
        "Spool:      " + Plain(settings.spoolDir) + "\n" +
        "Reason:     " + Plain(reason) + "\n" +
        "Recipients:\n" + recipients +
        "\n"
        "Once the cause is dealt with, send it again with\n"
        "  formgatectl queue retry " + Plain(id) + "\n" +
        "or remove it with\n"
        "  formgatectl queue drop " + Plain(id) + "\n";
    std::string wire;
    // Dot-stuffed as every stored content is.
    bool atLineStart = true;
    // The text above ends its lines with a bare \n, and each one gains its \r here. A dot is
    // doubled only as the first byte of a line: "a.b\n.c\n" becomes "a.b\r\n..c\r\n".
    for (char c : text) {
        if (atLineStart && c == '.') wire.push_back('.');
        if (c == '\n') wire.push_back('\r');
        wire.push_back(c);
        atLineStart = c == '\n';
    }
    return wire;
}

}  // namespace

void SpoolFailureNotice(const MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                        const SpoolEnvelope& failed, const std::string& reason) {
    // Without the second test, an alert address that cannot be reached would produce a new notice
    // for each notice that failed.
    if (settings.queueAlertRecipient.empty() || failed.notice) return;
    SpoolEnvelope envelope;
    envelope.sender = SiteSender(settings);
    envelope.recipients = {settings.queueAlertRecipient};
    // No key is loaded here; signing is left to the runner that delivers the notice.
    envelope.signAtDelivery = true;
    envelope.notice = true;
    std::string content = FailureNoticeContent(settings, id, failed, reason, std::time(nullptr));
    std::string noticeId;
    std::string error;
    // The callback returns false on a short write, which tells Store that the content is
    // incomplete.
    bool stored = spool.Store(
        envelope,
        [&](std::FILE* file) { return std::fwrite(content.data(), 1, content.size(), file) == content.size(); }, nullptr,
        noticeId, error);
    if (stored) {
        WriteLog(job, kLogProgress, "Notice %s about mail %s spooled for %s.\n", noticeId.c_str(), id.c_str(),
                 settings.queueAlertRecipient.c_str());
    } else {
        // The function returns nothing, so this log entry is the only trace of a notice that could
        // not be stored.
        WriteLog(job, kLogFailure, "The notice about mail %s could not be spooled: %s\n", id.c_str(), error.c_str());
    }
}
