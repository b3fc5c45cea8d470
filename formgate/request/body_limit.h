// The largest request body a run takes: MaxRequestBytes when the file sets it (0: no limit), else
// the default of the body's kind: one megabyte for a URL-encoded body, and for a
// multipart/form-data body room for MaxUploads files of MaxUploadBytes each and one megabyte more.
#pragma once

struct Settings;

inline constexpr long long kUrlEncodedByteLimit = 1048576;
inline constexpr long long kMultipartOverheadBytes = 1048576;

long long RequestByteLimit(const Settings& settings, bool multipart);
