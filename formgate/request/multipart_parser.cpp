/*
 * Splits a body into parts with a small state machine over one buffer. Feed appends a slice and
 * runs the step for the current state until a step needs more bytes or the status leaves kMore;
 * steps advance position_, and the used bytes are erased once per slice. The usual path is
 * preamble, delimiter, headers, content and back to the delimiter, until "--" after a delimiter
 * ends it. The views given to PartData point into the buffer and hold only during the call. Finish
 * must follow the last Feed, since only it tells a body that breaks off from one still arriving.
 */
#include "formgate/request/multipart_parser.h"

#include <cstring>
#include <vector>

#include "formgate/base/text.h"
#include "formgate/request/header_parameters.h"
#include "platform/ascii.h"

namespace {

// Input is taken a slice at a time, so the buffer stays bounded however much a caller feeds.
constexpr std::size_t kSlice = 64 * 1024;
// Blanks a sender may put between a delimiter and its line end (RFC 2046 transport padding).
constexpr std::size_t kMaxPadding = 256;

// memmem compares raw bytes, so zero bytes in file content do not end the search. The result
// counts from the start of the haystack, not from the offset given.
std::size_t Find(std::string_view haystack, std::string_view needle, std::size_t from) {
    if (from >= haystack.size()) return std::string_view::npos;
    const void* hit = memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
    return hit == nullptr ? std::string_view::npos : static_cast<const char*>(hit) - haystack.data();
}

// One header line "Name: value"; folded lines were joined before.
void ApplyHeader(std::string_view line, MultipartPart& part) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view name = Trim(line.substr(0, colon), " \t");
    std::string_view value = Trim(line.substr(colon + 1), " \t");
    if (platform::EqualsIgnoreCase(name, "Content-Disposition")) {
        // Another disposition sets no name, and the sink then sees a nameless part.
        if (!platform::EqualsIgnoreCase(HeaderLeadingValue(value), "form-data")) return;
        part.name = HeaderParameter(value, "name").value_or("");
        // Stays without a value when the attribute is absent, which is how a text field differs
        // from a file input left empty.
        part.fileName = HeaderParameter(value, "filename");
    } else if (platform::EqualsIgnoreCase(name, "Content-Type")) {
        part.contentType = value;
    }
}

}  // namespace

bool IsFormDataType(std::string_view contentType) {
    return platform::EqualsIgnoreCase(HeaderLeadingValue(contentType), "multipart/form-data");
}

std::optional<std::string> FormDataBoundary(std::string_view contentType) {
    if (!IsFormDataType(contentType)) return std::nullopt;
    std::optional<std::string> boundary = HeaderParameter(contentType, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > kMaxBoundaryLength) return std::nullopt;
    return boundary;
}

MultipartParser::MultipartParser(std::string_view boundary, MultipartSink& sink)
    : delimiter_("\r\n--" + std::string(boundary)), sink_(sink), buffer_("\r\n") {}
// The buffer starts with a line end so that a first delimiter at the very start of the body
// looks like every later one.

MultipartStatus MultipartParser::Feed(std::string_view bytes) {
    while (status_ == MultipartStatus::kMore && !bytes.empty()) {
        std::string_view slice = bytes.substr(0, kSlice);
        bytes.remove_prefix(slice.size());
        buffer_.append(slice);
        bool progress = true;
        while (progress && status_ == MultipartStatus::kMore) {
            switch (state_) {
                case State::kPreamble: progress = Preamble(); break;
                case State::kAfterDelimiter: progress = AfterDelimiter(); break;
                case State::kHeaders: progress = Headers(); break;
                case State::kContent: progress = Content(); break;
                case State::kEnd: progress = false; break;
            }
        }
        buffer_.erase(0, position_);
        position_ = 0;
    }
    return status_;
}

MultipartStatus MultipartParser::Finish() {
    // A status other than kMore is final, so a call after a stop or a second call gives the same
    // answer.
    if (status_ != MultipartStatus::kMore) return status_;
    if (state_ == State::kEnd) return status_ = MultipartStatus::kDone;
    Fail(state_ == State::kPreamble ? "the form data holds no part for its boundary"
                                    : "the form data ends before its final boundary");
    return status_;
}

