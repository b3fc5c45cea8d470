#include "formgate/mail/message/base64.h"

#include <algorithm>
#include <string_view>

#include "formgate/mail/message/wire_text.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

void EncodeBase64Group(const unsigned char* bytes, std::size_t count, char out[4]) {
    unsigned value = bytes[0] << 16;
    if (count > 1) value |= bytes[1] << 8;
    if (count > 2) value |= bytes[2];
    out[0] = kAlphabet[(value >> 18) & 63];
    out[1] = kAlphabet[(value >> 12) & 63];
    out[2] = count > 1 ? kAlphabet[(value >> 6) & 63] : '=';
    out[3] = count > 2 ? kAlphabet[value & 63] : '=';
}

std::string EncodeBase64(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        char group[4];
        EncodeBase64Group(reinterpret_cast<const unsigned char*>(bytes.data() + at), std::min<std::size_t>(3, bytes.size() - at),
                          group);
        text.append(group, sizeof group);
    }
    return text;
}

int SendBase64(std::FILE* file, WireOutput& connection) {
    unsigned char bytes[3];
    int groups = 0;
    std::size_t count = 0;
    while ((count = std::fread(bytes, 1, sizeof bytes, file)) > 0) {
        char group[4];
        EncodeBase64Group(bytes, count, group);
        SendText(connection, std::string_view(group, sizeof group));
        if (++groups == kBase64GroupsPerLine) {
            SendText(connection, "\r\n");
            groups = 0;
        }
    }
    SendText(connection, "\r\n");
    return 1;
}
