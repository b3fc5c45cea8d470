/*
 * Writes an attachment's name into its two header lines, quoted when it is plain and
 * percent-encoded otherwise. Both lines carry the same form, chosen once per name.
 */
#include "formgate/mail/message/attachment_name_headers.h"

#include <cstdio>

namespace {

bool IsPlainName(std::string_view name) {
    for (char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and compare wrongly.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || c == '"' || c == '\\') return false;
    }
    return true;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length, and 0 marks a byte that cannot start
        // one.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // Also refuses a sequence cut off by the end of the text, and the leads C0 and C1, which
        // only encode ASCII the long way.
        if (length == 0 || i + length > text.size() || (length == 2 && lead < 0xC2)) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// The RFC 2231 extended value: charset, empty language, attribute characters as they are and
// every other byte as %XX.
std::string ExtendedValue(std::string_view name) {
    static constexpr std::string_view kAttributeSpecials = "!#$&+-.^_`|~";
    // Bytes C3 BC before ".pdf" give utf-8''%C3%BC.pdf; a lone FC is not UTF-8 and gives
    // iso-8859-1''%FC.pdf.
    std::string value = IsUtf8(name) ? "utf-8''" : "iso-8859-1''";
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                     kAttributeSpecials.find(c) != std::string_view::npos;
        if (plain) {
            value += c;
        } else {
            // Room for the percent sign, two digits and the terminating null.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            value += escape;
        }
    }
    return value;
}

}  // namespace

std::string AttachmentNameHeaders(std::string_view name, std::string_view mediaType) {
    const std::string type = "Content-Type: " + std::string(mediaType);
    if (IsPlainName(name)) {
        const std::string quoted = "\"" + std::string(name) + "\"";
        return type + "; name=" + quoted + "\r\nContent-Disposition: attachment; filename=" + quoted + "\r\n";
    }
    const std::string extended = ExtendedValue(name);
    return type + "; name*=" + extended + "\r\nContent-Disposition: attachment; filename*=" + extended + "\r\n";
}
