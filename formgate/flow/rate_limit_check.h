// The rate limit step: with RateLimit set ("N/SECONDS"), at most N submissions per client group
// (client_group.h) are accepted in any window of SECONDS; the next gets Status 429 with
// Retry-After. The state file (rate_limit_table.h) lies in StateDir, else TEMP; with
// RateLimitState=store the counts are kept in the submission store instead, shared by every web
// server that uses it. A state that cannot be used refuses the request (503) rather than let every
// submission through; a RateLimit that is not N/SECONDS is logged and not applied. A form whose
// section sets RateLimit counts its submissions on their own (a state file of its own,
// RateStateFileNameOf, or its own keys in the store).
#pragma once

class CgiRequest;
class RunStore;
struct MailJob;
struct Settings;

inline constexpr const char* kRateLimitedMessage = "Too many submissions from your address. Please try again later.";

// Returns when the submission is accepted (and counted); otherwise the request ends here.
void EnforceRateLimit(const CgiRequest& request, const MailJob& job, const Settings& settings, RunStore& store);
