// The Message-ID of a message: "<" 32 hexadecimal digits of 128 random bits "@" domain ">". The
// send step makes it once per message, so every delivery attempt of the message carries the same.
#pragma once

#include <string>
#include <string_view>

// A domain of at least two labels of letters, digits and '-': a name that mail servers and
// filters take for a host's full name (never a bare short name such as "web1").
bool IsFullDomain(std::string_view domain);

// The domain after the last '@' of an address when it is a full domain, else empty.
std::string FullDomainOf(std::string_view address);

// The domain of the site's sender address when it is a full domain, else the host's fully
// qualified name (platform::FullyQualifiedHostName) when it is one; "localhost" when neither is.
std::string MessageIdDomain(std::string_view mailFrom, std::string_view fullHostName);

// A new Message-ID for the domain, from the system's random source.
std::string MakeMessageId(std::string_view domain);
