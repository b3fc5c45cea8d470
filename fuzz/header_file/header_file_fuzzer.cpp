// Feeds an arbitrary header file to the header file reader and line parser and each value to the
// address list writer and the sender's parser (whose address never holds a control character),
// as the envelope step does, with both files held in memory; and the same
// bytes as a form's RECIPIENT to the allow-list, which must allow every RCPT TO address of a value
// it allows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formgate/mail/smtp/address.h"
#include "formgate/mail/message/header_file.h"
#include "formgate/mail/message/mail_header.h"
#include "platform/ascii.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::FILE* header = fmemopen(bytes.data(), bytes.size() + 1, "r");  // +1: fmemopen refuses a size of 0
    char* listBytes = nullptr;
    size_t listSize = 0;
    std::FILE* list = open_memstream(&listBytes, &listSize);
    if (header != nullptr && list != nullptr) {
        std::string name;
        std::string value;
        for (const std::string& piece : ReadHeaderFile(header).pieces) {
            if (!ParseHeaderLine(piece, name, value)) continue;
            if (name.empty()) __builtin_trap();
            if (IsRecipientHeader(name)) WriteAddressList(list, value);
            for (char c : ChooseSender(value, "job@x")) {
                if (platform::IsControl(c)) __builtin_trap();
            }
        }
    }
    static const RecipientAllowList allowList("", "@y.org b@x.org");
    if (RecipientsAllowed(allowList, bytes)) {
        std::string name;
        std::string value;
        if (ParseHeaderLine(ComposeRecipientLine(bytes), name, value)) {
            for (const std::string& address : EnvelopeRecipients(value)) {
                if (!allowList.Allows(address)) __builtin_trap();
            }
        }
    }
    if (header != nullptr) std::fclose(header);
    if (list != nullptr) std::fclose(list);
    std::free(listBytes);
    return 0;
}
