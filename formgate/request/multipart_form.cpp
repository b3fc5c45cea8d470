/*
 * Turns the parts of a multipart body into form values and temporary files. ReadBody feeds the
 * body in chunks to the parser, which calls the sink's BeginPart, PartData and EndPart; the sink
 * keeps the state of the current part between these calls and records a refusal before it returns
 * false. ReadMultipartForm removes the files taken so far when anything is refused. JudgeUploads
 * later holds the files on disk against another set of limits, with the same refusal texts.
 */
#include "formgate/request/multipart_form.h"

#include <sys/stat.h>
#include <vector>

#include "formgate/base/html_escape.h"
#include "formgate/base/unique_file.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/multipart_parser.h"
#include "formgate/request/upload_file_name.h"
#include "platform/temp_file.h"

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kStatusTooLarge = 413;
constexpr int kStatusBadRequest = 400;

// The name comes from the visitor and the message is shown as HTML, so it must be escaped here.
std::string Quoted(std::string_view fileName) { return "'" + EscapeHtml(fileName) + "'"; }

// The refusals of the limits, the same whether judged as the bytes arrive or afterwards.
IntakeRefusal OneTooMany(std::string_view fileName, int maxFiles) {
    return {kStatusTooLarge, "The file " + Quoted(fileName) + " is one too many: this form accepts at most " +
                                 std::to_string(maxFiles) + (maxFiles == 1 ? " file." : " files.")};
}

IntakeRefusal TypeRefused(std::string_view fileName, std::string_view allowedExtensions) {
    return {kStatusTooLarge, "The file " + Quoted(fileName) + " is not accepted: this form accepts only files of the types " +
                                 EscapeHtml(allowedExtensions) + "."};
}

IntakeRefusal TooLarge(std::string_view fileName, long long maxFileBytes) {
    return {kStatusTooLarge, "The file " + Quoted(fileName) + " is too large: this form accepts files of at most " +
                                 std::to_string(maxFileBytes) + " bytes."};
}

// Puts each part where it belongs and stops at the first limit passed.
class FormPartSink : public MultipartSink {
public:
    // Only references are kept, so the request, the limits and the callback must outlive the sink.
    FormPartSink(CgiRequest& request, const UploadLimits& limits, const ShownLimits& shown)
        : request_(request), limits_(limits), shown_(shown) {}

    bool BeginPart(const MultipartPart& part) override {
        // A missing name wins over a file name: a nameless file part is skipped and leaves no
        // file.
        kind_ = part.name.empty() ? Kind::kSkipped : part.fileName ? Kind::kFile : Kind::kText;
        name_ = AsciiUpper(part.name);
        text_.clear();
        if (kind_ != Kind::kFile) return true;
        // Returns before the count below, so file inputs left empty do not use up the allowed
        // number of files.
        if (part.fileName->empty()) {  // an empty file input
            kind_ = Kind::kSkipped;
            request_.AddFormValue(name_, "");
            return true;
        }
        fileName_ = UploadFileName(*part.fileName);
        if (fileName_.empty()) fileName_ = "upload";
        // Counted before the test: with maxFiles 2 the third file makes the count 3 and is refused
        // before a temporary file is created for it.
        if (++fileCount_ > limits_.maxFiles) return Refuse(OneTooMany(fileName_, Shown().maxFiles));
        if (!HasAllowedExtension(fileName_, limits_.allowedExtensions)) {
            return Refuse(TypeRefused(fileName_, Shown().allowedExtensions));
        }
        std::string error;
        std::string path = platform::CreateTempFile(limits_.tempDirectory, "UPL", error);
        if (path.empty()) return Refuse(0, "Could not Create Temporary File!");
        // Entered in the upload list before the file is opened, so that RemoveAll also finds it
        // when opening or a later step fails.
        request_.Uploads().Add({name_, fileName_, path, part.contentType});
        file_ = OpenFile(path, "wb");
        if (!file_) return Refuse(0, "Could not Create Temporary File!");
        // The size limit holds for each file, so its count starts again here; textBytes_ is not
        // reset, because its limit covers the texts of the whole body.
        fileBytes_ = 0;
        return true;
    }

