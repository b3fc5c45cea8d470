/*
 * Applies the configured rate limit to one submission and ends the request when it is over the
 * limit or cannot be counted. EnforceRateLimit parses the limit, turns the client's address into a
 * group and asks either the submission store or the state file for a decision. OwnLimitForm feeds
 * both StatePath and ClientKey, so a form with its own limit is counted apart in either place.
 * Deciding and counting are one step, so a submission should pass through here once.
 */
#include "formgate/flow/rate_limit_check.h"

#include <ctime>
#include <string>

#include "formgate/base/log_file.h"
#include "formgate/base/request_end.h"
#include "formgate/flow/client_group.h"
#include "formgate/flow/rate_limit_table.h"
#include "formgate/flow/refusal.h"
#include "formgate/flow/run_store.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/configured_store.h"
#include "formgate/request/ini_sections.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"

namespace {

// The form whose section sets its own RateLimit, which counts in a table of its own; null when
// the submission counts in the site's.
const FormSection* OwnLimitForm(const CgiRequest& request, const Settings& settings) {
    // The presence of the key decides, not its value: a section that repeats the site's limit
    // still counts on its own.
    const FormSection* form = FindFormSection(settings.forms, request.FormName());
    return form != nullptr && form->Find("RateLimit") != nullptr ? form : nullptr;
}

std::string StatePath(const CgiRequest& request, const Settings& settings) {
    std::string directory = settings.stateDirectory.empty() ? settings.tempDirectory : settings.stateDirectory;
    if (!directory.empty() && directory.back() != '/') directory += '/';
    const FormSection* form = OwnLimitForm(request, settings);
    return directory + (form == nullptr ? std::string(kRateStateFileName) : RateStateFileNameOf(form->name));
}

// Falls back to the state file when the store is asked for but not configured, so the limit still
// applies and the log tells why the store is not used.
bool CountsInStore(const MailJob& job, const Settings& settings) {
    if (!platform::EqualsIgnoreCase(settings.rateLimitState, "store")) return false;
    if (StoreConfigured(settings)) return true;
    WriteLog(job, kLogFailure, "RateLimitState=store needs a Store; the state file counts.\n");
    return false;
}

// The group as the store knows it: its 16 bytes in hexadecimal, after the form's name and a slash
// when the form counts on its own.
std::string ClientKey(const CgiRequest& request, const Settings& settings, const ClientGroup& group) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const FormSection* form = OwnLimitForm(request, settings);
    // A key without a form is pure hexadecimal and holds no slash, so it cannot equal a form's
    // key.
    std::string key = form == nullptr ? std::string() : form->name + "/";
    for (std::uint8_t byte : group) {
        // High half first: byte 0xAF adds "af".
        key += kDigits[byte >> 4];
        key += kDigits[byte & 0xF];
    }
    return key;
}

}  // namespace

void EnforceRateLimit(const CgiRequest& request, const MailJob& job, const Settings& settings, RunStore& store) {
    if (settings.rateLimit.empty()) return;
    const std::optional<RateLimit> limit = ParseRateLimit(settings.rateLimit);
    // A malformed limit lets the submission through uncounted, with a log line as the sign of it.
    if (!limit) {
        WriteLog(job, kLogFailure, "RateLimit \"%s\" is not N/SECONDS with N from 1 to %d: no limit applied.\n",
                 settings.rateLimit.c_str(), kMaxRateCount);
        return;
    }
    const ClientGroup group = ClientGroupOf(request.GetEnvValue("REMOTE_ADDR"));
    std::string error;
    std::optional<RateDecision> decision;
    if (CountsInStore(job, settings)) {
        try {
            RateVerdict verdict = store.Get().Admit(ClientKey(request, settings, group), limit->count, limit->seconds, std::time(nullptr));
            decision = RateDecision{verdict.accepted, verdict.retryAfterSeconds};
        } catch (const StoreError& failure) {
            // This call is relied on to end the request: `error` is filled by the state file
            // branch alone, so going on from here would log an empty reason.
            store.Refuse(failure);
        }
    } else {
        decision = AdmitSubmission(StatePath(request, settings), group, *limit, std::time(nullptr), error);
    }
    // Refuse must not return, because the code after this block reads the decision without testing
    // it again.
    if (!decision) {
        WriteLog(job, kLogFailure, "Rate limit state: %s\n", error.c_str());
        Refuse(request, job, {.status = kStatusServiceUnavailable, .error = "unavailable", .message = kUnavailableMessage,
                              .statusOnPage = true});
    }
    if (!decision->accepted) {
        // The header line carries its own line end, as extra header lines are written out
        // unchanged.
        Refuse(request, job,
               {.status = kStatusTooManyRequests,
                .error = "rate_limited",
                .message = kRateLimitedMessage,
                .statusOnPage = true,
                .extraHeaders = "Retry-After: " + std::to_string(decision->retryAfterSeconds) + "\n"});
    }
}
