// The ping thread with a scripted prober (host changes wake it, an empty host stops it, failures keep the
// last value, a stop ends a ping in progress), the echo over a UDP socket with the test as the host (the reply it
// takes, and a stop that ends its wait), and one real echo to 127.0.0.1 where this machine lets us open an ICMP
// socket.
#include "net/PingWorker.hpp"

#include "platform/IcmpEcho.hpp"
#include "platform/UniqueFd.hpp"
#include "tests/net/NetTestWait.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zq
{

// Holds the worker's lock and reads its stop.
struct PingWorkerTestAccess
{
    static std::mutex& mutex(PingWorker& worker) { return worker.mMutex; }
    static bool stopping(const PingWorker& worker) { return worker.mStop.load(); }
};

namespace
{

using nettest::sleepsInPoll;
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

// The stop is set under the worker's lock. Set without it, it could fall between the thread's look at the stop and
// its wait, and the wake after it would come before anyone waits for it: the thread would wait for ever, and so
// would the quit that joins it. So while the test holds the lock, a stop on its way must wait for it.
TEST(PingWorkerTest, theStopIsSetUnderTheLock)
{
    ScriptedProber script;
    PingWorker worker(script.prober());
    std::atomic<pid_t> stopper{0};
    std::future<void> stopped;
    {
        const std::lock_guard lock(PingWorkerTestAccess::mutex(worker));
        stopped = std::async(std::launch::async,
                             [&]
                             {
                                 stopper = ::gettid();
                                 worker.stop();
                             });
        // It sleeps on the lock; had it set the stop without the lock, it would sleep in the join instead.
        ASSERT_TRUE(waitUntil([&] { return stopper.load() != 0 && nettest::sleepsOnAFutex(stopper.load()); }));
        EXPECT_FALSE(PingWorkerTestAccess::stopping(worker)) << "the stop was set without the lock";
    }
    stopped.get();
    EXPECT_TRUE(PingWorkerTestAccess::stopping(worker));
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

// A UDP socket on a loopback address (127.0.0.1 unless told) with a port of its own: the echo's socket, or the host
// that answers it.
struct LoopbackSocket
{
    explicit LoopbackSocket(in_addr_t host = INADDR_LOOPBACK) : fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(host);
        socklen_t size = sizeof(address);
        bound = fd.valid() && ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), size) == 0 &&
                ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) == 0;
    }

    /// The next datagram, waiting at most the tests' patience; empty when none came.
    std::vector<std::uint8_t> receive(sockaddr_in& from) const
    {
        pollfd entry{fd.get(), POLLIN, 0};
        std::vector<std::uint8_t> bytes(1024);
        socklen_t size = sizeof(from);
        const auto patience = std::chrono::duration_cast<std::chrono::milliseconds>(nettest::kPatience);
        if (::poll(&entry, 1, static_cast<int>(patience.count())) != 1)
        {
            return {};
        }
        const ssize_t n =
            ::recvfrom(fd.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return bytes;
    }

    void send(const std::vector<std::uint8_t>& bytes, const sockaddr_in& to) const
    {
        ::sendto(fd.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }

    platform::UniqueFd fd;
    sockaddr_in address{};
    bool bound = false;
};

// The echo request as a host would answer it: type 0, the rest as asked.
std::vector<std::uint8_t> echoReply(std::vector<std::uint8_t> request)
{
    request[0] = 0;
    return request;
}

// Three times the tests' patience: an echo that ends within the patience ended by its reply or its stop flag.
constexpr int kEchoTimeoutMs = 3 * static_cast<int>(std::chrono::milliseconds(nettest::kPatience).count());

std::uint16_t sequenceOf(const std::vector<std::uint8_t>& message)
{
    return static_cast<std::uint16_t>(message[6] << 8 | message[7]);
}

std::vector<std::uint8_t> withSequence(std::vector<std::uint8_t> message, std::uint16_t sequence)
{
    message[6] = static_cast<std::uint8_t>(sequence >> 8);
    message[7] = static_cast<std::uint8_t>(sequence);
    return message;
}

// A pinger and a host on loopback, with echoes started on a thread of their own whose id the tests watch.
class EchoTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(pinger.bound && host.bound); }

    void startEcho()
    {
        echo = std::async(std::launch::async,
                          [this]
                          {
                              echoThread = ::gettid();
                              return platform::echoOverSocket(pinger.fd.get(), false, host.address, kEchoTimeoutMs);
                          });
    }

    // The bytes waiting to be read on the pinger's socket.
    int queued() const
    {
        int bytes = -1;
        return ::ioctl(pinger.fd.get(), FIONREAD, &bytes) == 0 ? bytes : -1;
    }

    // The running echo read everything that waited for it and sleeps in poll() again, not ended.
    bool passesOver()
    {
        const auto ended = [this] { return echo.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        return waitUntil([&] { return ended() || (queued() == 0 && sleepsInPoll(echoThread.load())); }) && !ended();
    }

    LoopbackSocket pinger;
    LoopbackSocket host;
    std::atomic<pid_t> echoThread{0};
    std::future<std::optional<std::uint32_t>> echo;
    sockaddr_in from{};
};

