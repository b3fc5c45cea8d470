// The header lines of the outgoing mail, built from form values: the first address of the
// sender (a control character ends it, as a blank does), every address of the recipients (with
// their aliases resolved) joined by ", ", and the subject with its line breaks turned into blanks;
// ComposeMessageHeader adds Date and Message-ID and, with MailFrom, the site's own sender. Each line holds at most
// kMaxHeaderLine characters, cut between characters; no value can add a header line.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "formgate/mail/message/wire_text.h"
#include "formgate/request/ini_sections.h"

class CgiRequest;
struct Settings;

inline constexpr std::size_t kMaxHeaderLine = kMaxLineText;

// The characters that separate addresses in the sender and recipient variables.
inline constexpr std::string_view kAddressSeparators = "\r\n ,;^";

// The recipients a RECIPIENT value names: each item that is an alias of [Recipients] (letter case
// aside) replaced by the alias's addresses, the other items as they stand, joined by ", "; the
// value unchanged when no item is an alias. Only the mail's To line and the envelope take them:
// the form map, and so every page, JSON answer and dump, keeps the names the form sent.
std::string ResolveAliases(std::string_view recipients, const std::vector<RecipientAlias>& aliases);

// "From: <first sender item>\nTo: <items>\nSubject: <subject>\n".
std::string ComposeMailHeader(std::string_view sender, std::string_view recipients, std::string_view subject);

// The header text of a form's message: "Date:" and "Message-ID:" (made once per message, by
// FormMessageId), then ComposeMailHeader's lines for EMAIL, RECIPIENT (its aliases resolved) and
// SUBJECT, whose From line gives way to the site's sender lines when MailFrom is set.
std::string ComposeMessageHeader(const CgiRequest& request, const Settings& settings, std::time_t now,
                                 std::string_view messageId);

// A new Message-ID for a form's message, in the domain of the site's sender or the host.
std::string FormMessageId(const Settings& settings);

inline constexpr std::string_view kRecipientLinePrefix = "To: ";

// The recipient line (without its line feed) that ComposeMailHeader writes for a value.
std::string ComposeRecipientLine(std::string_view recipients);
