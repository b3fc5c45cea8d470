// The webhook receiver of the tests (webhook_receiver.py on Debian's python3 with
// python3-jsonschema), serving HTTPS on a loopback port with the certificate of the TLS tests
// (trusted through their ca.pem), started and stopped by its process id. It judges each post's
// shape and signature itself; Posts() reads back what it received, in order.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

struct ReceivedPost {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string shape;      // "valid", "not checked" or what is wrong
    std::string signature;  // "valid", "absent" or what is wrong; "" without a secret

    // The value of a header (any letter case), "" when absent.
    std::string Header(const std::string& name) const;
};

enum class Transport { kHttps, kPlainHttp };

class WebhookReceiver {
public:
    // With a secret file the receiver checks every post's signature with it.
    explicit WebhookReceiver(std::string secretFile = "", Transport transport = Transport::kHttps);
    ~WebhookReceiver();
    WebhookReceiver(const WebhookReceiver&) = delete;
    WebhookReceiver& operator=(const WebhookReceiver&) = delete;

    // Stops serving (the port then refuses connections) and starts again on the same port.
    void Stop();
    void Start();

    int Port() const { return port_; }
    // "https://127.0.0.1:PORT" and the path.
    std::string Url(const std::string& path) const;
    std::vector<ReceivedPost> Posts() const;

private:
    std::string secretFile_;
    Transport transport_;
    fgtest::TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// The file of trusted certificates under which the receiver's certificate verifies.
std::string ReceiverCaFile();
