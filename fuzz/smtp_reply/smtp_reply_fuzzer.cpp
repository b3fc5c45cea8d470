// Feeds arbitrary server bytes to the reply reader, reply after reply, as a conversation would,
// and each reply's lines to the EHLO reader; the first byte chooses where a receive error
// strikes (255: never).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formgate/base/mail_job.h"
#include "formgate/mail/smtp/smtp_capabilities.h"
#include "formgate/mail/smtp/smtp_reply.h"
#include "tests/mail/memory_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static MailJob job = [] {
        MailJob j;
        InitMailJob(&j);
        j.logFile = "NUL";
        j.logLevel = 15;
        return j;
    }();
    MemoryConnection connection(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if (data[0] != 255) connection.failReceiveAt = data[0];
    std::vector<std::string> lines;
    for (int reply = 0; reply < 8; ++reply) {
        if (WorkerExitCodeOf([&] { ReadReply(job, connection, lines); }) != 0) break;
        ExtensionList(ParseEhloReply(lines));
    }
    return 0;
}
