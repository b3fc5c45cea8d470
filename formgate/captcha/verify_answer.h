// The reader of a siteverify answer: a JSON object whose "success" is true passes; anything else
// (false, absent, not a boolean, not JSON) fails. Its "error-codes" go into the detail, each
// shown with only letters, digits and "-_." so a hostile service cannot forge log lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxErrorCodesShown = 8;

struct SiteverifyVerdict {
    bool passed = false;
    std::string detail;  // when not passed: the service's error codes or why it could not be asked
};

SiteverifyVerdict ReadVerifyAnswer(std::string_view body);
