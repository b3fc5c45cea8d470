/*
 * Runs whole multipart bodies through ReadMultipartForm and checks the form values, the temporary
 * files and the refusals that result. Part builds the pieces of a body, and RunIntake feeds it to
 * a fresh request and copies out everything to be compared before that request ends. Each run gets
 * its own temporary directory, so a file left behind shows up when the directory is listed.
 */
#include "formgate/request/multipart_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "formgate/request/cgi_request.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The closing line break belongs to the following delimiter and not to the content, so a caller
// appends either another Part or "--B--". A body without that ending counts as cut short.
std::string Part(const std::string& disposition, const std::string& content) {
    return "--B\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + content + "\r\n";
}

// The paths in files no longer lead anywhere once RunIntake returns, which is why the bytes are
// kept in contents.
struct Intake {
    std::optional<IntakeRefusal> refusal;
    Pairs form;
    std::vector<UploadedFile> files;
    std::vector<std::string> contents;
    std::size_t tempFilesLeft = 0;
};

// Runs the intake on a fresh request; the request (and so its files) ends before this returns.
Intake RunIntake(const std::string& body, UploadLimits limits, const std::vector<std::string>& environment = {}) {
    fgtest::TempDir temp;
    // Replaces the directory in the by-value copy, so shared limits such as kRoomy stay as they
    // are.
    limits.tempDirectory = temp.Path();
    std::vector<const char*> envp;
    for (const std::string& entry : environment) envp.push_back(entry.c_str());
    envp.push_back(nullptr);
    Intake intake;
    {
        // The request gets a scope of its own so that its destructor runs before the directory is
        // checked for leftovers, while temp is still alive.
        CgiRequest request;
        request.InitializeFrom(envp.data(), nullptr, ", ");
        // The cast is harmless because a stream opened with "r" does not write to the buffer.
        std::FILE* input = fmemopen(const_cast<char*>(body.data()), body.size(), "r");
        intake.refusal = ReadMultipartForm(request, input, static_cast<long long>(body.size()), "B", limits);
        std::fclose(input);
        request.ForEachFormValue([&](std::string_view n, std::string_view v) { intake.form.emplace_back(n, v); });
        for (const UploadedFile& file : request.Uploads().Files()) {
            intake.files.push_back(file);
            intake.contents.push_back(fgtest::ReadFile(file.path));
            struct stat info {};
            EXPECT_EQ(stat(file.path.c_str(), &info), 0);
            // The mask keeps the permission bits; 0600 lets the owner read and write and gives
            // nobody else access.
            EXPECT_EQ(info.st_mode & 0777, 0600u) << file.path;
        }
        // Counts what is on disk, not what the request lists, so a file forgotten after a refusal
        // is still noticed.
        for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
            ++intake.tempFilesLeft;
            EXPECT_TRUE(entry.path().filename().string().starts_with("UPL")) << entry.path();
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path())) << "the request removes its files when it ends";
    return intake;
}

// Names no extensions, and the tests below store pdf, jpg and txt files under it, so an unset list
// does not restrict types.
const UploadLimits kRoomy{.maxFileBytes = 1000, .maxFiles = 3};

// The expected map comes from the URL-encoded parser, not from literals, so both ways of sending a
// form must agree on joining, letter case, empty values and a zero byte. The explicit length of 8
// keeps "here" behind that zero.
TEST(MultipartForm, TextPartsFillTheMapAsTheUrlEncodedFormWould) {
    const std::string body = Part("name=\"b\"", "2") + Part("name=\"a\"", "x=y & z") + Part("name=\"Email\"", "e1") +
                             Part("name=\"email\"", "e2") + Part("name=\"x\"", "") + Part("name=\"x\"", "2") +
                             Part("name=\"nul\"", std::string("cut\0here", 8)) + "--B--\r\n";
    Intake got = RunIntake(body, kRoomy);
    ASSERT_FALSE(got.refusal) << got.refusal->message;

    CgiRequest urlEncoded;
    // The equals sign and the ampersand inside the value of a are escaped, since they would
    // otherwise split the pair.
    const std::string query = "QUERY_STRING=b=2&a=x%3Dy+%26+z&Email=e1&email=e2&x=&x=2&nul=cut%00here";
    const char* envp[] = {query.c_str(), nullptr};
    urlEncoded.InitializeFrom(envp, nullptr, ", ");
    Pairs expected;
    urlEncoded.ForEachFormValue([&](std::string_view n, std::string_view v) { expected.emplace_back(n, v); });
    EXPECT_EQ(got.form, expected);
    EXPECT_EQ(got.tempFilesLeft, 0u);
}

