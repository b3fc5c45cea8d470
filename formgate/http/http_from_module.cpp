// formgate's PostWebhook and Sha256OfFile: the same work, from the HTTP module opened on first
// use, so that a run without a webhook never loads libcurl or OpenSSL. formgatectl and the tests
// link the library itself (webhook_post.cpp, digests.cpp) instead.
#include <string>

#include "formgate/http/digests.h"
#include "formgate/http/http_module_table.h"
#include "formgate/http/webhook_post.h"
#include "platform/loadable_module.h"
#include "platform/module_directories.h"

namespace {

HttpModuleText TextOf(const std::string& text) { return {text.data(), text.size()}; }

const HttpModuleTable* Module(std::string& error) {
    return platform::OpenModule<HttpModuleTable>(kHttpModuleFile, platform::ModuleDirectories(), kHttpModuleVersion,
                                                 error);
}

}  // namespace

WebhookAnswer PostWebhook(const WebhookPost& post) {
    std::string error;
    const HttpModuleTable* table = Module(error);
    if (table == nullptr) return {0, {}, "webhooks are not available: " + error, false};
    const HttpModulePost modulePost{TextOf(post.url), TextOf(post.body), TextOf(post.secret), TextOf(post.caFile),
                                    post.timestamp};
    HttpModuleAnswer answer{};
    table->post(&modulePost, &answer);
    return {answer.status, std::string(answer.head, answer.headSize), answer.error, answer.refusedUrl != 0};
}

bool Sha256OfFile(const std::string& path, std::string& hex, std::string& error) {
    const HttpModuleTable* table = Module(error);
    if (table == nullptr) {
        error = "webhooks are not available: " + error;
        return false;
    }
    HttpModuleDigest digest{};
    table->sha256File(path.c_str(), &digest);
    hex = digest.hex;
    error = digest.error;
    return digest.ok != 0;
}
