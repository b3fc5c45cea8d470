#include "formgate/template/template_engine.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formgate/base/html_escape.h"
#include "formgate/request/cgi_request.h"
#include "formgate/template/arithmetic.h"
#include "formgate/template/condition.h"
#include "formgate/template/pending_attachment.h"
#include "formgate/template/template_line_reader.h"

namespace {

int includeDepth = 0;

// The flag table has an entry per level up to kDeepestFlagLevel; deeper levels share that entry,
// and a condition with no entry left to set is dropped, so no nesting reaches outside the table.
constexpr std::size_t kDeepestFlagLevel = 255;

// The character that closes a directive opened by `c`, or '\0' when `c` opens none.
char ClosingCharacter(char c) {
    switch (c) {
    case '^': return '^';
    case '%': return '%';
    case '*': return '*';
    case '[': return ']';
    case '#': return '#';
    case '+': return '+';
    default: return '\0';
    }
}

// The line up to its first line end.
std::string_view WithoutLineEnd(std::string_view line) {
    const auto end = std::find_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; });
    return line.substr(0, static_cast<std::size_t>(end - line.begin()));
}

// One ProcessTemplate call: its block level and level flags.
class Expansion {
public:
    Expansion(CgiRequest& request, std::FILE* output) : request_(request), output_(output) { flags_.fill(1); }

    void Run(std::FILE* templateStream) {
        std::string line;
        while (ReadTemplateLine(line, kMaxTemplateLine, templateStream) != 0) {
            if (line.front() == '\n' || line.front() == '\r') {
                Write('\n');  // an empty line, written in every state
                continue;
            }
            ExpandLine(line);
        }
    }

private:
    bool Shown() const { return level_ == 0 || flags_[std::min(level_, kDeepestFlagLevel)] == 1; }

    void ExpandLine(std::string_view line) {
        line = WithoutLineEnd(line);
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\\' && Shown()) {
                if (i + 1 == line.size()) {
                    break;
                }
                Write(line[++i]);
            } else if (c == '{') {
                OpenBlock();
            } else if (c == '}') {
                CloseBlock();
            } else if (!Shown()) {
                continue;  // also the character after a backslash, which escapes nothing here
            } else if (c == ';') {
                break;
            } else if (const char closing = ClosingCharacter(c); closing != '\0') {
                const std::size_t end = line.find(closing, i + 1);
                if (end == std::string_view::npos) {
                    ActUnclosed(c, line.substr(i + 1));
                    break;
                }
                Act(c, line.substr(i + 1, end - i - 1));
                i = end;
            } else {
                Write(c);
            }
        }
        if (Shown()) {
            Write('\n');
        }
    }

    void OpenBlock() {
        ++level_;
        flags_[0] = 1;
        if (level_ < kDeepestFlagLevel) {
            // Every deeper level inherits the level just entered, so blocks nested in a
            // suppressed one stay suppressed whatever their own conditions would say.
            std::fill(flags_.begin() + static_cast<std::ptrdiff_t>(level_), flags_.end(), flags_[level_]);
        }
    }

    void CloseBlock() {
        flags_[0] = 1;
        if (level_ > 0) {
            --level_;
        }
    }

    void Act(char directive, std::string_view text) {
        switch (directive) {
        case '^': Write(EscapeHtml(request_.GetEnvValue(text))); break;
        case '%': Write(EscapeHtml(request_.GetFormValue(text))); break;
        case '*': SetPendingAttachmentPath(text); break;
        case '[':
            if (level_ + 1 <= kDeepestFlagLevel) {
                flags_[level_ + 1] = static_cast<unsigned char>(EvaluateCondition(request_, text));
            }
            break;
        case '#': ApplyArithmetic(request_, text); break;
        case '+': Include(text); break;
        default: break;
        }
    }

    // The line ended before the closing character: the enclosed text is written instead.
    void ActUnclosed(char directive, std::string_view text) {
        if (directive == '%') {
            Act(directive, text);
            return;
        }
        if (directive == '*') {
            SetPendingAttachmentPath(text);
        }
        Write(text);
    }

    void Include(std::string_view path) {
        if (path.empty()) {
            return;
        }
        std::FILE* included = OpenTemplateFile(std::string(path));
        if (included == nullptr) {
            Write("\nCould not include template.\n");
            return;
        }
        ProcessTemplate(request_, included, output_);
        std::fclose(included);
    }

    void Write(char c) { fputc_unlocked(c, output_); }
    void Write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), output_); }

    CgiRequest& request_;
    std::FILE* output_;
    std::size_t level_ = 0;
    std::array<unsigned char, kDeepestFlagLevel + 1> flags_;
};

}  // namespace

std::FILE* OpenTemplateFile(const std::string& path) {
    // Opened without blocking, so that a pipe in the way cannot stall the request.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status;
    std::FILE* file = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? fdopen(fd, "r") : nullptr;
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

int ProcessTemplate(CgiRequest& request, std::FILE* templateStream, std::FILE* output) {
    SetPendingAttachmentPath("");
    if (++includeDepth > kMaxIncludeDepth) {
        std::fputs("\nInclude Nesting Limit Exceeded.\n", output);
        --includeDepth;
        return 1;
    }
    Expansion(request, output).Run(templateStream);
    --includeDepth;
    return 1;
}
