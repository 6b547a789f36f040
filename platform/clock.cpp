/*
 * Reads the local time of day from the system clock, or from g_source while a replacement is set.
 */
#include "platform/clock.h"

#include <ctime>

namespace nork::platform {
namespace {

TimeOfDaySource g_source = nullptr;

int32_t RealTimeOfDayMs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const int32_t hundredths = static_cast<int32_t>(now.tv_nsec / 10'000'000);
  // 01:02:03.456 gives (3723 * 100 + 45) * 10 = 3723450.
  return ((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100 + hundredths) * 10;
}

}  // namespace

int32_t TimeOfDayMs() {
  return g_source ? g_source() : RealTimeOfDayMs();
}

void SetTimeOfDaySource(TimeOfDaySource source) {
  g_source = source;
}

}  // namespace nork::platform
