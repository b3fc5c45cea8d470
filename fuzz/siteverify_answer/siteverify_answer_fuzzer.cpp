// The reader of a CAPTCHA service's answer on hostile bytes: it must never pass anything but a
// JSON object whose success is true, and its detail must stay one printable line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formgate/captcha/verify_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const SiteverifyVerdict verdict = ReadVerifyAnswer(body);
    if (verdict.passed && body.find("true") == std::string_view::npos) __builtin_trap();
    for (char c : verdict.detail) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) __builtin_trap();
    }
    return 0;
}
