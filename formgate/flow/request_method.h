// What the request's method allows. A HEAD request is answered with the head of the answer a GET
// would get and acts on nothing (no mail, no stored state, no receipt number); with AcceptGet=off
// only POST submits, so a link, a previewer or a prefetch cannot send mail.
#pragma once

#include <string_view>

class CgiRequest;
struct MailJob;
struct Settings;

inline constexpr const char* kPostOnlyMessage = "This form takes submissions sent with POST only.";

// REQUEST_METHOD is HEAD (any letter case).
bool IsHeadRequest(const CgiRequest& request);

// With AcceptGet=off, a request whose method is not POST gets 405 with "Allow: POST" (page or
// JSON) and the request ends.
void EnforcePostOnly(const CgiRequest& request, const MailJob& job, const Settings& settings);

// A CGI answer's header lines through the blank line that ends them (LF or CR LF); the whole
// answer when it has none.
std::string_view AnswerHead(std::string_view answer);
