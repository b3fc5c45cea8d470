/*
 * Walks a header value parameter by parameter, moving an index from one separating ';' to the next
 * until the wanted attribute turns up.
 */
#include "formgate/request/header_parameters.h"

#include "formgate/base/text.h"
#include "platform/ascii.h"

namespace {

constexpr std::string_view kBlanks = " \t";

}  // namespace

std::string_view HeaderLeadingValue(std::string_view headerValue) {
    return Trim(headerValue.substr(0, headerValue.find(';')), kBlanks);
}

std::optional<std::string> HeaderParameter(std::string_view headerValue, std::string_view attribute) {
    std::size_t position = headerValue.find(';');
    while (position != std::string_view::npos && position < headerValue.size()) {
        std::string_view rest = TrimStart(headerValue.substr(position + 1), kBlanks);
        std::size_t equals = rest.find_first_of("=;");
        if (equals == std::string_view::npos || rest[equals] == ';') {
            // A piece without '=' is skipped. The rest is a suffix of the header value, so the
            // sizes give back the index of its ';'.
            position = equals == std::string_view::npos ? equals : headerValue.size() - rest.size() + equals;
            continue;
        }
        std::string_view name = Trim(rest.substr(0, equals), kBlanks);
        std::string_view value = TrimStart(rest.substr(equals + 1), kBlanks);
        std::size_t valueStart = headerValue.size() - value.size();
        std::string found;
        // In form-data; name="cv"; filename="a.pdf" the first value starts at 16 and its closing
        // quote is 3 further on, so the search for the next ';' starts at 20. A ';' inside the
        // quotes thus splits nothing; without a closing quote the value takes the rest of the
        // header.
        if (!value.empty() && value.front() == '"') {
            std::size_t close = value.find('"', 1);
            found = value.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            position = close == std::string_view::npos ? std::string_view::npos
                                                       : headerValue.find(';', valueStart + close + 1);
        } else {
            std::size_t end = value.find(';');
            found = Trim(value.substr(0, end), kBlanks);
            position = end == std::string_view::npos ? end : valueStart + end;
        }
        if (platform::EqualsIgnoreCase(name, attribute)) return found;
    }
    return std::nullopt;
}
