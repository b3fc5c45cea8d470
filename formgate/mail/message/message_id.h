// The Message-ID of a message: "<" 32 hexadecimal digits of 128 random bits "@" domain ">". The
// send step makes it once per message, so every delivery attempt of the message carries the same.
#pragma once

#include <string>
#include <string_view>

// The domain of the site's sender address when it has one, else the host name; "localhost" when
// that is not fit for a Message-ID.
std::string MessageIdDomain(std::string_view mailFrom, std::string_view hostName);

// A new Message-ID for the domain, from the system's random source.
std::string MakeMessageId(std::string_view domain);
