/*
 * Tests a path against every pattern and records which ones hit, so Unmatched gives a final answer
 * only after all paths have gone through Select.
 */
#include "cabinet/cabtool/patterns.h"

#include <fnmatch.h>

namespace cabtool {

Patterns::Patterns(const std::vector<std::string>& patterns, bool ignoreCase)
    : patterns_(patterns), matched_(patterns.size(), false), flags_(ignoreCase ? FNM_CASEFOLD : 0) {
    // "Docs/" names the directory as "Docs" does.
    for (std::string& p : patterns_)
        while (p.size() > 1 && p.back() == '/') p.pop_back();
}

bool Patterns::Matches(const std::string& pattern, const std::string& path) const {
    // Without FNM_PATHNAME a '*' also matches '/', so "*.txt" selects "a/b.txt".
    if (fnmatch(pattern.c_str(), path.c_str(), flags_) == 0) return true;
    // For "a/b/c" this tries "a" and then "a/b".
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (fnmatch(pattern.c_str(), path.substr(0, slash).c_str(), flags_) == 0) return true;
    return false;
}

bool Patterns::Select(const std::string& path) {
    if (patterns_.empty()) return true;
    bool selected = false;
    // The loop does not stop at the first hit: a later pattern matching the same path must be
    // marked too, or it would be reported as unmatched.
    for (size_t i = 0; i < patterns_.size(); ++i) {
        if (!Matches(patterns_[i], path)) continue;
        matched_[i] = true;
        selected = true;
    }
    return selected;
}

std::vector<std::string> Patterns::Unmatched() const {
    std::vector<std::string> unmatched;
    for (size_t i = 0; i < patterns_.size(); ++i)
        if (!matched_[i]) unmatched.push_back(patterns_[i]);
    return unmatched;
}

}  // namespace cabtool
