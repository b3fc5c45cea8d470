// The DATA step of the conversation: DATA, the message content (message/message_data.h) once the
// server asks for it, then the end-of-data mark, each answered by the server.
#pragma once

#include <functional>
#include <span>

struct AttachmentEntry;
struct HeaderFile;
struct MailJob;
class SmtpConnection;

// 1 when the server took the message; a refused DATA or end of data ends the worker with code 3.
int SendMessageData(const MailJob& job, const HeaderFile& header, SmtpConnection& connection,
                    std::span<const AttachmentEntry> attachments);

// The same with the content given by `sendContent` (in wire form, as SendMessageContent sends it).
int SendMessageData(const MailJob& job, SmtpConnection& connection,
                    const std::function<void(SmtpConnection&)>& sendContent);
