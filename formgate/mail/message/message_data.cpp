#include "formgate/mail/message/message_data.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/text.h"
#include "formgate/base/unique_file.h"
#include "formgate/mail/message/attachment_media_type.h"
#include "formgate/mail/message/attachment_name_headers.h"
#include "formgate/mail/message/base64.h"
#include "formgate/mail/message/body_form.h"
#include "formgate/mail/dkim/dkim_body_pass.h"
#include "formgate/mail/dkim/dkim_signer.h"
#include "formgate/mail/message/header_file.h"
#include "formgate/mail/message/header_folding.h"
#include "formgate/mail/message/quoted_printable.h"
#include "formgate/mail/message/wire_output.h"
#include "formgate/mail/message/wire_text.h"
#include "formgate/mail/message/worker_exit.h"
#include "platform/ascii.h"
#include "platform/random_bits.h"

namespace {

constexpr std::size_t kMaxBodyPiece = kMaxLineText;
static_assert(kMaxBodyPiece <= kMaxLineText, "a body piece goes out whole in one send");

constexpr std::string_view kDefaultBoundary = "divider";

// The message header's fields as they are sent, each with its line ends: MIME-Version, the header
// file's lines whole (a long line's further pieces joined to it), folded, BCC left out, and the
// multipart content type. Each is logged once.
std::vector<std::string> HeaderFields(const MailJob& job, const HeaderFile& header, const std::string& boundary) {
    std::vector<std::string> fields;
    bool mime = job.mimeFlag != 0;
    if (mime) {
        fields.push_back("MIME-Version: 1.0\r\n");
        WriteLog(job, kLogDetail, "MIME-Version: 1.0\n");
    }
    std::string name;
    std::string value;
    for (std::size_t i = 0; i < header.pieces.size(); ++i) {
        if (!StartsLine(header, i) || !ParseHeaderLine(header.pieces[i], name, value)) continue;
        for (std::size_t next = i + 1; next < header.pieces.size() && !StartsLine(header, next); ++next) {
            const std::string& piece = header.pieces[next];
            value += piece.substr(0, piece.find_last_not_of("\r\n") + 1);
        }
        WriteLog(job, kLogDetail, "%s: %s\n", name.c_str(), value.c_str());
        if (platform::EqualsIgnoreCase(name, "BCC")) continue;  // its addresses are envelope only
        fields.push_back(FoldHeaderField(name, value, job.headerCharset));
    }
    if (mime) fields.push_back("Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n");
    return fields;
}

// Sends text whose lines end in LF, with the extra dot in front of each line that begins with
// one (the dot goes out on its own, so a full piece is never cut by the command limit).
void SendBodyText(WireOutput& connection, std::string_view text, bool& atLineStart) {
    while (!text.empty()) {
        if (atLineStart && text.front() == '.') SendText(connection, ".");
        std::size_t end = text.find('\n');
        std::size_t take = end == std::string_view::npos ? text.size() : end + 1;
        SendText(connection, text.substr(0, take));
        atLineStart = end != std::string_view::npos;
        text.remove_prefix(take);
    }
}

// One pass over the text part and the attachments: to the server, or (quiet) to the DKIM body
// hash, which must see the same bytes, so both passes run this.
class BodyWriter {
public:
    BodyWriter(const MailJob& job, WireOutput& connection, bool logged, const std::string& boundary)
        : job_(job), connection_(connection), logged_(logged), boundaryLine_("--" + boundary + "\r\n"),
          closingLine_("\r\n--" + boundary + "--\r\n") {}

    void SendBody() {
        UniqueFile body = OpenFile(job_.bodyFile, "r");
        if (!body) return;
        bool quotedPrintable = job_.mimeFlag != 0 && job_.transferEncoding == kQuotedPrintable;
        QuotedPrintableEncoder encoder;
        std::string encoded;
        std::string piece;
        bool atLineStart = true;
        while (ReadLinePiece(body.get(), kMaxBodyPiece, piece)) {
            if (quotedPrintable) {
                encoder.Add(piece, encoded);
                SendBodyText(connection_, encoded, atLineStart);
                encoded.clear();
            } else {
                SendBodyText(connection_, piece, atLineStart);
            }
            if (logged_) WriteLog(job_, kLogDetail, "%s", piece.c_str());
        }
        encoder.Finish(encoded);
        SendBodyText(connection_, encoded, atLineStart);
        if (logged_) WriteLog(job_, kLogProgress, "Message Body Sent.\n");
    }

    void SendAttachment(const AttachmentEntry& entry) {
        if (logged_) WriteLog(job_, kLogProgress, "Sending attachment '%s'...\n", entry.filePath.c_str());
        UniqueFile file = OpenFile(entry.filePath, "rb");
        if (!file) {
            if (logged_) WriteLog(job_, kLogProgress, "Could not open attachment '%s'\n", entry.filePath.c_str());
            return;
        }
        SendText(connection_, boundaryLine_);
        SendText(connection_, AttachmentNameHeaders(entry.name, AttachmentMediaType(entry.declaredType, entry.name)));
        SendText(connection_, "Content-Transfer-Encoding: base64\r\n\r\n");
        SendBase64(file.get(), connection_);
        if (logged_) WriteLog(job_, kLogProgress, "Attachment Sent.\n");
    }