TEST(MultipartForm, FilePartsBecomeTemporaryFilesInFormOrderAndTheirNamesFormValues) {
    // The length of 10 takes in the nine bytes written and the literal's own closing zero. "-B--"
    // after a line break is one dash short of a delimiter and must stay content.
    const std::string binary("\0\xFF\r\n-B--\n", 10);
    const std::string body = Part("name=\"cv\"; filename=\"C:\\Users\\ann\\cv.pdf\"", "PDF") +
                             Part("name=\"photo\"; filename=\"../../x.jpg\"", binary) +
                             Part("name=\"cv\"; filename=\"empty.txt\"", "") + Part("name=\"none\"; filename=\"\"", "") +
                             Part("filename=\"nameless.txt\"", "skipped") + "--B--";
    Intake got = RunIntake(body, kRoomy);
    ASSERT_FALSE(got.refusal) << got.refusal->message;
    // Five parts give three files. An empty file name means that no file was chosen, which still
    // yields an empty NONE value, and the part without a field name leaves no trace.
    ASSERT_EQ(got.files.size(), 3u);
    EXPECT_EQ(got.files[0].fieldName, "CV");
    // Both kinds of path separator are cut: the Windows path gives "cv.pdf" and "../../x.jpg"
    // gives "x.jpg".
    EXPECT_EQ(got.files[0].fileName, "cv.pdf");
    EXPECT_EQ(got.files[1].fileName, "x.jpg");
    EXPECT_EQ(got.files[2].fileName, "empty.txt");
    EXPECT_EQ(got.contents, (std::vector<std::string>{"PDF", binary, ""}));
    // Two files under one field join their names like repeated text values, although the file list
    // keeps them apart.
    EXPECT_EQ(got.form, (Pairs{{"CV", "cv.pdf, empty.txt"}, {"NONE", ""}, {"PHOTO", "x.jpg"}}));
}

// In the first three cases an acceptable file precedes the offending one, so a refusal has to
// remove a file already stored. Exceeded limits answer 413 and an unreadable body answers 400. The
// file name is escaped for HTML inside the message.
TEST(MultipartForm, EveryLimitRefusesNamingTheFileAndLeavesNoFile) {
    struct Case {
        const char* title;
        std::string body;
        UploadLimits limits;
        int status;
        const char* message;
    } cases[] = {
        {"file too large", Part("name=\"a\"; filename=\"a.txt\"", "ok") + Part("name=\"b\"; filename=\"b<1>.txt\"", "12345") + "--B--",
         {.maxFileBytes = 4, .maxFiles = 3}, 413,
         "The file 'b&lt;1&gt;.txt' is too large: this form accepts files of at most 4 bytes."},
        {"too many files", Part("name=\"a\"; filename=\"a.txt\"", "1") + Part("name=\"a\"; filename=\"b.txt\"", "2") + "--B--",
         {.maxFileBytes = 10, .maxFiles = 1}, 413,
         "The file 'b.txt' is one too many: this form accepts at most 1 file."},
        {"type not allowed", Part("name=\"a\"; filename=\"a.pdf\"", "1") + Part("name=\"a\"; filename=\"run.exe\"", "2") + "--B--",
         {.maxFileBytes = 10, .maxFiles = 3, .allowedExtensions = "pdf,png"}, 413,
         "The file 'run.exe' is not accepted: this form accepts only files of the types pdf,png."},
        {"text too large", Part("name=\"a\"", std::string(kMaxMultipartTextBytes + 1, 't')) + "--B--",
         {.maxFileBytes = 10, .maxFiles = 3}, 413,
         "The form's text fields are too large: this form accepts at most 1048576 bytes of them."},
        {"cut short", Part("name=\"a\"; filename=\"a.txt\"", "partial"), kRoomy, 400,
         "The form data could not be read: the form data ends before its final boundary."},
    };
    for (const Case& c : cases) {
        Intake got = RunIntake(c.body, c.limits);
        // Has to be an ASSERT because the lines below dereference the refusal.
        ASSERT_TRUE(got.refusal) << c.title;
        EXPECT_EQ(got.refusal->status, c.status) << c.title;
        EXPECT_EQ(got.refusal->message, c.message) << c.title;
        EXPECT_TRUE(got.files.empty()) << c.title;
        EXPECT_EQ(got.tempFilesLeft, 0u) << c.title << ": removed at the refusal, not only at the end";
    }
}

// Does not use RunIntake, which would replace the bad directory with a working one. Status 0 sets
// this failure apart from the 4xx answers given for what the client sent.
TEST(MultipartForm, NoTemporaryDirectoryIsAFaultOfThisSide) {
    UploadLimits limits = kRoomy;
    CgiRequest request;
    const char* envp[] = {nullptr};
    request.InitializeFrom(envp, nullptr, ", ");
    std::string body = Part("name=\"a\"; filename=\"a.txt\"", "1") + "--B--";
    std::FILE* input = fmemopen(body.data(), body.size(), "r");
    limits.tempDirectory = "/no/such/dir";
    std::optional<IntakeRefusal> refusal = ReadMultipartForm(request, input, static_cast<long long>(body.size()), "B", limits);
    std::fclose(input);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->status, 0);
    EXPECT_EQ(refusal->message, "Could not Create Temporary File!");
}

TEST(MultipartForm, InitializeLeavesAMultipartBodyUnreadAndTheQueryStringOutOfTheForm) {
    std::string body = Part("name=\"a\"", "1") + "--B--";
    std::FILE* input = fmemopen(body.data(), body.size(), "r");
    const std::string length = "CONTENT_LENGTH=" + std::to_string(body.size());
    const char* envp[] = {"CONTENT_TYPE=multipart/form-data; boundary=B", length.c_str(), "QUERY_STRING=q=1", nullptr};
    CgiRequest request;
    request.InitializeFrom(envp, input, ", ");
    EXPECT_TRUE(request.HasMultipartBody());
    // The stream must still stand at its first byte, or a later ReadMultipartForm would miss the
    // opening boundary.
    EXPECT_EQ(std::ftell(input), 0);
    EXPECT_EQ(request.GetEnvValue("QUERY_STRING"), "q=1");
    EXPECT_FALSE(request.HasFormValue("Q"));
    std::fclose(input);
}

}  // namespace
