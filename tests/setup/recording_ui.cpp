/*
 * Records what the extraction shows, and connects the recording windows to the global host for the
 * life of a HostedExtraction.
 */
#include "tests/setup/recording_ui.h"

#include "setup/extract/extraction_host.h"

namespace setuptest {

void RecordedProgress::Redraw() {
    ++redraws;
    // A redraw with an unchanged text, as when only the position moves, adds no entry.
    if (statusTexts_->empty() || statusTexts_->back() != StatusText()) statusTexts_->push_back(StatusText());
}

int RecordingUi::ShowMessageBox(const setup::MessageRequest& message) {
    messages.push_back(message);
    return message.buttons == setup::MessageButtons::kYesNo ? setup::kIdYes : setup::kIdOk;
}

std::unique_ptr<setup::ExtractProgressDialog> RecordingUi::CreateProgressDialog() {
    return std::make_unique<RecordedProgress>(&statusTexts);
}

HostedExtraction::HostedExtraction() {
    setup::ExtractionHost& host = setup::TheExtractionHost();
    host.ui = &ui;
    host.progress = &progress;
}

// The body runs before ui and progress are destroyed, so the host never points at dead objects.
HostedExtraction::~HostedExtraction() {
    setup::ExtractionHost& host = setup::TheExtractionHost();
    host.ui = nullptr;
    host.progress = nullptr;
    host.targetDir.clear();
}

}  // namespace setuptest
