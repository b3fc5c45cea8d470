// The failure page of a refused or abandoned request, and its level-1 log entry. The caller ends
// the process afterwards (EndRequest).
#pragma once

#include <string_view>

struct MailJob;

// Writes the page, for TheRequest(), with `message` (HTML of the system's own, written unchanged) to standard output
// and logs "Quillpost Failed: <message>". Always 1.
int WriteFailurePage(const MailJob& job, std::string_view message);
