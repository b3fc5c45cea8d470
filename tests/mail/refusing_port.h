// Loopback ports held for as long as the object lives, so no other test can take them meanwhile:
// a RefusingPort is bound but never listened on, so connections are refused; a SilentPort
// listens but never accepts, so connections complete and then nothing is ever said on them, and
// it can tell whether anyone has connected.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class HeldPort {
public:
    ~HeldPort() { close(fd_); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    int Port() const { return port_; }

protected:
    int Descriptor() const { return fd_; }

    explicit HeldPort(bool listening) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && (!listening || listen(fd_, 8) == 0) &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }

private:
    int fd_;
    int port_ = 0;
};

class RefusingPort : public HeldPort {
public:
    RefusingPort() : HeldPort(false) {}
};

class SilentPort : public HeldPort {
public:
    SilentPort() : HeldPort(true) {}

    // Whether a connection waits to be accepted, asked without waiting.
    bool WasConnected() const {
        pollfd entry{Descriptor(), POLLIN, 0};
        return poll(&entry, 1, 0) == 1;
    }
};
