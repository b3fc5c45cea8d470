// The table of C functions of the CAPTCHA module (formgate_captcha_module.so), through which
// formgate asks siteverify.h's question without linking libcurl: only C types cross it, so
// neither a C++ object nor an exception passes between the module's C++ runtime and the
// program's. Texts go in as pointer and length (a token may hold any byte); the verdict's detail
// comes back cut to its buffer and always terminated.
#pragma once

#include <cstddef>

inline constexpr unsigned kCaptchaModuleVersion = 1;
inline constexpr const char* kCaptchaModuleFile = "formgate_captcha_module.so";

struct CaptchaModuleText {
    const char* bytes;
    std::size_t size;
};

struct CaptchaModuleQuery {
    CaptchaModuleText url, secret, token, remoteIp, caFile;
};

struct CaptchaModuleVerdict {
    int passed;  // 1 passed, 0 failed
    char detail[1024];
};

struct CaptchaModuleTable {
    void (*verify)(const CaptchaModuleQuery* query, CaptchaModuleVerdict* verdict);
};
