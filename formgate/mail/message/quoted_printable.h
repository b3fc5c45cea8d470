// The quoted-printable transfer encoding (RFC 2045) of a message body, streamed: bytes go in as
// they come, encoded lines come out as soon as they are complete. Every output line holds at most
// 76 characters (a soft break "=" ends a longer one) and is ended by LF; LF and CR LF of the input
// are line breaks, every other byte survives decoding unchanged (a lone CR becomes "=0D").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxQuotedPrintableLine = 76;

class QuotedPrintableEncoder {
public:
    // Appends the encoding of the next bytes to `out`; a blank or CR at the end is held back
    // until the byte after it shows how it must be written.
    void Add(std::string_view bytes, std::string& out);
    // Writes what is held back and ends an open line. The encoder is then ready for a new text.
    void Finish(std::string& out);

private:
    void Put(std::string_view token, std::string& out);
    void PutByte(unsigned char byte, std::string& out);
    void BreakLine(std::string& out);
    void FlushHeld(bool beforeLineEnd, std::string& out);

    std::size_t lineLength_ = 0;
    bool lineOpen_ = false;  // something was written since the last hard line break
    char heldBlank_ = 0;     // a blank or tab not yet written
    bool heldCr_ = false;    // a CR not yet known to be part of CR LF
};
