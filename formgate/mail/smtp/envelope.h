// The envelope of a message, taken from its header file on the worker thread: the sender (the
// job's site sender when set, else the address of the first of X-Sender, From, Hidden-Sender,
// else the job's sender, else kFallbackSender) and the
// recipient list file. Where a step fails it ends the worker (exit code 3 or 4) with a log entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formgate/mail/smtp/address.h"

struct HeaderFile;
struct MailJob;

inline constexpr std::size_t kMaxSender = 251;

// Determines the sender (at most kMaxSender characters) and names the recipient list file in the
// job, making it from the header unless the job already names one. Always 1.
int PrepareEnvelope(MailJob& job, const HeaderFile& header, std::string& sender);

// Makes a new empty file with the prefix "HAR" in the job's temporary directory (the system's
// when that is empty). Always 1.
int CreateMailTempFile(const MailJob& job, std::string& path);
