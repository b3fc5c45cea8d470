#include "formgate/template/template_line_reader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kBlockSize = 4096;

}  // namespace

TemplateLineReader::TemplateLineReader(std::FILE* stream, std::size_t capacity)
    : stream_(stream),
      capacity_(capacity),
      size_(capacity + 1 + kBlockSize),
      buffer_(std::make_unique_for_overwrite<char[]>(size_)) {}

void TemplateLineReader::ReadBlock() {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    const std::size_t wanted = std::min(kBlockSize, size_ - end_);
    const std::size_t got = std::fread(buffer_.get() + end_, 1, wanted, stream_);
    end_ += got;
    atEnd_ = got < wanted;  // fread is short only at the end of the stream or on an error
}

std::string_view TemplateLineReader::Next() {
    for (;; ReadBlock()) {
        const std::string_view pending(buffer_.get() + begin_, end_ - begin_);
        // A line end counts where it comes before the capacity is reached; at the capacity the
        // line is cut and the line end begins the next line.
        const std::string_view head = pending.substr(0, capacity_);
        const std::size_t lineFeed = head.find('\n');
        const std::size_t end = std::min(head.substr(0, lineFeed).find('\r'), lineFeed);
        if (end == std::string_view::npos) {
            if (pending.size() < capacity_ && !atEnd_) continue;
            const std::size_t length = std::min(pending.size(), capacity_);
            begin_ += length;
            return pending.substr(0, length);
        }
        if (pending[end] == '\n') {
            begin_ += end + 1;
            return end == 0 ? pending.substr(0, 1) : pending.substr(0, end);
        }
        // A CR ends the line whatever follows; only a following LF belongs to this line end.
        if (end + 1 == pending.size() && !atEnd_) continue;
        buffer_[begin_ + end] = '\n';
        begin_ += end + 1 < pending.size() && pending[end + 1] == '\n' ? end + 2 : end + 1;
        return pending.substr(0, end + 1);
    }
}
