// The table of C functions of the TLS module (formgate_tls_module.so), through which formgate
// uses tls_client.h's session without linking OpenSSL: only C types cross it, so neither a C++
// object nor an exception passes between the module's C++ runtime and the program's. Texts of
// the handshake report are cut to their buffers and always terminated.
#pragma once

#include <cstddef>

inline constexpr unsigned kTlsModuleVersion = 1;
inline constexpr const char* kTlsModuleFile = "formgate_tls_module.so";

struct TlsModuleReport {
    int failure;  // a tls::HandshakeFailure
    char reason[1024];
    char protocol[64];
    char cipher[128];
    char subject[1024];
    char issuer[1024];
    char notAfter[64];
};

struct TlsModuleTable {
    // The session on socket `fd`, or null with the reason in the report (also when out of memory).
    void* (*start)(int fd, const char* host, const char* caFile, TlsModuleReport* report);
    // As tls::ClientSession's members; `finish` then frees the session.
    int (*send)(void* session, const char* bytes, std::size_t count);  // 1 sent, 0 broken
    int (*peekByte)(void* session, char* byte);
    int (*receiveByte)(void* session, char* byte);
    void (*close)(void* session);
    void (*finish)(void* session);
};
