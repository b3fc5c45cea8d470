// The address parsers judged together: the allow-list must allow every RCPT TO address that the
// envelope makes of a RECIPIENT value, so each value goes through the check and then through the
// real envelope (header file, recipient list file, RCPT TO commands).
#include "formgate/mail/smtp/address.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "formgate/mail/smtp/envelope.h"
#include "formgate/mail/message/header_file.h"
#include "formgate/mail/message/mail_header.h"
#include "formgate/mail/smtp/smtp_session.h"
#include "tests/mail/mail_test_job.h"
#include "tests/mail/memory_connection.h"

namespace {

// The RCPT TO addresses the worker names for a To line, as SendRecipients sends them.
std::vector<std::string> RcptAddresses(const std::string& recipients) {
    // Takes the value through the same steps as a mailing: a To line in a header file, the
    // recipient list made from it, and the commands sent to a connection held in memory.
    MailTestJob t;
    t.job.headerFile = t.WriteTempFile("header", "From: a@x.org\n" + ComposeRecipientLine(recipients) + "\nSubject: s\n");
    std::string sender;
    PrepareEnvelope(t.job, ReadHeaderFile(t.job.headerFile), sender);
    std::string replies;
    // The replies are supplied in advance, enough for 400 commands, so every recipient in these
    // tests is accepted.
    for (int i = 0; i < 400; ++i) replies += "250 ok\r\n";
    MemoryConnection connection(replies);
    SendRecipients(t.job, connection);
    std::vector<std::string> addresses;
    // The match runs to the ">" just before the line end, so an address that itself contains ">"
    // is captured whole and not made to look harmless.
    std::regex rcpt("RCPT TO: <([^\r]*)>\r\n");
    for (std::sregex_iterator it(connection.sent.begin(), connection.sent.end(), rcpt), end; it != end; ++it) {
        addresses.push_back((*it)[1].str());
    }
    return addresses;
}

// An oracle of its own for AllowedRecipients "@staff.example.test boss@example.test".
bool TrulyAllowed(const std::string& address) {
    // regex_match must cover the whole address, and the local part admits no at sign, bracket,
    // quote, blank or colon. An address with a second one smuggled in therefore fails here even if
    // the allow-list's own code let it pass.
    static const std::regex allowed(R"([^@<>" :]+@staff\.example\.test|boss@example\.test|webmaster)",
                                    std::regex::icase);
    return std::regex_match(address, allowed);
}

TEST(RecipientAllowList, EveryRcptToAddressOfAnAllowedValueWasAllowed) {
    const RecipientAllowList allowList("", "@staff.example.test boss@example.test");
    // The refused values mostly end in the permitted domain but hide another address or name
    // before it. The lengths lie on both sides of the cut: 970 letters and the 19 bytes of domain
    // make 989 and pass, while 985 letters make 1004 and are refused.
    struct Case {
        std::string recipient;
        bool allowed;
    } cases[] = {
        {"x@staff.example.test", true},
        {"X@Staff.Example.Test, boss@example.test;<y@staff.example.test>", true},
        {"<evil%evil.test>x@staff.example.test", false},
        {"evil@evil.test<x@staff.example.test>", false},
        {"\"evil@evil.test\"x@staff.example.test", false},
        {"evil@evil.test:x@staff.example.test", false},
        {"x@staff.example.test>evil@evil.test", false},
        {"<x@staff.example.test>", true},
        {"<>x@staff.example.test", true},  // gives no RCPT TO at all
        {std::string(989, 'l') + ":evilhostx@staff.example.test", false},
        {std::string(985, 'l') + "@staff.example.test", false},  // the list line is read cut
        {std::string(970, 'l') + "@staff.example.test", true},
        {std::string(2500, 'a') + "@staff.example.test", false},
        {"team:boss@example.test", false},
        {"webmaster", true},
        {"", true},
    };
    for (const Case& c : cases) {
        const bool allowed = RecipientsAllowed(allowList, c.recipient);
        EXPECT_EQ(allowed, c.allowed) << c.recipient.substr(0, 80);
        // A refused value need not be sent. An allowed one must hold for each address that comes
        // out, first by the separate pattern and then by the list itself.
        if (!allowed) continue;
        for (const std::string& address : RcptAddresses(c.recipient)) {
            EXPECT_TRUE(TrulyAllowed(address)) << c.recipient.substr(0, 80) << " sent RCPT TO: <" << address << ">";
            EXPECT_TRUE(allowList.Allows(address)) << address;
        }
    }
}

TEST(RecipientAllowList, TheFallbackIsAllowedAsTheEnvelopeNamesIt) {
    // The fallback is broken up as the envelope might do it, so the words of the display name
    // count as well as the address, and "team:sales" counts both whole and as "sales". With a
    // fallback given, "webmaster" is no longer allowed, though it is in the test above, where the
    // fallback is empty.
    const RecipientAllowList allowList("Web Team <team@x.org>, team:sales", "");
    for (const char* address : {"Web", "Team", "team@x.org", "team:sales", "sales"}) {
        EXPECT_TRUE(allowList.Allows(address)) << address;
    }
    EXPECT_FALSE(allowList.Allows("webmaster"));
}

// Blanks, brackets, quotes and colons separate the tokens. In "a@b" c@d the quoted token wins
// because it comes first, and "team:sales" has no at sign, so its last token is taken.
TEST(RecipientOfListLine, FirstTokenWithAnAtSignElseTheLastToken) {
    const std::pair<const char*, const char*> cases[] = {
        {"team:sales\n", "sales"},
        {"Ann Lee <ann@x.org>\n", "ann@x.org"},
        {"\"a@b\" c@d\n", "a@b"},
        {"one two three\n", "three"},
        {"sales\n", "sales"},
    };
    for (const auto& [line, expected] : cases) {
        std::string recipient;
        EXPECT_TRUE(RecipientOfListLine(line, recipient)) << line;
        EXPECT_EQ(recipient, expected) << line;
    }
    std::string recipient;
    // A line of separators alone has no token and reports false.
    EXPECT_FALSE(RecipientOfListLine(" <>:\"\r\n", recipient));
}

// Cutting at the control character keeps text such as SIZE=1 out of the sender. The cut comes
// before the brackets are read: in the third value it removes the closing one, so the opening one
// stays as text. A value cut to nothing falls back to the job's sender.
TEST(ChooseSender, AControlCharacterEndsTheAddress) {
    EXPECT_EQ(ChooseSender("a@b.org>\tSIZE=1", ""), "a@b.org>");
    EXPECT_EQ(ChooseSender("<a@b.org>\tSIZE=1", ""), "a@b.org");
    EXPECT_EQ(ChooseSender("<a@b.org\x01>", ""), "<a@b.org");
    EXPECT_EQ(ChooseSender("\tx", "job@x.org"), "job@x.org");
}

}  // namespace
