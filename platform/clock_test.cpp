/*
 * Checks the real clock's range and step, then that a replacement source is used until nullptr
 * removes it.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace nork::platform {
namespace {

TEST(ClockTest, RealClockIsATimeOfDayInTenMillisecondSteps) {
  const int32_t ms = TimeOfDayMs();
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 86'400'000);
  EXPECT_EQ(ms % 10, 0);
}

TEST(ClockTest, SourceCanBeReplacedAndRestored) {
  SetTimeOfDaySource([] { return int32_t{1230}; });
  EXPECT_EQ(TimeOfDayMs(), 1230);
  // The source is global and would otherwise leak into later tests.
  SetTimeOfDaySource(nullptr);
  EXPECT_EQ(TimeOfDayMs() % 10, 0);
}

}  // namespace
}  // namespace nork::platform
