// The unit in which the launcher scene counts its world time, shared by its tick loop and its draw. Its name is a
// common one, hence its own namespace; included by the sources of launcher/ only.
#pragma once

namespace zq::launcherclock
{

/// World time is counted exactly in units of 1/600000 s.
inline constexpr double kUnitsPerSecond = 600000.0;

} // namespace zq::launcherclock
