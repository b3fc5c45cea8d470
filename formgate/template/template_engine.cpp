#include "formgate/template/template_engine.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "formgate/base/html_escape.h"
#include "formgate/request/cgi_request.h"
#include "formgate/template/arithmetic.h"
#include "formgate/template/condition.h"
#include "formgate/template/included_texts.h"
#include "formgate/template/pending_attachment.h"
#include "formgate/template/template_line_reader.h"

namespace {

int includeDepth = 0;

// The flag table has an entry per level up to kDeepestFlagLevel; deeper levels share that entry,
// and a condition with no entry left to set is dropped, so no nesting reaches outside the table.
constexpr std::size_t kDeepestFlagLevel = 255;

// The character that closes a directive opened by `c`, or '\0' when `c` opens none.
constexpr char ClosingCharacter(char c) {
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

// For every byte, whether it means something in a shown part of a line: the escape, a block's
// brace, the start of a comment or the opening character of a directive.
constexpr std::array<bool, 256> kMeaningful = [] {
    std::array<bool, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        const char c = static_cast<char>(byte);
        table[byte] = c == '\\' || c == '{' || c == '}' || c == ';' || ClosingCharacter(c) != '\0';
    }
    return table;
}();

// The position of the first character at or after `from` that the predicate accepts, else the end.
template <typename Predicate>
std::size_t FindFrom(std::string_view line, std::size_t from, Predicate accepts) {
    return static_cast<std::size_t>(std::find_if(line.begin() + static_cast<std::ptrdiff_t>(from), line.end(), accepts) -
                                    line.begin());
}

// The line up to its first line end.
std::string_view WithoutLineEnd(std::string_view line) {
    return line.substr(0, FindFrom(line, 0, [](char c) { return c == '\r' || c == '\n'; }));
}

void Expand(CgiRequest& request, std::FILE* templateStream, std::FILE* output, IncludedTexts& includes);

// One template of a page: its block level and level flags.
class Expansion {
public:
    Expansion(CgiRequest& request, std::FILE* output, IncludedTexts& includes)
        : request_(request), output_(output), includes_(includes) {
        flags_.fill(1);
    }

    void Run(std::FILE* templateStream) {
        TemplateLineReader lines(templateStream);
        for (std::string_view line = lines.Next(); !line.empty(); line = lines.Next()) {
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
        std::size_t i = 0;
        while (i < line.size()) {
            if (!Shown()) {
                // Only the braces count in a hidden part; a backslash escapes nothing there.
                i = FindFrom(line, i, [](char c) { return c == '{' || c == '}'; });
                if (i == line.size()) {
                    break;
                }
                line[i] == '{' ? OpenBlock() : CloseBlock();
                ++i;
                continue;
            }
            const std::size_t next = FindFrom(line, i, [](char c) { return kMeaningful[static_cast<unsigned char>(c)]; });
            Write(line.substr(i, next - i));
            if (next == line.size()) {
                break;
            }
            const char c = line[next];
            i = next + 1;
            if (c == '\\') {
                if (i == line.size()) {
                    break;
                }
                Write(line[i++]);
            } else if (c == '{') {
                OpenBlock();
            } else if (c == '}') {
                CloseBlock();
            } else if (c == ';') {
                break;
            } else {
                const std::size_t end = line.find(ClosingCharacter(c), i);
                if (end == std::string_view::npos) {
                    ActUnclosed(c, line.substr(i));
                    break;
                }
                Act(c, line.substr(i, end - i));
                i = end + 1;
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
        case '^': WriteEscapedHtml(output_, request_.EnvValueView(text)); break;
        case '%': WriteEscapedHtml(output_, request_.FormValueView(text)); break;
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
        std::FILE* included = includes_.Open(std::string(path));
        if (included == nullptr) {
            Write("\nCould not include template.\n");
            return;
        }
        Expand(request_, included, output_, includes_);
        std::fclose(included);
    }

    void Write(char c) { fputc_unlocked(c, output_); }
    void Write(std::string_view text) {
        if (!text.empty()) std::fwrite(text.data(), 1, text.size(), output_);
    }

    CgiRequest& request_;
    std::FILE* output_;
    IncludedTexts& includes_;
    std::size_t level_ = 0;
    std::array<unsigned char, kDeepestFlagLevel + 1> flags_;
};

// A template of the page, an included one too: every expansion clears the pending attachment.
void Expand(CgiRequest& request, std::FILE* templateStream, std::FILE* output, IncludedTexts& includes) {
    SetPendingAttachmentPath("");
    if (++includeDepth > kMaxIncludeDepth) {
        std::fputs("\nInclude Nesting Limit Exceeded.\n", output);
    } else {
        Expansion(request, output, includes).Run(templateStream);
    }
    --includeDepth;
}

}  // namespace

int ProcessTemplate(CgiRequest& request, std::FILE* templateStream, std::FILE* output) {
    IncludedTexts includes;  // the files this page includes, each read once
    Expand(request, templateStream, output, includes);
    return 1;
}
