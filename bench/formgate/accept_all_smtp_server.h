// The benchmark's own SMTP server: accepts every command and message on a free loopback port,
// one connection after another, with as little work as it can, so that its cost in a timed
// submission stays small and fixed.
#pragma once

#include <atomic>
#include <thread>

class AcceptAllSmtpServer {
public:
    AcceptAllSmtpServer();
    ~AcceptAllSmtpServer();
    AcceptAllSmtpServer(const AcceptAllSmtpServer&) = delete;
    AcceptAllSmtpServer& operator=(const AcceptAllSmtpServer&) = delete;

    int Port() const { return port_; }

private:
    void Serve();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
