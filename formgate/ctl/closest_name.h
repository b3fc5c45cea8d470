// The guess behind formgatectl check's "did you mean": the candidate a mistyped name is most
// likely a typo of, letter case aside.
#pragma once

#include <span>
#include <string>
#include <string_view>

// The candidate at most two single-letter edits away from `name` (the nearest; of equals the
// first), or empty.
std::string_view ClosestName(std::string_view name, std::span<const std::string_view> candidates);

// " (did you mean GUESS?)", or empty when there is no guess.
std::string DidYouMean(std::string_view guess);
