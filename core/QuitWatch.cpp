// The calling thread's quit watch.
#include "core/QuitWatch.hpp"

#include <utility>

namespace zq
{

namespace
{
// Connects checkpoints to the watch of their own thread: the constructor registers the watch in
// this thread-local pointer, checkpoint polls through it, and the destructor clears it if it still
// points to that watch.
thread_local QuitWatch* tWatch = nullptr;
} // namespace

QuitWatch::QuitWatch(std::function<bool()> quitWaiting, std::chrono::milliseconds interval)
    : mQuitWaiting(std::move(quitWaiting)), mInterval(interval)
{
    tWatch = this;
}

QuitWatch::~QuitWatch()
{
    if (tWatch == this)
    {
        tWatch = nullptr;
    }
}

void QuitWatch::checkpoint()
{
    QuitWatch* watch = tWatch;
    if (watch == nullptr || !watch->mArmed)
    {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < watch->mNextLook)
    {
        return;
    }
    watch->mNextLook = now + watch->mInterval;
    if (watch->mQuitWaiting())
    {
        // Disarmed before the throw, so later checkpoints return early.
        watch->mArmed = false;
        throw QuitDuringLoad{};
    }
}

} // namespace zq
