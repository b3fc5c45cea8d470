// The message itself, streamed after DATA: the header's lines (BCC left out), each whole with its
// CR LF whatever its length and folded; with the MIME flag a multipart/mixed body with a boundary
// that begins no line as sent ("divider" for plain text without such a line, else one holding
// "=_"), the body file's lines dot-stuffed, each attachment as a Base64 part; smtp_data.h adds the end mark. Of the
// body nothing beyond a piece of a line is held. The content alone (everything between DATA's
// reply and the final dot line) can also go to any connection, e.g. one that stores it.
#pragma once

#include <span>

struct AttachmentEntry;
struct HeaderFile;
struct MailJob;
class WireOutput;

// The content as it goes on the wire: CR LF line ends, dot-stuffed, ending with a line end.
// A message that cannot be signed ends the worker with code 3.
void SendMessageContent(const MailJob& job, const HeaderFile& header, WireOutput& connection,
                        std::span<const AttachmentEntry> attachments);
