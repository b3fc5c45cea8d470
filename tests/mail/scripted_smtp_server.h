// An SMTP server of the tests' own for the conversation's failure paths: it listens on a free
// loopback port, takes one connection, greets as told and answers each command by the first rule
// whose prefix starts it (defaults accept everything). It records what it received.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Ends a reply (or is the whole reply) when the server closes the connection after sending it.
inline const std::string kCloseConnection = "<close>";
// Ends a reply that is sent over and over, without end, until the client stops taking it (a
// hostile server's endless reply).
inline const std::string kRepeatForever = "<repeat>";

struct ServerRule {
    std::string commandPrefix;  // "." stands for the end of the message data
    std::string reply;          // sent as it stands, up to a closing kCloseConnection
};

class ScriptedSmtpServer {
public:
    // An empty greeting: the server never greets and holds the connection open.
    explicit ScriptedSmtpServer(std::string greeting = "220 scripted\r\n", std::vector<ServerRule> rules = {});
    ~ScriptedSmtpServer();
    ScriptedSmtpServer(const ScriptedSmtpServer&) = delete;
    ScriptedSmtpServer& operator=(const ScriptedSmtpServer&) = delete;

    int Port() const { return port_; }
    // Command lines received, without their line ends.
    std::vector<std::string> Commands() const;
    // The message data as received, without the end-of-data line.
    std::string Data() const;
    // Bytes of replies sent so far (the greeting included).
    std::size_t BytesSent() const { return bytesSent_; }

private:
    void Serve();
    void Converse(int connection);
    bool Answer(int connection, std::string reply);
    bool ReadLine(int connection, std::string& line);
    std::string ReplyTo(const std::string& command) const;

    std::string greeting_;
    std::vector<ServerRule> rules_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> bytesSent_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::string data_;
    std::thread thread_;
};
