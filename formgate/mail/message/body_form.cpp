#include "formgate/mail/message/body_form.h"

#include "formgate/mail/message/header_folding.h"
#include "formgate/base/unique_file.h"

BodyForm ChooseBodyForm(const std::string& bodyFile, std::string_view charset) {
    bool eightBit = false;
    bool longLine = false;
    if (UniqueFile body = OpenFile(bodyFile, "rb")) {
        char buffer[8192];
        std::size_t lineLength = 0;  // CRs do not count: the wire drops a lone one, CR LF is the line end
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, body.get())) > 0) {
            for (std::size_t i = 0; i < got; ++i) {
                auto byte = static_cast<unsigned char>(buffer[i]);
                if (byte == '\n') {
                    lineLength = 0;
                } else if (byte != '\r' && ++lineLength > kMaxMessageLine) {
                    longLine = true;
                }
                eightBit = eightBit || byte >= 0x80;
            }
        }
    }
    bool labelled = eightBit && !charset.empty();
    if (!labelled && !longLine) return {kPlainCharset, kPlainEncoding};
    return {labelled ? std::string(charset) : std::string(kPlainCharset), kQuotedPrintable};
}
