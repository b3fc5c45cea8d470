// A push parser of multipart/form-data bodies (RFC 7578 over RFC 2046): bytes go in as they
// arrive, and a sink hears each part's headers, its content in pieces and its end. It holds at
// most one slice of input plus one part's headers (kMaxPartHeaderBytes), never a whole part, so
// a body of any size costs the same memory. Delimiters are CR LF "--" boundary; a part's content
// is passed on byte for byte, bare LFs and boundary look-alikes inside it included.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The header block of one part beyond this size makes the body malformed.
inline constexpr std::size_t kMaxPartHeaderBytes = 8192;
// The longest boundary RFC 2046 allows.
inline constexpr std::size_t kMaxBoundaryLength = 70;

// What a part's headers say. Values are as sent: no letter case changed, nothing decoded.
struct MultipartPart {
    std::string name;                     // empty: the part had no name
    std::optional<std::string> fileName;  // present (even empty): a file part
    std::string contentType;
};

// The receiver of the parts. A false return stops the parse (a limit was reached).
class MultipartSink {
public:
    virtual ~MultipartSink() = default;
    virtual bool BeginPart(const MultipartPart& part) = 0;
    virtual bool PartData(std::string_view bytes) = 0;
    virtual bool EndPart() = 0;
};

enum class MultipartStatus {
    kMore,       // so far so good; feed more bytes
    kDone,       // the final boundary came; later bytes (the epilogue) are ignored
    kStopped,    // the sink said stop
    kMalformed,  // see Problem()
};

// Whether a content type is multipart/form-data (parameters aside).
bool IsFormDataType(std::string_view contentType);

// The boundary parameter of a multipart/form-data content type, or nothing when the type is
// another one or its boundary is missing, empty or longer than kMaxBoundaryLength.
std::optional<std::string> FormDataBoundary(std::string_view contentType);

class MultipartParser {
public:
    MultipartParser(std::string_view boundary, MultipartSink& sink);

    MultipartStatus Feed(std::string_view bytes);
    // The end of the input: kDone when the final boundary came, else kMalformed (or the status
    // that ended the parse before).
    MultipartStatus Finish();
    // Why the body is malformed, as a sentence for the failure page.
    const std::string& Problem() const { return problem_; }

private:
    enum class State { kPreamble, kAfterDelimiter, kHeaders, kContent, kEnd };

    // Each consumes from buffer_ at position_; false when it needs more bytes.
    bool Preamble();
    bool AfterDelimiter();
    bool Headers();
    bool Content();
    void Fail(std::string problem);

    std::string delimiter_;  // CR LF "--" boundary
    MultipartSink& sink_;
    std::string buffer_;
    std::size_t position_ = 0;
    State state_ = State::kPreamble;
    MultipartStatus status_ = MultipartStatus::kMore;
    std::string problem_;
};
