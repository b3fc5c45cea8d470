// Feeds arbitrary bytes as a spooled message in new/ to the spool's reader, then the header
// reader of signing at delivery to what it accepts: a mail it opens names at least one recipient,
// a webhook its URL, and every header field read ends its line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "formgate/mail/delivery/spool.h"
#include "formgate/mail/delivery/stored_content.h"

namespace {

const std::string& SpoolDirectory() {
    static const std::string directory = [] {
        char pattern[] = "/tmp/spool_file_fuzzer.XXXXXX";
        std::string made = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        mkdir((made + "/new").c_str(), 0700);
        return made;
    }();
    return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = SpoolDirectory() + "/new/1800000000.000000001P1";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    Spool spool(SpoolDirectory());
    SpoolEnvelope envelope;
    std::string damage;
    UniqueFile file = spool.Open("1800000000.000000001P1", envelope, &damage);
    if (!file) {
        // A file that was written can be read: left alone without a damage only as an entry of
        // a kind this program does not know.
        if (damage.empty() && std::string_view(reinterpret_cast<const char*>(data), size).find("\nkind ") == std::string_view::npos) {
            __builtin_trap();
        }
        return 0;
    }
    if (envelope.kind == SpoolKind::kMail ? envelope.recipients.empty() : envelope.url.empty()) __builtin_trap();
    std::vector<std::string> fields;
    if (ReadStoredFields(file.get(), fields)) {
        for (const std::string& field : fields) {
            if (field.empty() || field.back() != '\n') __builtin_trap();
        }
    }
    return 0;
}
