// The failure page of a refused or abandoned request, and its level-1 log entry. The driver
// writes it for a RequestEnd that carries a failure message.
#pragma once

#include <string_view>

class CgiRequest;
struct MailJob;

// Writes the page in the pages' charset, with `message` (HTML of the system's own, written
// unchanged) to standard output and logs "Quillpost Failed: <message>". Always 1.
int WriteFailurePage(const CgiRequest& request, std::string_view charset, const MailJob& job, std::string_view message);