void MultipartParser::Fail(std::string problem) {
    problem_ = std::move(problem);
    status_ = MultipartStatus::kMalformed;
}

bool MultipartParser::Preamble() {
    std::size_t hit = Find(buffer_, delimiter_, position_);
    if (hit == std::string::npos) {
        // Only a possible start of the delimiter needs keeping.
        if (buffer_.size() - position_ >= delimiter_.size()) position_ = buffer_.size() - delimiter_.size() + 1;
        return false;
    }
    position_ = hit + delimiter_.size();
    state_ = State::kAfterDelimiter;
    return true;
}

bool MultipartParser::AfterDelimiter() {
    std::string_view rest = std::string_view(buffer_).substr(position_);
    // Two bytes are needed to tell the closing "--" from a line end.
    if (rest.size() < 2) return false;
    if (rest.starts_with("--")) {
        state_ = State::kEnd;
        status_ = MultipartStatus::kDone;
        position_ = buffer_.size();
        return false;
    }
    std::size_t end = rest.find_first_not_of(" \t");
    // Only blanks, or blanks and a CR whose next byte has not arrived: wait for more input, but
    // not beyond kMaxPadding bytes, or the buffer could grow without end.
    if (end == std::string_view::npos || (rest[end] == '\r' && end + 1 == rest.size())) {
        if (rest.size() > kMaxPadding) Fail("a boundary line of the form data is too long");
        return false;
    }
    if (rest.substr(end).starts_with("\r\n")) {
        position_ += end + 2;
    } else if (rest[end] == '\n') {
        // A bare LF is also taken as the line end.
        position_ += end + 1;
    } else {
        Fail("a boundary line of the form data has text after the boundary");
        return false;
    }
    state_ = State::kHeaders;
    return true;
}

// Consumes nothing until the blank line has arrived; when input runs out midway, the next call
// reads the block again from its start.
bool MultipartParser::Headers() {
    std::string_view rest = std::string_view(buffer_).substr(position_);
    std::vector<std::string> lines;
    std::size_t lineStart = 0;
    for (;;) {
        std::size_t lineEnd = rest.find('\n', lineStart);
        // lineEnd counts from the start of the block, so the limit covers all header lines
        // together, not each one.
        if (lineEnd == std::string_view::npos || lineEnd > kMaxPartHeaderBytes) {
            if (rest.size() > kMaxPartHeaderBytes) Fail("the headers of a form part are too long");
            return false;
        }
        std::string_view line = rest.substr(lineStart, lineEnd - lineStart);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lineStart = lineEnd + 1;
        if (line.empty()) break;
        if ((line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
            lines.back().append(" ").append(TrimStart(line, " \t"));  // a folded header goes on
        } else {
            lines.emplace_back(line);
        }
    }
    position_ += lineStart;
    MultipartPart part;
    for (const std::string& line : lines) ApplyHeader(line, part);
    state_ = State::kContent;
    if (!sink_.BeginPart(part)) status_ = MultipartStatus::kStopped;
    return true;
}

bool MultipartParser::Content() {
    std::string_view rest = std::string_view(buffer_).substr(position_);
    std::size_t hit = Find(rest, delimiter_, 0);
    if (hit == std::string_view::npos) {
        // All but a possible start of the delimiter is content.
        std::size_t safe = rest.size() >= delimiter_.size() ? rest.size() - delimiter_.size() + 1 : 0;
        // For boundary xyz the delimiter has 7 bytes: of 100 bytes without a match 94 are passed
        // on and the last 6 wait, as they may be the start of a delimiter cut by the slice end.
        if (safe > 0 && !sink_.PartData(rest.substr(0, safe))) status_ = MultipartStatus::kStopped;
        position_ += safe;
        return false;
    }
    // An empty part has its delimiter at 0 and goes to EndPart with no PartData call.
    if (hit > 0 && !sink_.PartData(rest.substr(0, hit))) {
        status_ = MultipartStatus::kStopped;
        return false;
    }
    position_ += hit + delimiter_.size();
    state_ = State::kAfterDelimiter;
    if (!sink_.EndPart()) status_ = MultipartStatus::kStopped;
    return true;
}
