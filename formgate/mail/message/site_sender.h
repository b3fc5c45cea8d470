// The sender lines of a mail that the site sends as itself (setting MailFrom): From is the site's
// address, with the visitor's name as display name when the form gives one; Reply-To is the
// visitor's address when it is plausible. The lines are header-file text ("Name: value\n"),
// each at most kMaxHeaderFileLine characters (a line of the header file), cut between characters; no value can add a line.
#pragma once

#include <string>
#include <string_view>

// One '@' with text on both sides, and no blank, control character or address punctuation
// (",;<>()[]\"\\"), so the value is one address and nothing more.
bool IsPlausibleAddress(std::string_view address);

// The display name as a phrase: the text itself when it is made of letters, digits, blanks and
// the atom characters, else a quoted string. Line breaks and other control characters become
// blanks; blanks at both ends are dropped.
std::string DisplayNamePhrase(std::string_view name);

// "From: [phrase ]<mailFrom>\n" or "From: mailFrom\n" without a name, then
// "Reply-To: visitorAddress\n" when that is plausible.
std::string ComposeSiteSenderLines(std::string_view mailFrom, std::string_view visitorName,
                                   std::string_view visitorAddress);
