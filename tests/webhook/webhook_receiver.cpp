#include "tests/webhook/webhook_receiver.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ascii.h"
#include "tests/mail/test_certificates.h"
#include "tests/support/file_io.h"
#include "tests/support/python_server.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "webhook receiver: %s\n", what.c_str());
    std::abort();
}

}  // namespace

std::string ReceivedPost::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (platform::EqualsIgnoreCase(key, name)) return value;
    }
    return {};
}

WebhookReceiver::WebhookReceiver(std::string secretFile, Transport transport)
    : secretFile_(std::move(secretFile)), transport_(transport) {
    Start();
}

WebhookReceiver::~WebhookReceiver() { Stop(); }

void WebhookReceiver::Start() {
    if (pid_ > 0) return;
    std::vector<std::string> words = {"python3", std::string(FG_SOURCE_DIR) + "/tests/webhook/webhook_receiver.py",
                                      TestCertificate("server.pem"), TestCertificate("server.key"), dir_ / "record",
                                      "--port", std::to_string(port_)};
    if (!secretFile_.empty()) words.insert(words.end(), {"--secret", secretFile_});
    if (transport_ == Transport::kPlainHttp) words.push_back("--plain");
    const PythonServer server = StartPythonServer(std::move(words));
    pid_ = server.pid;
    port_ = server.port;
    if (pid_ < 0) Fail("cannot start");
    if (port_ == 0) Fail("did not report its port (is python3-jsonschema installed?)");
}

void WebhookReceiver::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string WebhookReceiver::Url(const std::string& path) const {
    return std::string(transport_ == Transport::kPlainHttp ? "http" : "https") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<ReceivedPost> WebhookReceiver::Posts() const {
    std::vector<ReceivedPost> posts;
    std::istringstream lines(fgtest::ReadFile(dir_ / "record"));
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json entry = nlohmann::json::parse(line);
        ReceivedPost post;
        post.method = entry["method"];
        post.path = entry["path"];
        for (const auto& header : entry["headers"]) post.headers.emplace_back(header[0], header[1]);
        post.body = entry["body"];
        post.shape = entry["shape"];
        post.signature = entry.value("signature", "");
        posts.push_back(std::move(post));
    }
    return posts;
}

std::string ReceiverCaFile() { return TestCertificate("ca.pem"); }
