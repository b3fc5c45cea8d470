// DKIM signing of a message (RFC 6376 relaxed/relaxed; rsa-sha256 or ed25519-sha256 by the key).
// The send step loads the key once, before anything is sent, so a bad key stops the request and
// nothing unsigned goes out; the data step hashes the body as it will be sent, then makes the
// DKIM-Signature field over the header fields exactly as they are sent.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

class DkimKey;
class Sha256;

struct DkimSettings {
    std::string domain;    // d=
    std::string selector;  // s=
    std::string keyFile;   // PEM, readable by the owner (and group) only
    // Signing is asked for when any of the three is set; all three are needed then.
    bool Requested() const { return !domain.empty() || !selector.empty() || !keyFile.empty(); }
};

// The fields signed, in this order; each is named in h= once more than the message holds it
// (over-signing), so a copy with one more of them (a Reply-To, Cc or Sender added on the way)
// no longer verifies.
inline constexpr std::string_view kDkimSignedFields[] = {
    "From",     "To",     "Cc",           "Subject",      "Date",
    "Message-ID", "Reply-To", "Sender", "MIME-Version", "Content-Type", "Content-Transfer-Encoding"};

class DkimSigner {
public:
    // The signer, or nullptr with a sentence for the log when a setting is missing or unfit, the
    // key file can be read by others, or it holds no usable key.
    static std::unique_ptr<DkimSigner> Load(const DkimSettings& settings, std::string& error);
    ~DkimSigner();

    // The "DKIM-Signature: ..." field with its line ends, for the header fields as sent (each
    // "Name: value" with CR LF, folded) and the Base64 body hash. False with `error` on failure.
    bool SignatureField(std::span<const std::string> fields, std::string_view bodyHash, std::string& field,
                        std::string& error) const;

private:
    DkimSigner(DkimSettings settings, std::unique_ptr<DkimKey> key);
    DkimSettings settings_;
    std::unique_ptr<DkimKey> key_;
};

// The body hash (bh=): SHA-256 of the relaxed body, fed with the body's bytes as sent.
class DkimBodyHash {
public:
    DkimBodyHash();
    ~DkimBodyHash();
    void Add(std::string_view bytes);
    // The Base64 digest; the object is then used up.
    std::string Finish();

private:
    class State;
    std::unique_ptr<State> state_;
};
