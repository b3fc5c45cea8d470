// A moment as RFC 3339 text in UTC, e.g. "2026-03-01T09:30:00Z": how a submission's time is
// written for other programs (a webhook's body, formgatectl's exports).
#pragma once

#include <ctime>
#include <string>

namespace platform {

std::string Rfc3339Utc(std::time_t time);

}  // namespace platform
