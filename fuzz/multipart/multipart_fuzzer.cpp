// The multipart parser on hostile input. The first byte picks the size of the pieces the body is
// fed in; the rest is the body, with the boundary "XyZ". Whatever the pieces, the parse must give
// the same parts, bytes and outcome as one feed of the whole body, and never hold more than its bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formgate/request/multipart_parser.h"

namespace {

class Recorder : public MultipartSink {
public:
    bool BeginPart(const MultipartPart& part) override {
        log += "<" + part.name + "|" + part.fileName.value_or("-") + "|" + part.contentType + ">";
        return true;
    }
    bool PartData(std::string_view bytes) override {
        if (bytes.empty()) __builtin_trap();  // no empty pieces
        log.append(bytes);
        return true;
    }
    bool EndPart() override {
        log += "</>";
        return true;
    }
    std::string log;
};

std::string Parse(std::string_view body, std::size_t piece) {
    Recorder recorder;
    MultipartParser parser("XyZ", recorder);
    MultipartStatus status = MultipartStatus::kMore;
    for (std::size_t at = 0; at < body.size() && status == MultipartStatus::kMore; at += piece) {
        status = parser.Feed(body.substr(at, piece));
    }
    status = parser.Finish();
    return recorder.log + "#" + std::to_string(static_cast<int>(status)) + parser.Problem();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::size_t piece = data[0] % 64 + 1;
    std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (Parse(body, piece) != Parse(body, body.size() + 1)) __builtin_trap();
    FormDataBoundary(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
