// The demo game's time, shared with the demo servers during the demo check: the game writes it into a file every
// frame, and the servers' world follows it. Under a software driver a frame takes far longer than the 1/60 s of
// game time it stands for; on the wall's clock the world's timers (respawns, roaming, blows, items on the
// ground) would then run many times faster than the game sees them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zq::demodata
{

/// The environment variable that names the file (the demo script sets it for the check alone).
inline constexpr const char* kGameClockVariable = "ZQ_DEMO_CLOCK";

/// What the file holds: which run of the game wrote it, and that run's time in nanoseconds.
struct GameClockReading
{
    std::string run;
    std::uint64_t ns = 0;
};

/// Writes the file in one step (a temporary file renamed over it), so that a reader never sees half of it;
/// false when it could not be written.
bool writeGameClock(const std::filesystem::path& file, const GameClockReading& reading);
/// The file's reading; empty when it is missing or not a reading.
std::optional<GameClockReading> readGameClock(const std::filesystem::path& file);

/// The game's side: names its run once (the process and the moment it started), then publishes its time.
class GameClockWriter
{
public:
    explicit GameClockWriter(std::filesystem::path file);
    void publish(std::uint64_t ns) const;

private:
    std::filesystem::path mFile;
    std::string mRun;
};

/// The servers' side: world time in milliseconds that starts at `startMs` and moves on by what the game's time
/// moved between two readings. It never goes back: a restarted game (another run) is taken as the new base, a
/// reading behind the last one is ignored, and while the file is missing the world stands still.
class FollowedClock
{
public:
    FollowedClock(std::filesystem::path file, std::uint64_t startMs);
    std::uint64_t nowMs();

private:
    std::filesystem::path mFile;
    std::uint64_t mStartMs = 0;
    std::uint64_t mFollowedNs = 0;
    std::optional<GameClockReading> mLast;
};

} // namespace zq::demodata