TEST_F(EchoTest, theEchoTakesOnlyTheHostsReplyToItsOwnRequest)
{
    startEcho();
    const std::vector<std::uint8_t> first = host.receive(from);
    ASSERT_EQ(first.size(), 40u) << "8 header bytes and 32 of payload";
    EXPECT_EQ(first[0], 8) << "an echo request";
    EXPECT_EQ(std::string(first.begin() + 8, first.begin() + 19), "Data Buffer");
    host.send(echoReply(first), from);
    EXPECT_TRUE(echo.get().has_value());

    // The first echo's reply once more, late, is waiting when the next echo begins: it reads it and waits on.
    host.send(echoReply(first), from);
    ASSERT_TRUE(waitUntil([&] { return queued() > 0; }));
    startEcho();
    const std::vector<std::uint8_t> second = host.receive(from);
    ASSERT_EQ(second.size(), 40u);
    const bool passedOver = passesOver();
    host.send(echoReply(second), from);
    EXPECT_TRUE(passedOver) << "took the reply to another echo";
    EXPECT_TRUE(echo.get().has_value()) << "its own reply";

    // Another address (127.0.0.2) answers the next echo's request word for word before the host does: the echo
    // passes over it too. Each echo takes the next sequence number, so that reply can wait before the request.
    const LoopbackSocket stranger(INADDR_LOOPBACK + 1);
    ASSERT_TRUE(stranger.bound);
    const std::vector<std::uint8_t> forged =
        withSequence(echoReply(second), static_cast<std::uint16_t>(sequenceOf(second) + 1));
    stranger.send(forged, pinger.address);
    ASSERT_TRUE(waitUntil([&] { return queued() > 0; }));
    startEcho();
    const std::vector<std::uint8_t> third = host.receive(from);
    ASSERT_EQ(third.size(), 40u);
    ASSERT_EQ(sequenceOf(third), sequenceOf(forged)) << "the stranger answers this request";
    const bool ignoredStranger = passesOver();
    host.send(echoReply(third), from);
    EXPECT_TRUE(ignoredStranger) << "took a reply from another address";
    EXPECT_TRUE(echo.get().has_value()) << "the host's reply";

    // The host sends the next request back as it will come, an echo request (type 8) and no reply: the echo passes
    // over it too.
    const std::vector<std::uint8_t> mirrored = withSequence(third, static_cast<std::uint16_t>(sequenceOf(third) + 1));
    host.send(mirrored, pinger.address);
    ASSERT_TRUE(waitUntil([&] { return queued() > 0; }));
    startEcho();
    const std::vector<std::uint8_t> fourth = host.receive(from);
    ASSERT_EQ(fourth.size(), 40u);
    ASSERT_EQ(sequenceOf(fourth), sequenceOf(mirrored));
    const bool passedOverRequest = passesOver();
    host.send(echoReply(fourth), from);
    EXPECT_TRUE(passedOverRequest) << "took a message of another type than a reply";
    EXPECT_TRUE(echo.get().has_value()) << "the host's reply";
}

// Each echo takes the next sequence number, carried in both bytes, and takes as its reply only one whose two bytes
// both match: a late reply to the echo 256 before has the same low byte.
TEST_F(EchoTest, theEchoSequenceCountsInBothBytesAndTheReplyMustMatchBoth)
{
    // Echoes answered at once until the low byte has wrapped (within 257 of them, wherever the count stood).
    std::optional<std::uint16_t> last;
    bool wrapped = false;
    while (!wrapped)
    {
        startEcho();
        const std::vector<std::uint8_t> request = host.receive(from);
        ASSERT_EQ(request.size(), 40u);
        host.send(echoReply(request), from);
        ASSERT_TRUE(echo.get().has_value());
        const std::uint16_t sequence = sequenceOf(request);
        if (last)
        {
            ASSERT_EQ(sequence, static_cast<std::uint16_t>(*last + 1));
            wrapped = (sequence & 0xFF) == 0;
        }
        last = sequence;
    }

    // A reply to the next echo's number in its low byte only waits before its request: the echo passes over it.
    const auto next = static_cast<std::uint16_t>(*last + 1);
    host.send(withSequence(std::vector<std::uint8_t>(40, 0), static_cast<std::uint16_t>(next ^ 0x0100)),
              pinger.address);
    ASSERT_TRUE(waitUntil([&] { return queued() > 0; }));
    startEcho();
    const std::vector<std::uint8_t> request = host.receive(from);
    ASSERT_EQ(request.size(), 40u);
    ASSERT_EQ(sequenceOf(request), next);
    const bool passedOver = passesOver();
    host.send(echoReply(request), from);
    EXPECT_TRUE(passedOver) << "took a reply whose sequence differs in its high byte";
    EXPECT_TRUE(echo.get().has_value()) << "its own reply";
}

// The program's quit joins the ping thread; an echo that a server never answers must not hold it up.
TEST(PingWorkerTest, stoppingEndsAnEchoWaitingForAReplyThatNeverComes)
{
    const LoopbackSocket pinger;
    const LoopbackSocket host;
    ASSERT_TRUE(pinger.bound && host.bound);
    std::atomic<pid_t> pingThread{0};
    PingWorker worker(
        [&](const std::string&, const std::atomic<bool>& stop)
        {
            pingThread = ::gettid();
            return platform::echoOverSocket(pinger.fd.get(), false, host.address, kEchoTimeoutMs, &stop);
        },
        std::chrono::hours(1));
    worker.setHost("silent");
    sockaddr_in from{};
    const std::vector<std::uint8_t> request = host.receive(from);
    ASSERT_EQ(request.size(), 40u);
    // Stopped while it sleeps in poll(), the echo can end its wait by nothing but its own look at the flag, which it
    // takes only between slices of the wait.
    ASSERT_TRUE(waitUntil([&] { return sleepsInPoll(pingThread.load()); })) << "the echo never waited for its reply";

    std::future<void> stopped = std::async(std::launch::async, [&] { worker.stop(); });
    const bool ended = stopped.wait_for(nettest::kPatience) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the stop left the echo waiting for its reply";
    if (!ended)
    {
        host.send(echoReply(request), from); // the reply ends the wait, so that the thread can be joined
    }
    stopped.get();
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
