// The HTTP module: webhook_post.h's post and digests.h's file hash behind the C table of
// http_module_table.h. Nothing thrown inside leaves it: a failure comes back as its reason.
#include <cstring>
#include <exception>
#include <string>

#include "formgate/http/digests.h"
#include "formgate/http/http_module_table.h"
#include "formgate/http/webhook_post.h"
#include "platform/loadable_module.h"

namespace {

// The table's header spells the size as a plain number; this stops the build if it and the
// constant drift apart.
static_assert(sizeof(HttpModuleAnswer::head) == kWebhookAnswerShown);

// Goes by the size and not by a terminator, so a zero byte inside the text does not end it.
std::string Text(const HttpModuleText& text) { return std::string(text.bytes, text.size); }

template <std::size_t N>
void CopyTerminated(char (&target)[N], const std::string& text) {
    // One place is kept for the terminator: hex[65] holds a full 64-digit digest, and error[1024]
    // at most 1,023 bytes of text.
    const std::size_t count = text.size() < N ? text.size() : N - 1;
    std::memcpy(target, text.data(), count);
    target[count] = '\0';
}

void Post(const HttpModulePost* post, HttpModuleAnswer* answer) noexcept {
    WebhookAnswer got;
    try {
        got = PostWebhook({Text(post->url), Text(post->body), Text(post->secret), Text(post->caFile), post->timestamp});
    } catch (const std::exception& failure) {
        got = {0, {}, failure.what(), false};
    }
    answer->status = got.status;
    answer->refusedUrl = got.refusedUrl ? 1 : 0;
    // The head gets no terminator and may fill all 200 bytes, so the reader must go by headSize.
    answer->headSize = got.head.size() < sizeof answer->head ? got.head.size() : sizeof answer->head;
    std::memcpy(answer->head, got.head.data(), answer->headSize);
    CopyTerminated(answer->error, got.error);
}

void Sha256File(const char* path, HttpModuleDigest* digest) noexcept {
    std::string hex;
    std::string error;
    bool ok = false;
    try {
        ok = Sha256OfFile(path, hex, error);
    } catch (const std::exception& failure) {
        // ok is still false here, because the exception came before its assignment.
        error = failure.what();
    }
    digest->ok = ok ? 1 : 0;
    CopyTerminated(digest->hex, hex);
    CopyTerminated(digest->error, error);
}

// The entries follow the order of the table's fields. The table is static, so the pointer handed
// out below holds as long as the module is loaded.
constexpr HttpModuleTable kTable{Post, Sha256File};

}  // namespace

// Another version gets null, not a table whose layout its caller might misread, so a changed
// layout needs a new version number.
FG_MODULE_ENTRY const void* fg_module_interface(unsigned version) {
    return version == kHttpModuleVersion ? &kTable : nullptr;
}
