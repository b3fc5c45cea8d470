/*
 * Runs the PGP program over the body file and puts the encrypted file in its place. EncryptBody
 * refuses option-like targets first, then opens body, output and log, starts the child on them and
 * waits for a bounded time. Each failure leaves through AbandonSend with the temporary files made
 * so far, so the request ends without leaving them behind.
 */
#include "formgate/mail/delivery/pgp_encryption.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "formgate/base/html_escape.h"
#include "formgate/base/log_file.h"
#include "formgate/mail/smtp/mail_timing.h"
#include "formgate/mail/delivery/send_files.h"
#include "platform/ascii.h"
#include "platform/child_process.h"
#include "platform/directories.h"
#include "platform/temp_file.h"
#include "platform/tone.h"

namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same number twice, and the second close could hit a file opened in
    // between.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

// The child changes directory before it starts the program, so a relative path must not be.
std::string ExecutablePath(const std::string& program) {
    // With the current directory /srv/form, "keys/pgp" becomes "/srv/form/keys/pgp". Left
    // relative, it would be looked up from inside keys/ once the child has moved there.
    if (program.empty() || program.front() == '/') return program;
    return platform::CurrentDirectory() + "/" + program;
}

[[noreturn]] void RefuseTarget(const std::string& program, std::string_view target, int error,
                               std::initializer_list<std::string> files) {
    platform::SoundTone(2600, 1000);
    std::string command = program + " -feat " + std::string(target);
    char number[32];
    std::snprintf(number, sizeof number, "%d", error);
    // The target is the form's own text: escaped so the page cannot carry its markup, nor the
    // log entry a line of its own.
    AbandonSend("Error Number (" + std::string(number) + ") (" + EscapeHtml(platform::ShowControls(command)) + ")",
                files);
}

}  // namespace

int EncryptBody(const MailJob& job, std::string& bodyPath, std::string_view target, const std::string& pgpDirectory,
                std::chrono::milliseconds pollStep) {
    std::string program = pgpDirectory + kPgpProgram;
    // Checked before the output file is made, so the body is the only file to remove on refusal.
    if (!target.empty() && (target.front() == '-' || target.front() == '+')) {
        // The program would read it as one of its options (an output file, a configuration).
        WriteLog(job, kLogFailure, "PGP target refused, it would be read as an option: %s\n",
                 std::string(target).c_str());
        RefuseTarget(program, target, EINVAL, {bodyPath});
    }
    std::string outputPath = CreateSendTempFile(job);
    bool started = false;
    int error = 0;
    {
        Descriptor body(open(bodyPath.c_str(), O_RDONLY | O_CLOEXEC));
        if (!body.IsOpen()) AbandonSend("Could Not Open Message File (1)!", {bodyPath, outputPath});
        Descriptor output(open(outputPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (!output.IsOpen()) AbandonSend("Could Not Open Message File (2)!", {bodyPath, outputPath});
        // The relative name is resolved here, in this process's directory, and not in the PGP
        // directory the child moves to. Mode 0600 matters only when the log is first created.
        Descriptor log(open(kPgpLog, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        if (!log.IsOpen()) AbandonSend("Could Not Open PGP Log File!", {bodyPath, outputPath});

        platform::ChildSpec launch;
        launch.program = ExecutablePath(program);
        launch.args = {"-feat", std::string(target)};
        launch.stdin_fd = body.Get();
        launch.stdout_fd = output.Get();
        launch.stderr_fd = log.Get();
        launch.directory = pgpDirectory;
        platform::ChildProcess child;
        error = child.Start(launch);
        started = error == 0;
        // Past the deadline the child is stopped before the block ends, so it no longer writes to
        // the output when the file is passed on.
        if (started && !child.WaitUntil(std::chrono::steady_clock::now() + pollStep * kPgpPollSteps)) child.Stop();
    }
    // Stands after the block so that the three descriptors are closed before the files are
    // removed.
    if (!started) RefuseTarget(program, target, error, {bodyPath, outputPath});
    // Must come before the assignment: the other way round it would delete the encrypted output
    // and leave the readable body on disk. From here on the caller's bodyPath names the output, so
    // its later cleanup covers that file.
    platform::RemoveTempFile(bodyPath);
    bodyPath = outputPath;
    return 1;
}
