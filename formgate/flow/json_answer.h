// JSON answers for forms that post with a script: whether a request asks for one (its Accept
// header prefers application/json over text/html), the JSON form of a text, and the one writer of
// a JSON answer (Status line, Content-Type, body). The texts of a body are JSON-escaped here;
// callers pass plain text and get valid JSON whatever bytes a form sent.
#pragma once

#include <string>
#include <string_view>

#include "formgate/flow/http_status.h"

class CgiRequest;

// True when an Accept header gives application/json a higher preference than text/html (each
// judged by its most specific media range, q from 0 to 1, absent q = 1). Equal counts as HTML.
bool AcceptPrefersJson(std::string_view accept);

// AcceptPrefersJson of the request's HTTP_ACCEPT.
bool WantsJson(const CgiRequest& request);

// The text as a JSON string, quotes included. Bytes that are not UTF-8 are taken as Latin-1.
std::string JsonString(std::string_view text);

// Writes "Status: <code> <reason>", the status's extra header lines, "Content-Type:
// application/json", a blank line and the body to standard output.
void WriteJsonAnswer(const AnswerStatus& status, std::string_view body);

// The success answer: {"ok":true}, with "receipt":N when the form asked for a receipt number.
void WriteJsonSuccess(const CgiRequest& request);
