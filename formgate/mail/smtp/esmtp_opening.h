// The opening of a submission to a provider, between the greeting and MAIL FROM, for a job with
// SMTP_Security starttls or tls or with a user: EHLO with its list of extensions; STARTTLS when
// required, after which the capabilities from before TLS are forgotten and EHLO is said again;
// the TLS handshake with the certificate verified and its name checked; the login, only inside
// TLS or to a loopback address. Nothing is ever sent ahead of a reply (no pipelining), and each
// failure ends the worker with code 3 and one level-1 entry that says which check failed.
#pragma once

#include <string>

#include "platform/tcp_socket.h"

struct MailJob;
class Password;
class ServerConnection;

// Whether the job asks for more than the plain conversation with HELO.
bool WantsEsmtp(const MailJob& job);

// A job whose SMTP_Security names no known mode ends the worker with code 3 before connecting.
void RefuseUnknownSecurity(const MailJob& job);

// Starts TLS on the connected socket (implicit TLS, or after STARTTLS).
void StartTls(const MailJob& job, ServerConnection& connection, const std::string& host);

// EHLO, STARTTLS and the login, as the job asks for them. `server` is the connected address,
// `greeting` the name given with EHLO (or HELO).
void OpenSubmission(const MailJob& job, ServerConnection& connection, const std::string& host,
                    const platform::IpAddress& server, const Password& password, const std::string& greeting);
