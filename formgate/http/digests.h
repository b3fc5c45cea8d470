// Every OpenSSL call of the webhooks: the signature of a post and the SHA-256 of an uploaded file.
// The signature lets a receiver tell that a post came from this site and is no replay: the
// lowercase hex HMAC-SHA256, keyed with the shared secret, of the timestamp (seconds since 1970,
// as sent in X-Formgate-Timestamp), a dot and the body; X-Formgate-Signature carries it as
// "sha256=<hex>".
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* kTimestampHeader = "X-Formgate-Timestamp";
inline constexpr const char* kSignatureHeader = "X-Formgate-Signature";

// "sha256=" and the hex digest; empty when OpenSSL fails.
std::string WebhookSignature(std::string_view secret, std::string_view timestamp, std::string_view body);

// The lowercase hex SHA-256 of the file's bytes; false with the reason when it cannot be read.
bool Sha256OfFile(const std::string& path, std::string& hex, std::string& error);
