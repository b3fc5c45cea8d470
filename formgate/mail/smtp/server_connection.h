// The connection of one conversation: the TCP socket, and once TLS is up, the TLS connection on
// that socket. Every step sends on and reads from Current(), so the conversation is the same
// whatever the transport; the TLS connection shares the socket's idle waits and stop handling.
#pragma once

#include <chrono>
#include <memory>

#include "formgate/mail/smtp/socket_connection.h"
#include "formgate/tls/tls_client.h"

class TlsConnection final : public GatheringConnection {
public:
    TlsConnection(SocketConnection& plain, std::unique_ptr<tls::ClientSession> session)
        : plain_(plain), session_(std::move(session)) {}

    int PeekByte(char* byte) override {
        Flush();
        return session_->PeekByte(byte);
    }
    int ReceiveByte(char* byte) override { return session_->ReceiveByte(byte); }
    bool IdleWait() override { return plain_.IdleWait(); }
    void Close() {
        Flush();
        session_->Close();
    }

private:
    void Write(const char* bytes, std::size_t count) override { session_->Send(bytes, count); }

    SocketConnection& plain_;
    std::unique_ptr<tls::ClientSession> session_;
};

class ServerConnection {
public:
    ServerConnection(platform::StopSignal& stop, std::chrono::milliseconds idleStep) : plain_(stop, idleStep) {}

    SocketConnection& Plain() { return plain_; }
    SmtpConnection& Current() { return tls_ ? static_cast<SmtpConnection&>(*tls_) : plain_; }
    bool Secure() const { return tls_ != nullptr; }
    // From now on everything goes through TLS.
    void UseTls(std::unique_ptr<tls::ClientSession> session) {
        tls_ = std::make_unique<TlsConnection>(plain_, std::move(session));
    }
    // Ends TLS (if any) and shuts the socket down in both directions.
    void Shutdown() {
        if (tls_) tls_->Close();
        plain_.Socket().Shutdown();
    }

private:
    SocketConnection plain_;
    std::unique_ptr<TlsConnection> tls_;
};
