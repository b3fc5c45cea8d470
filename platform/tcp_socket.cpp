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

bool ParseDottedAddress(const std::string& text, Ipv4Address* address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    address->value = parsed.s_addr;
    return true;
}

bool ResolveHostAddress(const std::string& host, Ipv4Address* address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
    bool ok = found != nullptr;
    if (ok) address->value = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return ok;
}

TcpSocket::~TcpSocket() {
    if (fd_ >= 0) close(fd_);
}

ConnectState TcpSocket::StartConnect(Ipv4Address address, int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        last_error_ = errno;
        return ConnectState::kFailed;
    }
    // Callers write a whole request before they wait for its answer, so holding back small
    // segments would only add a round trip of delayed acknowledgement to every exchange.
    int noDelay = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr.s_addr = address.value;
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return ConnectState::kConnected;
    last_error_ = errno;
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
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0 || (entry.revents & (POLLERR | POLLHUP)) != 0) {
        last_error_ = error != 0 ? error : ECONNREFUSED;
        return ConnectState::kFailed;
    }
    return ConnectState::kConnected;
}

bool TcpSocket::SetBlocking() {
    int flags = fcntl(fd_, F_GETFL);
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
        bytes += sent;
        count -= static_cast<size_t>(sent);
    }
    return true;
}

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

void TcpSocket::Shutdown() {
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

}  // namespace platform
