// The folder chooser of the dialog layer: a list of the directories in the folder being looked
// at ("." stands for that folder itself, ".." for its parent), Enter opens the highlighted one,
// OK chooses it, New folder makes one in the folder being looked at and highlights it. Alt with
// O, C or N presses those buttons. It starts in the current directory. A browse callback hears when the chooser is
// ready and whenever the highlight moves, and may preselect a folder or set the status line.
#pragma once

#include <string>
#include <vector>

struct newtComponent_struct;

namespace setup::ui {

inline constexpr unsigned kBrowseOnlyDirectories = 0x0001;  // this chooser lists nothing else
inline constexpr unsigned kBrowseStatusText = 0x0004;

enum class BrowseEvent { kInitialized, kSelectionChanged };

class FolderChooser;
// `path` is the highlighted folder's full path for kSelectionChanged, else "". Answers 0.
using BrowseCallbackFn = int (*)(FolderChooser& chooser, BrowseEvent event, const std::string& path, void* data);

struct BrowseRequest {
    std::string title;
    unsigned flags;
    BrowseCallbackFn callback;
    void* callbackData;
};

class FolderChooser {
public:
    explicit FolderChooser(BrowseRequest request) : request_(std::move(request)) {}

    // Runs modally. True with the chosen folder's full path; false when cancelled.
    bool Run(std::string& chosen);

    // Looks at the folder that holds `path` and highlights it; an empty path changes nothing.
    void SetSelection(const std::string& path);
    void SetStatusText(const std::string& text);

private:
    void Open(const std::string& folder, const std::string& highlight);
    void Build();
    void Destroy();
    std::string Highlighted() const;
    void NotifySelection();
    void MakeNewFolder();

    BrowseRequest request_;
    std::string folder_;
    std::vector<std::string> entries_;
    std::string statusText_;
    newtComponent_struct* form_ = nullptr;
    newtComponent_struct* list_ = nullptr;
    newtComponent_struct* location_ = nullptr;
    newtComponent_struct* status_ = nullptr;
    newtComponent_struct* ok_ = nullptr;
    newtComponent_struct* cancel_ = nullptr;
    newtComponent_struct* newFolder_ = nullptr;
    std::string lastNotified_;
};

}  // namespace setup::ui
