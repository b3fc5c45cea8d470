// The parameters of a MIME header value such as `form-data; name="cv"; filename="a.pdf"` or
// `multipart/form-data; boundary=xyz`: the leading value, and each parameter's value by its
// attribute (letter case ignored). A quoted value runs to the next quote, with no backslash
// escapes, because browsers send Windows paths unescaped and encode quotes in names themselves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text before the first ';', without surrounding blanks.
std::string_view HeaderLeadingValue(std::string_view headerValue);

// The value of the first parameter named `attribute`, or nothing when it is absent.
std::optional<std::string> HeaderParameter(std::string_view headerValue, std::string_view attribute);
