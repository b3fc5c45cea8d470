/*
 * Computes a webhook's HMAC-SHA256 signature and a file's SHA-256 with OpenSSL, both written out
 * by LowerHex. Signing works on text in memory and reports failure as an empty string, while
 * hashing streams the file and gives a reason in words.
 */
#include "formgate/http/digests.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::string LowerHex(const unsigned char* bytes, unsigned int size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        // The high four bits come first: 0xA7 gives 'a', then '7'. A 32-byte digest thus becomes
        // 64 characters.
        hex += kHex[bytes[i] >> 4];
        hex += kHex[bytes[i] & 15];
    }
    return hex;
}

struct Closer {
    // unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string WebhookSignature(std::string_view secret, std::string_view timestamp, std::string_view body) {
    std::string message;
    message.reserve(timestamp.size() + 1 + body.size());
    // Timestamp "1700000000" and body "{}" are signed as "1700000000.{}". The timestamp sent must
    // be the same text, or the receiver computes another signature.
    message.append(timestamp).append(".").append(body);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &size) == nullptr) {
        return {};
    }
    return "sha256=" + LowerHex(digest, size);
}

bool Sha256OfFile(const std::string& path, std::string& hex, std::string& error) {
    std::unique_ptr<std::FILE, Closer> file{std::fopen(path.c_str(), "rb")};
    if (!file) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, Closer> context{EVP_MD_CTX_new()};
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        error = "OpenSSL cannot compute SHA-256";
        return false;
    }
    unsigned char block[16384];
    // Blocks of 16 KB keep memory use constant whatever the file's size. fread returns 0 both at
    // the end and on an error, so ferror is asked afterwards; otherwise a half-read file would get
    // a digest.
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) {
        EVP_DigestUpdate(context.get(), block, got);
    }
    if (std::ferror(file.get())) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context.get(), digest, &size);
    hex = LowerHex(digest, size);
    return true;
}
