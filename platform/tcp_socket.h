// One IPv4 TCP stream socket: name resolution, a connect that is started non-blocking and polled
// without waiting, then blocking sends and one-byte receives. The object owns its descriptor and
// closes it when destroyed; Shutdown may be called from another thread to end a blocked receive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// An IPv4 address in network byte order.
struct Ipv4Address {
    uint32_t value = 0;
};

// True when text is a dotted IPv4 address (a.b.c.d); no name lookup is made.
bool ParseDottedAddress(const std::string& text, Ipv4Address* address);
// Resolves host to its first IPv4 address.
bool ResolveHostAddress(const std::string& host, Ipv4Address* address);

enum class ConnectState { kConnected, kPending, kFailed };

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Makes the socket and starts a non-blocking connect.
    ConnectState StartConnect(Ipv4Address address, int port);
    // Tests, without waiting, whether a pending connect has completed or failed.
    ConnectState PollConnect();
    bool SetBlocking();

    // Sends all bytes; a broken connection is noted in LastError, never raised as a signal.
    bool Send(const char* bytes, size_t count);
    // Each returns 1 with a byte, 0 when the peer has closed the connection, -1 on an error.
    int PeekByte(char* byte);
    int ReceiveByte(char* byte);
    void Shutdown();

    int Descriptor() const { return fd_; }
    // The error number of the last failed call (ETIMEDOUT when a connect is given up).
    int LastError() const { return last_error_; }
    void SetLastError(int error) { last_error_ = error; }

private:
    int fd_ = -1;
    int last_error_ = 0;
};

}  // namespace platform
