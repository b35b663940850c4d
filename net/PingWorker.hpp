// A thread that measures the round trip to the current game server about once a second, for display.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace zq
{

/// The session hands it the current game server's host on every update (an empty host when there is no game
/// connection); the thread pings that host, pauses, and pings again. A host change wakes it at once, so the
/// new server is pinged without waiting out the pause; an empty host stops pinging until a host is set.
class PingWorker
{
public:
    /// One blocking round trip to a host in milliseconds; empty when it failed. Runs on the ping thread. It
    /// ends soon, empty, once `stop` is set: stop() waits for it.
    using Prober = std::function<std::optional<std::uint32_t>(const std::string& host, const std::atomic<bool>& stop)>;

    static constexpr std::chrono::milliseconds kDefaultPause{1000};

    /// Starts the thread; throws std::system_error when it cannot. `pause` is the wait after each ping
    /// (one second in the program).
    explicit PingWorker(Prober prober, std::chrono::milliseconds pause = kDefaultPause);
    /// Stops and joins the thread (a ping in progress is told to end first).
    ~PingWorker();
    PingWorker(const PingWorker&) = delete;
    PingWorker& operator=(const PingWorker&) = delete;

    /// Replaces the host and wakes the thread when the text differs; otherwise does nothing.
    void setHost(std::string_view host);
    /// The last measured round trip in milliseconds; 0 until the first answer, kept when pinging stops or
    /// a ping fails. Any thread may read it.
    std::uint32_t lastRoundTrip() const { return mLastRoundTrip.load(std::memory_order_relaxed); }
    /// Stops and joins the thread; later calls do nothing.
    void stop();

private:
    friend struct PingWorkerTestAccess;

    void run();

    Prober mProber;
    std::chrono::milliseconds mPause;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::string mHost;
    std::atomic<bool> mStop{false};
    std::atomic<std::uint32_t> mLastRoundTrip{0};
    std::thread mThread;
};

} // namespace zq
