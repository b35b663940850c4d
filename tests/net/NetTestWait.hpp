// Bounded waits on conditions for the socket and thread tests: poll a predicate until it holds or a generous
// deadline passes, so a slow machine only makes a test slower and a broken one fails instead of hanging.
#pragma once

#include "net/Connection.hpp"

#include <sys/syscall.h>
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zq::nettest
{

inline constexpr std::chrono::seconds kPatience{20};

inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Takes events from the connection until `count` have arrived in total (or the patience runs out).
inline std::vector<ConnectionEvent> takeAtLeast(Connection& connection, std::size_t count,
                                                std::vector<ConnectionEvent> events = {})
{
    waitUntil(
        [&]
        {
            for (ConnectionEvent& event : connection.takeEvents())
            {
                events.push_back(std::move(event));
            }
            return events.size() >= count;
        });
    return events;
}

/// The system call `thread` (of this process) sleeps in, -1 while it runs or once it has ended.
inline long sleepingCall(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return file >> number ? number : -1;
}

/// Whether the thread sleeps in poll().
inline bool sleepsInPoll(pid_t thread)
{
    const long call = sleepingCall(thread);
#ifdef SYS_poll
    if (call == SYS_poll)
    {
        return true;
    }
#endif
    return call == SYS_ppoll;
}

/// Whether the thread sleeps on a lock, a condition or a join (all of them futex waits).
inline bool sleepsOnAFutex(pid_t thread)
{
    return sleepingCall(thread) == SYS_futex;
}

} // namespace zq::nettest
