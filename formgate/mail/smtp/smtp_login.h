// The login of a submission: the password is the first line of SMTP_PasswordFile, which is
// refused when others may read it; the login is AUTH PLAIN where the server offers it, else AUTH
// LOGIN. The password never reaches the log at any level ("****" stands in its place) and is
// wiped from the memory that holds it here.
#pragma once

#include <cstddef>
#include <string>

struct MailJob;
struct SmtpCapabilities;
class SmtpConnection;

inline constexpr std::size_t kMaxPassword = 999;

// A password that wipes its text when it goes.
class Password {
public:
    Password() = default;
    explicit Password(std::string text) : text_(std::move(text)) {}
    ~Password();
    Password(const Password&) = delete;
    Password& operator=(const Password&) = delete;
    Password(Password&& other) noexcept : text_(std::move(other.text_)) {}
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// The first line of the job's password file; a file that cannot be read, or that others may
// read (mode & 004), ends the worker with code 3 before anything is sent.
Password ReadPasswordFile(const MailJob& job);

// Logs in as the job's user. A server that offers neither PLAIN nor LOGIN, or refuses the login
// (535), ends the worker with code 3; nothing of the message is sent then.
void LogIn(const MailJob& job, SmtpConnection& connection, const SmtpCapabilities& capabilities,
           const std::string& host, const Password& password);
