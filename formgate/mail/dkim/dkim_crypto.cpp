/*
 * Opens OpenSSL's libcrypto at run time and uses it to read a private key from a PEM file, sign
 * header data with it and compute SHA-256. The OpenSSL calls go through the table that Crypto()
 * returns. Its pointers may be null when the library could not be used, so the table's error has
 * to be checked before the first call; loading a key and constructing a hash both do that. A
 * loaded key decides the signing path: RSA hashes within the signature call, Ed25519 signs a
 * digest made beforehand with the hash class.
 */
#include "formgate/mail/dkim/dkim_crypto.h"

#include <dlfcn.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace {

// The functions of OpenSSL 3's libcrypto that signing calls. The library is opened on first use
// rather than linked, so a run that does not sign never loads it (that alone would cost every
// request about as much as the rest of a plain run).
#define FG_LIBCRYPTO_FUNCTIONS(X)                                                                              \
    X(BIO_new_file) X(BIO_free) X(PEM_read_bio) X(d2i_PKCS8_PRIV_KEY_INFO) X(PKCS8_pkey_get0)                  \
    X(PKCS8_PRIV_KEY_INFO_free) X(OBJ_obj2nid) X(OSSL_DECODER_CTX_new_for_pkey) X(OSSL_DECODER_from_data)      \
    X(OSSL_DECODER_CTX_free) X(CRYPTO_free) X(EVP_PKEY_get_base_id) X(EVP_PKEY_get_bits) X(EVP_PKEY_free)      \
    X(EVP_MD_CTX_new) X(EVP_MD_CTX_free) X(EVP_DigestSignInit) X(EVP_DigestSign) X(EVP_sha256)                 \
    X(EVP_DigestInit_ex) X(EVP_DigestUpdate) X(EVP_DigestFinal_ex) X(ERR_get_error) X(ERR_clear_error)         \
    X(ERR_error_string_n)

// One pointer per function in the list, each named like the function it stands for. The type comes
// from OpenSSL's own declaration through decltype, which is not evaluated, so calls are
// type-checked without making the program link against the library. A new OpenSSL call needs its
// name in the list first.
struct LibCrypto {
#define FG_DECLARE_FUNCTION(name) decltype(&::name) name = nullptr;
    FG_LIBCRYPTO_FUNCTIONS(FG_DECLARE_FUNCTION)
#undef FG_DECLARE_FUNCTION
    std::string error;  // why the library could not be used; empty when it can
};

constexpr const char* kLibCryptoName = "libcrypto.so.3";

LibCrypto OpenLibCrypto() {
    LibCrypto library;
    // RTLD_NOW makes unresolved symbols fail here, where the error can be reported, and not in the
    // middle of a signature. The handle is not closed, because the pointers taken from it must
    // stay valid.
    void* handle = dlopen(kLibCryptoName, RTLD_NOW | RTLD_LOCAL);  // kept open for the rest of the run
    if (handle == nullptr) {
        // dlerror may return null, which must not be appended to a string.
        const char* reason = dlerror();
        library.error = std::string("needs OpenSSL 3 (") + kLibCryptoName + "): " + (reason ? reason : "not found");
        return library;
    }
// Looks up one function by its own name. Only the first one missing is reported, since later
// misses find the error already set.
#define FG_RESOLVE_FUNCTION(name)                                                                   \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                       \
    if (library.name == nullptr && library.error.empty()) library.error = "needs " #name " of " + std::string(kLibCryptoName);
    FG_LIBCRYPTO_FUNCTIONS(FG_RESOLVE_FUNCTION)
#undef FG_RESOLVE_FUNCTION
    return library;
}

// The library, opened once (the send step opens it with the key, before the worker starts).
const LibCrypto& Crypto() {
    // A local static is initialised once even when threads arrive together. A failed opening is
    // kept as well and not tried again.
    static const LibCrypto library = OpenLibCrypto();
    return library;
}

