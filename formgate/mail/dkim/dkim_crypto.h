// The cryptography of DKIM signing, and the only code that calls OpenSSL for it: a private key
// read from a PEM file (RSA of at least 2048 bits for rsa-sha256, Ed25519 for ed25519-sha256),
// its signature over the signed header data, and SHA-256 for the body hash. Built as a library
// of its own so that a run that does not sign never needs it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct evp_pkey_st;
struct evp_md_ctx_st;

inline constexpr int kMinRsaKeyBits = 2048;

class DkimKey {
public:
    // Reads and checks the key; nullptr with the reason in `error` when it is no usable key.
    static std::unique_ptr<DkimKey> Load(const std::string& path, std::string& error);
    ~DkimKey();
    DkimKey(const DkimKey&) = delete;
    DkimKey& operator=(const DkimKey&) = delete;

    // "rsa-sha256" or "ed25519-sha256", the a= tag of the signature.
    const char* Algorithm() const { return algorithm_; }
    // The raw signature of the canonical header data (RFC 6376; for Ed25519, of its SHA-256 as
    // RFC 8463 asks). False with the reason in `error` when OpenSSL fails.
    bool Sign(std::string_view headerData, std::string& signature, std::string& error) const;

private:
    DkimKey(evp_pkey_st* key, const char* algorithm) : key_(key), algorithm_(algorithm) {}
    evp_pkey_st* key_;
    const char* algorithm_;
};

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(std::string_view bytes);
    // The 32 bytes of the digest; the object is then used up.
    std::string Finish();

private:
    evp_md_ctx_st* context_;
};
