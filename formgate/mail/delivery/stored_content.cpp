/*
 * Splits a stored message into header fields and body to sign it, and sends it with the signature
 * in front. Sign and SendTo share one file handle and each seeks back to the offset noted at
 * construction, so neither depends on where the other stopped. SendTo adds only a signature that
 * an earlier Sign has made.
 */
#include "formgate/mail/delivery/stored_content.h"

#include <string_view>

#include "formgate/mail/dkim/dkim_body_pass.h"
#include "formgate/mail/dkim/dkim_signer.h"
#include "formgate/mail/message/wire_output.h"

namespace {

// Reads one line with its line end; false at the end of the file or past `budget` bytes.
bool ReadStoredLine(std::FILE* file, std::string& line, std::size_t& budget) {
    // A last line without '\n' also gives false, so a true result means `line` holds at least one
    // character.
    line.clear();
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (budget == 0) return false;
        --budget;
        line.push_back(static_cast<char>(c));
        if (c == '\n') return true;
    }
    return false;
}

}  // namespace

bool ReadStoredFields(std::FILE* file, std::vector<std::string>& fields) {
    fields.clear();
    std::string line;
    // One budget for the whole header, not for each line: ReadStoredLine counts it down across the
    // calls.
    std::size_t budget = kMaxStoredHeader;
    for (;;) {
        if (!ReadStoredLine(file, line, budget)) return false;
        if (line == "\r\n") return true;
        // A line that begins with a blank goes on with the field before it (folding).
        if ((line[0] == ' ' || line[0] == '\t') && !fields.empty()) {
            fields.back() += line;
        } else {
            fields.push_back(line);
        }
    }
}

// The content may follow an envelope in the same file, so its start is the present position and
// not 0.
StoredContent::StoredContent(std::FILE* file) : file_(file), start_(std::ftell(file)) {}

StoredContent::Signing StoredContent::Sign(const DkimSigner& signer, std::string& error) {
    std::fseek(file_, start_, SEEK_SET);
    std::vector<std::string> fields;
    if (!ReadStoredFields(file_, fields)) {
        error = "the stored message has no end of its header";
        return Signing::kDamaged;
    }
    DkimBodyPass body;
    char block[8192];
    // Reading the fields stopped just after the empty line, so this loop takes exactly the body.
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file_)) > 0;) body.Send(std::string_view(block, got));
    if (std::ferror(file_)) {
        error = "the stored message cannot be read";
        return Signing::kFailed;
    }
    return signer.SignatureField(fields, body.Finish(), signature_, error) ? Signing::kSigned : Signing::kFailed;
}

bool StoredContent::SendTo(WireOutput& output) const {
    if (std::fseek(file_, start_, SEEK_SET) != 0) return false;
    if (!signature_.empty()) output.Send(signature_);
    char block[8192];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file_)) > 0;) output.Send(std::string_view(block, got));
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    return !std::ferror(file_);
}
