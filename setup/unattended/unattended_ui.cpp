#include "setup/unattended/unattended_ui.h"

#include "platform/directories.h"
#include "setup/extract/extraction_host.h"
#include "setup/flow/setup_paths.h"

namespace setup {
namespace {

// Prints each new status text once instead of redrawing a bar.
class PrintedProgress : public ExtractProgressDialog {
public:
    explicit PrintedProgress(std::FILE* out) : out_(out) {}
    void Show() override {}
    void Hide() override {}

protected:
    void Redraw() override {
        if (StatusText() == printed_) return;
        printed_ = StatusText();
        std::fprintf(out_, "%s\n", printed_.c_str());
        std::fflush(out_);
    }

private:
    std::FILE* out_;
    std::string printed_;
};

const char* DescribeCabError(int32_t code) {
    switch (code) {
        case CABERR_CABINET_NOT_FOUND: return "the cabinet file cannot be opened";
        case CABERR_NOT_A_CABINET: return "the file is not a cabinet";
        case CABERR_UNSUPPORTED_VERSION: return "the cabinet has an unsupported version";
        case CABERR_CORRUPT_CABINET: return "the cabinet is damaged";
        case CABERR_ALLOC_FAIL: return "out of memory";
        case CABERR_BAD_COMPRESSION_TYPE: return "the cabinet uses an unknown compression";
        case CABERR_DECOMPRESS_FAIL: return "the compressed data is damaged";
        case CABERR_TARGET_FILE: return "a file could not be written";
        case CABERR_USER_ABORT: return "a file could not be created";
        default: return "the cabinet could not be read";
    }
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::string cwd = platform::CurrentDirectory();
    return cwd.empty() ? path : AppendSubdirectory(cwd, path);
}

}  // namespace

int UnattendedUi::ShowMessageBox(const MessageRequest& message) {
    std::fprintf(out_, "%s: %s\n", message.caption.c_str(), message.text.c_str());
    std::fflush(out_);
    if (message.icon == MessageIcon::kStop) failed_ = true;
    return message.buttons == MessageButtons::kYesNo ? kIdYes : kIdOk;
}

bool UnattendedUi::ShowInstallDirs(std::string& exeDir, std::string& samplesDir) {
    if (dirsShown_) {
        // Only a failure sends the sequence back here; nobody can choose again.
        failed_ = true;
        return false;
    }
    dirsShown_ = true;
    exeDir = AppendSubdirectory(Absolute(options_.exeDir), installSubdir_);
    samplesDir = AppendSubdirectory(Absolute(options_.samplesDir), kSamplesSubdir);
    return true;
}

bool UnattendedUi::ShowIniSettings(std::string& smtpServer, std::string& defaultRecipient) {
    smtpServer = options_.smtpServer;
    defaultRecipient = options_.defaultRecipient;
    return true;
}

std::unique_ptr<ExtractProgressDialog> UnattendedUi::CreateProgressDialog() {
    return std::make_unique<PrintedProgress>(out_);
}

void UnattendedUi::ExtractionFinished(const std::string& cabinetName, bool extracted) {
    if (extracted) return;
    failed_ = true;
    CabError& error = TheExtractionHost().readerError;
    std::fprintf(out_, "setup: '%s' was not extracted completely: %s (cabinet error %d)\n", cabinetName.c_str(),
                 DescribeCabError(error.code), error.code);
    std::fflush(out_);
    error = CabError{};  // the reader never clears it; the next report must not repeat this one
}

void UnattendedUi::ShowReadme(const std::string& path) {
    std::fprintf(out_, "Read-me: %s\n", path.c_str());
}

}  // namespace setup
