// Frame-rate caps: the choices offered, present intervals for vsync, and the nearest choice to a rate.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zq
{

/// The caps offered to the player, in order: 60, 90, 120, 144, 165, 240.
const std::array<std::int32_t, 6>& frameCapChoices();

/// Rates reachable with vsync by presenting every 2nd, 3rd or 4th refresh, kept when at least 40 (after
/// rounding): 144 Hz gives {72, 48}, 60 Hz gives none.
std::vector<std::int32_t> refreshDivisorRates(float refreshRate);

/// The present interval that brings a vsynced display closest to frameRate: refresh / frameRate rounded, at
/// least 1 and at most one more than the number of divisor rates. 1 when either value is unusable.
std::int32_t syncIntervalFor(std::int32_t frameRate, float refreshRate);

/// Refresh rate taken for a display that reports none.
inline constexpr std::int32_t kAssumedRefreshRate = 60;

/// The frame limiter's rate while vsync is on but the presents do not pace the frames: the cap when it is set,
/// else the display's refresh rate rounded, else kAssumedRefreshRate.
std::int32_t unpacedFrameCap(std::int32_t frameRate, float refreshRate);

/// True when a second of vsynced presents came clearly faster than the display allows (refresh rate / present
/// interval, with half of that again as room for measuring): the presents do not wait.
bool presentsOutrunVsync(float measuredFps, float refreshRate, std::int32_t syncInterval);

/// 1-based index of the cap choice nearest to rate (the earlier one on a tie); 0 when rate is below 1.
std::int32_t nearestFrameCapIndex(std::int32_t rate);

} // namespace zq
