// The largest request body a run takes: MaxRequestBytes when the file sets it, else the default
// of the body's kind; for a multipart/form-data body that is room for MaxUploads files of
// MaxUploadBytes each and one megabyte of everything else.
#pragma once

struct Settings;

inline constexpr long long kMultipartOverheadBytes = 1048576;

long long MultipartByteLimit(const Settings& settings);
