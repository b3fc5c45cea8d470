// How the text part of a message is labelled and encoded, chosen from the body file before the
// message is sent. Plain ASCII with short lines goes out as it is ("us-ascii", "7bit"); bytes
// outside ASCII (when a charset is set) or a line longer than the message line limit make the
// part quoted-printable, which carries any bytes unchanged and keeps every line short.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* kPlainCharset = "us-ascii";
inline constexpr const char* kPlainEncoding = "7bit";
inline constexpr const char* kQuotedPrintable = "quoted-printable";

struct BodyForm {
    std::string charset;
    std::string transferEncoding;
};

// The form for the body file's bytes. `charset` is the site's character set; empty keeps bytes
// outside ASCII raw under "us-ascii" and "7bit", as mail was sent before charsets were known.
BodyForm ChooseBodyForm(const std::string& bodyFile, std::string_view charset);
