// Arbitrary bytes as a header value (Subject and From, with and without a charset) and as a
// message body: every folded line must fit the message line limit,
// hold no CR or LF and, with a charset, no byte outside ASCII; every quoted-printable line must
// fit 76 characters and decode to the bytes given; the canonical body must end in CR LF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formgate/mail/dkim/dkim_canonical.h"
#include "formgate/mail/message/header_folding.h"
#include "formgate/mail/message/quoted_printable.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckField(std::string_view name, std::string_view value, std::string_view charset) {
    std::string field = FoldHeaderField(name, value, charset);
    Check(field.ends_with("\r\n"));
    std::size_t start = 0;
    while (start < field.size()) {
        std::size_t end = field.find("\r\n", start);
        std::string_view line = std::string_view(field).substr(start, end - start);
        Check(line.find_first_of("\r\n") == std::string_view::npos);
        Check(line.size() <= kMaxMessageLine);
        if (!charset.empty() && name == "Subject") {
            for (char c : line) Check(static_cast<unsigned char>(c) < 0x80);
        }
        start = end + 2;
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes what the encoder wrote (LF line ends, soft breaks "=").
std::string DecodeQuotedPrintable(std::string_view encoded) {
    std::string bytes;
    std::size_t start = 0;
    while (start < encoded.size()) {
        std::size_t end = encoded.find('\n', start);
        Check(end != std::string_view::npos);
        std::string_view line = encoded.substr(start, end - start);
        Check(line.size() <= kMaxQuotedPrintableLine);
        Check(line.empty() || (line.back() != ' ' && line.back() != '\t'));  // a reader may strip them
        bool soft = !line.empty() && line.back() == '=';
        if (soft) line.remove_suffix(1);
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '=') {
                Check((line[i] >= 32 && line[i] <= 126) || line[i] == '\t');
                bytes += line[i];
                continue;
            }
            Check(i + 2 < line.size());
            int high = HexValue(line[i + 1]);
            int low = HexValue(line[i + 2]);
            Check(high >= 0 && low >= 0);
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (!soft) bytes += '\n';
        start = end + 1;
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string value(bytes.substr(0, 2500));
    for (char& c : value) {
        if (c == '\r' || c == '\n') c = ' ';  // a composed header value never holds a line end
    }
    for (std::string_view charset : {"utf-8", ""}) {
        CheckField("Subject", value, charset);
        CheckField("From", value + " <forms@example.org>", charset);
    }

    QuotedPrintableEncoder encoder;
    std::string encoded;
    for (std::size_t at = 0; at < bytes.size(); at += 37) encoder.Add(bytes.substr(at, 37), encoded);
    encoder.Finish(encoded);
    std::string expected;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        expected += bytes[i];
    }
    if (!expected.empty() && expected.back() != '\n') expected += '\n';
    Check(DecodeQuotedPrintable(encoded) == expected);

    RelaxedBodyCanonicalizer canonicalizer;
    std::string canonical;
    canonicalizer.Add(bytes, canonical);
    canonicalizer.Finish(canonical);
    Check(canonical.empty() || canonical.ends_with("\r\n"));
    return 0;
}
