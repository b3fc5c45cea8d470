// The intake of a multipart/form-data body: streamed from standard input through the multipart
// parser, text parts become form values exactly as URL-encoded fields do (AddFormValue), file
// parts go to temporary files (prefix "UPL", mode 0600) and into the request's upload list, and
// a file field's form value is the file's name. A part without a name is skipped; an empty file
// input (no file name) gives its field the empty value and no file. Limits are checked as the
// bytes arrive; on any refusal every file of the request is removed before this returns.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class CgiRequest;

// The text parts of a body together may hold at most this many bytes (the default limit of a
// URL-encoded body), so a large MaxRequestBytes for files never lets a text field fill memory.
inline constexpr long long kMaxMultipartTextBytes = 1048576;

struct UploadLimits {
    long long maxFileBytes = 0;
    int maxFiles = 0;
    std::string allowedExtensions = {};  // empty: any
    std::string_view tempDirectory = {};
};

// The limits a refusal names, asked for when a file passes the limits the body is read within:
// those of the form the body has named so far, which the file passes as well.
using ShownLimits = std::function<UploadLimits()>;

// Why a body was not taken: the HTTP status (413 a limit, 400 a malformed body, 0 a fault of
// this side) and the failure page's message (HTML, names escaped).
struct IntakeRefusal {
    int status = 0;
    std::string message;
};

// Reads `contentLength` bytes of body with the given boundary into the request (the size limit
// on the whole body is the caller's, judged before the body is read: size_limit.h). Without
// `shown`, a refusal names `limits`.
std::optional<IntakeRefusal> ReadMultipartForm(CgiRequest& request, std::FILE* input, long long contentLength,
                                               std::string_view boundary, const UploadLimits& limits,
                                               const ShownLimits& shown = {});

// Judges the files already taken by stricter limits (a form's own, once its FORM is known), in
// form order with the refusal the intake would have given; on a refusal every file is removed.
std::optional<IntakeRefusal> JudgeUploads(CgiRequest& request, const UploadLimits& limits);
