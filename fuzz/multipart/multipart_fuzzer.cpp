// The multipart parser on hostile input. The first byte picks the size of the pieces the body is
// fed in and the upload limits; the rest is the body, with the boundary "XyZ". Whatever the
// pieces, the parse must give the same parts, bytes and outcome as one feed of the whole body.
// Then the body goes through the whole intake into a request: every form name it leaves is found
// again, and once the request has ended no file of it is left in the temporary directory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "formgate/request/cgi_request.h"
#include "formgate/request/multipart_form.h"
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

const std::string& TempDirectory() {
    static const std::string directory = [] {
        char pattern[] = "/tmp/multipart_fuzzer.XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        return std::string(pattern);
    }();
    static const bool removedAtExit = std::atexit([] { rmdir(TempDirectory().c_str()); }) == 0;
    (void)removedAtExit;
    return directory;
}

void Intake(std::string_view body, uint8_t knob) {
    {
        CgiRequest request;
        const char* envp[] = {nullptr};
        request.InitializeFrom(envp, nullptr, ", ");
        const UploadLimits limits{.maxFileBytes = knob % 3 == 0 ? 4 : 1 << 20,
                                  .maxFiles = knob % 5,
                                  .allowedExtensions = knob % 2 == 0 ? "" : "pdf,txt",
                                  .tempDirectory = TempDirectory()};
        std::string copy(body);
        std::FILE* input = fmemopen(copy.data(), copy.size(), "r");
        if (input == nullptr && !copy.empty()) std::abort();
        ReadMultipartForm(request, input, static_cast<long long>(copy.size()), "XyZ", limits);
        if (input != nullptr) std::fclose(input);
        request.ForEachFormValue([&](std::string_view name, std::string_view value) {
            if (request.GetFormValue(name) != value) __builtin_trap();
        });
    }
    if (!std::filesystem::is_empty(TempDirectory())) __builtin_trap();  // a file outlived its request
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::size_t piece = data[0] % 64 + 1;
    std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (Parse(body, piece) != Parse(body, body.size() + 1)) __builtin_trap();
    FormDataBoundary(std::string_view(reinterpret_cast<const char*>(data), size));
    Intake(body, data[0]);
    return 0;
}
