#include "setup/extract/extract_cabinet.h"

#include <cctype>

#include "cabinet/cab_reader.h"
#include "setup/extract/extraction_host.h"
#include "setup/extract/setup_callbacks.h"
#include "setup/extract/setup_notify.h"

namespace setup {
namespace {

constexpr int32_t kAnyCpu = -1;

CabReader* CreateReader(CabError* error) {
    return CabReaderCreate(SetupAlloc, SetupFree, SetupOpen, SetupRead, SetupWrite, SetupClose, SetupSeek, kAnyCpu,
                           error);
}

int32_t CountFileBytes(int32_t type, CabNotification* notification) {
    if (type == NOTIFY_COPY_FILE) {
        *static_cast<int64_t*>(notification->user) += static_cast<uint32_t>(notification->size);
        return 0;  // skip: only the sizes are wanted
    }
    return type == NOTIFY_NEXT_CABINET ? -1 : 1;
}

}  // namespace

bool EnsureTrailingBackslash(std::string& text) {
    if (text.empty()) return false;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (text.empty() || text.back() != '/') text += '/';
    return true;
}

bool ExtractCabinet(const std::string& cabinetName, std::string& sourceDir, std::string& targetDir, ExtractResult*) {
    if (!EnsureTrailingBackslash(sourceDir) || !EnsureTrailingBackslash(targetDir)) return false;
    ExtractionHost& host = TheExtractionHost();
    if (host.progress != nullptr)
        host.progress->SetProgress(nullptr, ExtractProgressDialog::kUnchanged, host.extractTotalBytes);
    CabReader* reader = CreateReader(&host.readerError);
    if (reader == nullptr) return false;
    bool extracted = CabReaderExtract(reader, cabinetName.c_str(), sourceDir.c_str(), 0, SetupNotify, nullptr, nullptr);
    CabReaderDestroy(reader);
    return extracted;
}

int64_t MeasureCabinetBytes(const std::string& cabinetName, const std::string& sourceDir) {
    CabError error{};
    CabReader* reader = CreateReader(&error);
    if (reader == nullptr) return 0;
    int64_t total = 0;
    bool walked = CabReaderExtract(reader, cabinetName.c_str(), sourceDir.c_str(), 0, CountFileBytes, nullptr, &total);
    CabReaderDestroy(reader);
    return walked ? total : 0;
}

}  // namespace setup
