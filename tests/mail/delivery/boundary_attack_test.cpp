// MIME parts injected through the text part, tried from outside: whole formgate runs whose form
// values (and uploads) hold boundary lines of "divider" at every column where quoted-printable
// may break a line, each mail read back by Python's email package (policy=default) as a mail
// reader reads it. It must hold exactly the parts formgate meant, with the visitor's text unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mail/form_site.h"
#include "tests/mail/python_oracle.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/support/run_program.h"

namespace {

// Reads messages framed as "SIZE\n" and the bytes, and prints for each its content type and
// boundary, then every leaf part: its type, its file name and its decoded bytes (hex), with LF
// line ends and without the line ends at its end.
constexpr const char* kPartsScript = R"(
import email, email.policy, sys
data = sys.stdin.buffer.read()
at = 0
while at < len(data):
    end = data.index(b"\n", at)
    size = int(data[at:end])
    raw = data[end + 1:end + 1 + size]
    at = end + 1 + size
    message = email.message_from_bytes(raw, policy=email.policy.default)
    print("message %s %s" % (message.get_content_type(), message.get_boundary()))
    for part in message.walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True).replace(b"\r\n", b"\n").rstrip(b"\n")
        name = (part.get_filename() or "-").encode("utf-8", "surrogateescape")
        print("part %s %s %s" % (part.get_content_type(), name.hex(), payload.hex()))
)";

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) hex += {kDigits[c >> 4], kDigits[c & 15]};
    return hex;
}

// What a reader must get of the text: the listing's line ends as LF; in plain text a lone CR goes
// missing on the wire, quoted-printable keeps it.
std::string ArrivingText(std::string text, bool quotedPrintable) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 < text.size() && text[i + 1] == '\n')) continue;
        if (text[i] == '\r' && !quotedPrintable) continue;
        out += text[i];
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

struct Upload {
    std::string name;
    std::string bytes;
};

enum class Boundary { kToday, kMarked };  // "divider", or one holding "=_"

struct InjectionCase {
    std::string title;
    std::string value;  // of field Msg, the only one listed
    bool quotedPrintable;
    Boundary boundary;
    std::vector<Upload> uploads;
};

constexpr const char* kFormBoundary = "----fgForm5x";

std::string MultipartBody(const InjectionCase& c) {
    auto field = [](const std::string& name, const std::string& value) {
        return std::string("--") + kFormBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
               value + "\r\n";
    };
    std::string body = field("RECIPIENT", "bob@y.org") + field("EMAIL", "ann@x.org") + field("SORTORDER", "Msg") +
                       field("Msg", c.value);
    for (const Upload& upload : c.uploads) {
        body += std::string("--") + kFormBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                upload.name + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + upload.bytes + "\r\n";
    }
    return body + "--" + kFormBoundary + "--\r\n";
}

// 75 characters: quoted-printable breaks a line right after them, so what follows them on their
// raw line starts a line on the wire.
std::string Pad() { return std::string(75, 'b'); }

// Parts of the visitor's making, HTML and a Base64 "executable", none of whose boundary lines
// starts a line of the form value: each but the first stands after Pad().
std::string InjectedParts(const std::string& lineEnd) {
    return "--divider" + lineEnd + "Content-Type: text/html" + lineEnd + lineEnd + "<b>INJECTED</b>" + lineEnd + Pad() +
           "--divider" + lineEnd + "Content-Type: application/octet-stream; name=\"x.exe\"" + lineEnd +
           "Content-Transfer-Encoding: base64" + lineEnd + lineEnd + "TVqQAAMAAAAEAAAA" + lineEnd + Pad() +
           "--divider--" + lineEnd;
}

const std::string kPrefix = "Msg:  ";  // the listed line of field Msg

