// Whole multipart submissions through the formgate program: a real SMTP server receives the
// mail, Python's email package reads it back, and every attachment must carry the exact bytes
// (SHA-256) and name of the file the form sent; every refused body leaves no file and sends nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kBoundary = "----fgBoundary7MA4";

std::string TextPart(const std::string& name, const std::string& value) {
    return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
           "\r\n";
}

// A file part as browsers send a file they know no type of; `type` empty: no Content-Type line.
std::string FilePart(const std::string& name, const std::string& fileName, const std::string& bytes,
                     const std::string& type = "application/octet-stream") {
    return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
           fileName + "\"\r\n" + (type.empty() ? "" : "Content-Type: " + type + "\r\n") + "\r\n" + bytes + "\r\n";
}

std::string End() { return std::string("--") + kBoundary + "--\r\n"; }

// The directives every case's form carries.
std::string Head() { return TextPart("RECIPIENT", "bob@y.org") + TextPart("EMAIL", "ann@x.org"); }

std::string Sha256(const std::string& bytes) {
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "bytes", bytes);
    fgtest::ProgramRun run;
    run.program = "/usr/bin/sha256sum";
    run.arguments = {dir / "bytes"};
    return fgtest::RunProgram(run).output.substr(0, 64);
}

fgtest::ProgramResult PostUpload(const FormSite& site, const std::string& body,
                                 const std::string& contentType = std::string("multipart/form-data; boundary=") +
                                                                  kBoundary) {
    // A later CONTENT_TYPE replaces the site's URL-encoded one, as in the request's environment map.
    return fgtest::RunProgram(site.PostRun(body, {"CONTENT_TYPE=" + contentType}));
}

struct Attachment {
    std::string name;
    std::string bytes;
    std::string type = "application/octet-stream";  // as the mail names it
};

struct BodyCase {
    const char* title;
    std::string body;
    std::vector<std::string> listed;         // body lines of the mail that must be there
    std::vector<Attachment> attachments;     // in order
    std::string contentType = std::string("multipart/form-data; boundary=") + kBoundary;
};

std::string Binary(std::size_t size) {
    std::mt19937 random(17);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

TEST(UploadDelivery, MultipartBodiesGiveTheirFieldsAndTheExactFileBytes) {
    const std::string lineEnds = "one\r\ntwo\nthree\rfour\n\r\n";
    const std::string lookAlike = std::string("x--") + kBoundary + "\r\n-" + kBoundary + " --" + kBoundary + "--";
    const std::string big = Binary(5 * 1024 * 1024);
    const BodyCase cases[] = {
        {"unquoted boundary, a text and a file", Head() + TextPart("name", "Ann") + FilePart("cv", "cv.pdf", "%PDF-1.4") + End(),
         {"NAME:  Ann", "CV:  cv.pdf"}, {{"cv.pdf", "%PDF-1.4", "application/pdf"}}},
        {"quoted boundary", Head() + FilePart("cv", "cv.pdf", "q") + End(), {"CV:  cv.pdf"}, {{"cv.pdf", "q", "application/pdf"}},
         std::string("multipart/form-data; boundary=\"") + kBoundary + "\""},
        {"CR LF and bare LF line ends inside the file", Head() + FilePart("f", "ends.txt", lineEnds) + End(), {},
         {{"ends.txt", lineEnds, "text/plain"}}},
        {"the boundary inside the file but not at a line start", Head() + FilePart("f", "b.bin", lookAlike) + End(), {},
         {{"b.bin", lookAlike}}},
        {"empty parts and a 0-byte file",
         Head() + TextPart("empty", "") + FilePart("zero", "zero.txt", "") + TextPart("after", "x") + End(),
         {"ZERO:  zero.txt", "AFTER:  x"}, {{"zero.txt", "", "text/plain"}}},
        {"folded headers and a part without a name",
         Head() + "--" + kBoundary + "\r\nContent-Disposition: form-data;\r\n name=\"folded\"\r\n\r\nyes\r\n" + "--" +
             kBoundary + "\r\nContent-Type: text/plain\r\n\r\nnameless\r\n" + End(),
         {"FOLDED:  yes"}, {}},
        {"duplicate names join as URL-encoded fields do",
         Head() + TextPart("colour", "red") + TextPart("colour", "blue") + FilePart("doc", "a.txt", "A") +
             FilePart("doc", "b.txt", "B") + End(),
         {"COLOUR:  red, blue", "DOC:  a.txt, b.txt"}, {{"a.txt", "A", "text/plain"}, {"b.txt", "B", "text/plain"}}},
        {"non-ASCII file name", Head() + FilePart("f", "Gr\xC3\xBC\xC3\x9F" "e (1).pdf", "u") + End(), {},
         {{"Gr\xC3\xBC\xC3\x9F" "e (1).pdf", "u", "application/pdf"}}},
        {"control characters are removed and Latin-1 names keep their letters",
         Head() + FilePart("a", "a\x01" "b\tc\x7F.txt", "c") + FilePart("b", "Gr\xFC.txt", "l") + End(),
         {"A:  abc.txt"}, {{"abc.txt", "c", "text/plain"}, {"Gr\xC3\xBC.txt", "l", "text/plain"}}},
        {"paths are cut to their last component",
         Head() + FilePart("a", "../../etc/passwd", "p") + FilePart("b", "C:\\Users\\ann\\Documents\\x.pdf", "w") + End(),
         {"A:  passwd", "B:  x.pdf"}, {{"passwd", "p"}, {"x.pdf", "w", "application/pdf"}}},
        {"an empty file input sends nothing", Head() + FilePart("cv", "", "") + TextPart("name", "Ann") + End(),
         {"NAME:  Ann"}, {}},
        {"5 MB of binary data", Head() + FilePart("big", "big.bin", big) + End(), {"BIG:  big.bin"}, {{"big.bin", big}}},
    };
    for (const BodyCase& c : cases) {
        RealSmtpServer server;
        FormSite site(server.Port());
        fgtest::ProgramResult result = PostUpload(site, c.body, c.contentType);
        ASSERT_EQ(server.MessageCount(), 1) << c.title << "\n" << result.output << site.Log();
        EXPECT_NE(result.output.find("Form Sent Successfully"), std::string::npos) << c.title;
        std::vector<std::string> mail = server.Summary(1);
        std::vector<std::string> lines = WithPrefix(mail, "part1.line=");
        for (const std::string& line : c.listed) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << c.title << ": " << line;
        }
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find("nameless"), std::string::npos) << c.title;
            EXPECT_EQ(line.find("PDF-1.4"), std::string::npos) << c.title << ": a file's bytes are not listed";
        }
        ASSERT_EQ(WithPrefix(mail, "parts=").front(), std::to_string(1 + c.attachments.size())) << c.title;
        for (std::size_t i = 0; i < c.attachments.size(); ++i) {
            const std::string part = "part" + std::to_string(i + 2) + ".";
            EXPECT_EQ(WithPrefix(mail, part + "filename=").front(), c.attachments[i].name) << c.title;
            EXPECT_EQ(WithPrefix(mail, part + "sha256=").front(), Sha256(c.attachments[i].bytes)) << c.title;
            EXPECT_EQ(WithPrefix(mail, part + "content_type=").front(), c.attachments[i].type) << c.title;
        }
        EXPECT_TRUE(site.TempFiles().empty()) << c.title;
    }
}

