// Reaching the mail server: the SMTP setting's host (a name, a dotted IPv4 address or an IPv6
// address in brackets) resolved to all its addresses, which are tried in turn within the connect
// time limit: each address gets an even share of what is left of it, so one that never answers
// cannot use up the time of the next. A failure ends the worker with code 3.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/tcp_socket.h"

struct MailJob;
class SocketConnection;

// The addresses of host: an address as it stands, else all that the resolver gives.
std::vector<platform::IpAddress> ServerAddresses(const MailJob& job, const std::string& host);

// Connects the socket to the first address that takes the connection; that address.
platform::IpAddress ConnectToAddresses(const MailJob& job, SocketConnection& connection, const std::string& host,
                                       int port, const std::vector<platform::IpAddress>& addresses,
                                       std::chrono::milliseconds pollStep);
