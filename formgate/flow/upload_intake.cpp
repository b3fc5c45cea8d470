#include "formgate/flow/upload_intake.h"

#include <algorithm>

#include "formgate/base/mail_job.h"
#include "formgate/base/request_end.h"
#include "formgate/request/body_limit.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/multipart_form.h"
#include "formgate/request/multipart_parser.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"

namespace {

[[noreturn]] void RefuseBody(const IntakeRefusal& refusal) {
    if (refusal.status == 413) std::fputs("Status: 413 Content Too Large\n", stdout);
    if (refusal.status == 400) std::fputs("Status: 400 Bad Request\n", stdout);
    FailRequest(refusal.message);
}

}  // namespace

void ReadUploadedForm(CgiRequest& request, const MailJob& job, const Settings& settings, std::FILE* input) {
    if (!request.HasMultipartBody()) return;
    const long long contentLength = std::max(0, platform::LeadingInt(request.GetEnvValue("CONTENT_LENGTH")));
    if (contentLength == 0) return;
    std::optional<std::string> boundary = FormDataBoundary(request.GetEnvValue("CONTENT_TYPE"));
    if (!boundary) RefuseBody({400, "The form data could not be read: its content type names no usable boundary."});
    const UploadLimits limits{.maxFileBytes = settings.maxUploadBytes,
                              .maxFiles = settings.maxUploads,
                              .maxRequestBytes = MultipartByteLimit(settings),
                              .allowedExtensions = settings.uploadTypes,
                              .tempDirectory = job.tempDirectory};
    if (std::optional<IntakeRefusal> refusal = ReadMultipartForm(request, input, contentLength, *boundary, limits)) {
        RefuseBody(*refusal);
    }
}
