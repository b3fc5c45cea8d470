// The message itself, streamed after DATA: the header's lines (BCC left out), each whole with its
// CR LF whatever its length; with the MIME flag a multipart/mixed body with the boundary "divider"
// (a longer one found in no line when a body line begins with "--divider"), the body file's lines
// dot-stuffed, each attachment as a Base64 part, then the end-of-data mark. Of the body nothing
// beyond a piece of a line is held.
#pragma once

#include <span>

struct AttachmentEntry;
struct HeaderFile;
struct MailJob;
class SmtpConnection;

// 1 when the server took the message; a refused DATA or end of data ends the worker with code 3.
int SendMessageData(const MailJob& job, const HeaderFile& header, SmtpConnection& connection,
                    std::span<const AttachmentEntry> attachments);
