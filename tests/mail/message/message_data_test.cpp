// The message after DATA: header lines, MIME structure, dot-stuffed body, Base64 attachments.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "formgate/base/mail_job.h"
#include "formgate/base/unique_file.h"
#include "formgate/mail/message/base64.h"
#include "formgate/mail/dkim/dkim_signer.h"
#include "formgate/mail/message/header_file.h"
#include "formgate/mail/message/message_data.h"
#include "formgate/mail/smtp/smtp_command.h"
#include "formgate/mail/smtp/smtp_data.h"
#include "tests/mail/dkim_keys.h"
#include "tests/mail/mail_test_job.h"
#include "tests/mail/memory_connection.h"
#include "tests/support/file_io.h"

namespace {

// The two replies are read in this order: 354 answers DATA, 250 answers the line with the single
// dot that ends the message.
constexpr const char* kAccepting = "354 go\r\n250 queued\r\n";

// What the message data sends for a header file and a body file.
std::string MessageOnWire(MailTestJob& t, const std::string& header, const std::string& body,
                          std::span<const AttachmentEntry> attachments = {}) {
    // The header file is read here and handed over parsed, while the body file is reached through
    // the job.
    t.job.headerFile = t.WriteTempFile("header", header);
    t.job.bodyFile = t.WriteTempFile("body", body);
    MemoryConnection connection(kAccepting);
    EXPECT_EQ(SendMessageData(t.job, ReadHeaderFile(t.job.headerFile), connection, attachments), 1);
    return connection.sent;
}

// The BCC line is dropped so that its addresses stay hidden from the other recipients. Only the
// first colon splits a header line, so the one in "two: colons" survives, and the blanks after the
// first are reduced to one. MIME-Version goes ahead of the file's lines and Content-Type after
// them.
TEST(SendMessageData, MimeMessageLineByLine) {
    MailTestJob t;
    std::string wire = MessageOnWire(t, "From: a@x\nBCC: hidden@x\nSubject:   two: colons\n", "NAME:  Ann\n");
    EXPECT_EQ(wire,
              "DATA\r\n"
              "MIME-Version: 1.0\r\n"
              "From: a@x\r\n"
              "Subject: two: colons\r\n"
              "Content-Type: multipart/mixed; boundary=\"divider\"\r\n\r\n"
              "--divider\r\n"
              "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n"
              "\r\n"
              "NAME:  Ann\r\n"
              "\r\n\r\n"
              "\r\n--divider--\r\n"
              "\r\n.\r\n");
    EXPECT_NE(t.Log().find("Message Body Sent.\n"), std::string::npos);
}

TEST(SendMessageData, EveryHeaderLineEndsInCrLfWhateverItsLength) {
    // Around the line limits: the wire's 998, the compose and read limit of 1,999 (the line
    // "Subject: " + 1,990 characters is exactly that long), and beyond one piece.
    for (std::size_t length : {990u, 998u, 999u, 1989u, 1990u, 1991u, 1998u, 1999u, 2000u, 2500u, 2999u, 3000u}) {
        for (const char* lineEnd : {"\n", "\r\n"}) {
            MailTestJob t;
            // The closing "w" marks the end of the value: a line cut short or a piece lost at a
            // limit would lose it or put it in the wrong place.
            const std::string value = std::string(length - 1, 'v') + "w";
            // X-Long has no blank after its colon, yet is expected with one on the wire, so the
            // line is put together anew rather than copied.
            const std::string header = "Subject: " + value + lineEnd + "BCC: " + value + lineEnd + "To: b@x" + lineEnd +
                                       "X-Long:" + value + lineEnd;
            std::string wire = MessageOnWire(t, header, "NAME:  Ann\n");
            // The head ends at the first empty line; the 2 keeps the CR LF of the last header
            // line, which the search for Content-Type below needs.
            std::string head = wire.substr(0, wire.find("\r\n\r\n") + 2);
            SCOPED_TRACE(std::to_string(length) + (lineEnd[0] == '\r' ? " CR LF" : " LF"));
            // The Subject is folded or sent as encoded words (mail_header tests judge how); the
            // other lines go out whole, each with its CR LF, and the BCC line stays out.
            EXPECT_TRUE(head.starts_with("DATA\r\nMIME-Version: 1.0\r\nSubject: ")) << head.substr(0, 80);
            EXPECT_NE(head.find("\r\nTo: b@x\r\nX-Long: " + value +
                                "\r\nContent-Type: multipart/mixed; boundary=\"divider\"\r\n"),
                      std::string::npos);
            EXPECT_EQ(head.find("BCC"), std::string::npos);
            // Every LF in the head must follow a CR. The head starts with "DATA", so there is a
            // character before each LF found.
            for (std::size_t at = head.find('\n'); at != std::string::npos; at = head.find('\n', at + 1)) {
                EXPECT_EQ(head[at - 1], '\r') << "a line end without CR at " << at;
            }
        }
    }
}

struct BodyCase {
    const char* title;
    std::string body;
    std::string wire;  // the body as sent, between the part's blank line and the closing line ends
};

TEST(SendMessageData, DotsAreDoubledAtLineStartsOnly) {
    // A line longer than kMaxCommand is handled in pieces. In the sixth case the dot is the first
    // character of the second piece but not of the line, so it must stay single; in the last case
    // the added dot must not push the piece's last character out.
    std::string fullPiece(kMaxCommand, 'a');
    const BodyCase cases[] = {
        {"single dot", ".\n", "..\r\n"},
        {"dot then text", ".hidden\n", "..hidden\r\n"},
        {"dot further in", "a.b\n", "a.b\r\n"},
        {"empty line", "\n", "\r\n"},
        {"CR LF in the file", "x\r\n.\r\n", "x\r\n..\r\n"},
        {"a long line's second piece is not a line start", fullPiece + ".b\n", fullPiece + ".b\r\n"},
        {"a full piece keeps every character when stuffed", "." + fullPiece + "\n", ".." + fullPiece + "\r\n"},
    };
    for (const BodyCase& c : cases) {
        MailTestJob t;
        // Without MIME there are no part headers or boundaries, so the whole wire text can be
        // compared.
        t.job.mimeFlag = 0;
        std::string wire = MessageOnWire(t, "Subject: s\n", c.body);
        // After the body come one CR LF and then "\r\n.\r\n", whatever the body held.
        EXPECT_EQ(wire, "DATA\r\nSubject: s\r\n\r\n" + c.wire + "\r\n\r\n.\r\n") << c.title;
    }
}

TEST(SendMessageData, AttachmentsAsBase64PartsAndMissingOnesLeaveNoTrace) {
    MailTestJob t;
    std::string present = t.WriteTempFile("data.bin", "abc");
    // The missing file comes first, which shows that the loop goes on to the next attachment after
    // a failure.
    AttachmentEntry entries[] = {{t.dir / "missing.bin", "missing.bin"}, {present, "data.bin"}};
    std::string wire = MessageOnWire(t, "Subject: s\n", "x\n", entries);
    // The three bytes "abc" encode to "YWJj" without padding. Only the end of the message is
    // compared, as the header lines have their own test.
    std::string tail =
        "x\r\n\r\n\r\n"
        "--divider\r\n"
        "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
        "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "\r\n"
        "YWJj\r\n"
        "\r\n--divider--\r\n"
        "\r\n.\r\n";
    ASSERT_GE(wire.size(), tail.size());
    EXPECT_EQ(wire.substr(wire.size() - tail.size()), tail);
    // Not even the name may appear, so a file has to be opened before the headers of its part are
    // sent.
    EXPECT_EQ(wire.find("missing.bin"), std::string::npos);
    std::string log = t.Log();
    EXPECT_NE(log.find("Could not open attachment '" + t.dir / "missing.bin" + "'\n"), std::string::npos);
    EXPECT_NE(log.find("Attachment Sent.\n"), std::string::npos);
}

// Without MIME there is no boundary to set a part off from the text, so the attachment is left out
// and the message is the same as one without it.
TEST(SendMessageData, WithoutMimeAttachmentsAreIgnored) {
    MailTestJob t;
    t.job.mimeFlag = 0;
    AttachmentEntry entries[] = {{t.WriteTempFile("a.bin", "abc"), "a.bin"}};
    EXPECT_EQ(MessageOnWire(t, "Subject: s\n", "x\n", entries), "DATA\r\nSubject: s\r\n\r\nx\r\n\r\n\r\n.\r\n");
}

TEST(SendMessageData, MissingFilesGiveAMessageWithoutThem) {
    MailTestJob t;
    t.job.mimeFlag = 0;
    t.job.headerFile = t.dir / "no-header";
    t.job.bodyFile = t.dir / "no-body";
    MemoryConnection connection(kAccepting);
    EXPECT_EQ(SendMessageData(t.job, ReadHeaderFile(t.job.headerFile), connection, {}), 1);
    // What remains is the empty line that ends the header, the CR LF after the body and the
    // end-of-data line. The server still gets a complete message and the call still returns 1.
    EXPECT_EQ(connection.sent, "DATA\r\n\r\n\r\n\r\n.\r\n");
    EXPECT_EQ(t.Log().find("Message Body Sent."), std::string::npos);
}

TEST(SendMessageData, TextBeyondAsciiIsEncodedAndStillDotStuffed) {
    MailTestJob t;
    t.job.headerCharset = "utf-8";
    t.job.charset = "utf-8";
    t.job.transferEncoding = "quoted-printable";
    // The body is encoded first and dot-stuffed afterwards: ".Zo\xC3\xAB" becomes ".Zo=C3=AB" and
    // then "..Zo=C3=AB". The Subject becomes an encoded word because of its last letter, while the
    // plain To line is left alone.
    std::string wire = MessageOnWire(t, "Subject: Zo\xC3\xAB\nTo: a@x\n", ".Zo\xC3\xAB\n.\n");
    EXPECT_NE(wire.find("\r\nSubject: =?utf-8?B?Wm/Dqw==?=\r\nTo: a@x\r\n"), std::string::npos) << wire;
    EXPECT_NE(wire.find("Content-Type: text/plain; charset=\"utf-8\"\r\nContent-Transfer-Encoding: quoted-printable\r\n"
                        "\r\n..Zo=C3=AB\r\n..\r\n\r\n"),
              std::string::npos)
        << wire;
}

// What the server keeps of the message data: the dots of stuffed lines removed, the end-of-data line gone.
std::string ReceivedMessage(const std::string& wire) {
    std::string data = wire.substr(wire.find("\r\n") + 2);  // after DATA
    // Only the dot and its CR LF go; the CR LF before them ends the last line of the message and
    // is part of what was signed.
    data.resize(data.size() - 3);                            // ".\r\n"
    std::string message;
    for (std::size_t start = 0; start < data.size();) {
        // This relies on every line ending in CR LF, the last one included; without one, find
        // would return npos and the sum would wrap around.
        std::size_t end = data.find("\r\n", start) + 2;
        std::string line = data.substr(start, end - start);
        // A line sent as "..hidden" is kept as ".hidden", which is the text the signature covers.
        message += line[0] == '.' ? line.substr(1) : line;
        start = end;
    }
    return message;
}

TEST(SendMessageData, ASignedMessageIsTheSameOnEveryAttemptAndVerifies) {
    MailTestJob t;
    DkimTestKey key = MakeDkimKey(t.dir.Path(), "ed25519");
    std::string error;
    std::unique_ptr<DkimSigner> signer = DkimSigner::Load({"example.org", "sel", key.keyFile}, error);
    ASSERT_TRUE(signer) << error;
    // The job gets a plain pointer, so the signer must live until both messages have been sent.
    t.job.dkimSigner = signer.get();
    // Date and Message-ID are fixed here, and Ed25519 gives the same signature for the same input,
    // so two attempts can be compared byte for byte. The trailing blanks in the body's last line
    // test that signing and sending agree on them.
    const std::string header = "Date: Thu, 24 Dec 2026 16:05:09 +0100\nMessage-ID: <1@example.org>\nFrom: a@example.org\n"
                               "To: b@example.org\nSubject: s\n";
    std::string first = MessageOnWire(t, header, ".dot\n.\nplain  \n");
    std::string second = MessageOnWire(t, header, ".dot\n.\nplain  \n");
    EXPECT_EQ(first, second) << "a retry sends the same bytes";
    // The signature is the first header line, ahead of the fields it signs.
    ASSERT_TRUE(first.starts_with("DATA\r\nDKIM-Signature: v=1; a=ed25519-sha256;")) << first;
    // The signature is checked over the message without the doubled dots, as a receiving server
    // would hand it on.
    EXPECT_EQ(VerifyDkim(t.dir.Path(), ReceivedMessage(first), key), "True") << first;
}

struct RefusalCase {
    const char* server;
    const char* logEntry;
};

// The first row is refused before any message text is sent, the second only after the end-of-data
// line. Each has its own log entry, which tells the two apart when the exit code is the same.
TEST(SendMessageData, RefusalsEndTheWorker) {
    const RefusalCase cases[] = {
        {"554 no\r\n", "Mail Server Will Not Accept Message Data.\n"},
        {"354 go\r\n552 too big\r\n", "Mail Server Returned Error on EOM (End of Message).\n"},
    };
    for (const RefusalCase& c : cases) {
        MailTestJob t;
        t.job.headerFile = t.WriteTempFile("header", "Subject: s\n");
        t.job.bodyFile = t.WriteTempFile("body", "x\n");
        MemoryConnection connection(c.server);
        // SendMessageData leaves by throwing WorkerExit; had it returned normally, the helper
        // would give 0.
        EXPECT_EQ(WorkerExitCodeOf([&] { SendMessageData(t.job, ReadHeaderFile(t.job.headerFile), connection, {}); }), kWorkerFailed) << c.logEntry;
        EXPECT_NE(t.Log().find(c.logEntry), std::string::npos) << c.logEntry;
    }
}

// Base64 from Python's encoder, wrapped at 72 characters with CR LF as the message carries it.
std::string IndependentBase64(const std::string& path) {
    // A line of 72 characters carries 54 bytes, as every 3 bytes become 4 characters.
    std::string command = "/usr/bin/python3 -c \"import base64,sys; d=open(sys.argv[1],'rb').read(); "
                          "e=base64.b64encode(d).decode(); "
                          "sys.stdout.write(''.join(e[i:i+72]+'\\r\\n' for i in range(0,len(e),72)))\" " +
                          path;
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer;
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), got);
    // A nonzero status means that Python failed, and its output would be no reference to compare
    // with.
    EXPECT_EQ(pclose(pipe), 0);
    return out;
}

TEST(SendBase64, AgreesWithAnIndependentEncoder) {
    // Sizes 1 to 3 cover both kinds of padding and none, 54 fills one line exactly, and 55 starts
    // a second with a single byte. 100,000 leaves 46 bytes for the last line.
    for (std::size_t size : {0u, 1u, 2u, 3u, 54u, 55u, 100000u}) {
        MailTestJob t;
        std::string bytes(size, '\0');
        // Since 131 is odd, any 256 bytes in a row hold every value once, so the largest file
        // covers them all.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
        std::string path = t.WriteTempFile("file.bin", bytes);
        MemoryConnection connection("");
        UniqueFile file = OpenFile(path, "rb");
        EXPECT_EQ(SendBase64(file.get(), connection), 1);
        // A last line that is full is followed by an empty line, and so is an empty file.
        std::string expected = IndependentBase64(path) + (size % 54 == 0 ? "\r\n" : "");
        // The strings are compared inside EXPECT_TRUE so that a failure prints the first 200
        // characters and not the whole encoded file.
        EXPECT_TRUE(connection.sent == expected) << size << " bytes: " << connection.sent.substr(0, 200);
    }
}

}  // namespace
