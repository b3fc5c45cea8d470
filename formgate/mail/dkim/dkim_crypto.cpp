#include "formgate/mail/dkim/dkim_crypto.h"

#include <openssl/bio.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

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

std::string Digest(std::string_view bytes) {
    Sha256 hash;
    hash.Update(bytes);
    return hash.Finish();
}

// The key type and structure of a PEM block's DER, so the decoder tries only the one decoder that
// fits (asking every decoder costs as much again as the signature).
bool KeyKind(std::string_view pemName, const unsigned char* der, long length, const char*& keyType,
             const char*& structure, std::string& error) {
    if (pemName == "RSA PRIVATE KEY") {
        keyType = "RSA";
        structure = "type-specific";
        return true;
    }
    if (pemName != "PRIVATE KEY") {
        error = pemName == "ENCRYPTED PRIVATE KEY" ? "holds an encrypted key; a CGI program cannot ask for its pass phrase"
                                                  : "holds a PEM block \"" + std::string(pemName) + "\", not a private key";
        return false;
    }
    PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &der, length);
    const ASN1_OBJECT* algorithm = nullptr;
    int nid = info != nullptr && PKCS8_pkey_get0(&algorithm, nullptr, nullptr, nullptr, info) == 1
                  ? OBJ_obj2nid(algorithm)
                  : NID_undef;
    PKCS8_PRIV_KEY_INFO_free(info);
    structure = "PrivateKeyInfo";
    keyType = nid == NID_rsaEncryption ? "RSA" : nid == NID_ED25519 ? "ED25519" : nullptr;
    if (keyType == nullptr) error = nid == NID_undef ? "holds no readable private key" : "holds a key that is neither RSA nor Ed25519";
    return keyType != nullptr;
}

}  // namespace

std::unique_ptr<DkimKey> DkimKey::Load(const std::string& path, std::string& error) {
    BIO* file = BIO_new_file(path.c_str(), "r");
    if (file == nullptr) {
        error = "cannot be read: " + OpenSslError();
        return nullptr;
    }
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* der = nullptr;
    long length = 0;
    bool read = PEM_read_bio(file, &name, &header, &der, &length) == 1;
    BIO_free(file);
    const char* keyType = nullptr;
    const char* structure = nullptr;
    EVP_PKEY* key = nullptr;
    if (!read) {
        error = "holds no readable private key (no PEM block): " + OpenSslError();
    } else if (KeyKind(name, der, length, keyType, structure, error)) {
        OSSL_DECODER_CTX* decoder = OSSL_DECODER_CTX_new_for_pkey(&key, "DER", structure, keyType,
                                                                   OSSL_KEYMGMT_SELECT_KEYPAIR, nullptr, nullptr);
        const unsigned char* data = der;
        std::size_t size = static_cast<std::size_t>(length);
        if (decoder == nullptr || OSSL_DECODER_from_data(decoder, &data, &size) != 1) {
            error = "holds no readable private key: " + OpenSslError();
        }
        OSSL_DECODER_CTX_free(decoder);
    }
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(der);
    if (key == nullptr) return nullptr;
    if (EVP_PKEY_get_base_id(key) == EVP_PKEY_ED25519) return std::unique_ptr<DkimKey>(new DkimKey(key, "ed25519-sha256"));
    if (EVP_PKEY_get_bits(key) >= kMinRsaKeyBits) return std::unique_ptr<DkimKey>(new DkimKey(key, "rsa-sha256"));
    error = "holds an RSA key of " + std::to_string(EVP_PKEY_get_bits(key)) + " bits; at least " +
            std::to_string(kMinRsaKeyBits) + " are needed";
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
