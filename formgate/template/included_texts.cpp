#include "formgate/template/included_texts.h"

#include <cerrno>
#include <unistd.h>

#include "formgate/template/template_file.h"

namespace {

// A stream over a kept text, which outlives it.
std::FILE* StreamOver(std::string& text) { return fmemopen(text.data(), text.size(), "r"); }

// The file's bytes up to its end, when there are exactly `size` of them.
bool ReadWhole(int fd, std::size_t size, std::string& text) {
    text.resize(size + 1);  // one byte more shows a file that grew
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        if (got == text.size()) break;
    }
    text.resize(got);
    return got == size;
}

}  // namespace

std::FILE* IncludedTexts::Open(const std::string& path) {
    if (const auto kept = texts_.find(path); kept != texts_.end()) {
        return StreamOver(kept->second);
    }
    off_t size = 0;
    const int fd = OpenTemplateDescriptor(path, size);
    if (fd < 0) {
        return nullptr;
    }
    const auto bytes = static_cast<std::size_t>(size);
    if (size > 0 && bytes <= kMaxKeptInclude && keptBytes_ + bytes <= kMaxKeptIncludes) {
        std::string text;
        if (ReadWhole(fd, bytes, text)) {
            close(fd);
            keptBytes_ += bytes;
            return StreamOver(texts_.emplace(path, std::move(text)).first->second);
        }
        lseek(fd, 0, SEEK_SET);  // the file changed while it was read: it is read as it comes
    }
    return TemplateStream(fd);
}
