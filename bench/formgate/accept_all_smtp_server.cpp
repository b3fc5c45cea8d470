/*
 * Runs a mail sink on its own thread: the constructor binds and listens, then starts the thread,
 * which takes one client at a time and answers its lines. The port is read back before the thread
 * starts, so a caller can use it as soon as construction ends. The destructor sets the stop flag,
 * joins the thread and closes the listener last, because the thread polls that socket until it
 * returns.
 */
#include "bench/formgate/accept_all_smtp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// With MSG_NOSIGNAL a client that has already hung up causes a failed send, not a SIGPIPE that
// would end the whole benchmark.
void Reply(int fd, std::string_view text) { send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// Answers every complete line of one connection until QUIT or the client closes.
void Converse(int fd) {
    Reply(fd, "220 bench\r\n");
    std::string pending;
    bool inData = false;
    char buffer[8192];
    for (;;) {
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end = 0;
        // One recv may bring several lines or part of one: after "NOOP\r\nQU" the first line is
        // answered and "QU" waits for the next read.
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end + 1);
            pending.erase(0, end + 1);
            if (inData) {
                // Message lines get no reply; the lone dot alone ends the message.
                if (line == ".\r\n") {
                    inData = false;
                    Reply(fd, "250 queued\r\n");
                }
            } else if (line.starts_with("DATA")) {
                inData = true;
                Reply(fd, "354 go\r\n");
            } else if (line.starts_with("QUIT")) {
                Reply(fd, "221 bye\r\n");
                return;
            } else {
                Reply(fd, "250 ok\r\n");
            }
        }
    }
}

}  // namespace

AcceptAllSmtpServer::AcceptAllSmtpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port asks the kernel for a free one, which getsockname then writes into the same
    // structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("benchmark SMTP server");
        std::exit(2);
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

AcceptAllSmtpServer::~AcceptAllSmtpServer() {
    stopping_ = true;
    thread_.join();
    close(listener_);
}

void AcceptAllSmtpServer::Serve() {
    pollfd entry{listener_, POLLIN, 0};
    while (!stopping_) {
        // The 50 ms limit lets an idle server notice stopping_. An open conversation is not
        // interrupted, so clients must be done before the destructor can finish.
        if (poll(&entry, 1, 50) <= 0) continue;
        int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Converse(fd);
        close(fd);
    }
}
