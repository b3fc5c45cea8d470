/*
 * Settles a request's byte limit, from the settings or by body kind.
 */
#include "formgate/request/body_limit.h"

#include "formgate/request/settings.h"

long long RequestByteLimit(const Settings& settings, bool multipart) {
    if (settings.maxRequestBytes != kBodyKindLimit) return settings.maxRequestBytes;
    if (!multipart) return kUrlEncodedByteLimit;
    // Widened before multiplying: 10 files of 300000000 bytes exceed a 32-bit int.
    return static_cast<long long>(settings.maxUploads) * settings.maxUploadBytes + kMultipartOverheadBytes;
}
