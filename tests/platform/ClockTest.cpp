// The program's clock counts from the program's start, so that its seconds keep their fraction as floats.
#include "platform/SdlShim.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

// How long this process has been running, from its start time in /proc (in clock ticks since boot) and the
// boot clock.
std::uint64_t processAgeNs()
{
    std::ifstream in("/proc/self/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), {}};
    // Field 22; the fields after the command's closing parenthesis start with field 3.
    std::size_t at = stat.rfind(')') + 2;
    for (int field = 3; field < 22; ++field)
    {
        at = stat.find(' ', at) + 1;
    }
    const std::uint64_t startTicks = std::stoull(stat.substr(at));
    const auto ticksPerSecond = static_cast<std::uint64_t>(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const std::uint64_t nowNs =
        static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
    return nowNs - startTicks * (1'000'000'000u / ticksPerSecond);
}

TEST(ClockTest, ticksCountFromTheProgramsStartAndNeverGoBack)
{
    const std::uint64_t first = zq::platform::ticksNs();
    const std::uint64_t age = processAgeNs();
    EXPECT_GE(first, 1u);
    // The process's start time has a clock tick's grain: allow two.
    const auto tick = 1'000'000'000u / static_cast<std::uint64_t>(sysconf(_SC_CLK_TCK));
    EXPECT_LE(first, age + 2 * tick) << "ticks from boot would be the machine's uptime";

    std::uint64_t last = first;
    for (int i = 0; i < 1000; ++i)
    {
        const std::uint64_t now = zq::platform::ticksNs();
        ASSERT_GE(now, last);
        last = now;
    }
}

} // namespace
