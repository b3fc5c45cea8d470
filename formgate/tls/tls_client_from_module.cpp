// formgate's tls::StartClientSession: the same session, from the TLS module opened on the first
// handshake, so that a run without TLS never loads OpenSSL. formgatectl and the tests link the
// library itself (tls_client.cpp) instead.
#include <string>

#include "platform/module_directories.h"
#include "formgate/tls/tls_client.h"
#include "formgate/tls/tls_module_table.h"
#include "platform/loadable_module.h"

namespace tls {
namespace {

// Owns one session of the module, known here just as an opaque pointer. Copying is deleted because
// two owners would finish the same session twice. The table is held by reference, so it must
// outlive the session.
class ModuleSession : public ClientSession {
public:
    ModuleSession(const TlsModuleTable& table, void* session) : table_(table), session_(session) {}
    // Frees the session without sending close_notify; a caller that wants it sent calls Close
    // first.
    ~ModuleSession() override { table_.finish(session_); }
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    bool Send(const char* bytes, std::size_t count) override { return table_.send(session_, bytes, count) != 0; }
    int PeekByte(char* byte) override { return table_.peekByte(session_, byte); }
    int ReceiveByte(char* byte) override { return table_.receiveByte(session_, byte); }
    void Close() override { table_.close(session_); }

private:
    const TlsModuleTable& table_;
    void* session_;
};

}  // namespace

std::unique_ptr<ClientSession> StartClientSession(int fd, const ClientOptions& options, HandshakeReport& report) {
    std::string error;
    const auto* table = platform::OpenModule<TlsModuleTable>(kTlsModuleFile, platform::ModuleDirectories(), kTlsModuleVersion, error);
    if (table == nullptr) {
        // Here just the failure and the reason are set; the other fields keep what the caller had
        // in them.
        report.failure = HandshakeFailure::kHandshake;
        report.reason = "TLS is not available: " + error;
        return nullptr;
    }
    TlsModuleReport found{};
    void* session = table->start(fd, options.host.c_str(), options.caFile.c_str(), &found);
    // The number must mean the same on both sides: 3, for instance, is kUntrusted.
    report.failure = static_cast<HandshakeFailure>(found.failure);
    report.reason = found.reason;
    report.protocol = found.protocol;
    report.cipher = found.cipher;
    report.certificate = {found.subject, found.issuer, found.notAfter};
    // Tested after the report is copied, so that a failed handshake still delivers its reason and
    // the certificate.
    if (session == nullptr) return nullptr;
    return std::make_unique<ModuleSession>(*table, session);
}

}  // namespace tls
