// DKIM's relaxed canonicalisation (RFC 6376, 3.4.2 and 3.4.4) of header fields and of a body, as
// they are sent (CR LF line ends, before dot-stuffing). The body form is made on the fly, holding
// back only the empty lines and blanks whose fate the following bytes decide.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// "name:value" and CR LF: the name in lower case, the value unfolded, runs of blanks made one
// blank, blanks at both ends of the value and before the colon removed.
std::string RelaxedHeader(std::string_view field);

class RelaxedBodyCanonicalizer {
public:
    // Appends the canonical form of the next bytes to `out`.
    void Add(std::string_view bytes, std::string& out);
    // Ends the body: empty lines at its end are dropped, a last line gets its CR LF.
    void Finish(std::string& out);

private:
    void Content(char c, std::string& out);
    void EndLine(std::string& out);

    std::size_t heldEmptyLines_ = 0;
    bool heldBlank_ = false;
    bool heldCr_ = false;
    bool lineHasContent_ = false;
};
