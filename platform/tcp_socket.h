// One TCP stream socket (IPv4 or IPv6): name resolution to every address of a host, a connect
// that is started non-blocking and polled without waiting, then blocking sends and one-byte
// receives. The object owns its descriptor and closes it when destroyed; Shutdown may be called
// from another thread to end a blocked receive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// An IPv4 or IPv6 address in network byte order, without a port.
struct IpAddress {
    int family = 0;  // AF_INET or AF_INET6
    unsigned char bytes[16] = {};

    // The usual text form: 127.0.0.1, ::1.
    std::string Text() const;
    bool IsLoopback() const;
    bool operator==(const IpAddress&) const = default;
};

// True when text is a dotted IPv4 or an IPv6 address; no name lookup is made.
bool ParseAddressLiteral(const std::string& text, IpAddress* address);
// Every address of host, IPv6 and IPv4 in the resolver's order, each once; empty when unknown.
std::vector<IpAddress> ResolveHostAddresses(const std::string& host);

enum class ConnectState { kConnected, kPending, kFailed };

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Makes the socket and starts a non-blocking connect; a socket made before is closed first.
    ConnectState StartConnect(const IpAddress& address, int port);
    // Tests, without waiting, whether a pending connect has completed or failed.
    ConnectState PollConnect();
    bool SetBlocking();

    // Sends all bytes; a broken connection is noted in LastError, never raised as a signal.
    bool Send(const char* bytes, size_t count);
    // Each returns 1 with a byte, 0 when the peer has closed the connection, -1 on an error.
    int PeekByte(char* byte);
    int ReceiveByte(char* byte);
    // Whether a received byte is waiting to be read, asked without waiting.
    bool HasWaitingInput();
    void Shutdown();

    int Descriptor() const { return fd_; }
    // The address of this end of a connected socket; false when there is none.
    bool LocalAddress(IpAddress* address) const;
    // The error number of the last failed call (ETIMEDOUT when a connect is given up).
    int LastError() const { return last_error_; }
    void SetLastError(int error) { last_error_ = error; }

private:
    int fd_ = -1;
    int last_error_ = 0;
};

}  // namespace platform