    // Everything after the blank line that ends the message header, up to the end-of-data mark.
    void SendAll(std::span<const AttachmentEntry> attachments) {
        bool mime = job_.mimeFlag != 0;
        if (mime) {
            SendText(connection_, boundaryLine_);
            SendFormatted(connection_, "Content-Type: %s; charset=\"%s\"\r\n", job_.contentType.c_str(),
                        job_.charset.c_str());
            SendFormatted(connection_, "Content-Transfer-Encoding: %s\r\n", job_.transferEncoding.c_str());
            SendText(connection_, "\r\n");
        }
        if (logged_) WriteLog(job_, kLogProgress, "Sending Message Body...\n");
        SendBody();
        if (mime) SendText(connection_, "\r\n");
        SendText(connection_, "\r\n");
        if (mime) {
            for (const AttachmentEntry& entry : attachments) SendAttachment(entry);
            SendText(connection_, closingLine_);
        }
    }

private:
    const MailJob& job_;
    WireOutput& connection_;
    bool logged_;
    std::string boundaryLine_;
    std::string closingLine_;
};

// Whether a line of the text, as it goes on the wire, begins with `delimiter`: what a mail
// reader would take for a boundary line, whatever the bytes were before encoding.
class DelimiterScan final : public WireOutput {
public:
    explicit DelimiterScan(std::string delimiter) : delimiter_(std::move(delimiter)) {}

    void Send(std::string_view bytes) override {
        for (char c : bytes) {
            if (c == '\n') {
                lineStart_.clear();
                open_ = true;
            } else if (open_) {
                lineStart_.push_back(c);
                if (lineStart_.size() == delimiter_.size()) {
                    found_ = found_ || lineStart_ == delimiter_;
                    open_ = false;
                }
            }
        }
    }
    bool Found() const { return found_; }

private:
    std::string delimiter_;
    std::string lineStart_;
    bool open_ = true;  // the current line is still shorter than the delimiter
    bool found_ = false;
};

bool TextPartHolds(const MailJob& job, const std::string& boundary) {
    DelimiterScan scan("--" + boundary);
    BodyWriter(job, scan, false, boundary).SendBody();
    return scan.Found();
}

std::string BoundaryWithMark() {
    char random[24];
    std::snprintf(random, sizeof random, "%016llX", static_cast<unsigned long long>(platform::RandomBits64()));
    return std::string(kDefaultBoundary) + "=_" + random;
}

// A boundary that no line of the message as sent begins with, so that no form value can close
// the text part or start a part of its own. Quoted-printable writes '=' only before two hex
// digits or a line end, so a boundary holding "=_" occurs in no line of it; Base64 (the
// attachments) has no '-' at all. Plain text keeps "divider" unless one of its lines as sent
// begins with "--divider" (a CR in front goes missing on the wire).
std::string ChooseBoundary(const MailJob& job) {
    if (job.transferEncoding == kQuotedPrintable) return BoundaryWithMark();
    if (!TextPartHolds(job, std::string(kDefaultBoundary))) return std::string(kDefaultBoundary);
    for (;;) {
        std::string boundary = BoundaryWithMark();
        if (!TextPartHolds(job, boundary)) return boundary;
    }
}

// The DKIM-Signature field for the fields and the body as they will be sent.
std::string SignatureField(const MailJob& job, const std::vector<std::string>& fields,
                           std::span<const AttachmentEntry> attachments, const std::string& boundary) {
    DkimBodyPass pass;
    BodyWriter(job, pass, false, boundary).SendAll(attachments);
    std::string field;
    std::string error;
    if (!job.dkimSigner->SignatureField(fields, pass.Finish(), field, error)) {
        WriteLog(job, kLogFailure, "The message could not be signed: %s\n", error.c_str());
        EndWorker(kWorkerFailed);
    }
    WriteLog(job, kLogProgress, "Message signed with DKIM.\n");
    return field;
}

}  // namespace

void SendMessageContent(const MailJob& job, const HeaderFile& header, WireOutput& connection,
                        std::span<const AttachmentEntry> attachments) {
    WriteLog(job, kLogDetail, "Message Data Follows:\n");
    const std::string boundary = job.mimeFlag != 0 ? ChooseBoundary(job) : std::string();
    std::vector<std::string> fields = HeaderFields(job, header, boundary);
    if (job.dkimSigner != nullptr) SendText(connection, SignatureField(job, fields, attachments, boundary));
    for (const std::string& field : fields) SendText(connection, field);
    SendText(connection, "\r\n");
    BodyWriter(job, connection, true, boundary).SendAll(attachments);
    SendText(connection, "\r\n");
}
