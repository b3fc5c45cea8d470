/*
 * Turns header fields and body bytes into the form that DKIM hashes and signs. A header field
 * arrives whole; a body arrives in chunks cut anywhere, so Add keeps undecided blanks, CRs and
 * empty lines in members until a later byte or Finish settles them.
 */
#include "formgate/mail/dkim/dkim_canonical.h"

#include "platform/ascii.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// " Subject" folding example: "Subject : a \r\n  b \r\n" gives "subject:a b\r\n". Without a colon
// the whole field is the name and the value is empty.
std::string RelaxedHeader(std::string_view field) {
    std::size_t colon = field.find(':');
    std::string_view name = field.substr(0, colon);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    std::string canonical = platform::AsciiLower(name) + ":";
    bool blank = false;
    bool any = false;
    for (char c : field.substr(colon == std::string_view::npos ? field.size() : colon + 1)) {
        if (c == '\r' || c == '\n') continue;  // unfolding
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && any) canonical += ' ';
        blank = false;
        canonical += c;
        any = true;
    }
    return canonical + "\r\n";
}

void RelaxedBodyCanonicalizer::Content(char c, std::string& out) {
    // Held lines go out before the held blank, since the blank belongs to the current line.
    for (; heldEmptyLines_ > 0; --heldEmptyLines_) out += "\r\n";
    if (heldBlank_) out += ' ';
    heldBlank_ = false;
    out += c;
    lineHasContent_ = true;
}

void RelaxedBodyCanonicalizer::EndLine(std::string& out) {
    if (lineHasContent_) {
        out += "\r\n";
    } else {
        ++heldEmptyLines_;  // a line of blanks only is empty once its trailing blanks are gone
    }
    lineHasContent_ = false;
    heldBlank_ = false;
}

void RelaxedBodyCanonicalizer::Add(std::string_view bytes, std::string& out) {
    for (char c : bytes) {
        // CR and LF may arrive in different chunks, so the CR waits here for the next byte.
        if (heldCr_) {
            heldCr_ = false;
            if (c == '\n') {
                EndLine(out);
                continue;
            }
            Content('\r', out);  // a CR that ends no line is an ordinary byte
        }
        if (c == '\r') {
            heldCr_ = true;
        } else if (IsBlank(c)) {
            heldBlank_ = true;
        } else {
            Content(c, out);
        }
    }
}

void RelaxedBodyCanonicalizer::Finish(std::string& out) {
    if (heldCr_) Content('\r', out);
    heldCr_ = false;
    if (lineHasContent_) out += "\r\n";
    lineHasContent_ = false;
    heldBlank_ = false;
    heldEmptyLines_ = 0;
}
