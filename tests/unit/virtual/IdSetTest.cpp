// The set of thread ids a capture has taken: each id once, any id (0 and negative ones too),
// through growth and beyond a first reservation.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "capture/virtual/IdSet.h"

namespace {

using corvane::capture::IdSet;

TEST(IdSet, TakesEachIdOnce) {
    IdSet ids;
    EXPECT_TRUE(ids.Insert(31));
    EXPECT_FALSE(ids.Insert(31));
    EXPECT_TRUE(ids.Insert(0));
    EXPECT_FALSE(ids.Insert(0));
    EXPECT_TRUE(ids.Insert(-1));
    EXPECT_TRUE(ids.Insert(std::numeric_limits<jlong>::min()));
    EXPECT_TRUE(ids.Insert(std::numeric_limits<jlong>::max()));
    EXPECT_FALSE(ids.Insert(std::numeric_limits<jlong>::max()));
    EXPECT_FALSE(ids.Failed());
}

TEST(IdSet, KeepsEveryIdThroughGrowth) {
    IdSet ids;
    ASSERT_TRUE(ids.Reserve(10));
    // Sequential ids, as the JVM hands them out, and ids far apart.
    for (jlong i = 1; i <= 100000; ++i) ASSERT_TRUE(ids.Insert(i)) << i;
    for (jlong i = 1; i <= 100000; i += 997) EXPECT_FALSE(ids.Insert(i)) << i;
    for (jlong i = 1; i <= 1000; ++i) ASSERT_TRUE(ids.Insert(i << 40)) << i;
    for (jlong i = 1; i <= 1000; ++i) EXPECT_FALSE(ids.Insert(i << 40)) << i;
}

TEST(IdSet, AnImpossibleReservationFailsAndSaysSo) {
    IdSet ids;
    EXPECT_FALSE(ids.Reserve(static_cast<std::size_t>(-1) / 2));
    EXPECT_TRUE(ids.Failed());
}

}  // namespace
