#include "setup/sys/setup_platform.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace setup {

int CreateDirectoryLevel(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0) return 0;
    return errno == EEXIST ? kErrorAlreadyExists : errno;
}

unsigned long QueryOsVersion() {
    utsname name;
    return uname(&name) == 0 ? 0 : static_cast<unsigned long>(errno);
}

std::string RunningProgramPath() {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

bool ReadEnvironment(const char* name, std::string& value) {
    const char* found = std::getenv(name);
    if (found == nullptr) return false;
    value = found;
    return true;
}

void PauseMilliseconds(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace setup
