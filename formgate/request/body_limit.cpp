#include "formgate/request/body_limit.h"

#include "formgate/request/settings.h"

long long MultipartByteLimit(const Settings& settings) {
    if (settings.maxRequestBytes != kBodyKindLimit) return settings.maxRequestBytes;
    return static_cast<long long>(settings.maxUploads) * settings.maxUploadBytes + kMultipartOverheadBytes;
}
