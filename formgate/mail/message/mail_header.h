// The header lines of the outgoing mail, built from form variables: the first address of the
// sender (a control character ends it, as a blank does), every address of the recipient variable
// joined by ", ", and the subject with its line breaks turned into blanks; ComposeMessageHeader adds
// Date and Message-ID and, with MailFrom, the site's own sender. Each line holds at most
// kMaxHeaderLine characters, cut between characters; no value can add a header line.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "formgate/mail/message/wire_text.h"

class CgiRequest;
struct Settings;

inline constexpr std::size_t kMaxHeaderLine = kMaxLineText;

// The characters that separate addresses in the sender and recipient variables.
inline constexpr std::string_view kAddressSeparators = "\r\n ,;^";

// "From: <first sender item>\nTo: <items>\nSubject: <subject>\n", from the form variables named.
std::string ComposeMailHeader(const CgiRequest& request, std::string_view senderName,
                              std::string_view recipientName, std::string_view subjectName);

// The header text of a form's message: "Date:" and "Message-ID:" (made once per message, by
// FormMessageId), then ComposeMailHeader's lines for EMAIL, RECIPIENT and SUBJECT, whose From
// line gives way to the site's sender lines when MailFrom is set.
std::string ComposeMessageHeader(const CgiRequest& request, const Settings& settings, std::time_t now,
                                 std::string_view messageId);

// A new Message-ID for a form's message, in the domain of the site's sender or the host.
std::string FormMessageId(const Settings& settings);

inline constexpr std::string_view kRecipientLinePrefix = "To: ";

// The recipient line (without its line feed) that ComposeMailHeader writes for a value.
std::string ComposeRecipientLine(std::string_view recipients);
