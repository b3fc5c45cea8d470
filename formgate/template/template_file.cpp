#include "formgate/template/template_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenTemplateDescriptor(const std::string& path, off_t& size) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    size = status.st_size;
    return fd;
}

std::FILE* TemplateStream(int fd) {
    std::FILE* file = fdopen(fd, "r");
    if (file == nullptr) {
        close(fd);
        return nullptr;
    }
    // The engine reads in blocks of its own, so a stream buffer would only be copied through.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

std::FILE* OpenTemplateFile(const std::string& path) {
    off_t size = 0;
    const int fd = OpenTemplateDescriptor(path, size);
    return fd < 0 ? nullptr : TemplateStream(fd);
}