std::vector<InjectionCase> Cases() {
    std::vector<InjectionCase> cases;
    // The review's value: 69 a's bring its boundary to the 76th column of the listed line, where
    // quoted-printable breaks it.
    cases.push_back({"the review's value",
                     std::string(69, 'a') + "--divider\nContent-Type: text/html\n\n<b>INJECTED</b>\n" + Pad() +
                         " and more text, Zo\xC3\xAB\n",
                     true, Boundary::kMarked, {}});
    for (std::size_t column = 60; column <= 80; ++column) {
        for (const char* lineEndText : {"\n", "\r\n"}) {
            const std::string lineEnd = lineEndText;
            const std::string lead = std::string(column - kPrefix.size(), 'a');
            const std::string where = " at column " + std::to_string(column) + (lineEnd == "\n" ? ", LF" : ", CR LF");
            cases.push_back({"beyond ASCII" + where, lead + InjectedParts(lineEnd) + "Zo\xC3\xAB" + lineEnd, true,
                             Boundary::kMarked, {}});
            cases.push_back({"a long line" + where, lead + InjectedParts(lineEnd) + std::string(1200, 'c'), true,
                             Boundary::kMarked, {}});
            // Plain text: no line as sent begins with the boundary, so today's bytes stay.
            cases.push_back({"plain ASCII" + where, lead + InjectedParts(lineEnd), false, Boundary::kToday, {}});
        }
    }
    // Inside a long line, where its seventh soft break falls.
    cases.push_back({"inside a long line", std::string(7 * 75 - kPrefix.size(), 'a') + InjectedParts("\n") + std::string(1200, 'c'),
                     true, Boundary::kMarked, {}});
    // A CR that the wire drops would leave the boundary at the start of a line of plain text.
    cases.push_back({"plain text with a CR before the boundary", "x\n\r" + InjectedParts("\n"), false, Boundary::kMarked, {}});
    cases.push_back({"plain text with 2,500 CRs before the boundary", "x\n" + std::string(2500, '\r') + InjectedParts("\n"),
                     false, Boundary::kMarked, {}});
    const Upload hostileName{"--divider--", "plain"};
    const Upload hostileContent{"upload", "--divider\r\nContent-Type: text/html\r\n\r\n<b>INJECTED</b>\r\n--divider--\r\n"};
    cases.push_back({"uploads with a boundary in the name and content, plain text", "Ann", false, Boundary::kToday,
                     {hostileName, hostileContent}});
    cases.push_back({"uploads with a boundary in the name and content, beyond ASCII",
                     std::string(75 - kPrefix.size(), 'a') + InjectedParts("\r\n") + "Zo\xC3\xAB", true, Boundary::kMarked,
                     {hostileName, hostileContent}});
    return cases;
}

TEST(BoundaryAttack, NoFormValueOrUploadMakesAMimePartWhateverItsEncoding) {
    RealSmtpServer server;
    FormSite site(server.Port());
    const std::vector<InjectionCase> cases = Cases();
    std::string framed;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const InjectionCase& c = cases[i];
        std::string body;
        std::vector<std::string> environment;
        if (c.uploads.empty()) {
            body = FormBody({{"RECIPIENT", "bob@y.org"}, {"EMAIL", "ann@x.org"}, {"SORTORDER", "Msg"}, {"Msg", c.value}});
        } else {
            body = MultipartBody(c);
            environment.push_back(std::string("CONTENT_TYPE=multipart/form-data; boundary=") + kFormBoundary);
        }
        fgtest::ProgramResult result = fgtest::RunProgram(site.PostRun(body, environment));
        ASSERT_EQ(server.MessageCount(), static_cast<int>(i + 1)) << c.title << result.output << site.Log();
        std::string mail = server.Content(static_cast<int>(i + 1));
        EXPECT_NE(mail.find(c.quotedPrintable ? "Content-Transfer-Encoding: quoted-printable\r\n"
                                              : "Content-Transfer-Encoding: 7bit\r\n"),
                  std::string::npos)
            << c.title;
        framed += std::to_string(mail.size()) + "\n" + mail;
    }
    std::vector<std::string> lines;
    const std::string parsed = RunPython(kPartsScript, framed);
    for (std::size_t start = 0, end; (end = parsed.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(parsed.substr(start, end - start));
    }
    std::size_t at = 0;
    for (const InjectionCase& c : cases) {
        ASSERT_LT(at, lines.size()) << c.title;
        const std::string& head = lines[at++];
        ASSERT_TRUE(head.starts_with("message multipart/mixed ")) << c.title << ": " << head;
        const std::string boundary = head.substr(std::string("message multipart/mixed ").size());
        if (c.boundary == Boundary::kToday) {
            EXPECT_EQ(boundary, "divider") << c.title << ": today's bytes where there is no risk";
        } else {
            EXPECT_NE(boundary.find("=_"), std::string::npos) << c.title << ": " << boundary;
        }
        std::vector<std::string> expected = {"part text/plain " + Hex("-") + " " +
                                             Hex(ArrivingText(kPrefix + c.value + "\n", c.quotedPrintable))};
        for (const Upload& upload : c.uploads) {
            expected.push_back("part application/octet-stream " + Hex(upload.name) + " " + Hex(ArrivingText(upload.bytes, true)));
        }
        std::vector<std::string> parts;
        while (at < lines.size() && lines[at].starts_with("part ")) parts.push_back(lines[at++]);
        EXPECT_EQ(parts, expected) << c.title << "\n" << server.Content(static_cast<int>(&c - cases.data() + 1));
    }
    EXPECT_TRUE(site.TempFiles().empty());
}

}  // namespace