// Takes the oldest entry of OpenSSL's error queue and drops the rest, so that leftovers do not
// show up as the reason for a later failure. The library must have been opened without error.
std::string OpenSslError() {
    unsigned long code = Crypto().ERR_get_error();
    Crypto().ERR_clear_error();
    if (code == 0) return "no detail from OpenSSL";
    char text[256];
    Crypto().ERR_error_string_n(code, text, sizeof text);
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
    // This PEM label already names the algorithm, so the DER need not be parsed. The structure is
    // the traditional RSA one, which OpenSSL's decoders know as "type-specific".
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
    // Parsing advances the pointer it is given; here that is this function's own copy, so the
    // caller can still free the block by its start.
    PKCS8_PRIV_KEY_INFO* info = Crypto().d2i_PKCS8_PRIV_KEY_INFO(nullptr, &der, length);
    const ASN1_OBJECT* algorithm = nullptr;
    // The algorithm object belongs to the parsed info, so it is turned into a number before the
    // info is freed. DER that does not parse and an algorithm OpenSSL has no number for both end
    // as NID_undef.
    int nid = info != nullptr && Crypto().PKCS8_pkey_get0(&algorithm, nullptr, nullptr, nullptr, info) == 1
                  ? Crypto().OBJ_obj2nid(algorithm)
                  : NID_undef;
    Crypto().PKCS8_PRIV_KEY_INFO_free(info);
    structure = "PrivateKeyInfo";
    keyType = nid == NID_rsaEncryption ? "RSA" : nid == NID_ED25519 ? "ED25519" : nullptr;
    if (keyType == nullptr) error = nid == NID_undef ? "holds no readable private key" : "holds a key that is neither RSA nor Ed25519";
    return keyType != nullptr;
}

}  // namespace

// Reads the first PEM block, lets KeyKind name its type and structure, decodes it and then checks
// the key's strength. Each failure leaves the key null and its reason in the error, worded to
// follow the file's name in a sentence.
std::unique_ptr<DkimKey> DkimKey::Load(const std::string& path, std::string& error) {
    if (!Crypto().error.empty()) {
        error = "cannot be used: signing " + Crypto().error;
        return nullptr;
    }
    BIO* file = Crypto().BIO_new_file(path.c_str(), "r");
    if (file == nullptr) {
        error = "cannot be read: " + OpenSslError();
        return nullptr;
    }
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* der = nullptr;
    long length = 0;
    // Only the first block counts, so a certificate placed before the key makes the file unusable.
    // On failure the three pointers stay null, and freeing them below does nothing.
    bool read = Crypto().PEM_read_bio(file, &name, &header, &der, &length) == 1;
    Crypto().BIO_free(file);
    const char* keyType = nullptr;
    const char* structure = nullptr;
    EVP_PKEY* key = nullptr;
    if (!read) {
        error = "holds no readable private key (no PEM block): " + OpenSslError();
    } else if (KeyKind(name, der, length, keyType, structure, error)) {
        // The decoder keeps the address of the key variable and fills it in when the decoding
        // below succeeds.
        OSSL_DECODER_CTX* decoder = Crypto().OSSL_DECODER_CTX_new_for_pkey(&key, "DER", structure, keyType,
                                                                   OSSL_KEYMGMT_SELECT_KEYPAIR, nullptr, nullptr);
        // Decoding moves the pointer and reduces the size, so it works on copies and the block can
        // still be freed by its start.
        const unsigned char* data = der;
        std::size_t size = static_cast<std::size_t>(length);
        if (decoder == nullptr || Crypto().OSSL_DECODER_from_data(decoder, &data, &size) != 1) {
            error = "holds no readable private key: " + OpenSslError();
        }
        Crypto().OSSL_DECODER_CTX_free(decoder);
    }
    // OPENSSL_free is a macro around this function and cannot be looked up by name, hence the
    // explicit file and line arguments.
    Crypto().CRYPTO_free(name, OPENSSL_FILE, OPENSSL_LINE);
    Crypto().CRYPTO_free(header, OPENSSL_FILE, OPENSSL_LINE);
    Crypto().CRYPTO_free(der, OPENSSL_FILE, OPENSSL_LINE);
    if (key == nullptr) return nullptr;
    // Ed25519 keys have one fixed size, far below 2048 bits, so they must be accepted before the
    // RSA minimum is applied.
    if (Crypto().EVP_PKEY_get_base_id(key) == EVP_PKEY_ED25519) return std::unique_ptr<DkimKey>(new DkimKey(key, "ed25519-sha256"));
    if (Crypto().EVP_PKEY_get_bits(key) >= kMinRsaKeyBits) return std::unique_ptr<DkimKey>(new DkimKey(key, "rsa-sha256"));
    // No DkimKey owns the key yet, so it is freed by hand, after its size has gone into the
    // message.
    error = "holds an RSA key of " + std::to_string(Crypto().EVP_PKEY_get_bits(key)) + " bits; at least " +
            std::to_string(kMinRsaKeyBits) + " are needed";
    Crypto().EVP_PKEY_free(key);
    return nullptr;
}

