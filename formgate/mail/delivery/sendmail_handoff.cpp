/*
 * Turns a stored message into plain lines in an unnamed file, runs the mail program with that file
 * as its standard input and judges the outcome by the exit status. HandOffToSendmail lets the
 * content write itself through a PlainLineOutput; a second file collects what the program prints,
 * and FirstLine takes the start of it for the error text.
 */
#include "formgate/mail/delivery/sendmail_handoff.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unistd.h>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/unique_file.h"
#include "formgate/mail/delivery/send_files.h"
#include "formgate/mail/delivery/spool.h"
#include "formgate/mail/delivery/stored_content.h"
#include "platform/child_process.h"

namespace {

// The rewind is needed because the program's writes moved the shared file position. Stops at a
// line end or 200 bytes; no output gives "".
std::string FirstLine(std::FILE* file) {
    std::rewind(file);
    std::string line;
    for (int c; (c = std::fgetc(file)) != EOF && c != '\n' && line.size() < 200;) line.push_back(static_cast<char>(c));
    return line;
}

}  // namespace

void PlainLineOutput::Send(std::string_view bytes) {
    // Every line end of the wire form is CR LF and no other CR is in it.
    for (char c : bytes) {
        // The flag is a member, so a dot opening a new piece is judged by the last byte of the
        // piece before. For "..a" after a line end the first dot is dropped and clears the flag,
        // so ".a" is written.
        bool stuffedDot = atLineStart_ && c == '.';
        atLineStart_ = c == '\n';
        if (!stuffedDot && c != '\r') std::fputc(c, plain_);
    }
}

bool HandOffToSendmail(const MailJob& job, const std::string& program, const SpoolEnvelope& envelope,
                       const StoredContent& content, std::string& error, const std::atomic<bool>* abandon) {
    UniqueFile input = CreateUnnamedSendFile(job, error);
    if (!input) return false;
    UniqueFile output = CreateUnnamedSendFile(job, error);
    if (!output) return false;
    PlainLineOutput plain(input.get());
    if (!content.SendTo(plain)) {
        error = "cannot read the stored message";
        return false;
    }
    // Send does not look at fputc's result, so a failed write shows here. The flush matters too:
    // the program reads the descriptor, not this stream's buffer.
    if (std::fflush(input.get()) != 0 || std::ferror(input.get())) {
        error = std::string("cannot write the message for the program: ") + std::strerror(errno);
        return false;
    }
    // The program shares this file position; left at the end, it would read an empty message.
    std::rewind(input.get());

    platform::ChildSpec launch;
    launch.program = program;
    // With the dots unstuffed, -i keeps a line of one dot from ending the message; "--" keeps a
    // recipient that starts with '-' from being read as an option.
    launch.args = {"-i", "-f", envelope.sender, "--"};
    launch.args.insert(launch.args.end(), envelope.recipients.begin(), envelope.recipients.end());
    launch.stdin_fd = fileno(input.get());
    launch.stdout_fd = fileno(output.get());
    launch.stderr_fd = fileno(output.get());
    launch.directory = "/";
    WriteLog(job, kLogProgress, "Handing the message to %s...\n", program.c_str());
    platform::ChildProcess child;
    if (int number = child.Start(launch); number != 0) {
        error = "cannot start " + program + ": " + std::strerror(number);
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSendmailLimitSeconds);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline && (abandon == nullptr || !abandon->load())) {
        ended = child.WaitUntil(std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
    }
    // A program that ended in the same slice in which `abandon` was set is still judged by its
    // exit status.
    if (!ended) {
        child.Stop();
        error = abandon != nullptr && abandon->load()
                    ? program + " was stopped: the service is stopping"
                    : program + " did not end within " + std::to_string(kSendmailLimitSeconds) + " seconds";
        return false;
    }
    if (child.ExitStatus() != 0) {
        error = program + " exited with status " + std::to_string(child.ExitStatus()) + ": " + FirstLine(output.get());
        return false;
    }
    WriteLog(job, kLogProgress, "The mail system took the message.\n");
    return true;
}
