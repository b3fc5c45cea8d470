// The rules every HTTP exchange of formgate keeps, in one place, for the CAPTCHA check and the
// webhooks alike: the URL over https only (plain http only where the caller allows it, and then
// only to a loopback address given as such), no redirection followed, no proxy taken from the
// environment (a request's "Proxy:" header reaches it as HTTP_PROXY), the certificate verified
// against CAFile or the system store, kHttpTimeoutMs for the whole exchange, and at most
// kMaxAnswerBytes of the answer kept (a longer answer is cut, its status still known). Only
// the caller's request (method, headers, body) is added to these settings, never taken from them.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <functional>
#include <string>

inline constexpr long kHttpTimeoutMs = 10000;
inline constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

enum class PlainHttp { kRefused, kToLoopback };

struct HttpTarget {
    std::string url;
    std::string caFile;  // PEM file of trusted certificates; empty: the system store
    PlainHttp plainHttp = PlainHttp::kRefused;
};

// Where an exchange that brought no answer stopped.
enum class HttpStage { kNone, kUrl, kResolution, kConnection, kTls, kExchange };

struct HttpExchange {
    bool performed = false;  // the exchange ran to its end (or to the cut of a long answer)
    long status = 0;         // the HTTP status; 0 when none came
    std::string answer;      // at most kMaxAnswerBytes
    bool answerCut = false;  // the answer was longer
    HttpStage failedAt = HttpStage::kNone;
    std::string error;       // when not performed: why, in words
    std::string address;     // the address connected to, when one was
};

// Runs one exchange with the target's rules; `setRequest` adds the method, headers and body to
// the prepared handle (what it sets must live until the call returns).
HttpExchange RunHttpExchange(const HttpTarget& target, const std::function<void(CURL*)>& setRequest);

// Why plain http to this host is refused ("" when it is a loopback address: 127.0.0.0/8, [::1]).
std::string PlainHttpProblem(const std::string& host);
