// The hand-off to the local mail system (Sendmail): the program is started directly, never
// through a shell, as `PROGRAM -i -f SENDER -- RECIPIENT...`, and reads the message on its
// standard input as plain lines ending in LF (the wire form's CR LF and dot-stuffing undone).
// Exit status 0 means the mail system has taken the message; anything else is a failure to retry.
#pragma once

#include <cstdio>
#include <string>

struct MailJob;
struct SpoolEnvelope;

// The seconds the program may take before it is stopped and the hand-off counts as failed.
inline constexpr int kSendmailLimitSeconds = 60;

// Converts the content (read from its current position on) and runs the program. True when it
// exited 0; else false with what happened in `error`.
bool HandOffToSendmail(const MailJob& job, const std::string& program, const SpoolEnvelope& envelope,
                       std::FILE* content, std::string& error);

// Wire form to plain lines: CR LF becomes LF, the extra dot at a line's start is taken away.
void WireToPlainLines(std::FILE* wire, std::FILE* plain);
