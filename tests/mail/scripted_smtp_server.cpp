/*
 * Plays one SMTP conversation on a thread of its own while the test talks to it as the client.
 * Serve takes the connection, and Converse reads line by line, records commands and data under the
 * mutex, and sends what ReplyTo chooses through Answer. The waits for input use short polls so
 * that the destructor's stop flag is noticed.
 */
#include "tests/mail/scripted_smtp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPollMs = 20;

// Tried after the test's own rules. EHLO is not listed, so it gets the 500 reply unless a rule of
// the test answers it.
const ServerRule kDefaultRules[] = {
    {"HELO", "250 hello\r\n"}, {"MAIL", "250 sender ok\r\n"}, {"RCPT", "250 recipient ok\r\n"},
    {"DATA", "354 go ahead\r\n"}, {".", "250 queued\r\n"},      {"QUIT", "221 bye\r\n"},
};

[[noreturn]] void Fail(const char* what) {
    std::perror(what);
    std::abort();
}

// False when the client no longer takes what is sent.
bool SendAll(int fd, const std::string& text, std::atomic<std::size_t>& counted) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // One send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a client
        // that has gone into an error return, where SIGPIPE would end the test program.
        ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
        counted += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Sends a reply; false when it ends in kCloseConnection and the connection is to be closed, or
// in kRepeatForever and the client has stopped taking it.
bool ScriptedSmtpServer::Answer(int connection, std::string reply) {
    if (reply.ends_with(kRepeatForever)) {
        reply.resize(reply.size() - kRepeatForever.size());
        while (!stopping_ && SendAll(connection, reply, bytesSent_)) {
        }
        return false;
    }
    bool close = reply.ends_with(kCloseConnection);
    // The marker is cut off before sending: "421 bye\r\n<close>" sends the line and then ends the
    // conversation, and "<close>" alone sends nothing.
    if (close) reply.resize(reply.size() - kCloseConnection.size());
    SendAll(connection, reply, bytesSent_);
    return !close;
}

ScriptedSmtpServer::ScriptedSmtpServer(std::string greeting, std::vector<ServerRule> rules)
    : greeting_(std::move(greeting)), rules_(std::move(rules)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) Fail("scripted server socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Fail("scripted server bind");
    }
    port_ = ntohs(address.sin_port);
    // Started last, once the socket listens and the port is known, because Serve uses the listener
    // at once.
    thread_ = std::thread([this] { Serve(); });
}

ScriptedSmtpServer::~ScriptedSmtpServer() {
    // The flag must come before the join, or a thread still waiting for a client would never end.
    // The listener is closed only after the thread has stopped polling it.
    stopping_ = true;
    thread_.join();
    close(listener_);
}

std::vector<std::string> ScriptedSmtpServer::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::string ScriptedSmtpServer::Data() const {
    std::lock_guard lock(mutex_);
    return data_;
}

void ScriptedSmtpServer::Serve() {
    pollfd entry{listener_, POLLIN, 0};
    while (!stopping_) {
        if (poll(&entry, 1, kPollMs) <= 0) continue;
        int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        Converse(connection);
        close(connection);
        return;
    }
}

void ScriptedSmtpServer::Converse(int connection) {
    if (!Answer(connection, greeting_)) return;
    bool inData = false;
    std::string line;
    while (ReadLine(connection, line)) {
        std::string reply;
        if (inData) {
            // Only a dot with CRLF ends the data; a dot with a bare newline is stored as text.
            // Doubled dots at a line's start are kept as they came.
            if (line != ".\r\n") {
                std::lock_guard lock(mutex_);
                data_ += line;
                continue;
            }
            inData = false;
            reply = ReplyTo(".");
        } else {
            std::string command = line.substr(0, line.find_last_not_of("\r\n") + 1);
            {
                std::lock_guard lock(mutex_);
                commands_.push_back(command);
            }
            reply = ReplyTo(command);
            // Data mode needs the go-ahead too: when a rule answers DATA with "554 no", the next
            // line is read as a command.
            inData = command == "DATA" && reply.starts_with("354");
        }
        // With an empty greeting the first full line is recorded but not answered, and the
        // conversation ends there.
        if (greeting_.empty() || !Answer(connection, reply)) return;
    }
}

bool ScriptedSmtpServer::ReadLine(int connection, std::string& line) {
    line.clear();
    pollfd entry{connection, POLLIN, 0};
    while (!stopping_) {
        if (poll(&entry, 1, kPollMs) <= 0) continue;
        char byte = 0;
        // Reading one byte at a time means nothing past the line end is taken, so no buffer has to
        // be carried to the next call. A line cut short by the client's close is dropped.
        if (recv(connection, &byte, 1, 0) <= 0) return false;
        line.push_back(byte);
        if (byte == '\n') return true;
    }
    return false;
}

// The first matching prefix wins, so a rule for "RCPT TO: <bob" must stand before one for "RCPT".
std::string ScriptedSmtpServer::ReplyTo(const std::string& command) const {
    for (const ServerRule& rule : rules_) {
        if (command.starts_with(rule.commandPrefix)) return rule.reply;
    }
    for (const ServerRule& rule : kDefaultRules) {
        if (command.starts_with(rule.commandPrefix)) return rule.reply;
    }
    return "500 unknown command\r\n";
}
