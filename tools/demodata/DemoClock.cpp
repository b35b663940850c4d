// The demo game's time, shared with the demo servers.
#include "tools/demodata/DemoClock.hpp"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace zq::demodata
{

namespace fs = std::filesystem;

bool writeGameClock(const fs::path& file, const GameClockReading& reading)
{
    const fs::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << reading.run << ' ' << reading.ns << '\n';
        out.flush();
        if (!out)
        {
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    return !error;
}

std::optional<GameClockReading> readGameClock(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
    {
        return std::nullopt;
    }
    std::istringstream fields(line);
    GameClockReading reading;
    std::string rest;
    if (!(fields >> reading.run >> reading.ns) || fields >> rest)
    {
        return std::nullopt;
    }
    return reading;
}

GameClockWriter::GameClockWriter(fs::path file) : mFile(std::move(file))
{
    // The process alone could be given again to a later game; with the moment it started, a run is never
    // taken for another.
    mRun =
        std::to_string(::getpid()) + "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

void GameClockWriter::publish(std::uint64_t ns) const
{
    // A frame whose write failed is made up by the next one: the servers take deltas.
    writeGameClock(mFile, {mRun, ns});
}

FollowedClock::FollowedClock(fs::path file, std::uint64_t startMs) : mFile(std::move(file)), mStartMs(startMs) {}

std::uint64_t FollowedClock::nowMs()
{
    if (const std::optional<GameClockReading> reading = readGameClock(mFile))
    {
        if (mLast && reading->run == mLast->run)
        {
            if (reading->ns > mLast->ns)
            {
                mFollowedNs += reading->ns - mLast->ns;
                mLast = reading;
            }
        }
        else
        {
            mLast = reading;
        }
    }
    return mStartMs + mFollowedNs / 1'000'000;
}

} // namespace zq::demodata
