/*
 * Makes the DKIM-Signature field and the body hash it carries. Load checks the settings and the
 * key file before it builds a signer. The caller feeds the body to DkimBodyHash and passes its
 * result to SignatureField, which canonicalises the chosen header fields, adds its own field with
 * an empty b= and signs the whole. The text signed and the text returned come from the same
 * unsignedField, so the folding in both agrees.
 */
#include "formgate/mail/dkim/dkim_signer.h"

#include <sys/stat.h>

#include <vector>

#include "formgate/mail/message/base64.h"
#include "formgate/mail/dkim/dkim_crypto.h"
#include "formgate/mail/dkim/dkim_canonical.h"
#include "platform/ascii.h"

namespace {

constexpr std::size_t kSignatureLineLength = 72;

// Letters, digits and "-._": what a d= or s= value may hold without quoting.
bool IsPlainTagValue(std::string_view value) {
    // Both values are pasted unquoted into the tag list, where a ';' or a line break would start
    // something new.
    if (value.empty()) return false;
    for (char c : value) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                     c == '_';
        if (!plain) return false;
    }
    return true;
}

std::string_view FieldName(std::string_view field) { return field.substr(0, field.find(':')); }

// The signature in lines of kSignatureLineLength, each further line after a folding blank.
std::string FoldedSignature(std::string_view signature) {
    std::string folded;
    for (std::size_t at = 0; at < signature.size(); at += kSignatureLineLength) {
        // The base64 of a 256-byte RSA signature has 344 characters: four lines of 72 and one of
        // 56.
        if (at > 0) folded += "\r\n ";
        folded += signature.substr(at, kSignatureLineLength);
    }
    return folded;
}

// The h= names joined by ':', a line break after a ':' where the line would grow too long.
std::string FoldedNames(const std::vector<std::string>& names) {
    std::string folded;
    std::size_t lineLength = 3;  // " h="
    for (const std::string& name : names) {
        if (!folded.empty()) {
            folded += ':';
            ++lineLength;
            // With 68 characters on the line, colon included, a name of 4 still fits and one of 5
            // moves to the next line. The break comes after the colon, so no name is split.
            if (lineLength + name.size() > kSignatureLineLength) {
                folded += "\r\n ";
                // The folding blank already takes one column of the new line.
                lineLength = 1;
            }
        }
        folded += name;
        lineLength += name.size();
    }
    return folded;
}

}  // namespace

std::unique_ptr<DkimSigner> DkimSigner::Load(const DkimSettings& settings, std::string& error) {
    if (!IsPlainTagValue(settings.domain) || !IsPlainTagValue(settings.selector) || settings.keyFile.empty()) {
        error = "DKIM signing needs DKIM_Domain and DKIM_Selector (letters, digits, '-', '.', '_') and DKIM_KeyFile; "
                "given: domain '" + settings.domain + "', selector '" + settings.selector + "', key file '" +
                settings.keyFile + "'";
        return nullptr;
    }
    struct stat status{};
    if (stat(settings.keyFile.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "DKIM key file '" + settings.keyFile + "' is not a readable file";
        return nullptr;
    }
    // Only the read bit for others is tested: mode 0640 passes, 0644 is refused.
    if ((status.st_mode & S_IROTH) != 0) {
        error = "DKIM key file '" + settings.keyFile +
                "' can be read by every user; make it readable by the web server's user only (chmod 600)";
        return nullptr;
    }
    std::string reason;
    std::unique_ptr<DkimKey> key = DkimKey::Load(settings.keyFile, reason);
    if (!key) {
        error = "DKIM key file '" + settings.keyFile + "' " + reason;
        return nullptr;
    }
    // The constructor is private, which std::make_unique cannot reach.
    return std::unique_ptr<DkimSigner>(new DkimSigner(settings, std::move(key)));
}

DkimSigner::DkimSigner(DkimSettings settings, std::unique_ptr<DkimKey> key)
    : settings_(std::move(settings)), key_(std::move(key)) {}

// Defined here because the header only declares DkimKey, and unique_ptr needs the complete type to
// delete it.
DkimSigner::~DkimSigner() = default;

bool DkimSigner::SignatureField(std::span<const std::string> fields, std::string_view bodyHash, std::string& field,
                                std::string& error) const {
    std::vector<std::string> signedNames;
    std::string headerData;
    for (std::string_view name : kDkimSignedFields) {
        // A verifier takes the fields of a name from the last one up; the name once more stands
        // for a field the message lacks and signs its absence.
        const std::string lowerName = platform::AsciiLower(name);
        // Names and header data must grow in the same order, as a verifier rebuilds the data from
        // h=. One From and two To fields give from:from:to:to:to, with the lower To field first in
        // the data.
        for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
            if (!platform::EqualsIgnoreCase(FieldName(*it), name)) continue;
            signedNames.push_back(lowerName);
            headerData += RelaxedHeader(*it);
        }
        signedNames.push_back(lowerName);
    }
    // b= has to stay the last tag, because the signature is appended straight after it.
    std::string unsignedField = "DKIM-Signature: v=1; a=" + std::string(key_->Algorithm()) +
                                "; c=relaxed/relaxed;\r\n d=" + settings_.domain + "; s=" + settings_.selector +
                                ";\r\n h=" + FoldedNames(signedNames) + ";\r\n bh=" + std::string(bodyHash) + ";\r\n b=";
    // A verifier empties b= before it checks, so the field is signed in that state. Its folds
    // shrink to single blanks here, just as they will on the other side.
    std::string canonical = RelaxedHeader(unsignedField);
    headerData += canonical.substr(0, canonical.size() - 2);  // the signature's own field has no line end
    std::string signature;
    // On failure `field` keeps its old value and `error` holds the reason.
    if (!key_->Sign(headerData, signature, error)) return false;
    field = unsignedField + FoldedSignature(EncodeBase64(signature)) + "\r\n";
    return true;
}

class DkimBodyHash::State {
public:
    RelaxedBodyCanonicalizer canonicalizer;
    Sha256 hash;
    std::string canonical;
};

DkimBodyHash::DkimBodyHash() : state_(std::make_unique<State>()) {}
DkimBodyHash::~DkimBodyHash() = default;

// The canonicalizer appends to the buffer, so it must be cleared after each update or earlier
// bytes would be hashed twice.
void DkimBodyHash::Add(std::string_view bytes) {
    state_->canonicalizer.Add(bytes, state_->canonical);
    state_->hash.Update(state_->canonical);
    state_->canonical.clear();
}

std::string DkimBodyHash::Finish() {
    // Releases what was held back, such as a missing last line end, which must enter the hash
    // before the digest is taken.
    state_->canonicalizer.Finish(state_->canonical);
    state_->hash.Update(state_->canonical);
    return EncodeBase64(state_->hash.Finish());
}
