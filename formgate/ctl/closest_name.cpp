/*
 * Guesses which name a typo was meant to be by taking the Levenshtein distance to each candidate
 * and keeping the smallest. DidYouMean then words the guess as a suffix for a message.
 */
#include "formgate/ctl/closest_name.h"

#include <algorithm>
#include <vector>

#include "platform/ascii.h"

namespace {

// How many single-letter edits (any letter case) turn a into b.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // One row of the table is enough: after round i, row[j] holds the edits from the first i
    // letters of a to the first j of b.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, as the next column needs it as its diagonal. Swapped
            // neighbours cost two edits: "ab" to "ba" gives 2.
            std::size_t above = row[j];
            bool same = platform::EqualsIgnoreCase(a.substr(i - 1, 1), b.substr(j - 1, 1));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string_view ClosestName(std::string_view name, std::span<const std::string_view> candidates) {
    std::string_view best;
    std::size_t bestDistance = 3;  // more edits than two: no guess
    for (std::string_view candidate : candidates) {
        std::size_t distance = EditDistance(name, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::string DidYouMean(std::string_view guess) {
    return guess.empty() ? std::string() : " (did you mean " + std::string(guess) + "?)";
}
