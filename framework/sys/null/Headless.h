// Headless.h - what a program built on the headless backend can steer:
// its clock. Nothing moves the clock but these calls and SleepMs, so a
// run's timing is whatever its driver says it is.
#pragma once

namespace headless {

// The clock reads ms from now on (it never goes back: earlier values are
// ignored).
void SetClock(long long ms);
// Moves the clock on by ms (0 or less does nothing).
void AdvanceClock(long long ms);

}  // namespace headless
