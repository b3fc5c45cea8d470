// The TLS client of the mail delivery: a session over a connected, blocking socket that needs
// TLS 1.2 or newer, sends the server name (SNI), verifies the server's certificate against a CA
// file or the system store and checks that it names the host it was asked for. Nothing of
// OpenSSL shows here; a session that exists has passed all of these checks.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace tls {

class ClientContext;

struct ClientOptions {
    std::string host;    // the name or address the certificate must name (SNI for a name)
    std::string caFile;  // PEM file of trusted certificates; empty: the system store
    // Made once and kept by a long-running caller (queue serve): its trusted certificates are
    // loaded already and caFile is not read again. Null: a context for this session alone.
    const ClientContext* context = nullptr;
};

enum class HandshakeFailure {
    kNone,
    kCaFile,      // the CA file cannot be loaded
    kHandshake,   // no TLS 1.2 or newer with this server, or the connection broke
    kUntrusted,   // the certificate does not verify against the trusted certificates
    kOtherName,   // the certificate verifies but names another host
};

struct PeerCertificate {
    std::string subject;   // one line, e.g. "CN = mail.example.org"
    std::string issuer;
    std::string notAfter;  // e.g. "Dec 24 15:00:00 2027 GMT"
};

// What a handshake found out; the certificate is filled whenever the server sent one.
struct HandshakeReport {
    HandshakeFailure failure = HandshakeFailure::kNone;
    std::string reason;    // in words, when it failed
    std::string protocol;  // e.g. "TLSv1.3"
    std::string cipher;
    PeerCertificate certificate;
};

class ClientSession {
public:
    virtual ~ClientSession() = default;
    // Sends all bytes; false when the connection is broken.
    virtual bool Send(const char* bytes, std::size_t count) = 0;
    // Each returns 1 with a byte, 0 when the server has closed the session, -1 on an error.
    virtual int PeekByte(char* byte) = 0;
    virtual int ReceiveByte(char* byte) = 0;
    // Tells the server the session ends (close_notify); the socket stays the caller's.
    virtual void Close() = 0;
};

// Runs the handshake on socket `fd`; the session, or null with the reason in the report.
std::unique_ptr<ClientSession> StartClientSession(int fd, const ClientOptions& options, HandshakeReport& report);

// The TLS settings of every session (TLS 1.2 or newer, verification) with the trusted
// certificates of a CA file (empty: the system store) loaded once. Only programs that link the
// library itself make one; formgate's sessions from the module always make their own.
class ClientContext {
public:
    // Null with the reason when the certificates cannot be loaded.
    static std::unique_ptr<ClientContext> Make(const std::string& caFile, std::string& error);
    ~ClientContext();
    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;

    struct State;
    const State& Get() const { return *state_; }

private:
    explicit ClientContext(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tls
