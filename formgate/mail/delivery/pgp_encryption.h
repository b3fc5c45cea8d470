// Encrypts a message body with the PGP program: `pgp` in the PGP directory, started directly
// (never through a shell) with exactly the arguments "-feat" and the target, the body on its
// standard input, a new temporary file as its output, its errors appended to PGP.LOG in the
// current directory, and the PGP directory as its current directory. A fault ends the request; so
// does a target that begins with '-' or '+', which the program would take for an option: it is
// refused with a log entry before anything is started.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

struct MailJob;

inline constexpr const char* kPgpProgram = "pgp";
inline constexpr const char* kPgpLog = "PGP.LOG";

// Replaces the body file by the program's output, which becomes `bodyPath`. A program still
// `pgpDirectory` is empty or ends in '/'. A program still
// running after kPgpPollSteps poll steps is stopped; its output so far is sent. Always 1.
int EncryptBody(const MailJob& job, std::string& bodyPath, std::string_view target, const std::string& pgpDirectory,
                std::chrono::milliseconds pollStep);
