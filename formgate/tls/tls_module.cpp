// The TLS module: tls_client.h's session behind the C table of tls_module_table.h. Nothing thrown
// inside leaves it: what the handshake throws becomes its report, and anything else ends the
// process (noexcept) rather than unwinding into the program.
#include <cstring>
#include <memory>
#include <string>

#include "formgate/tls/tls_client.h"
#include "formgate/tls/tls_module_table.h"
#include "platform/loadable_module.h"

namespace {

// The array's size is deduced, so it cannot disagree with the buffer. With 64 bytes, a text of 63
// characters fits whole, and a longer one is cut to 63 plus the terminator.
template <std::size_t size>
void CopyText(char (&target)[size], const std::string& text) {
    std::size_t count = text.size() < size ? text.size() : size - 1;
    std::memcpy(target, text.data(), count);
    target[count] = '\0';
}

void CopyReport(const tls::HandshakeReport& from, TlsModuleReport& to) {
    to.failure = static_cast<int>(from.failure);
    CopyText(to.reason, from.reason);
    CopyText(to.protocol, from.protocol);
    CopyText(to.cipher, from.cipher);
    CopyText(to.subject, from.certificate.subject);
    CopyText(to.issuer, from.certificate.issuer);
    CopyText(to.notAfter, from.certificate.notAfter);
}

tls::ClientSession* SessionOf(void* session) { return static_cast<tls::ClientSession*>(session); }

// Both texts become std::string, so neither may be null; an empty caFile selects the system store.
void* Start(int fd, const char* host, const char* caFile, TlsModuleReport* report) noexcept {
    tls::HandshakeReport found;
    try {
        std::unique_ptr<tls::ClientSession> session = tls::StartClientSession(fd, {host, caFile}, found);
        CopyReport(found, *report);
        // Ownership passes to the program as a bare pointer, which must come back through Finish
        // to be freed.
        return session.release();
    } catch (const std::exception& failure) {
        // Whatever the handshake had already noted, such as the certificate, stays in the report.
        found.failure = tls::HandshakeFailure::kHandshake;
        found.reason = failure.what();
    }
    CopyReport(found, *report);
    return nullptr;
}

int Send(void* session, const char* bytes, std::size_t count) noexcept { return SessionOf(session)->Send(bytes, count) ? 1 : 0; }
int PeekByte(void* session, char* byte) noexcept { return SessionOf(session)->PeekByte(byte); }
int ReceiveByte(void* session, char* byte) noexcept { return SessionOf(session)->ReceiveByte(byte); }
void Close(void* session) noexcept { SessionOf(session)->Close(); }
// Deleting here frees the session with the same C++ runtime that allocated it.
void Finish(void* session) noexcept { delete SessionOf(session); }

// The order must follow the fields of TlsModuleTable: PeekByte and ReceiveByte have the same type,
// as do Close and Finish, so a swap would compile unnoticed.
constexpr TlsModuleTable kTable{Start, Send, PeekByte, ReceiveByte, Close, Finish};

}  // namespace

FG_MODULE_ENTRY const void* fg_module_interface(unsigned version) {
    return version == kTlsModuleVersion ? &kTable : nullptr;
}
