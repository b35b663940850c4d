// Small pure functions that turn the scene clock (milliseconds) into pulses, flickers, scroll offsets and
// windows for world objects and their glows, and the resting action of a character state.
#pragma once

#include <cstdint>

namespace zq
{

/// The clock truncated to a whole millisecond; values beyond the 64-bit range (or not numbers) are held at
/// the nearest bound (0 for not a number), so the remainders below stay defined.
std::int64_t clockMillis(float timeMs);

/// The resting body action of a character state: 2 -> 133 (135 alternate), 3 -> 139 (140), 4 -> 137 (138);
/// -1 for every other state. `alternate` is whether the body kind is 2.
std::int32_t restActionForState(std::int32_t state, bool alternate);

/// Advances the caller's timer by 0.1; past 10 it restarts at 0 and answers false, else it answers whether
/// the timer is above 5.
bool blinkStep(float& timer);

/// (sin(0.001 x (20 a + b)) + 1) / 2, within 0..1.
float pulse01(float a, float b);

/// 0.65 + 0.35 sin(0.002 x (t + phase)), within 0.3..1.
float flickerFactor(float t, float phase);

/// (whole milliseconds mod 100000) x 0.001 when fast, else x 0.0002; the remainder keeps the clock's sign.
float scrollOffset(bool fast, float t);

/// Whether the clock's millisecond within its 10 s period lies strictly between 10 trunc(a) + 3500 and
/// 10 trunc(a) + 4000.
bool isFlickerGap(float a, float t);

/// Whether the clock lies in the first second of a 4 s period (the storm's flashes).
bool isLightningTime(float t);

} // namespace zq
