// Whole submissions of text beyond ASCII through the formgate program to a real SMTP server,
// read back as a mail reader reads them (Python's email package, policy=default) and verified by
// python3-dkim: the site's own sender, encoded words, quoted-printable, line lengths, Date and
// Message-ID, DKIM with RSA and Ed25519 keys, and the bytes of today when the settings are off.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <thread>

#include "tests/mail/dkim_keys.h"
#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/support/file_io.h"

namespace {

std::string Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) hex += {kHex[c >> 4], kHex[c & 15]};
    return hex;
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// The first `limit` bytes of a UTF-8 text, ending between characters.
std::string CutBetweenCharacters(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
    return text.substr(0, limit);
}

struct VisitorCase {
    const char* title;
    std::string name;
    std::string subject;
    std::string message;  // as a browser sends a textarea: CR LF between lines
};

const std::string kSubject3000 = Repeat("Subject0123456789", 177).substr(0, 3000);

const VisitorCase kVisitors[] = {
    {"ASCII", "Ann Lee", "Order 12", "Hello there"},
    {"Latin-1 letters", "Zo\xC3\xAB M\xC3\xBCller", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln", "\xC3\x87" "a va? D\xC3\xA9j\xC3\xA0 vu."},
    {"CJK", "\xE6\x9D\xB1\xE4\xBA\xAC \xE5\xA4\xAA\xE9\x83\x8E", "\xE6\xB3\xA8\xE6\x96\x87 \xE6\x9D\xB1\xE4\xBA\xAC",
     "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAE\xE5\xA4\xA9\xE6\xB0\x97"},
    {"emoji", "Ann \xF0\x9F\x98\x80", "Party \xF0\x9F\x8E\x89\xF0\x9F\x8E\x89", "\xF0\x9F\x8E\x82 cake"},
    {"a 3,000-character subject", "Ann", kSubject3000, "long subject"},
    {"a 3,000-byte subject of two-byte letters", "Ann", Repeat("\xC3\xAB", 1500), "long subject"},
    {"a line of 2,000 letters beyond ASCII", "Ann", "Long line", Repeat("\xC3\xBC", 2000)},
    {"body lines starting with a dot", "Ann", "Dots", "first\r\n.hidden\r\n.\r\n..two"},
};

// What the visitor typed, as the mail must give it back.
std::string ExpectedSubject(const VisitorCase& c) {
    return CutBetweenCharacters(c.subject, 1999 - std::string("Subject: ").size());
}

class SigningSite {
public:
    SigningSite(int port, const char* keyType) : site(port) {
        key = MakeDkimKey(site.Dir().Path(), keyType);
        site.AddSettings("MailFrom=forms@example.org\nMailFromName=name\nDKIM_Domain=example.org\n"
                         "DKIM_Selector=forms\nDKIM_KeyFile=" + key.keyFile + "\n");
    }
    FormSite site;
    DkimTestKey key;
};

TEST(InternationalDelivery, WhatTheVisitorTypedArrivesDecodedSignedAndWithinTheLineLimits) {
    RealSmtpServer server;
    SigningSite sites[] = {{server.Port(), "rsa"}, {server.Port(), "ed25519"}};
    int number = 0;
    for (const VisitorCase& c : kVisitors) {
        for (const SigningSite& signing : sites) {
            fgtest::ProgramResult result = signing.site.Post({{"EMAIL", "zoe@visitor.example"},
                                                              {"RECIPIENT", "bob@y.org"},
                                                              {"SUBJECT", c.subject},
                                                              {"SORTORDER", "name,message"},
                                                              {"name", c.name},
                                                              {"message", c.message}});
            ASSERT_EQ(server.MessageCount(), ++number)
                << c.title << result.output << fgtest::ReadFile(signing.site.Dir() / "formgate.log");
            std::vector<std::string> mail = server.Summary(number, signing.key.recordFile);
            std::string title = std::string(c.title) + " (" + signing.key.keyFile + ")";
            EXPECT_TRUE(Has(mail, "decoded.Subject=" + ExpectedSubject(c))) << title;
            EXPECT_TRUE(Has(mail, "decoded.From=" + c.name + " <forms@example.org>")) << title;
            EXPECT_TRUE(Has(mail, "decoded.Reply-To=zoe@visitor.example")) << title;
            EXPECT_TRUE(Has(mail, "mail_from=forms@example.org")) << title;
            EXPECT_TRUE(Has(mail, "header_8bit=0")) << title;
            EXPECT_LE(std::stoi(WithPrefix(mail, "longest_line=").at(0)), 998) << title;
            std::string listed = "name:  " + c.name + "\nmessage:  " + c.message + "\n";
            std::string body = Hex(std::regex_replace(listed, std::regex("\r\n"), "\n"));
            EXPECT_TRUE(Has(mail, "part1.bytes_hex=" + body)) << title << ": the body's bytes";
            EXPECT_TRUE(Has(mail, "dkim=True")) << title;
            EXPECT_TRUE(Has(mail, "dkim_changed=False")) << title << ": a changed message must fail";
            long stamp = std::stol(WithPrefix(mail, "date_timestamp=").at(0));
            EXPECT_LE(std::labs(stamp - static_cast<long>(std::time(nullptr))), 300) << title;
        }
    }
}

TEST(InternationalDelivery, BytesThatAreNotUtf8ArriveUnchanged) {
    RealSmtpServer server;
    FormSite site(server.Port());
    const std::string bytes = "caf\xE9 \xFF\xFE\x01 end";
    site.Post({{"RECIPIENT", "bob@y.org"}, {"SORTORDER", "note"}, {"note", bytes}});
    ASSERT_EQ(server.MessageCount(), 1);
    std::vector<std::string> mail = server.Summary(1);
    EXPECT_TRUE(Has(mail, "part1.charset=utf-8"));
    EXPECT_TRUE(Has(mail, "part1.encoding=quoted-printable"));
    EXPECT_TRUE(Has(mail, "part1.bytes_hex=" + Hex("note:  " + bytes + "\n")));
}

TEST(InternationalDelivery, MessageIdsOfAThousandRunsAreDistinct) {
    RealSmtpServer server;
    FormSite site(server.Port());
    site.AddSettings("LOG_LEVEL=1\n");
    std::atomic<int> next{0};
    std::vector<std::thread> runners;
    for (int t = 0; t < 4; ++t) {
        runners.emplace_back([&] {
            while (next++ < 1000) site.Post({{"RECIPIENT", "bob@y.org"}, {"NAME", "Ann"}});
        });
    }
    for (std::thread& runner : runners) runner.join();
    std::vector<std::string> ids = server.HeaderOfEach("Message-ID");
    ASSERT_EQ(ids.size(), 1000u);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1000u);
    EXPECT_TRUE(std::regex_match(ids[0], std::regex("<[0-9a-f]{32}@[A-Za-z0-9.-]+>"))) << ids[0];
}

