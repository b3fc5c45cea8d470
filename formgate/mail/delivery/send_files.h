// The temporary files of the send step and the way out when the step cannot go on: the failure
// page, after the files made so far are removed, so no copy of the form's data stays behind.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "formgate/base/request_end.h"
#include "formgate/base/unique_file.h"

struct MailJob;

// The most temporary files one send holds at once: the body, its PGP output, the header, the
// recipient list, and the two files of a Sendmail hand-off while they still have names.
inline constexpr std::size_t kSendTempFiles = 6;

// A new empty file with the prefix "WEB" in the job's temporary directory; ends the request
// with the failure page when none can be made.
std::string CreateSendTempFile(const MailJob& job);

// A new file in the job's temporary directory, open for writing and reading, whose name is gone
// at once: it vanishes with its handle, whatever happens. Null with the reason in `error`.
UniqueFile CreateUnnamedSendFile(const MailJob& job, std::string& error);

// Removes the files and ends the request with the failure page showing `message`.
[[noreturn]] void AbandonSend(std::string_view message, std::initializer_list<std::string> files,
                              FailureKind kind = FailureKind::kMailNotSent);
