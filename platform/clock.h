// The clock both programs read: the local time of day.
#pragma once

#include <cstdint>

namespace nork::platform {

// Milliseconds since local midnight, at 10 ms resolution:
// ((h * 3600 + m * 60 + s) * 100 + hundredths) * 10.
int32_t TimeOfDayMs();

// Replaces the clock (nullptr restores the real one); lets tests make time jump.
using TimeOfDaySource = int32_t (*)();
void SetTimeOfDaySource(TimeOfDaySource source);

}  // namespace nork::platform
