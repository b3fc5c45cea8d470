// Signing at delivery: a message stored unsigned and signed when it goes out is byte for byte the
// message that signing during the request sends, whatever its body (dot lines, trailing empty
// lines, attachments); a stored content without the end of its header is damage, never signed.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "formgate/mail/delivery/stored_content.h"
#include "formgate/mail/dkim/dkim_signer.h"
#include "formgate/mail/message/header_file.h"
#include "formgate/mail/message/message_data.h"
#include "formgate/mail/message/wire_output.h"
#include "tests/mail/dkim_keys.h"
#include "tests/mail/mail_test_job.h"

namespace {

class StringOutput final : public WireOutput {
public:
    void Send(std::string_view bytes) override { text += bytes; }
    std::string text;
};

// The content SendMessageContent writes, signed by `signer` when one is given.
std::string Rendered(MailTestJob& test, const DkimSigner* signer, const std::vector<AttachmentEntry>& attachments) {
    test.job.dkimSigner = signer;
    StringOutput out;
    SendMessageContent(test.job, ReadHeaderFile(test.job.headerFile), out, attachments);
    test.job.dkimSigner = nullptr;
    return out.text;
}

// The stored form read back and signed as a runner of the spool signs it.
std::string SignedAtDelivery(const std::string& stored, const DkimSigner& signer, const std::string& envelope) {
    std::FILE* file = std::tmpfile();
    std::fputs(envelope.c_str(), file);
    std::fwrite(stored.data(), 1, stored.size(), file);
    std::fseek(file, static_cast<long>(envelope.size()), SEEK_SET);
    StoredContent content(file);
    std::string error;
    EXPECT_EQ(content.Sign(signer, error), StoredContent::Signing::kSigned) << error;
    StringOutput out;
    EXPECT_TRUE(content.SendTo(out));
    StringOutput again;  // a second attempt sends the same bytes
    EXPECT_TRUE(content.SendTo(again));
    EXPECT_EQ(again.text, out.text);
    std::fclose(file);
    return out.text;
}

// What the server keeps of the wire form: the extra dot of each stuffed line taken away.
std::string Unstuffed(const std::string& wire) {
    std::string kept;
    bool atLineStart = true;
    for (char c : wire) {
        if (!(atLineStart && c == '.')) kept.push_back(c);
        atLineStart = c == '\n';
    }
    return kept;
}

TEST(StoredContent, SignedAtDeliveryIsTheMessageSignedInTheRequest) {
    MailTestJob test;
    DkimTestKey key = MakeDkimKey(test.dir.Path(), "rsa");
    std::string error;
    std::unique_ptr<DkimSigner> signer = DkimSigner::Load({"example.org", "forms", key.keyFile}, error);
    ASSERT_TRUE(signer) << error;
    std::string attachment = test.WriteTempFile("cv.pdf", std::string("%PDF\0\xff", 6) + std::string(5000, 'z'));
    struct Case {
        const char* title;
        int mime;
        std::string body;
        std::vector<AttachmentEntry> attachments;
    } cases[] = {
        {"plain", 0, "name:  Ann\nmessage:  hello\n", {}},
        {"dot lines and trailing empty lines", 0, ".\n..two\n.hidden\n\n\n\n", {}},
        {"multipart with an attachment", 1, "name:  Ann\n.dot\n", {{attachment, "cv.pdf"}}},
        {"a long folded subject", 1, "x\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        test.job.mimeFlag = c.mime;
        test.job.headerFile = test.WriteTempFile("header", "Date: Thu, 24 Dec 2026 16:05:09 +0100\n"
                                                           "Message-ID: <0123@example.org>\nFrom: forms@example.org\n"
                                                           "To: bob@y.org\nSubject: " + std::string(300, 's') + " end\n");
        test.job.bodyFile = test.WriteTempFile("body", c.body);
        std::string signedInRequest = Rendered(test, signer.get(), c.attachments);
        std::string stored = Rendered(test, nullptr, c.attachments);
        ASSERT_TRUE(signedInRequest.starts_with("DKIM-Signature: "));
        EXPECT_EQ(SignedAtDelivery(stored, *signer, "formgate-spool 1\nfrom a@b\nto c@d\n\n"), signedInRequest);
        EXPECT_EQ(VerifyDkim(test.dir.Path(), Unstuffed(signedInRequest), key), "True");
    }
}

TEST(StoredContent, AContentWithoutTheEndOfItsHeaderIsDamagedAndNotSigned) {
    MailTestJob test;
    DkimTestKey key = MakeDkimKey(test.dir.Path(), "ed25519");
    std::string error;
    std::unique_ptr<DkimSigner> signer = DkimSigner::Load({"example.org", "forms", key.keyFile}, error);
    ASSERT_TRUE(signer) << error;
    for (std::string stored : {std::string("From: a@b\r\nTo: c@d\r\n"), std::string(), std::string(kMaxStoredHeader + 10, 'h')}) {
        std::FILE* file = std::tmpfile();
        std::fwrite(stored.data(), 1, stored.size(), file);
        std::rewind(file);
        StoredContent content(file);
        EXPECT_EQ(content.Sign(*signer, error), StoredContent::Signing::kDamaged) << stored.substr(0, 40);
        StringOutput out;
        EXPECT_TRUE(content.SendTo(out));
        EXPECT_EQ(out.text, stored) << "nothing signed is added";
        std::fclose(file);
    }
}

}  // namespace
