#include "formgate/store/store_target.h"

#include "platform/ascii.h"

namespace {

constexpr std::string_view kSqlitePrefix = "sqlite:";
constexpr std::string_view kPostgresqlPrefix = "postgresql:";
constexpr std::string_view kMask = "****";

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && platform::EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// The end of a keyword value starting at `at`: a quoted one with its backslash escapes, else up
// to a blank or, inside a URI's query, an '&'.
std::size_t ValueEnd(std::string_view text, std::size_t at) {
    if (at < text.size() && text[at] == '\'') {
        for (std::size_t i = at + 1; i < text.size(); ++i) {
            if (text[i] == '\\') {
                ++i;
            } else if (text[i] == '\'') {
                return i + 1;
            }
        }
        return text.size();
    }
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '&') ++end;
    return end;
}

// password=VALUE (any letter case, blanks around '='), in keyword form or a URI's query.
std::string MaskKeywordPasswords(std::string text) {
    constexpr std::string_view kKeyword = "password";
    for (std::size_t at = 0; at + kKeyword.size() <= text.size(); ++at) {
        if (!platform::EqualsIgnoreCase(std::string_view(text).substr(at, kKeyword.size()), kKeyword)) continue;
        std::size_t equals = at + kKeyword.size();
        while (equals < text.size() && text[equals] == ' ') ++equals;
        if (equals >= text.size() || text[equals] != '=') continue;
        std::size_t value = equals + 1;
        while (value < text.size() && text[value] == ' ') ++value;
        text.replace(value, ValueEnd(text, value) - value, kMask);
        at = value + kMask.size() - 1;
    }
    return text;
}

// scheme://user:PASSWORD@host...
std::string MaskUriPassword(std::string text) {
    std::size_t scheme = text.find("://");
    if (scheme == std::string::npos) return text;
    std::size_t start = scheme + 3;
    std::size_t at = text.find('@', start);
    std::size_t slash = text.find('/', start);
    if (at == std::string::npos || (slash != std::string::npos && slash < at)) return text;
    std::size_t colon = text.find(':', start);
    if (colon == std::string::npos || colon > at) return text;
    return text.replace(colon + 1, at - colon - 1, kMask);
}

}  // namespace

std::optional<StoreTarget> ParseStoreTarget(std::string_view setting) {
    for (auto [prefix, kind] : {std::pair{kSqlitePrefix, StoreKind::kSqlite},
                                std::pair{kPostgresqlPrefix, StoreKind::kPostgresql}}) {
        if (StartsWithIgnoreCase(setting, prefix) && setting.size() > prefix.size()) {
            return StoreTarget{kind, std::string(setting.substr(prefix.size()))};
        }
    }
    return std::nullopt;
}

std::string ShownStoreSetting(std::string_view setting) {
    return MaskUriPassword(MaskKeywordPasswords(std::string(setting)));
}
