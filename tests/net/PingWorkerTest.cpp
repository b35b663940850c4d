// The ping thread with a scripted prober (host changes wake it, an empty host stops it, failures keep the
// last value, a stop ends a ping in progress) and one real echo to 127.0.0.1 where this machine lets us open an
// ICMP socket.
#include "net/PingWorker.hpp"

#include "platform/IcmpEcho.hpp"
#include "tests/net/NetTestWait.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace zq
{
namespace
{

using nettest::waitUntil;

// Records every ping; a ping of a host other than `allowed` counts as a fault. While `gateOpen` is false a
// ping blocks, so the test can change the host while one is in flight.
struct ScriptedProber
{
    std::mutex mutex;
    std::condition_variable gate;
    bool gateOpen = true;
    std::string allowed;
    std::vector<std::string> calls;
    int faults = 0;
    std::map<std::string, std::optional<std::uint32_t>> answers;

    PingWorker::Prober prober()
    {
        return [this](const std::string& host, const std::atomic<bool>& /*stop*/)
        {
            std::unique_lock lock(mutex);
            calls.push_back(host);
            faults += host != allowed ? 1 : 0;
            gate.wait(lock, [this] { return gateOpen; });
            const auto answer = answers.find(host);
            return answer != answers.end() ? answer->second : std::nullopt;
        };
    }

    std::vector<std::string> seen()
    {
        const std::lock_guard lock(mutex);
        return calls;
    }
    void allow(const std::string& host)
    {
        const std::lock_guard lock(mutex);
        allowed = host;
    }
    void setGate(bool open)
    {
        {
            const std::lock_guard lock(mutex);
            gateOpen = open;
        }
        gate.notify_all();
    }
};

TEST(PingWorkerTest, aNewHostIsPingedAtOnceAndTheValueSurvivesFailures)
{
    ScriptedProber script;
    script.answers = {{"first", 7}, {"second", std::nullopt}};
    // A pause far longer than the test: a second ping can only come from a host change waking the thread.
    PingWorker worker(script.prober(), std::chrono::hours(1));
    EXPECT_EQ(worker.lastRoundTrip(), 0u);

    script.allow("first");
    worker.setHost("first");
    ASSERT_TRUE(waitUntil([&] { return worker.lastRoundTrip() == 7; }));
    worker.setHost("first"); // the same host: nothing to do

    script.allow("second");
    worker.setHost("second");
    ASSERT_TRUE(waitUntil([&] { return script.seen().size() == 2; }));
    EXPECT_EQ(script.seen(), (std::vector<std::string>{"first", "second"}));
    // The failed ping left the last measured value in place.
    worker.stop();
    EXPECT_EQ(worker.lastRoundTrip(), 7u);
    EXPECT_EQ(script.faults, 0);
}

TEST(PingWorkerTest, anEmptyHostStopsPingingWithoutWaitingOutThePause)
{
    ScriptedProber script;
    script.answers = {{"server", 3}, {"other", 4}};
    // No pause: the thread pings again and again for as long as it has a host.
    PingWorker worker(script.prober(), std::chrono::milliseconds(0));

    script.allow("server");
    script.setGate(false);
    worker.setHost("server");
    ASSERT_TRUE(waitUntil([&] { return !script.seen().empty(); })); // the first ping is in flight

    script.allow("");
    worker.setHost("");
    script.setGate(true);
    // The in-flight ping finishes; then no ping may go to the old host nor to an empty one.
    ASSERT_TRUE(waitUntil([&] { return worker.lastRoundTrip() == 3; }));

    script.allow("other");
    worker.setHost("other");
    ASSERT_TRUE(waitUntil([&] { return worker.lastRoundTrip() == 4; }));
    worker.stop();
    EXPECT_EQ(script.faults, 0) << "pinged a host that was no longer current";
    EXPECT_EQ(script.seen().front(), "server");
}

TEST(PingWorkerTest, stopsWhileWaitingForAHost)
{
    ScriptedProber script;
    {
        PingWorker worker(script.prober());
    }
    EXPECT_TRUE(script.seen().empty());
}

// A server that drops echo requests leaves every ping waiting out its whole time-out; a program that quits then
// must not wait for it. The ping here ends only when told to stop (or after a minute, which the test then fails).
TEST(PingWorkerTest, stoppingEndsAPingThatWaitsForAnAnswerThatNeverComes)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool inFlight = false;
    bool endedByStop = false;
    PingWorker worker(
        [&](const std::string&, const std::atomic<bool>& stop) -> std::optional<std::uint32_t>
        {
            {
                const std::lock_guard lock(mutex);
                inFlight = true;
            }
            changed.notify_all();
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!stop.load() && std::chrono::steady_clock::now() < limit)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const std::lock_guard lock(mutex);
            endedByStop = stop.load();
            return std::nullopt;
        });
    worker.setHost("silent");
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return inFlight; });
    }
    worker.stop();
    EXPECT_TRUE(endedByStop);
}

TEST(PingWorkerTest, realEchoToTheLoopbackAddress)
{
    if (!platform::icmpAvailable())
    {
        GTEST_SKIP() << "no ICMP socket can be opened here (datagram sockets not allowed for this group, raw "
                        "sockets need the privilege): the real echo is not tried";
    }
    const std::optional<std::uint32_t> roundTrip = platform::icmpPing("127.0.0.1", 1000);
    ASSERT_TRUE(roundTrip.has_value());
    EXPECT_LT(*roundTrip, 1000u);
    // Told to stop, it waits no longer for the answer, which the loopback address would give at once.
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(platform::icmpPing("127.0.0.1", 60000, &stop).has_value());
}

} // namespace
} // namespace zq
