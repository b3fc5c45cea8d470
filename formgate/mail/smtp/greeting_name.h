// The name the conversation gives with HELO or EHLO: HeloName when it is set; else the host's
// fully qualified name from the resolver; else the domain of MailFrom; else an address literal
// of this end of the connection ([192.0.2.1], [IPv6:2001:db8::1]). Never a bare short name,
// which servers refuse (reject_non_fqdn_helo_hostname) and spam filters score.
#pragma once

#include <string>

#include "platform/tcp_socket.h"

struct MailJob;

// The name by the first three rules, empty when only the address literal is left.
// `fullHostName` is the resolver's answer (platform::FullyQualifiedHostName).
std::string GreetingName(const MailJob& job, std::string_view fullHostName);

// "[192.0.2.1]" or "[IPv6:...]", as RFC 5321 writes an address in place of a domain.
std::string AddressLiteral(const platform::IpAddress& address);

// The name for a connected socket: GreetingName, else the literal of its local address.
std::string GreetingNameFor(const MailJob& job, std::string_view fullHostName, const platform::TcpSocket& socket);
