#include "setup/dialogs/choose_folder.h"

namespace setup {
namespace {

// The chooser is asked to preselect this; it stays empty, so nothing is preselected.
std::string selectionText;

}  // namespace

std::optional<std::string> ChooseFolder(std::string& pathBuffer, const char* title, unsigned flags) {
    ui::FolderChooser chooser(
        {title != nullptr ? title : "Please choose a Folder for Quillpost Lite:", flags, BrowseCallback, &selectionText});
    std::string chosen;
    if (chooser.Run(chosen)) pathBuffer = chosen;
    if (pathBuffer.empty()) return std::nullopt;
    return pathBuffer;
}

int BrowseCallback(ui::FolderChooser& chooser, ui::BrowseEvent event, const std::string& path, void* data) {
    if (event == ui::BrowseEvent::kInitialized)
        chooser.SetSelection(*static_cast<const std::string*>(data));
    else if (!path.empty())
        chooser.SetStatusText(path);
    return 0;
}

}  // namespace setup
