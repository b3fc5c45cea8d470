#include "formgate/mail/message/quoted_printable.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsLiteral(unsigned char byte) { return byte >= 33 && byte <= 126 && byte != '='; }

}  // namespace

void QuotedPrintableEncoder::Put(std::string_view token, std::string& out) {
    // A soft break "=" must still fit on the line.
    if (lineLength_ + token.size() > kMaxQuotedPrintableLine - 1) {
        out += "=\n";
        lineLength_ = 0;
    }
    out += token;
    lineLength_ += token.size();
    lineOpen_ = true;
}

void QuotedPrintableEncoder::PutByte(unsigned char byte, std::string& out) {
    if (IsLiteral(byte)) {
        char literal = static_cast<char>(byte);
        Put(std::string_view(&literal, 1), out);
    } else {
        const char escaped[3] = {'=', kHex[byte >> 4], kHex[byte & 15]};
        Put(std::string_view(escaped, 3), out);
    }
}

void QuotedPrintableEncoder::BreakLine(std::string& out) {
    out += '\n';
    lineLength_ = 0;
    lineOpen_ = false;
}

// A blank right before a line end (hard or at the end of the text) would be lost on the way, so
// it is written encoded there; elsewhere it stays readable.
void QuotedPrintableEncoder::FlushHeld(bool beforeLineEnd, std::string& out) {
    if (heldBlank_ != 0) {
        char blank = heldBlank_;
        heldBlank_ = 0;
        if (beforeLineEnd) {
            PutByte(static_cast<unsigned char>(blank), out);
        } else {
            Put(std::string_view(&blank, 1), out);
        }
    }
    if (heldCr_) {
        heldCr_ = false;
        PutByte('\r', out);
    }
}

void QuotedPrintableEncoder::Add(std::string_view bytes, std::string& out) {
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') {
            heldCr_ = false;  // CR LF is one line break
            FlushHeld(true, out);
            BreakLine(out);
            continue;
        }
        if (heldCr_) {
            FlushHeld(false, out);
        }
        if (byte == '\r') {
            FlushHeld(true, out);  // a blank before a CR is followed by "=0D" or a line end
            heldCr_ = true;
            continue;
        }
        FlushHeld(false, out);
        if (byte == ' ' || byte == '\t') {
            heldBlank_ = c;
        } else {
            PutByte(byte, out);
        }
    }
}

void QuotedPrintableEncoder::Finish(std::string& out) {
    FlushHeld(true, out);
    if (lineOpen_) BreakLine(out);
}
