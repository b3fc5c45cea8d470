// The folder chooser as the directories dialog uses it: each caller keeps its own path buffer,
// which a cancelled choice leaves as it was; the status line follows the highlighted folder.
#pragma once

#include <optional>
#include <string>

#include "setup/ui/folder_chooser.h"

namespace setup {

inline constexpr unsigned kInstallDirsChooserFlags = ui::kBrowseOnlyDirectories | ui::kBrowseStatusText;

// The buffer's text after the choice, or nothing when it is empty. title nullptr: the default title.
std::optional<std::string> ChooseFolder(std::string& pathBuffer, const char* title, unsigned flags);

int BrowseCallback(ui::FolderChooser& chooser, ui::BrowseEvent event, const std::string& path, void* data);

}  // namespace setup
