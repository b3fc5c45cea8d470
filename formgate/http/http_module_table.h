// The table of C functions of the HTTP module (formgate_http_module.so), through which formgate
// posts a webhook and hashes an uploaded file without linking libcurl or OpenSSL: only C types
// cross it, so neither a C++ object nor an exception passes between the module's C++ runtime
// and the program's. Texts go in as pointer and length; texts coming back are cut to their
// buffers (the answer's head to its kWebhookAnswerShown bytes), the error always terminated.
#pragma once

#include <cstddef>

inline constexpr unsigned kHttpModuleVersion = 1;
inline constexpr const char* kHttpModuleFile = "formgate_http_module.so";

struct HttpModuleText {
    const char* bytes;
    std::size_t size;
};

struct HttpModulePost {
    HttpModuleText url, body, secret, caFile;
    long long timestamp;
};

struct HttpModuleAnswer {
    long status;
    int refusedUrl;  // 1: the URL breaks the rules
    char head[200];  // kWebhookAnswerShown
    std::size_t headSize;
    char error[1024];
};

struct HttpModuleDigest {
    int ok;
    char hex[65];
    char error[1024];
};

struct HttpModuleTable {
    void (*post)(const HttpModulePost* post, HttpModuleAnswer* answer);
    void (*sha256File)(const char* path, HttpModuleDigest* digest);
};
