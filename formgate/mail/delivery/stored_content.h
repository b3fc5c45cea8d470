// The content of a spooled message as it goes out: the DKIM-Signature field made at delivery time
// (for a message spooled to be signed then), followed by the stored wire form as it stands. The
// signature is made over the stored header fields and body exactly as they are sent, so a signed
// message is byte for byte what signing during the request would have sent.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

class DkimSigner;
class WireOutput;

// A stored header longer than this is taken for damage: formgate composes a few kilobytes.
inline constexpr std::size_t kMaxStoredHeader = 1 << 20;

// Reads the header fields of a stored content in wire form, from the file's position up to and
// including the empty line that ends the header: each field with its CR LF and its folded lines.
// False when the file ends first or the header passes kMaxStoredHeader.
bool ReadStoredFields(std::FILE* file, std::vector<std::string>& fields);

class StoredContent {
public:
    // `file` stands at the start of the content and stays the caller's.
    explicit StoredContent(std::FILE* file);

    // Makes the signature; the reason in `error` when the content has no end of its header (it
    // is damaged) or the signer fails. Nothing may be sent unsigned then.
    enum class Signing { kSigned, kDamaged, kFailed };
    Signing Sign(const DkimSigner& signer, std::string& error);

    // The signature (if made) and the content from its start; false when the file cannot be read.
    bool SendTo(WireOutput& output) const;

private:
    std::FILE* file_;
    long start_;
    std::string signature_;
};
