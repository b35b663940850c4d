// Ping thread.
#include "net/PingWorker.hpp"

#include <utility>

namespace zq
{

// Runs the prober on its own thread and keeps the last successful round trip in an atomic. setHost
// and stop change mHost and mStop under mMutex, then notify mWake, on which run waits both without
// a host and between pings.
PingWorker::PingWorker(Prober prober, std::chrono::milliseconds pause) : mProber(std::move(prober)), mPause(pause)
{
    mThread = std::thread([this] { run(); });
}

PingWorker::~PingWorker()
{
    stop();
}

void PingWorker::stop()
{
    {
        const std::lock_guard lock(mMutex);
        // Set under the mutex although atomic, so run cannot miss the wake between testing its
        // condition and going to sleep.
        mStop = true;
    }
    mWake.notify_all();
    if (mThread.joinable())
    {
        mThread.join();
    }
}

void PingWorker::setHost(std::string_view host)
{
    {
        const std::lock_guard lock(mMutex);
        if (mHost == host)
        {
            return;
        }
        mHost.assign(host);
    }
    mWake.notify_all();
}

void PingWorker::run()
{
    std::unique_lock lock(mMutex);
    while (!mStop)
    {
        if (mHost.empty())
        {
            mWake.wait(lock, [this] { return mStop || !mHost.empty(); });
            continue;
        }
        const std::string host = mHost;
        // Unlocked during the blocking ping so that setHost and stop can get in; the copied host
        // shows the wait below any change made meanwhile.
        lock.unlock();
        if (const std::optional<std::uint32_t> roundTrip = mProber(host, mStop))
        {
            mLastRoundTrip.store(*roundTrip, std::memory_order_relaxed);
        }
        lock.lock();
        mWake.wait_until(lock, std::chrono::steady_clock::now() + mPause,
                         [this, &host] { return mStop || mHost != host; });
    }
}

} // namespace zq
