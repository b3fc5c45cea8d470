// The send step of a request: the form's data fields become the body file, the composed header
// the header file, the body is encrypted when the form names a PGP_TARGET, and the SMTP worker
// delivers the message with the form's uploaded files attached in form order. Every temporary
// file of the send is gone afterwards; a failed send ends the request with the failure page
// (RequestEnd). A body that would pass MaxMailBytes is refused before any file is written for it;
// an encrypted body that passes it is removed unsent.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "formgate/mail/smtp/mail_timing.h"

class CgiRequest;
struct AttachmentEntry;
struct MailJob;
struct Settings;

inline constexpr const char* kSendFailedMessage = "Error Sending Email!  Check log file for specific error!\n";

inline constexpr const char* kTooMuchDataMessage = "The form holds more data than this site accepts.";

// 0 when DISABLE_MAIL switched the send off, else 1.
int SendFormMail(const CgiRequest& request, const Settings& settings, MailJob& job, const MailTiming& timing = {});

// Checks the DKIM key when signing is asked for, encrypts (when the target is not empty), writes
// the header file, chooses the body's labels and encoding, and sends, with the pending attachment
// and then `uploads` attached. Always 1.
int SendComposedMessage(MailJob& job, const Settings& settings, std::string& bodyPath, std::string_view headerText,
                        std::string_view pgpTarget, std::span<const AttachmentEntry> uploads,
                        const MailTiming& timing = {});

// The name a recipient sees for an attachment path: what follows its last backslash, else its
// last slash; the whole path when it has neither or ends in that separator.
std::string AttachmentName(std::string_view path);
