// Long loads give way to a quit: a load on the main thread looks between its files whether the program was asked to
// end, and stops there.
#pragma once

#include <chrono>
#include <functional>

namespace zq
{

/// Thrown out of a load when the program was asked to end while it ran: the load is left unfinished and the
/// program ends as its main loop ends at a quit. Not a std::exception, so that no handler of failures takes it for
/// one.
struct QuitDuringLoad
{
};

/// While it lives, the loads of the thread that made it (the main thread) give way to a quit: every Data file read
/// is a checkpoint, which asks `quitWaiting` (at most once per `interval`) and throws QuitDuringLoad when a quit
/// waits. It throws once: the end that follows (the last word to the server, the saves, the teardown) may read on.
/// One watch per thread at a time; on other threads checkpoints do nothing.
class QuitWatch
{
public:
    QuitWatch(std::function<bool()> quitWaiting, std::chrono::milliseconds interval);
    ~QuitWatch();
    QuitWatch(const QuitWatch&) = delete;
    QuitWatch& operator=(const QuitWatch&) = delete;

    /// No checkpoint throws from here on: the end has begun.
    void disarm() { mArmed = false; }

    /// Called by loads between their steps; throws QuitDuringLoad when the calling thread's watch finds a quit.
    static void checkpoint();

private:
    std::function<bool()> mQuitWaiting;
    std::chrono::milliseconds mInterval;
    std::chrono::steady_clock::time_point mNextLook = std::chrono::steady_clock::time_point::min();
    bool mArmed = true;
};

} // namespace zq
