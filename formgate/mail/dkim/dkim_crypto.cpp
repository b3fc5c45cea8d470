#include "formgate/mail/dkim/dkim_crypto.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <new>

namespace {

std::string OpenSslError() {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "no detail from OpenSSL";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Never asks for a pass phrase: a CGI program has nobody to ask.
int NoPassphrase(char*, int, int, void*) { return 0; }

std::string Digest(std::string_view bytes) {
    Sha256 hash;
    hash.Update(bytes);
    return hash.Finish();
}

}  // namespace

std::unique_ptr<DkimKey> DkimKey::Load(const std::string& path, std::string& error) {
    BIO* file = BIO_new_file(path.c_str(), "r");
    if (file == nullptr) {
        error = "cannot be read: " + OpenSslError();
        return nullptr;
    }
    EVP_PKEY* key = PEM_read_bio_PrivateKey(file, nullptr, NoPassphrase, nullptr);
    BIO_free(file);
    if (key == nullptr) {
        error = "holds no unencrypted PEM private key: " + OpenSslError();
        return nullptr;
    }
    if (EVP_PKEY_get_base_id(key) == EVP_PKEY_ED25519) return std::unique_ptr<DkimKey>(new DkimKey(key, "ed25519-sha256"));
    if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA) {
        if (EVP_PKEY_get_bits(key) >= kMinRsaKeyBits) return std::unique_ptr<DkimKey>(new DkimKey(key, "rsa-sha256"));
        error = "holds an RSA key of " + std::to_string(EVP_PKEY_get_bits(key)) + " bits; at least " +
                std::to_string(kMinRsaKeyBits) + " are needed";
    } else {
        error = "holds a key that is neither RSA nor Ed25519";
    }
    EVP_PKEY_free(key);
    return nullptr;
}

DkimKey::~DkimKey() { EVP_PKEY_free(key_); }

bool DkimKey::Sign(std::string_view headerData, std::string& signature, std::string& error) const {
    bool ed25519 = EVP_PKEY_get_base_id(key_) == EVP_PKEY_ED25519;
    std::string hashed = ed25519 ? Digest(headerData) : std::string();
    std::string_view input = ed25519 ? std::string_view(hashed) : headerData;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::size_t length = 0;
    bool signedOk =
        context != nullptr &&
        EVP_DigestSignInit(context, nullptr, ed25519 ? nullptr : EVP_sha256(), nullptr, key_) == 1 &&
        EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    if (signedOk) {
        signature.resize(length);
        signedOk = EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                                  reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
        signature.resize(length);
    }
    EVP_MD_CTX_free(context);
    if (!signedOk) error = "signing failed: " + OpenSslError();
    return signedOk;
}

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    if (context_ == nullptr || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(context_);
        throw std::bad_alloc();
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::Update(std::string_view bytes) { EVP_DigestUpdate(context_, bytes.data(), bytes.size()); }

std::string Sha256::Finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_, digest, &length);
    return std::string(reinterpret_cast<const char*>(digest), length);
}
