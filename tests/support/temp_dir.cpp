/*
 * Makes a uniquely named directory on construction and deletes the whole tree on destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fgtest {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fgtest.XXXXXX";
    // mkdtemp replaces the X characters in place, so `pattern` holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload reports failure without throwing, as a destructor needs.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace fgtest
