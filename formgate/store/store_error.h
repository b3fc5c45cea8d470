// The one failure of a store: the database cannot be opened, read or written, or holds a schema
// this program does not take. Its text says what failed in words a site owner can act on; it
// never holds a password.
#pragma once

#include <stdexcept>
#include <string>

class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& what) : std::runtime_error(what) {}
};