// Each file goes out with its real media type, as a mail client would send it: what the browser
// declared when that is specific, else the type of the extension (the system's mime.types), else
// application/octet-stream; a declared multipart or message type never reaches the mail.
TEST(UploadDelivery, EachFileCarriesItsMediaType) {
    RealSmtpServer server;
    FormSite site(server.Port(), "", "", "MaxUploads=6\n");
    const std::string body = Head() + FilePart("a", "scan.pdf", "%PDF-1.4") + FilePart("b", "photo.png", "p", "image/png") +
                             FilePart("c", "Report.PDF", "r", "") + FilePart("d", "notes.txt", "n", "multipart/mixed; boundary=x") +
                             FilePart("e", "data.unknownext", "d") + FilePart("f", "x.png", "j", "image/jpeg; name=\"q\"") +
                             End();
    fgtest::ProgramResult result = PostUpload(site, body);
    ASSERT_EQ(server.MessageCount(), 1) << result.output << site.Log();
    std::vector<std::string> mail = server.Summary(1);
    EXPECT_EQ(WithPrefix(mail, "parts=").front(), "7");
    const char* expected[] = {"application/pdf", "image/png", "application/pdf", "text/plain", "application/octet-stream",
                              "image/jpeg"};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(WithPrefix(mail, "part" + std::to_string(i + 2) + ".content_type=").front(), expected[i]) << i;
    }
    const std::string content = server.Content(1);
    EXPECT_NE(content.find("Content-Type: application/pdf; name=\"scan.pdf\"\r\n"), std::string::npos);
    EXPECT_EQ(content.find("boundary=x"), std::string::npos) << "the declared parameters never reach the mail";
}

