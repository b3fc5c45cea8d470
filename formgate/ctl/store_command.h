// formgatectl store migrate: brings the store's schema (Store) forward to the version this
// formgatectl knows, in one transaction, and makes it in an empty database (so a PostgreSQL
// store can be prepared by its owner before formgate's own login writes to it). A newer schema
// is left alone, with the reason.
#pragma once

#include <string>
#include <vector>

// The arguments after "store"; returns the exit status (0 done, 1 failed, 2 usage).
int RunStoreCommand(const std::vector<std::string>& arguments);
