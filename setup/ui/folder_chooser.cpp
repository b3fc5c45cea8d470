/*
 * Shows one folder at a time in a newt form of its own: Open reads the folder, rebuilds the form
 * and sets the highlight, whether called for Enter on the list, a new folder or a callback's
 * SetSelection. The row number in the list is the index into entries_, which Highlighted turns
 * back into a full path. Run reports a moved highlight before it acts on a key, and choosing and
 * cancelling leave through the same closing steps.
 */
#include "setup/ui/folder_chooser.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <dirent.h>
#include <newt.h>
#include <optional>
#include <sys/stat.h>
#include <utility>

#include "cabinet/display_name.h"
#include "platform/directories.h"
#include "platform/text_limit.h"
#include "setup/flow/ini_file.h"
#include "setup/flow/setup_paths.h"
#include "setup/sys/setup_platform.h"
#include "setup/ui/dialog.h"
#include "setup/ui/keys.h"
#include "setup/ui/message_box.h"
#include "setup/ui/screen.h"

namespace setup::ui {
namespace {

constexpr int kWidth = 70;
constexpr int kHeight = 18;
constexpr int kListHeight = 10;
constexpr int kPollMs = 100;
constexpr const char* kOkLabel = "&OK";
constexpr const char* kCancelLabel = "&Cancel";
constexpr const char* kNewFolderLabel = "&New folder";

// Asks for the name of a new folder in `folder`; "" when cancelled.
std::string AskFolderName(const std::string& folder) {
    constexpr int kNameId = 3;
    constexpr int width = 60;
    Dialog prompt("New Folder", width, 7);
    prompt.AddControl({kNoId, ControlKind::kStatic, platform::CutText("A new folder in " + folder + ":", width - 4), 1,
                       0, width - 4, 1, true});
    prompt.AddControl({kNameId, ControlKind::kEdit, "", 1, 2, width - 4, 1, true});
    prompt.AddControl({1, ControlKind::kDefaultPushButton, kOkLabel, width / 2 - 12, 4, 6, 1, true});
    prompt.AddControl({2, ControlKind::kPushButton, kCancelLabel, width / 2 + 2, 4, 10, 1, true});
    prompt.SetFocus(kNameId);
    return prompt.DoModal() == 1 ? prompt.GetText(kNameId) : std::string();
}

// A name that makes exactly one new folder right inside the one being looked at.
bool PlainFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           !HasControlCharacter(name);
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()); dir != nullptr) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // This also drops the "." and ".." that readdir gives; they are put in by hand below.
            if (name.empty() || name[0] == '.') continue;
            struct stat info;
            // stat follows links, so a link to a directory is listed, while one that leads nowhere
            // fails and is left out.
            if (stat(AppendSubdirectory(folder, name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    // After the sort, so these two keep rows 0 and 1. A folder that cannot be read still gets
    // them, which leaves a way back up.
    names.insert(names.begin(), {".", ".."});
    return names;
}

std::string ParentOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    // "/usr/lib" gives "/usr"; "/usr" has its only slash at 0 and gives "/", as does "/" itself,
    // so going up stops at the root.
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// The full path that `entry` of the listing of `folder` names ("." the folder, ".." its parent).
std::string ResolveChooserEntry(const std::string& folder, const std::string& entry) {
    if (entry == ".") return folder;
    if (entry == "..") return ParentOf(folder);
    return AppendSubdirectory(folder, entry);
}

}  // namespace

void FolderChooser::Destroy() {
    if (form_ == nullptr) return;
    newtFormDestroy(form_);
    // newtFormDestroy frees the components too. SetSelection and SetStatusText test these pointers
    // to learn whether a form is there.
    form_ = list_ = location_ = status_ = ok_ = cancel_ = newFolder_ = nullptr;
}

void FolderChooser::Build() {
    Destroy();
    form_ = newtForm(nullptr, nullptr, 0);
    location_ = newtLabel(1, 0, platform::CutText("Looking in: " + folder_, kWidth - 2).c_str());
    list_ = newtListbox(1, 2, kListHeight, NEWT_FLAG_SCROLL | NEWT_FLAG_BORDER);
    newtListboxSetWidth(list_, kWidth - 2);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::string shown = entries_[i] == "." ? ".  (this folder)" : entries_[i] == ".." ? ".. (parent folder)"
                                                                                             : entries_[i] + "/";
        // The index travels as the entry's data, because the text shown ("lib/" for "lib") is not
        // the name itself.
        newtListboxAppendEntry(list_, shown.c_str(), reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    }
    status_ = newtLabel(1, kListHeight + 3, std::string(kWidth - 2, ' ').c_str());
    if (request_.flags & kBrowseStatusText) newtLabelSetText(status_, platform::CutText(statusText_, kWidth - 2).c_str());
    ok_ = newtCompactButton(kWidth / 2 - 20, kHeight - 2, WithoutAccelerators(kOkLabel).c_str());
    cancel_ = newtCompactButton(kWidth / 2 - 8, kHeight - 2, WithoutAccelerators(kCancelLabel).c_str());
    newFolder_ = newtCompactButton(kWidth / 2 + 8, kHeight - 2, WithoutAccelerators(kNewFolderLabel).c_str());
    newtFormAddComponents(form_, location_, list_, status_, ok_, cancel_, newFolder_, nullptr);
    newtFormAddHotKey(form_, NEWT_KEY_ENTER);
    newtFormAddHotKey(form_, NEWT_KEY_ESCAPE);
    // Moving through the list does not end the run; the timer does within 100 ms, and Run then
    // notices the moved highlight.
    newtFormSetTimer(form_, kPollMs);
    newtFormSetCurrent(form_, list_);
}

void FolderChooser::Open(const std::string& folder, const std::string& highlight) {
    folder_ = folder;
    // The entries must be read before Build, which fills the list from them, and the highlight set
    // after it, on the new list.
    entries_ = ListFolder(folder_);
    Build();
    // If the name is not listed, the highlight stays on the first row, the folder itself.
    auto found = std::find(entries_.begin(), entries_.end(), highlight);
    if (found != entries_.end())
        newtListboxSetCurrent(list_, static_cast<int>(found - entries_.begin()));
}

std::string FolderChooser::Highlighted() const {
    auto index = static_cast<std::size_t>(reinterpret_cast<intptr_t>(newtListboxGetCurrent(list_)));
    return index < entries_.size() ? ResolveChooserEntry(folder_, entries_[index]) : folder_;
}

void FolderChooser::NotifySelection() {
    std::string path = Highlighted();
    if (path == lastNotified_) return;
    // Stored before the callback runs. If the callback moves the highlight by SetSelection, the
    // new path differs from this one and the next call reports it.
    lastNotified_ = path;
    if (request_.callback != nullptr)
        request_.callback(*this, BrowseEvent::kSelectionChanged, path, request_.callbackData);
}

void FolderChooser::SetSelection(const std::string& path) {
    if (path.empty() || form_ == nullptr) return;
    // "/usr/lib" opens "/usr" with "lib" highlighted. For "/" the name is empty and matches no
    // entry, so the root opens with its first row highlighted.
    Open(ParentOf(path), path.substr(path.find_last_of('/') + 1));
}

void FolderChooser::SetStatusText(const std::string& text) {
    // Kept for Build, which makes a new label with each folder opened.
    statusText_ = text;
    if (status_ != nullptr && (request_.flags & kBrowseStatusText))
        newtLabelSetText(status_, platform::CutText(statusText_, kWidth - 2).c_str());
}

void FolderChooser::MakeNewFolder() {
    std::string name = AskFolderName(folder_);
    if (name.empty()) return;
    if (!PlainFolderName(name)) {
        RunMessageBox(ApplicationMessage("'" + CabDisplayName(name) + "' is not a folder name: give one name without '/' or control "
                                         "characters.", MessageButtons::kOk, MessageIcon::kStop));
        return;
    }
    std::string path = AppendSubdirectory(folder_, name);
    if (int code = CreateDirectoryLevel(path); code != 0) {
        std::string reason = code == kErrorAlreadyExists ? "It exists already." : SystemErrorText(code);
        RunMessageBox(ApplicationMessage("Could not create the folder '" + CabDisplayName(path) + "'!\n" + reason,
                                         MessageButtons::kOk, MessageIcon::kStop));
        return;
    }
    Open(folder_, name);
}

bool FolderChooser::Run(std::string& chosen) {
    EnterModal();
    newtCenteredWindow(kWidth, kHeight, request_.title.c_str());
    std::string start = platform::CurrentDirectory();
    Open(start.empty() ? "/" : start, ".");
    // The form must exist by now, or SetSelection in the callback would do nothing. The first
    // NotifySelection comes after it, so a preselected folder is reported and not the start
    // folder.
    if (request_.callback != nullptr) request_.callback(*this, BrowseEvent::kInitialized, "", request_.callbackData);
    NotifySelection();
    bool choose = false;
    for (bool running = true; running;) {
        newtExitStruct exit{};
        newtFormRun(form_, &exit);
        NotifySelection();
        newtComponent pressed = nullptr;
        if (exit.reason == newtExitStruct::NEWT_EXIT_COMPONENT) pressed = exit.u.co;
        if (exit.reason == newtExitStruct::NEWT_EXIT_HOTKEY) {
            if (exit.u.key == NEWT_KEY_ENTER) {
                pressed = newtFormGetCurrent(form_);
            } else if (exit.u.key != NEWT_KEY_ESCAPE) {
                pressed = cancel_;  // the F12 that newt gives every form
            } else if (std::optional<int> chord = AltChordAfterEscape()) {
                char letter = static_cast<char>(std::tolower(*chord));
                // Alt+N gives 'n', which matches "&New folder". An unknown letter leaves pressed
                // null and the loop goes on.
                for (auto [label, button] : {std::pair{kOkLabel, ok_}, {kCancelLabel, cancel_}, {kNewFolderLabel, newFolder_}})
                    if (AcceleratorOf(label) == letter) pressed = button;
            } else {
                pressed = cancel_;
            }
        }
        if (pressed == ok_) {
            chosen = Highlighted();
            choose = true;
            running = false;
        } else if (pressed == cancel_) {
            running = false;
        } else if (pressed == list_) {
            // The opened folder's "." has the path that was highlighted before, so NotifySelection
            // finds nothing new, and OK pressed now chooses the folder just opened.
            Open(Highlighted(), ".");
            NotifySelection();
        } else if (pressed == newFolder_) {
            MakeNewFolder();
            NotifySelection();
        }
    }
    Destroy();
    newtPopWindow();
    newtRefresh();
    LeaveModal();
    return choose;
}

}  // namespace setup::ui
