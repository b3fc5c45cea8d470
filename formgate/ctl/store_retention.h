// StoreRetentionDays applied by the runners of the queue: every `queue run`, and `queue serve`
// once an hour, remove the stored submissions older than that (store_access.h).
#pragma once

struct Settings;

// 0 when applied (or there is nothing to apply), 1 when the store cannot be used (said on
// standard error).
int ApplyStoreRetention(const Settings& settings);
