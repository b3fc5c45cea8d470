#include "setup/ui/folder_chooser.h"

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <newt.h>
#include <sys/stat.h>

#include "platform/directories.h"
#include "platform/text_limit.h"
#include "setup/flow/setup_paths.h"
#include "setup/ui/screen.h"

namespace setup::ui {
namespace {

constexpr int kWidth = 70;
constexpr int kHeight = 18;
constexpr int kListHeight = 10;
constexpr int kPollMs = 100;

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()); dir != nullptr) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.empty() || name[0] == '.') continue;
            struct stat info;
            if (stat(AppendSubdirectory(folder, name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    names.insert(names.begin(), {".", ".."});
    return names;
}

std::string ParentOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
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
    form_ = list_ = location_ = status_ = ok_ = cancel_ = nullptr;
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
        newtListboxAppendEntry(list_, shown.c_str(), reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    }
    status_ = newtLabel(1, kListHeight + 3, std::string(kWidth - 2, ' ').c_str());
    if (request_.flags & kBrowseStatusText) newtLabelSetText(status_, platform::CutText(statusText_, kWidth - 2).c_str());
    ok_ = newtCompactButton(kWidth / 2 - 12, kHeight - 2, "OK");
    cancel_ = newtCompactButton(kWidth / 2 + 2, kHeight - 2, "Cancel");
    newtFormAddComponents(form_, location_, list_, status_, ok_, cancel_, nullptr);
    newtFormAddHotKey(form_, NEWT_KEY_ENTER);
    newtFormAddHotKey(form_, NEWT_KEY_ESCAPE);
    newtFormSetTimer(form_, kPollMs);
    newtFormSetCurrent(form_, list_);
}

void FolderChooser::Open(const std::string& folder, const std::string& highlight) {
    folder_ = folder;
    entries_ = ListFolder(folder_);
    Build();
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
    lastNotified_ = path;
    if (request_.callback != nullptr)
        request_.callback(*this, BrowseEvent::kSelectionChanged, path, request_.callbackData);
}

void FolderChooser::SetSelection(const std::string& path) {
    if (path.empty() || form_ == nullptr) return;
    Open(ParentOf(path), path.substr(path.find_last_of('/') + 1));
}

void FolderChooser::SetStatusText(const std::string& text) {
    statusText_ = text;
    if (status_ != nullptr && (request_.flags & kBrowseStatusText))
        newtLabelSetText(status_, platform::CutText(statusText_, kWidth - 2).c_str());
}

bool FolderChooser::Run(std::string& chosen) {
    EnterModal();
    newtCenteredWindow(kWidth, kHeight, request_.title.c_str());
    std::string start = platform::CurrentDirectory();
    Open(start.empty() ? "/" : start, ".");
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
            if (exit.u.key != NEWT_KEY_ENTER) {
                running = false;
                continue;
            }
            pressed = newtFormGetCurrent(form_);
        }
        if (pressed == ok_) {
            chosen = Highlighted();
            choose = true;
            running = false;
        } else if (pressed == cancel_) {
            running = false;
        } else if (pressed == list_) {
            Open(Highlighted(), ".");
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
