// DKIM signatures that must not survive added header fields, tried from outside: a whole
// formgate run signs the mail, the server receives it, and python3-dkim judges the mail as
// received (it verifies) and copies of it with one more Reply-To, Cc, Sender or other signed field,
// added before or after the others (none verifies).
#include <gtest/gtest.h>

#include <string>

#include "tests/mail/dkim_keys.h"
#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"

namespace {

// The mail with `field` (and its CR LF) added at the top of its header or at its end.
std::string WithField(const std::string& mail, const std::string& field, bool atTop) {
    if (atTop) return field + mail;
    std::string copy = mail;
    copy.insert(copy.find("\r\n\r\n") + 2, field);
    return copy;
}

TEST(SignedCopy, AnAddedReplyToCcOrSenderBreaksTheSignature) {
    RealSmtpServer server;
    FormSite site(server.Port());
    const DkimTestKey key = MakeDkimKey(site.Dir().Path(), "ed25519");
    site.AddSettings("MailFrom=forms@example.org\nMailFromName=name\nDKIM_Domain=example.org\nDKIM_Selector=forms\n"
                     "DKIM_KeyFile=" + key.keyFile + "\n");
    site.Post({{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"SUBJECT", "Order"}, {"name", "Ann"}});
    ASSERT_EQ(server.MessageCount(), 1) << site.Log();
    const std::string mail = server.Content(1);
    ASSERT_EQ(VerifyDkim(site.Dir().Path(), mail, key), "True") << mail;
    for (const char* field : {"Reply-To: evil@evil.test\r\n", "Cc: evil@evil.test\r\n", "Sender: evil@evil.test\r\n",
                              "From: evil@evil.test\r\n", "To: evil@evil.test\r\n", "Subject: Pay now\r\n",
                              "Date: Thu, 24 Dec 2026 16:05:09 +0100\r\n", "Message-ID: <1@evil.test>\r\n",
                              "MIME-Version: 1.0\r\n", "Content-Type: text/html\r\n",
                              "Content-Transfer-Encoding: base64\r\n"}) {
        for (bool atTop : {true, false}) {
            EXPECT_EQ(VerifyDkim(site.Dir().Path(), WithField(mail, field, atTop), key), "False")
                << field << (atTop ? " at the top" : " at the end");
        }
    }
    // A field that is not signed may still be added on the way, as relays add theirs.
    EXPECT_EQ(VerifyDkim(site.Dir().Path(), WithField(mail, "Received: from relay.example.org\r\n", true), key), "True");
}

}  // namespace
