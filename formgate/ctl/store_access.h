// formgatectl's way into the submission store the settings name (Store, StorePasswordFile), with
// every command of the archive, and the retention that `queue run` and `submissions purge` apply.
#pragma once

#include <cstdint>
#include <memory>

#include "formgate/store/submission_archive.h"

struct Settings;

// Throws StoreError; also, run as root, for an SQLite store that another user (the web server's)
// owns: root does not work on files that user can write, so the message names the user to run as.
std::unique_ptr<SubmissionArchive> OpenConfiguredArchive(const Settings& settings, StoreOpening opening);

// Run as root, the owner of an SQLite store file (or of its directory, before the file exists)
// when that is another user; else "".
std::string ForeignStoreOwner(const StoreTarget& target);

// Removes the submissions received more than `days` days before `now`, and the rate limit's
// counts that have left every window; how many submissions. Throws StoreError.
std::int64_t RemoveOlderSubmissions(SubmissionArchive& archive, const Settings& settings, int days, std::int64_t now);
