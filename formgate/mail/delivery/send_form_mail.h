// The send step of a request: the form's data fields become the body file, the composed header
// the header file, the body is encrypted when the form names a PGP_TARGET, and the SMTP worker
// delivers the message with the form's uploaded files attached in form order. Every temporary
// file of the send is gone afterwards; a failed send ends the request with the failure page
// (RequestEnd). A body that would pass MaxMailBytes is refused before any file is written for it;
// an encrypted body that passes it is removed unsent.
//
// The Message-ID is made before anything leaves: a caller that keeps a record of the mail is
// handed it first, and may still end the request there, so no mail ever leaves without its record.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "formgate/mail/delivery/send_result.h"
#include "formgate/mail/smtp/mail_timing.h"

class CgiRequest;
struct AttachmentEntry;
struct MailJob;
struct Settings;

inline constexpr const char* kSendFailedMessage = "Error Sending Email!  Check log file for specific error!\n";

inline constexpr const char* kTooMuchDataMessage = "The form holds more data than this site accepts.";

// Called with the message's Message-ID after the form passed MaxMailBytes, before any file of the
// send is made and anything leaves.
using BeforeSend = std::function<void(const std::string& messageId)>;

// Where the mail went: kDisabled when DISABLE_MAIL switched the send off (`beforeSend` is not
// called then), else kSent, kSpooled or kRefused (send_result.h).
SendResult SendFormMail(const CgiRequest& request, const Settings& settings, MailJob& job,
                        const MailTiming& timing = {}, const BeforeSend& beforeSend = {});

// Checks the DKIM key when signing is asked for, encrypts (when the target is not empty), writes
// the header file, chooses the body's labels and encoding, and sends, with the pending attachment
// and then `uploads` attached. kSent, kSpooled or kRefused.
SendResult SendComposedMessage(MailJob& job, const Settings& settings, std::string& bodyPath, std::string_view headerText,
                        std::string_view pgpTarget, std::span<const AttachmentEntry> uploads,
                        const MailTiming& timing = {});

// The name a recipient sees for an attachment path: what follows its last backslash, else its
// last slash; the whole path when it has neither or ends in that separator.
std::string AttachmentName(std::string_view path);
