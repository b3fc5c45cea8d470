// formgatectl's way into the submission store the settings name (Store, StorePasswordFile), with
// every command of the archive, and the retention that `queue run` and `submissions purge` apply.
#pragma once

#include <cstdint>
#include <memory>

#include "formgate/store/submission_archive.h"

struct Settings;

// Throws StoreError, also for a store root must leave alone (RefuseForeignStore).
std::unique_ptr<SubmissionArchive> OpenConfiguredArchive(const Settings& settings, StoreOpening opening);

// Removes the submissions received more than `days` days before `now`, and the rate limit's
// counts that have left every window; how many submissions. Throws StoreError.
std::int64_t RemoveOlderSubmissions(SubmissionArchive& archive, const Settings& settings, int days, std::int64_t now);
