/*
 * Opens a plug-in module and fetches its function table. OpenModuleInterface walks the
 * directories, loads the first file found, looks up its entry function and asks that for the
 * wanted version. The first file that exists decides the outcome: if it fails, later directories
 * are not tried.
 */
#include "platform/loadable_module.h"

#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>

namespace platform {

namespace {

std::string JoinedDirectories(const std::vector<std::string>& directories) {
    std::string joined;
    for (const std::string& directory : directories) joined += (joined.empty() ? "" : ", ") + directory;
    return joined.empty() ? "(none)" : joined;
}

// dlerror returns null when no error is pending, and reading the text clears it, so it is called
// once per failure.
std::string LastLoaderError() {
    const char* reason = dlerror();
    return reason != nullptr ? reason : "no reason given";
}

}  // namespace

const void* OpenModuleInterface(std::string_view fileName, const std::vector<std::string>& directories,
                                unsigned version, std::string& error) {
    // dlerror's text is per thread but the loader's state is not: one opening at a time.
    static std::mutex opening;
    // Held through the whole search, so a module's entry function also runs under it and must not
    // open another module through here.
    std::lock_guard<std::mutex> lock(opening);
    for (const std::string& directory : directories) {
        if (directory.empty()) continue;
        const std::string path = directory + "/" + std::string(fileName);
        struct stat info {};
        // Only a file that stat cannot find or reach moves the search on to the next directory.
        if (stat(path.c_str(), &info) != 0) continue;
        // Kept open on purpose: its functions are used until the process ends.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            error = "cannot load the module " + path + ": " + LastLoaderError();
            return nullptr;
        }
        auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, kModuleEntryName));
        if (entry == nullptr) {
            error = "the module " + path + " is no module of this program (it exports no " + kModuleEntryName + ")";
            return nullptr;
        }
        // The table lies in the module's memory; it stays valid because the handle is never
        // closed.
        const void* table = entry(version);
        if (table == nullptr) {
            error = "the module " + path + " is of another version than this program (interface " +
                    std::to_string(version) + " asked for): install both from the same build";
            return nullptr;
        }
        return table;
    }
    error = "the module " + std::string(fileName) + " is not installed (looked in " + JoinedDirectories(directories) +
            "): install it in one of these directories, from the same build as the program";
    return nullptr;
}

}  // namespace platform
