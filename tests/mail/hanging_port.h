// A loopback port that never completes a connection while the object lives: its listener's queue
// is full (backlog 0, one connection never accepted), so further connects stay pending, as to a
// host that does not answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class HangingPort {
public:
    // On ::1, at the given port (0: any free one).
    explicit HangingPort(int port = 0) : listener_(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(static_cast<uint16_t>(port));
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin6_port);
        filler_ = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        connect(filler_, reinterpret_cast<sockaddr*>(&address), length);
    }
    ~HangingPort() {
        close(filler_);
        close(listener_);
    }
    HangingPort(const HangingPort&) = delete;
    HangingPort& operator=(const HangingPort&) = delete;

    int Port() const { return port_; }  // 0 when it could not be set up

private:
    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
};
