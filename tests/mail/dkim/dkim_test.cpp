// DKIM signing: relaxed canonicalisation, the signature verified by Debian's python3-dkim for RSA
// and Ed25519 keys (and failing once the message is changed), and the keys that are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "formgate/mail/dkim/dkim_canonical.h"
#include "formgate/mail/dkim/dkim_signer.h"
#include "formgate/mail/message/header_folding.h"
#include "tests/mail/dkim_keys.h"
#include "tests/mail/in_pieces.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(DkimCanonical, RelaxedHeaderAndBody) {
    EXPECT_EQ(RelaxedHeader("SubJect :  a \t b\r\n  c  \r\n"), "subject:a b c\r\n");
    EXPECT_EQ(RelaxedHeader("To: x@y\r\n"), "to:x@y\r\n");
    struct {
        std::string body;
        std::string canonical;
    } cases[] = {
        {"a  \t b \r\n\r\n c\r\n\r\n\r\n", "a b\r\n\r\n c\r\n"},
        {"no line end", "no line end\r\n"},
        {"\r\n  \r\n", ""},
        {"", ""},
        {"lone\rCR\r\n", "lone\rCR\r\n"},
    };
    for (const auto& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{100}}) EXPECT_EQ(StreamInPieces<RelaxedBodyCanonicalizer>(c.body, piece), c.canonical) << c.body;
    }
}

// A message signed the way the data step signs it: the fields as sent, the body hash of the body
// as sent, the signature field first.
std::string SignedMessage(const DkimSigner& signer, const std::string& body) {
    std::vector<std::string> fields = {
        "MIME-Version: 1.0\r\n",
        FoldHeaderField("Date", "Thu, 24 Dec 2026 16:05:09 +0100", "utf-8"),
        FoldHeaderField("Message-ID", "<0123456789abcdef0123456789abcdef@example.org>", "utf-8"),
        FoldHeaderField("From", "\"Zo\xC3\xAB\" <forms@example.org>", "utf-8"),
        FoldHeaderField("To", "owner@example.org", "utf-8"),
        FoldHeaderField("Subject", "Zo\xC3\xAB \xE2\x80\x93 \xE6\x9D\xB1\xE4\xBA\xAC " + std::string(200, 'y'), "utf-8"),
        FoldHeaderField("Reply-To", "zoe@visitor.example", "utf-8"),
        "Content-Type: multipart/mixed; boundary=\"divider\"\r\n",
    };
    DkimBodyHash hash;
    for (std::size_t at = 0; at < body.size(); at += 5) hash.Add(std::string_view(body).substr(at, 5));
    std::string signature;
    std::string error;
    EXPECT_TRUE(signer.SignatureField(fields, hash.Finish(), signature, error)) << error;
    std::string message = signature;
    for (const std::string& field : fields) message += field;
    return message + "\r\n" + body;
}

TEST(DkimSigner, PythonDkimVerifiesRsaAndEd25519AndCatchesAChange) {
    const std::string body =
        "--divider\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\nNAME:  Zo=C3=AB  \r\n.dot\r\n\r\n\r\n--divider--\r\n\r\n";
    for (const char* type : {"rsa", "rsa-pkcs1", "ed25519"}) {
        fgtest::TempDir dir;
        DkimTestKey key = MakeDkimKey(dir.Path(), type);
        std::string error;
        std::unique_ptr<DkimSigner> signer = DkimSigner::Load({"example.org", "sel", key.keyFile}, error);
        ASSERT_TRUE(signer) << error;
        std::string message = SignedMessage(*signer, body);
        EXPECT_NE(message.find(std::string("a=") + (type[0] == 'r' ? "rsa" : type) + "-sha256"), std::string::npos);
        std::string signatureField = message.substr(0, message.find("\r\nMIME-Version"));
        for (std::size_t start = 0, end; start < signatureField.size(); start = end + 2) {
            end = std::min(signatureField.find("\r\n", start), signatureField.size());
            EXPECT_LE(end - start, 78u) << signatureField.substr(start, end - start);
        }
        EXPECT_EQ(VerifyDkim(dir.Path(), message, key), "True") << type << "\n" << message;
        // Each signed name once more than the fields of it, so that no added one verifies.
        std::string names = signatureField.substr(signatureField.find(" h=") + 3);
        names = names.substr(0, names.find(';'));
        for (std::size_t fold; (fold = names.find("\r\n ")) != std::string::npos;) names.erase(fold, 3);
        EXPECT_EQ(names, "from:from:to:to:cc:subject:subject:date:date:message-id:message-id:reply-to:reply-to:sender:"
                         "mime-version:mime-version:content-type:content-type:content-transfer-encoding")
            << type;
        std::string changedBody = message;
        changedBody.replace(changedBody.find("Zo=C3=AB"), 8, "Zoe=C3=AB");
        EXPECT_EQ(VerifyDkim(dir.Path(), changedBody, key), "False") << type << ": changed body";
        std::string changedHeader = message;
        changedHeader.replace(changedHeader.find("owner@"), 6, "other@");
        EXPECT_EQ(VerifyDkim(dir.Path(), changedHeader, key), "False") << type << ": changed To";
    }
}

TEST(DkimSigner, UnfitKeysAndSettingsAreRefusedWithTheReason) {
    fgtest::TempDir dir;
    DkimTestKey good = MakeDkimKey(dir.Path(), "ed25519");
    DkimTestKey weak = MakeDkimKey(dir.Path(), "rsa", 1024);
    std::string open = dir / "open.pem";
    fgtest::WriteFile(open, fgtest::ReadFile(good.keyFile));
    chmod(open.c_str(), 0644);
    std::string garbage = dir / "garbage.pem";
    fgtest::WriteFile(garbage, "-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n");
    chmod(garbage.c_str(), 0600);
    struct {
        DkimSettings settings;
        const char* reason;
    } cases[] = {
        {{"example.org", "sel", open}, "can be read by every user"},
        {{"example.org", "sel", garbage}, "holds no readable private key"},
        {{"example.org", "sel", weak.keyFile}, "RSA key of 1024 bits"},
        {{"example.org", "sel", dir / "missing.pem"}, "is not a readable file"},
        {{"example.org", "", good.keyFile}, "needs DKIM_Domain and DKIM_Selector"},
        {{"example.org; x=y", "sel", good.keyFile}, "needs DKIM_Domain and DKIM_Selector"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DkimSigner::Load(c.settings, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