TEST(InternationalDelivery, WithoutTheNewSettingsAndCharsetEmptyTheBytesAreTodays) {
    RealSmtpServer server;
    FormSite site(server.Port());
    site.AddSettings("Charset=\n");
    site.Post({{"EMAIL", "ann@x.org"},
               {"RECIPIENT", "bob@y.org"},
               {"SUBJECT", "Zo\xC3\xAB"},
               {"SORTORDER", "NAME"},
               {"NAME", "Zo\xC3\xAB \xE6\x9D\xB1"}});
    ASSERT_EQ(server.MessageCount(), 1);
    std::vector<std::string> raw = WithPrefix(server.Summary(1), "raw_line=");
    ASSERT_GE(raw.size(), 3u);
    EXPECT_TRUE(std::regex_match(raw[1], std::regex("Date: [A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}")))
        << raw[1];
    EXPECT_TRUE(std::regex_match(raw[2], std::regex("Message-ID: <[0-9a-f]{32}@[A-Za-z0-9.-]+>"))) << raw[2];
    raw.erase(raw.begin() + 1, raw.begin() + 3);
    const std::vector<std::string> today = {
        "MIME-Version: 1.0",
        "From: ann@x.org",
        "To: bob@y.org",
        "Subject: Zo\xC3\xAB",
        "Content-Type: multipart/mixed; boundary=\"divider\"",
        "",
        "--divider",
        "Content-Type: text/plain; charset=\"us-ascii\"",
        "Content-Transfer-Encoding: 7bit",
        "",
        "NAME:  Zo\xC3\xAB \xE6\x9D\xB1",
        "",
        "",
        "",
        "--divider--",
        "",
        "",
    };
    EXPECT_EQ(raw, today);

    // The line-length rule still holds: a line too long for a message makes the part quoted-printable.
    const std::string line(1200, 'a');
    site.Post({{"RECIPIENT", "bob@y.org"}, {"SORTORDER", "NAME"}, {"NAME", line}});
    ASSERT_EQ(server.MessageCount(), 2);
    std::vector<std::string> mail = server.Summary(2);
    EXPECT_TRUE(Has(mail, "part1.charset=us-ascii"));
    EXPECT_TRUE(Has(mail, "part1.encoding=quoted-printable"));
    EXPECT_TRUE(Has(mail, "part1.bytes_hex=" + Hex("NAME:  " + line + "\n")));
    EXPECT_LE(std::stoi(WithPrefix(mail, "longest_line=").at(0)), 998);
}

TEST(InternationalDelivery, AnUnfitKeyStopsTheRequestAndNothingUnsignedGoesOut) {
    RealSmtpServer server;
    struct {
        const char* title;
        std::string settings;
        int keyMode;
        const char* logged;
    } cases[] = {
        {"key readable by others", "DKIM_Domain=example.org\nDKIM_Selector=forms\n", 0644, "can be read by every user"},
        {"key that does not parse", "DKIM_Domain=example.org\nDKIM_Selector=forms\n", -1,
         "holds no readable private key"},
        {"selector missing", "DKIM_Domain=example.org\n", 0600, "needs DKIM_Domain and DKIM_Selector"},
    };
    for (const auto& c : cases) {
        FormSite site(server.Port());
        DkimTestKey key = MakeDkimKey(site.Dir().Path(), "ed25519");
        if (c.keyMode < 0) {
            fgtest::WriteFile(key.keyFile, "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
        } else {
            chmod(key.keyFile.c_str(), static_cast<mode_t>(c.keyMode));
        }
        site.AddSettings(c.settings + "DKIM_KeyFile=" + key.keyFile + "\n");
        fgtest::ProgramResult result = site.Post({{"RECIPIENT", "bob@y.org"}, {"NAME", "Ann"}});
        EXPECT_NE(result.output.find("Error Sending Email!  Check log file for specific error!"), std::string::npos)
            << c.title << result.output;
        std::string log = fgtest::ReadFile(site.Dir() / "formgate.log");
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.title << log;
        EXPECT_NE(log.find(key.keyFile), std::string::npos) << c.title << ": the log names the file";
        EXPECT_TRUE(site.TempFiles().empty()) << c.title;
    }
    EXPECT_EQ(server.MessageCount(), 0);
}

}  // namespace
