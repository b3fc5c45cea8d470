// The EHLO reply as the conversation reads it: which extensions count, in which spellings.
#include <gtest/gtest.h>

#include "formgate/mail/smtp/smtp_capabilities.h"

namespace {

// One row gives the raw reply lines with their line ends, the three flags ParseEhloReply must set
// from them, and the text ExtensionList must give back. The list keeps the server's order and
// letter case: "250-starttls" sets startTls and is still listed as "starttls".
struct EhloCase {
    const char* title;
    std::vector<std::string> lines;
    bool startTls;
    bool authPlain;
    bool authLogin;
    std::string list;
};

TEST(ParseEhloReply, ExtensionsOfTheReplyLines) {
    const EhloCase cases[] = {
        {"a typical submission server",
         {"250-mail.test Hello\r\n", "250-PIPELINING\r\n", "250-STARTTLS\r\n", "250-AUTH PLAIN LOGIN\r\n", "250 SIZE 1000\r\n"},
         true, true, true, "PIPELINING, STARTTLS, AUTH PLAIN LOGIN, SIZE 1000"},
        {"keywords in any letter case, lone LF", {"250-x\n", "250-starttls\n", "250 auth login\n"}, true, false, true,
         "starttls, auth login"},
        {"the old AUTH= form", {"250-x\r\n", "250 AUTH=PLAIN\r\n"}, false, true, false, "AUTH=PLAIN"},
        {"the greeting line names no extension", {"250 STARTTLS\r\n"}, false, false, false, ""},
        {"other mechanisms only", {"250-x\r\n", "250 AUTH CRAM-MD5 XOAUTH2\r\n"}, false, false, false,
         "AUTH CRAM-MD5 XOAUTH2"},
        {"lines that are no positive extension lines", {"250-x\r\n", "550-STARTTLS\r\n", "250XSTARTTLS\r\n", "25\r\n", "250 \r\n"},
         false, false, false, ""},
        {"a keyword that only begins like one", {"250-x\r\n", "250-STARTTLSX\r\n", "250 AUTHX PLAIN\r\n"}, false, false,
         false, "STARTTLSX, AUTHX PLAIN"},
    };
    for (const EhloCase& c : cases) {
        // The first line is the server's greeting, so a lone "250 STARTTLS" sets no flag. Of the
        // later lines, "550-STARTTLS", "250XSTARTTLS", "25" and "250 " must count for nothing.
        SmtpCapabilities capabilities = ParseEhloReply(c.lines);
        EXPECT_EQ(capabilities.startTls, c.startTls) << c.title;
        EXPECT_EQ(capabilities.authPlain, c.authPlain) << c.title;
        EXPECT_EQ(capabilities.authLogin, c.authLogin) << c.title;
        // An extension that sets no flag is still listed, as with "AUTH CRAM-MD5 XOAUTH2" and
        // "STARTTLSX".
        EXPECT_EQ(ExtensionList(capabilities), c.list) << c.title;
    }
}

}  // namespace
