/*
 * Checks that seconds since the epoch become UTC text, leap day included.
 */
#include "platform/utc_time.h"

#include <gtest/gtest.h>

namespace {

TEST(Rfc3339Utc, SecondsInUtc) {
    EXPECT_EQ(platform::Rfc3339Utc(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(platform::Rfc3339Utc(951782400), "2000-02-29T00:00:00Z");
}

}  // namespace