DkimKey::~DkimKey() { Crypto().EVP_PKEY_free(key_); }

// Signs in two calls: the first, without a buffer, asks for the greatest length, the second writes
// the signature. On failure the signature's content is of no use.
bool DkimKey::Sign(std::string_view headerData, std::string& signature, std::string& error) const {
    bool ed25519 = Crypto().EVP_PKEY_get_base_id(key_) == EVP_PKEY_ED25519;
    std::string hashed = ed25519 ? Digest(headerData) : std::string();
    std::string_view input = ed25519 ? std::string_view(hashed) : headerData;
    EVP_MD_CTX* context = Crypto().EVP_MD_CTX_new();
    std::size_t length = 0;
    // Ed25519 takes no digest in the initialisation, so null is passed and the input is the
    // 32-byte SHA-256 made above. For RSA the call hashes the header data itself.
    bool signedOk =
        context != nullptr &&
        Crypto().EVP_DigestSignInit(context, nullptr, ed25519 ? nullptr : Crypto().EVP_sha256(), nullptr, key_) == 1 &&
        Crypto().EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    if (signedOk) {
        signature.resize(length);
        signedOk = Crypto().EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                                  reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
        // The second call sets the length really written, which may be less than the space asked
        // for. A 2048-bit RSA key gives 256 bytes, Ed25519 gives 64.
        signature.resize(length);
    }
    Crypto().EVP_MD_CTX_free(context);
    if (!signedOk) error = "signing failed: " + OpenSslError();
    return signedOk;
}

Sha256::Sha256() {
    // Only a loaded key leads here, and loading it opened the library.
    if (!Crypto().error.empty()) throw std::runtime_error("SHA-256 " + Crypto().error);
    context_ = Crypto().EVP_MD_CTX_new();
    if (context_ == nullptr || Crypto().EVP_DigestInit_ex(context_, Crypto().EVP_sha256(), nullptr) != 1) {
        // The destructor does not run when a constructor throws, so the context is released here;
        // freeing null is allowed.
        Crypto().EVP_MD_CTX_free(context_);
        throw std::bad_alloc();
    }
}

Sha256::~Sha256() { Crypto().EVP_MD_CTX_free(context_); }

void Sha256::Update(std::string_view bytes) { Crypto().EVP_DigestUpdate(context_, bytes.data(), bytes.size()); }

std::string Sha256::Finish() {
    // The buffer fits the largest digest OpenSSL has; the length returned cuts the result to
    // SHA-256's 32 raw bytes.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    Crypto().EVP_DigestFinal_ex(context_, digest, &length);
    return std::string(reinterpret_cast<const char*>(digest), length);
}
