// The HTTP statuses formgate's answers name, and the header lines that go with an answer's
// status. The built-in pages of today's refusals carry no status (the server's 200); the JSON
// answers always carry one, and so do the pages of the limits (413, 429).
#pragma once

#include <string>
#include <string_view>

// An HTTP status as a CGI Status line gives it, e.g. {403, "Forbidden"}.
struct HttpStatus {
    int code;
    std::string_view reason;
};

// "<code> <reason>", as a Status line or an HTTP/1.0 status line ends.
inline std::string StatusText(const HttpStatus& status) {
    return std::to_string(status.code) + " " + std::string(status.reason);
}

inline constexpr HttpStatus kStatusOk{200, "OK"};
inline constexpr HttpStatus kStatusBadRequest{400, "Bad Request"};
inline constexpr HttpStatus kStatusForbidden{403, "Forbidden"};
inline constexpr HttpStatus kStatusNotFound{404, "Not Found"};
inline constexpr HttpStatus kStatusMethodNotAllowed{405, "Method Not Allowed"};
inline constexpr HttpStatus kStatusContentTooLarge{413, "Content Too Large"};
inline constexpr HttpStatus kStatusTooManyRequests{429, "Too Many Requests"};
inline constexpr HttpStatus kStatusBadGateway{502, "Bad Gateway"};
inline constexpr HttpStatus kStatusServiceUnavailable{503, "Service Unavailable"};

// A status with the header lines that belong to it (each ending in "\n", e.g. "Retry-After: 60\n").
struct AnswerStatus {
    HttpStatus status;
    std::string_view extraHeaders;
};