TEST(UploadDelivery, RefusedBodiesSendNothingAndLeaveNoFile) {
    struct Case {
        const char* title;
        std::string extraIni;
        std::string body;
        const char* status;
        const char* message;
    } cases[] = {
        {"file over MaxUploadBytes", "MaxUploadBytes=4\n", Head() + FilePart("a", "ok.txt", "1234") + FilePart("b", "big.txt", "12345") + End(),
         "Status: 413", "The file 'big.txt' is too large: this form accepts files of at most 4 bytes."},
        {"more files than MaxUploads", "MaxUploads=1\n", Head() + FilePart("a", "1.txt", "1") + FilePart("a", "2.txt", "2") + End(),
         "Status: 413", "The file '2.txt' is one too many: this form accepts at most 1 file."},
        {"a type UploadTypes leaves out", "UploadTypes=pdf,png\n",
         Head() + FilePart("a", "cv.pdf", "1") + FilePart("a", "run.sh", "2") + End(), "Status: 413",
         "The file 'run.sh' is not accepted: this form accepts only files of the types pdf,png."},
        {"body over MaxRequestBytes", "MaxRequestBytes=100\n", Head() + FilePart("a", "cv.pdf", std::string(200, 'x')) + End(),
         "Status: 413", "The form data is too large: this form accepts at most 100 bytes."},
        {"the default MaxRequestBytes follows the upload limits", "MaxUploads=1\nMaxUploadBytes=10\n",
         Head() + FilePart("a", "cv.pdf", std::string(1048600, 'x')) + End(), "Status: 413",
         "The form data is too large: this form accepts at most 1048586 bytes."},
        {"missing final boundary", "", Head() + FilePart("a", "cut.pdf", "partial"), "Status: 400",
         "The form data could not be read: the form data ends before its final boundary."},
        {"no boundary in the content type", "", Head() + End(), "Status: 400",
         "The form data could not be read: its content type names no usable boundary."},
    };
    for (const Case& c : cases) {
        RealSmtpServer server;
        FormSite site(server.Port(), "", "", c.extraIni);
        const std::string contentType = std::string(c.title).starts_with("no boundary")
                                            ? "multipart/form-data"
                                            : std::string("multipart/form-data; boundary=") + kBoundary;
        fgtest::ProgramResult result = PostUpload(site, c.body, contentType);
        EXPECT_TRUE(result.output.starts_with(c.status)) << c.title << "\n" << result.output;
        EXPECT_NE(result.output.find("<H1>Form Was Not Processed</H1><P>\n" + std::string(c.message)), std::string::npos)
            << c.title << "\n" << result.output;
        EXPECT_NE(site.Log().find(std::string("Quillpost Failed: ") + c.message), std::string::npos) << c.title;
        EXPECT_EQ(server.MessageCount(), 0) << c.title;
        EXPECT_TRUE(site.TempFiles().empty()) << c.title;
    }
}

TEST(UploadDelivery, AScriptThatAsksForJsonGetsTheRefusalAsJson) {
    RealSmtpServer server;
    FormSite site(server.Port(), "", "", "MaxUploadBytes=4\n");
    fgtest::ProgramResult result = fgtest::RunProgram(
        site.PostRun(Head() + FilePart("cv", "big.txt", "12345") + End(),
                     {std::string("CONTENT_TYPE=multipart/form-data; boundary=") + kBoundary,
                      "HTTP_ACCEPT=application/json"}));
    EXPECT_TRUE(result.output.starts_with("Status: 413")) << result.output;
    EXPECT_NE(result.output.find("Content-Type: application/json"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("{\"ok\":false,\"error\":\"too_large\",\"message\":\"The file 'big.txt' is too large: "
                                 "this form accepts files of at most 4 bytes.\"}"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(server.MessageCount(), 0);
    EXPECT_TRUE(site.TempFiles().empty());
}

TEST(UploadDelivery, AFileFieldShowsItsNameOnTheResultPage) {
    RealSmtpServer server;
    FormSite site(server.Port());
    fgtest::ProgramResult result = PostUpload(site, Head() + FilePart("cv", "my<cv>.pdf", "secret bytes") + End());
    EXPECT_NE(result.output.find("<B>CV</B></TD><TD>my&lt;cv&gt;.pdf</TD>"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("secret bytes"), std::string::npos);
}

// A web server that gives up on a slow upload ends formgate with a signal: the file it was
// writing must go with it.
TEST(UploadDelivery, ASignalDuringAnUploadLeavesNoFile) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        RealSmtpServer server;
        FormSite site(server.Port());
        const std::string start = Head() + FilePart("cv", "slow.pdf", std::string(100000, 'x'));
        const std::string length = "CONTENT_LENGTH=" + std::to_string(start.size() + 1000000);
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(input[0], 0);
            close(input[0]);
            close(input[1]);
            if (chdir(site.Dir().Path().c_str()) != 0) _exit(127);
            const std::string program = fgtest::BinPath("formgate");
            const std::string contentType = std::string("CONTENT_TYPE=multipart/form-data; boundary=") + kBoundary;
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            char* envp[] = {const_cast<char*>("REQUEST_METHOD=POST"), const_cast<char*>(contentType.c_str()),
                            const_cast<char*>(length.c_str()), nullptr};
            execve(argv[0], argv, envp);
            _exit(127);
        }
        close(input[0]);
        ASSERT_EQ(write(input[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));
        for (int wait = 0; wait < 500 && site.TempFiles().empty(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(site.TempFiles().size(), 1u) << "the upload is under way";
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        close(input[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
        EXPECT_TRUE(site.TempFiles().empty()) << "signal " << signal;
        EXPECT_EQ(server.MessageCount(), 0);
    }
}

}  // namespace
