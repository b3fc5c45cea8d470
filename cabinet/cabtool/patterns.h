// The name patterns of `cabtool extract`: shell-style, matched against the whole path or any of
// its directories (so a directory's name selects what is under it), optionally without regard to
// letter case. Remembers which patterns matched, so that one matching nothing can be reported.
#pragma once

#include <string>
#include <vector>

namespace cabtool {

class Patterns {
public:
    Patterns(const std::vector<std::string>& patterns, bool ignoreCase);

    // True when there are no patterns or one of them matches `path` ('/'-separated).
    bool Select(const std::string& path);

    // The patterns that have matched no path so far, in the order given.
    std::vector<std::string> Unmatched() const;

private:
    bool Matches(const std::string& pattern, const std::string& path) const;

    std::vector<std::string> patterns_;
    std::vector<bool> matched_;
    int flags_;
};

}  // namespace cabtool
