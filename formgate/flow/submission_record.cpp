/*
 * Builds the store's record by copying values out of the request without changing it. The form's
 * fields are gathered in two passes, first those of the mail's listing and then the rest, with a
 * set of names keeping the second pass from repeating the first. FormNameOf supplies a name when
 * the form chose no section.
 */
#include "formgate/flow/submission_record.h"

#include <unordered_set>

#include "formgate/mail/message/form_fields.h"
#include "formgate/request/cgi_request.h"
#include "platform/ascii.h"

namespace {

// A content type is a few dozen characters; a longer one is cut rather than kept whole.
constexpr std::size_t kMaxStoredTypeLength = 255;

}  // namespace

std::string FormNameOf(std::string_view formSection, std::string_view referrer) {
    if (!formSection.empty()) return std::string(formSection);
    std::size_t scheme = referrer.find("://");
    if (scheme != std::string_view::npos) {
        // The search starts 3 characters on, past "://", so that its slashes are not taken for the
        // path. A referrer with the path /contact.html?id=3 gives "/contact.html", and one with a
        // host alone gives "/".
        std::size_t path = referrer.find('/', scheme + 3);
        referrer = path == std::string_view::npos ? std::string_view("/") : referrer.substr(path);
    }
    return std::string(referrer.substr(0, referrer.find_first_of("?#")));
}

Submission SubmissionOf(const CgiRequest& request, const std::string& messageId, DeliveryState state,
                        std::int64_t now) {
    Submission submission;
    submission.time = now;
    // For a honeypot hit this number was only shown, not used up, so a later submission can carry
    // the same one.
    submission.receipt = request.GetFormValue("RECEIPT_NUMBER");
    submission.referrer = request.GetEnvValue("HTTP_REFERER");
    // Reads the referrer just stored above, so that assignment has to come first.
    submission.form = FormNameOf(request.FormName(), submission.referrer);
    submission.clientAddress = request.GetEnvValue("REMOTE_ADDR");
    submission.email = request.GetFormValue("EMAIL");
    submission.messageId = messageId;
    submission.state = state;
    std::unordered_set<std::string> listed;
    ForEachListedField(request, [&](std::string_view name, std::string_view value) {
        // Names are kept in upper case so that "Email" and "EMAIL" count as the same field in the
        // second pass.
        listed.insert(platform::AsciiUpper(name));
        submission.fields.push_back({std::string(name), std::string(value), IsSteeringField(request, name)});
    });
    request.ForEachFormValue([&](std::string_view name, std::string_view value) {
        if (listed.count(platform::AsciiUpper(name)) == 0) {
            submission.fields.push_back({std::string(name), std::string(value), IsSteeringField(request, name)});
        }
    });
    for (const UploadedFile& file : request.Uploads().Files()) {
        // The record takes the upload's path; the contents are not read here. A declared type of
        // 300 characters is stored as its first 255.
        submission.files.push_back(
            {file.fieldName, file.fileName, file.declaredType.substr(0, kMaxStoredTypeLength), 0, {}, file.path});
    }
    return submission;
}
