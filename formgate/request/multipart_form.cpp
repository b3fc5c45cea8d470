#include "formgate/request/multipart_form.h"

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

std::string Quoted(std::string_view fileName) { return "'" + EscapeHtml(fileName) + "'"; }

// Puts each part where it belongs and stops at the first limit passed.
class FormPartSink : public MultipartSink {
public:
    FormPartSink(CgiRequest& request, const UploadLimits& limits) : request_(request), limits_(limits) {}

    bool BeginPart(const MultipartPart& part) override {
        kind_ = part.name.empty() ? Kind::kSkipped : part.fileName ? Kind::kFile : Kind::kText;
        name_ = AsciiUpper(part.name);
        text_.clear();
        if (kind_ != Kind::kFile) return true;
        if (part.fileName->empty()) {  // an empty file input
            kind_ = Kind::kSkipped;
            request_.AddFormValue(name_, "");
            return true;
        }
        fileName_ = UploadFileName(*part.fileName);
        if (fileName_.empty()) fileName_ = "upload";
        if (++fileCount_ > limits_.maxFiles) {
            return Refuse(kStatusTooLarge, "The file " + Quoted(fileName_) + " is one too many: this form accepts at most " +
                                               std::to_string(limits_.maxFiles) + (limits_.maxFiles == 1 ? " file." : " files."));
        }
        if (!HasAllowedExtension(fileName_, limits_.allowedExtensions)) {
            return Refuse(kStatusTooLarge, "The file " + Quoted(fileName_) +
                                               " is not accepted: this form accepts only files of the types " +
                                               EscapeHtml(limits_.allowedExtensions) + ".");
        }
        std::string error;
        std::string path = platform::CreateTempFile(limits_.tempDirectory, "UPL", error);
        if (path.empty()) return Refuse(0, "Could not Create Temporary File!");
        request_.Uploads().Add({name_, fileName_, path, part.contentType.substr(0, kMaxUploadTypeLength)});
        file_ = OpenFile(path, "wb");
        if (!file_) return Refuse(0, "Could not Create Temporary File!");
        fileBytes_ = 0;
        return true;
    }

    bool PartData(std::string_view bytes) override {
        if (kind_ == Kind::kText) {
            textBytes_ += static_cast<long long>(bytes.size());
            if (textBytes_ > kMaxMultipartTextBytes) {
                return Refuse(kStatusTooLarge, "The form's text fields are too large: this form accepts at most " +
                                                   std::to_string(kMaxMultipartTextBytes) + " bytes of them.");
            }
            text_.append(bytes);
        } else if (kind_ == Kind::kFile) {
            fileBytes_ += static_cast<long long>(bytes.size());
            if (fileBytes_ > limits_.maxFileBytes) {
                return Refuse(kStatusTooLarge, "The file " + Quoted(fileName_) +
                                                   " is too large: this form accepts files of at most " +
                                                   std::to_string(limits_.maxFileBytes) + " bytes.");
            }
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
            if (std::fclose(file_.release()) != 0) return Refuse(0, "Could not store the file " + Quoted(fileName_) + "!");
            request_.AddFormValue(name_, fileName_);
        }
        return true;
    }

    const std::optional<IntakeRefusal>& Refusal() const { return refusal_; }

private:
    enum class Kind { kSkipped, kText, kFile };

    bool Refuse(int status, std::string message) {
        refusal_ = IntakeRefusal{status, std::move(message)};
        return false;
    }

    CgiRequest& request_;
    const UploadLimits& limits_;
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
                                      std::string_view boundary, const UploadLimits& limits) {
    FormPartSink sink(request, limits);
    MultipartParser parser(boundary, sink);
    std::vector<char> chunk(kReadChunk);
    MultipartStatus status = MultipartStatus::kMore;
    for (long long left = contentLength; left > 0 && status == MultipartStatus::kMore;) {
        std::size_t wanted = static_cast<std::size_t>(std::min<long long>(left, kReadChunk));
        std::size_t got = input != nullptr ? std::fread(chunk.data(), 1, wanted, input) : 0;
        if (got == 0) break;
        left -= static_cast<long long>(got);
        status = parser.Feed(std::string_view(chunk.data(), got));
    }
    status = parser.Finish();
    if (status == MultipartStatus::kStopped) return sink.Refusal();
    if (status == MultipartStatus::kMalformed) {
        return IntakeRefusal{kStatusBadRequest, "The form data could not be read: " + parser.Problem() + "."};
    }
    return std::nullopt;
}

}  // namespace

std::optional<IntakeRefusal> ReadMultipartForm(CgiRequest& request, std::FILE* input, long long contentLength,
                                               std::string_view boundary, const UploadLimits& limits) {
    std::optional<IntakeRefusal> refusal = ReadBody(request, input, contentLength, boundary, limits);
    if (refusal) request.Uploads().RemoveAll();
    return refusal;
}