    bool PartData(std::string_view bytes) override {
        if (kind_ == Kind::kText) {
            // Two texts of 600000 bytes each pass singly but make 1200000 together, over the
            // 1048576 allowed, and the second is refused.
            textBytes_ += static_cast<long long>(bytes.size());
            if (textBytes_ > kMaxMultipartTextBytes) {
                return Refuse(kStatusTooLarge, "The form's text fields are too large: this form accepts at most " +
                                                   std::to_string(kMaxMultipartTextBytes) + " bytes of them.");
            }
            text_.append(bytes);
        } else if (kind_ == Kind::kFile) {
            fileBytes_ += static_cast<long long>(bytes.size());
            // Tested before writing, so the slice that passes the limit never reaches the disk. A
            // file of exactly maxFileBytes is accepted.
            if (fileBytes_ > limits_.maxFileBytes) return Refuse(TooLarge(fileName_, Shown().maxFileBytes));
            if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
                return Refuse(0, "Could not store the file " + Quoted(fileName_) + "!");
            }
        }
        return true;
    }

    bool EndPart() override {
        if (kind_ == Kind::kText) {
            // Texts end at a zero byte everywhere in the system, as a decoded URL-encoded value does.
            request_.AddFormValue(name_, std::string_view(text_.c_str()));
        } else if (kind_ == Kind::kFile) {
            // Closing writes out what stdio still buffers, so a full disk may show only here. The
            // release gives up ownership first, else the file would be closed a second time.
            if (std::fclose(file_.release()) != 0) return Refuse(0, "Could not store the file " + Quoted(fileName_) + "!");
            request_.AddFormValue(name_, fileName_);
        }
        return true;
    }

    const std::optional<IntakeRefusal>& Refusal() const { return refusal_; }

private:
    // The data of a skipped part is dropped, but the parse goes on.
    enum class Kind { kSkipped, kText, kFile };

    // The limits to name in a message, not those to judge by; without a callback they are the
    // same.
    UploadLimits Shown() const { return shown_ ? shown_() : limits_; }

    bool Refuse(int status, std::string message) { return Refuse(IntakeRefusal{status, std::move(message)}); }
    // The false it returns goes back through the sink's method to the parser and stops it, so a
    // refusal is recorded at most once per body.
    bool Refuse(IntakeRefusal refusal) {
        refusal_ = std::move(refusal);
        return false;
    }

    CgiRequest& request_;
    const UploadLimits& limits_;
    const ShownLimits& shown_;
    Kind kind_ = Kind::kSkipped;
    std::string name_;
    std::string text_;
    std::string fileName_;
    UniqueFile file_;
    long long fileBytes_ = 0;
    long long textBytes_ = 0;
    int fileCount_ = 0;
    std::optional<IntakeRefusal> refusal_;
};

std::optional<IntakeRefusal> ReadBody(CgiRequest& request, std::FILE* input, long long contentLength,
                                      std::string_view boundary, const UploadLimits& limits, const ShownLimits& shown) {
    FormPartSink sink(request, limits, shown);
    MultipartParser parser(boundary, sink);
    std::vector<char> chunk(kReadChunk);
    MultipartStatus status = MultipartStatus::kMore;
    // Never asks for more than the announced length, since the input may stay open after the body
    // and a further read would wait. A body of 100000 bytes is read as 65536 and then 34464.
    for (long long left = contentLength; left > 0 && status == MultipartStatus::kMore;) {
        std::size_t wanted = static_cast<std::size_t>(std::min<long long>(left, kReadChunk));
        std::size_t got = input != nullptr ? std::fread(chunk.data(), 1, wanted, input) : 0;
        // A missing input, a read error and an early end are treated alike; Finish then judges
        // whether the final boundary had come.
        if (got == 0) break;
        left -= static_cast<long long>(got);
        status = parser.Feed(std::string_view(chunk.data(), got));
    }
    // Finish also hands back a status that ended the parse earlier, so a stop by the sink is still
    // told apart from a malformed body.
    status = parser.Finish();
    if (status == MultipartStatus::kStopped) return sink.Refusal();
    if (status == MultipartStatus::kMalformed) {
        return IntakeRefusal{kStatusBadRequest, "The form data could not be read: " + parser.Problem() + "."};
    }
    return std::nullopt;
}

}  // namespace

std::optional<IntakeRefusal> ReadMultipartForm(CgiRequest& request, std::FILE* input, long long contentLength,
                                               std::string_view boundary, const UploadLimits& limits,
                                               const ShownLimits& shown) {
    std::optional<IntakeRefusal> refusal = ReadBody(request, input, contentLength, boundary, limits, shown);
    // Only the files are taken back; form values added before the refusal stay in the request.
    if (refusal) request.Uploads().RemoveAll();
    return refusal;
}

std::optional<IntakeRefusal> JudgeUploads(CgiRequest& request, const UploadLimits& limits) {
    std::optional<IntakeRefusal> refusal;
    int count = 0;
    for (const UploadedFile& file : request.Uploads().Files()) {
        struct stat info {};
        // The tests follow the order of the intake: number, type, then size.
        if (++count > limits.maxFiles) {
            refusal = OneTooMany(file.fileName, limits.maxFiles);
        } else if (!HasAllowedExtension(file.fileName, limits.allowedExtensions)) {
            refusal = TypeRefused(file.fileName, limits.allowedExtensions);
        } else if (stat(file.path.c_str(), &info) != 0 || info.st_size > limits.maxFileBytes) {
            refusal = TooLarge(file.fileName, limits.maxFileBytes);
        }
        if (refusal) break;
    }
    // Removed only after the loop, which is still walking the same list.
    if (refusal) request.Uploads().RemoveAll();
    return refusal;
}
