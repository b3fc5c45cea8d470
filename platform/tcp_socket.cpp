/*
 * Opens TCP connections to IPv4 or IPv6 addresses and moves bytes over them. Addresses come from
 * ParseAddressLiteral or ResolveHostAddresses and go one at a time to StartConnect; PollConnect
 * then follows a pending attempt until it settles. The descriptor is still non-blocking at that
 * point, so SetBlocking has to run before Send and the one-byte receives can wait for the peer.
 */
#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace platform {

std::string IpAddress::Text() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (inet_ntop(family, bytes, text, sizeof text) == nullptr) return {};
    return text;
}

bool IpAddress::IsLoopback() const {
    if (family == AF_INET) return bytes[0] == 127;
    static constexpr unsigned char kIpv6Loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return family == AF_INET6 && std::memcmp(bytes, kIpv6Loopback, sizeof kIpv6Loopback) == 0;
}

bool TcpSocket::LocalAddress(IpAddress* address) const {
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0) return false;
    // Filled aside, so the caller's address stays as it was when the family is neither of the two.
    // An IPv4 address leaves the last 12 bytes zero, which operator== relies on because it
    // compares all 16.
    IpAddress found;
    found.family = local.ss_family;
    if (local.ss_family == AF_INET) {
        std::memcpy(found.bytes, &reinterpret_cast<const sockaddr_in&>(local).sin_addr, 4);
    } else if (local.ss_family == AF_INET6) {
        std::memcpy(found.bytes, &reinterpret_cast<const sockaddr_in6&>(local).sin6_addr, 16);
    } else {
        return false;
    }
    *address = found;
    return true;
}

bool ParseAddressLiteral(const std::string& text, IpAddress* address) {
    IpAddress parsed;
    if (inet_pton(AF_INET, text.c_str(), parsed.bytes) == 1) {
        parsed.family = AF_INET;
    } else if (inet_pton(AF_INET6, text.c_str(), parsed.bytes) == 1) {
        parsed.family = AF_INET6;
    } else {
        return false;
    }
    *address = parsed;
    return true;
}

std::vector<IpAddress> ResolveHostAddresses(const std::string& host) {
    std::vector<IpAddress> addresses;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        IpAddress address;
        address.family = entry->ai_family;
        if (entry->ai_family == AF_INET) {
            std::memcpy(address.bytes, &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr, 4);
        } else if (entry->ai_family == AF_INET6) {
            std::memcpy(address.bytes, &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr, 16);
        } else {
            continue;
        }
        bool seen = false;
        // A linear search keeps the resolver's order, in which the first copy of an address stays.
        for (const IpAddress& earlier : addresses) seen = seen || earlier == address;
        if (!seen) addresses.push_back(address);
    }
    freeaddrinfo(found);
    return addresses;
}

TcpSocket::~TcpSocket() {
    if (fd_ >= 0) close(fd_);
}

ConnectState TcpSocket::StartConnect(const IpAddress& address, int port) {
    int fresh = socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fresh < 0) {
        last_error_ = errno;
        return ConnectState::kFailed;
    }
    if (fd_ < 0) {
        fd_ = fresh;
    } else {
        // The next address of a host takes over the descriptor number, so a stop request from
        // another thread never meets a closed or reused descriptor.
        if (dup3(fresh, fd_, O_CLOEXEC) < 0) last_error_ = errno;
        // After dup3 both numbers refer to the new socket, so closing this one leaves it open
        // under fd_. The non-blocking mode belongs to the socket and carries over; close-on-exec
        // belongs to the descriptor, hence the flag given to dup3.
        close(fresh);
    }
    // Callers write a whole request before they wait for its answer, so holding back small
    // segments would only add a round trip of delayed acknowledgement to every exchange.
    int noDelay = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    sockaddr_storage peer{};
    socklen_t length = 0;
    if (address.family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&peer);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        std::memcpy(&v6->sin6_addr, address.bytes, 16);
        length = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&peer);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        std::memcpy(&v4->sin_addr, address.bytes, 4);
        length = sizeof *v4;
    }
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&peer), length) == 0) return ConnectState::kConnected;
    last_error_ = errno;
    // EINPROGRESS is the normal answer of a non-blocking connect, so last_error_ holds it while
    // the attempt is pending.
    return errno == EINPROGRESS ? ConnectState::kPending : ConnectState::kFailed;
}

ConnectState TcpSocket::PollConnect() {
    pollfd entry{fd_, POLLOUT, 0};
    int ready = poll(&entry, 1, 0);
    if (ready < 0) {
        last_error_ = errno;
        return ConnectState::kFailed;
    }
    if (ready == 0) return ConnectState::kPending;
    int error = 0;
    socklen_t length = sizeof error;
    // A socket becomes writable when its connect fails as well as when it succeeds; SO_ERROR tells
    // the two apart.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0 || (entry.revents & (POLLERR | POLLHUP)) != 0) {
        // ECONNREFUSED fills in when poll reports an error or hang-up but SO_ERROR is 0, so a
        // failure never records 0.
        last_error_ = error != 0 ? error : ECONNREFUSED;
        return ConnectState::kFailed;
    }
    return ConnectState::kConnected;
}

bool TcpSocket::SetBlocking() {
    int flags = fcntl(fd_, F_GETFL);
    // Only the O_NONBLOCK bit is cleared; the other status flags are written back as read.
    if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        last_error_ = errno;
        return false;
    }
    return true;
}

bool TcpSocket::Send(const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t sent = send(fd_, bytes, count, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) {
            last_error_ = errno;
            return false;
        }
        // The kernel may take only part: if 600 of 1000 bytes went out, the next round sends 400
        // from offset 600.
        bytes += sent;
        count -= static_cast<size_t>(sent);
    }
    return true;
}

// Shared by PeekByte and ReceiveByte, which differ only in the flags: with MSG_PEEK the byte stays
// queued and the next receive returns it again. An interrupted call is repeated and not reported.
static int ReceiveOne(int fd, char* byte, int flags, int* last_error) {
    for (;;) {
        ssize_t got = recv(fd, byte, 1, flags);
        if (got > 0) return 1;
        if (got == 0) return 0;
        if (errno == EINTR) continue;
        *last_error = errno;
        return -1;
    }
}

int TcpSocket::PeekByte(char* byte) { return ReceiveOne(fd_, byte, MSG_PEEK, &last_error_); }

int TcpSocket::ReceiveByte(char* byte) { return ReceiveOne(fd_, byte, 0, &last_error_); }

bool TcpSocket::HasWaitingInput() {
    char byte = 0;
    // MSG_DONTWAIT applies to this call alone, so it works in blocking mode too. A closed
    // connection and an error both give false, and last_error_ is not touched.
    return recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

void TcpSocket::Shutdown() {
    // The descriptor stays open and keeps its number, so a thread blocked in recv on it wakes
    // without the number being reused; the destructor closes it.
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

}  // namespace platform
