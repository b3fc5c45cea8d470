#include "formgate/flow/rate_limit_check.h"

#include <ctime>
#include <string>

#include "formgate/base/log_file.h"
#include "formgate/flow/client_group.h"
#include "formgate/flow/rate_limit_table.h"
#include "formgate/flow/refusal.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/ini_sections.h"
#include "formgate/request/settings.h"

namespace {

// A form whose section sets its own RateLimit counts in a table of its own; every other
// submission counts in the site's.
std::string StatePath(const CgiRequest& request, const Settings& settings) {
    std::string directory = settings.stateDirectory.empty() ? settings.tempDirectory : settings.stateDirectory;
    if (!directory.empty() && directory.back() != '/') directory += '/';
    const FormSection* form = FindFormSection(settings.forms, request.FormName());
    if (form == nullptr || form->Find("RateLimit") == nullptr) return directory + kRateStateFileName;
    return directory + RateStateFileNameOf(form->name);
}

}  // namespace

void EnforceRateLimit(const CgiRequest& request, const MailJob& job, const Settings& settings) {
    if (settings.rateLimit.empty()) return;
    const std::optional<RateLimit> limit = ParseRateLimit(settings.rateLimit);
    if (!limit) {
        WriteLog(job, kLogFailure, "RateLimit \"%s\" is not N/SECONDS with N from 1 to %d: no limit applied.\n",
                 settings.rateLimit.c_str(), kMaxRateCount);
        return;
    }
    std::string error;
    const std::optional<RateDecision> decision = AdmitSubmission(
        StatePath(request, settings), ClientGroupOf(request.GetEnvValue("REMOTE_ADDR")), *limit, std::time(nullptr), error);
    if (!decision) {
        WriteLog(job, kLogFailure, "Rate limit state: %s\n", error.c_str());
        Refuse(request, job, {.status = kStatusServiceUnavailable, .error = "unavailable", .message = kRateStateFailedMessage,
                              .statusOnPage = true});
    }
    if (!decision->accepted) {
        Refuse(request, job,
               {.status = kStatusTooManyRequests,
                .error = "rate_limited",
                .message = kRateLimitedMessage,
                .statusOnPage = true,
                .extraHeaders = "Retry-After: " + std::to_string(decision->retryAfterSeconds) + "\n"});
    }
}
