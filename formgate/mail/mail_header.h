// The three header lines of the outgoing mail, built from form variables: the first address of
// the sender (a control character ends it, as a blank does), every address of the recipient variable joined by ", ", and the subject with its
// line breaks turned into blanks. Each line holds at most kMaxHeaderLine characters; no value can
// add a header line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formgate/mail/smtp_command.h"

class CgiRequest;

inline constexpr std::size_t kMaxHeaderLine = kMaxLineText;

// The characters that separate addresses in the sender and recipient variables.
inline constexpr std::string_view kAddressSeparators = "\r\n ,;^";

// "From: <first sender item>\nTo: <items>\nSubject: <subject>\n", from the form variables named.
std::string ComposeMailHeader(const CgiRequest& request, std::string_view senderName,
                              std::string_view recipientName, std::string_view subjectName);

inline constexpr std::string_view kRecipientLinePrefix = "To: ";

// The recipient line (without its line feed) that ComposeMailHeader writes for a value.
std::string ComposeRecipientLine(std::string_view recipients);
