#include "formgate/mail/message/encoded_word.h"

#include <algorithm>

#include "formgate/mail/message/base64.h"
#include "platform/utf8_cut.h"

namespace {

// Four Base64 characters per three bytes; a character of up to four bytes needs eight.
constexpr std::size_t kMinPayloadCharacters = 8;

std::string EncodeWord(std::string_view bytes, std::string_view charset) {
    return "=?" + std::string(charset) + "?B?" + EncodeBase64(bytes) + "?=";
}

}  // namespace

bool HasEightBitByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool NeedsEncodedWords(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 0x7F || (byte < 32 && byte != '\t');
    });
}

std::vector<std::string> EncodeWords(std::string_view text, std::string_view charset, std::size_t firstWordLimit) {
    std::vector<std::string> words;
    const std::size_t overhead = charset.size() + 7;  // "=?" charset "?B?" ... "?="
    std::size_t limit = firstWordLimit;
    while (!text.empty()) {
        std::size_t payload = std::max(limit > overhead ? limit - overhead : 0, kMinPayloadCharacters);
        std::size_t take = platform::Utf8CutLength(text, payload / 4 * 3);
        words.push_back(EncodeWord(text.substr(0, take), charset));
        text.remove_prefix(take);
        limit = kMaxEncodedWord;
    }
    return words;
}
