// The readers of request texts behind the JSON answers and redirections, on hostile bytes: the
// Accept header, JSON strings made of form data (the JSON library must read each back, and
// UTF-8 input must come back unchanged), and redirection targets, which must never pass to a
// host that is not allowed. Input: Accept header, NUL, text, NUL, URL.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "formgate/flow/json_answer.h"
#include "formgate/flow/redirect_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t first = bytes.find('\0');
    const std::size_t second = first == std::string::npos ? std::string::npos : bytes.find('\0', first + 1);
    const std::string accept = bytes.substr(0, first);
    const std::string text = first == std::string::npos ? bytes : bytes.substr(first + 1, second - first - 1);
    const std::string url = second == std::string::npos ? std::string() : bytes.substr(second + 1);

    AcceptPrefersJson(accept);

    const nlohmann::json read = nlohmann::json::parse(JsonString(text), nullptr, false);
    if (read.is_discarded() || !read.is_string()) __builtin_trap();
    const bool utf8 = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::ignore) ==
                      nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (utf8 && nlohmann::json::parse(JsonString(text), nullptr, false).get<std::string>() != text) __builtin_trap();

    // A target that passes only thanks to the allowed host must name that host (letter case,
    // tabs and line ends aside, which a browser ignores as well).
    std::string plain;
    for (char c : url) {
        if (c != '\t' && c != '\r' && c != '\n') plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    if (RedirectAllowed(url, "allowed.test") && !RedirectAllowed(url, "other.test") &&
        plain.find("allowed.test") == std::string::npos) {
        __builtin_trap();
    }
    return 0;
}
