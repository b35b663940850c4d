// The connection against the loopback test server: framing over real reads, failures and their texts,
// back-pressure, and the order and offsets of what is sent.
#include "net/Connection.hpp"

#include "net/TcpSocket.hpp"
#include "tests/net/NetTestWait.hpp"
#include "tools/testserver/TestServer.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace zq
{

// Reaches the I/O thread's place between taking its wakes and looking at the stop, the stop's two signals, and
// the sockets a connect makes.
struct ConnectionTestAccess
{
    using Hook = void (*)(Connection&);
    static void setWakesTakenHook(Hook hook) { Connection::sWakesTakenHook.store(hook); }
    static void setWakeHook(Hook hook) { Connection::sWakeHook.store(hook); }
    static void setSocketMadeHook(void (*hook)(int fd)) { TcpSocket::sSocketMadeHook.store(hook); }
    static void setConnectTimeout(int milliseconds) { Connection::sConnectTimeoutMs.store(milliseconds); }
    static bool stopping(const Connection& connection) { return connection.mStop.load(); }
    static bool wakePending(const Connection& connection)
    {
        pollfd entry{connection.mWakeFd, POLLIN, 0};
        return ::poll(&entry, 1, 0) > 0;
    }
    static void wake(Connection& connection) { connection.wake(); }
};

namespace
{

// Clears every hook when a test ends, however it ends.
struct Unhook
{
    Unhook() = default;
    Unhook(const Unhook&) = delete;
    Unhook& operator=(const Unhook&) = delete;
    ~Unhook()
    {
        ConnectionTestAccess::setWakesTakenHook(nullptr);
        ConnectionTestAccess::setWakeHook(nullptr);
        ConnectionTestAccess::setSocketMadeHook(nullptr);
        ConnectionTestAccess::setConnectTimeout(Connection::kConnectTimeoutMs);
    }
};

using Bytes = std::vector<std::uint8_t>;
using nettest::takeAtLeast;
using nettest::waitUntil;
using testserver::Role;
using testserver::TestServer;

Bytes c1Frame(std::uint8_t opcode, std::size_t size)
{
    Bytes frame(size, opcode);
    frame[0] = 0xC1;
    frame[1] = static_cast<std::uint8_t>(size);
    return frame;
}

Bytes c2Frame(std::size_t size, std::uint16_t tag = 0)
{
    Bytes frame(size, 0);
    frame[0] = 0xC2;
    frame[1] = static_cast<std::uint8_t>(size >> 8);
    frame[2] = static_cast<std::uint8_t>(size);
    for (std::size_t i = 3; i < size; ++i)
    {
        frame[i] = static_cast<std::uint8_t>(i + tag);
    }
    if (size >= 5)
    {
        frame[3] = static_cast<std::uint8_t>(tag >> 8);
        frame[4] = static_cast<std::uint8_t>(tag);
    }
    return frame;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A connection to a fresh test server, accepted and past its Connected event. The receive tap counts the
// bytes the I/O thread has read, so a test can wait until a chunk has been consumed before sending the next.
struct Linked
{
    explicit Linked(StreamTap sendTap = {})
        : connection("127.0.0.1", server.port(), std::move(sendTap),
                     [this](std::span<std::uint8_t> bytes, std::uint64_t) { received += bytes.size(); })
    {
        accepted = server.acceptClient();
        const std::vector<ConnectionEvent> events = takeAtLeast(connection, 1);
        connected = events.size() == 1 && events[0].kind == ConnectionEventKind::Connected;
    }

    // Sends raw bytes and waits until the client has read all of them.
    bool sendAndWaitRead(const Bytes& bytes)
    {
        const std::uint64_t target = sent += bytes.size();
        return server.sendRaw(bytes) && waitUntil([&] { return received.load() >= target; });
    }

    TestServer server{Role::ConnectServer};
    std::atomic<std::uint64_t> received{0};
    std::uint64_t sent = 0;
    Connection connection;
    bool accepted = false;
    bool connected = false;
};

std::vector<Bytes> framesOf(const std::vector<ConnectionEvent>& events)
{
    std::vector<Bytes> frames;
    for (const ConnectionEvent& event : events)
    {
        EXPECT_EQ(event.kind, ConnectionEventKind::Frame) << event.message;
        frames.push_back(event.frame);
    }
    return frames;
}

TEST(ConnectionTest, framesComeOutWholeWhateverTheReadsCarry)
{
    Linked link;
    ASSERT_TRUE(link.accepted && link.connected);

    // Three frames and the head byte of a fourth in one read; the fourth comes out once its rest arrives.
    const Bytes a = c1Frame(0x01, 3);
    const Bytes b = c2Frame(40, 1);
    const Bytes c = c1Frame(0x02, 255);
    const Bytes d = c1Frame(0x03, 9);
    ASSERT_TRUE(link.sendAndWaitRead(join({a, b, c, Bytes{d[0]}})));
    EXPECT_EQ(framesOf(takeAtLeast(link.connection, 3)), (std::vector<Bytes>{a, b, c}));
    ASSERT_TRUE(link.sendAndWaitRead(Bytes(d.begin() + 1, d.end())));
    EXPECT_EQ(framesOf(takeAtLeast(link.connection, 1)), std::vector<Bytes>{d});

    // A C2 frame whose two length bytes arrive in different reads; the head alone gives nothing.
    const Bytes e = c2Frame(600, 2);
    ASSERT_TRUE(link.sendAndWaitRead(Bytes{e[0]}));
    ASSERT_TRUE(link.sendAndWaitRead(Bytes{e[1]}));
    EXPECT_TRUE(link.connection.takeEvents().empty());
    ASSERT_TRUE(link.sendAndWaitRead(Bytes(e.begin() + 2, e.end())));
    EXPECT_EQ(framesOf(takeAtLeast(link.connection, 1)), std::vector<Bytes>{e});

    // A frame of exactly 16,384 bytes (one whole read), then one that has to span two reads.
    const Bytes f = c2Frame(16384, 3);
    ASSERT_TRUE(link.sendAndWaitRead(f));
    EXPECT_EQ(framesOf(takeAtLeast(link.connection, 1)), std::vector<Bytes>{f});
    const Bytes g = c1Frame(0x04, 5);
    const Bytes h = c2Frame(16384, 4);
    ASSERT_TRUE(link.sendAndWaitRead(join({g, h})));
    EXPECT_EQ(framesOf(takeAtLeast(link.connection, 2)), (std::vector<Bytes>{g, h}));
}

TEST(ConnectionTest, malformedFrameEndsTheConnectionAfterTheFramesBeforeIt)
{
    const struct
    {
        const char* name;
        Bytes bad;
    } cases[] = {
        {"C1 length 1", {0xC1, 0x01}},
        {"C2 length 2", {0xC2, 0x00, 0x02}},
        {"head byte 0x7F", {0x7F, 0x05, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        Linked link;
        ASSERT_TRUE(link.accepted && link.connected) << c.name;
        const Bytes good = c1Frame(0x10, 4);
        ASSERT_TRUE(link.server.sendRaw(join({good, c.bad, c1Frame(0x11, 4)})));
        const std::vector<ConnectionEvent> events = takeAtLeast(link.connection, 2);
        ASSERT_EQ(events.size(), 2u) << c.name;
        EXPECT_EQ(events[0].frame, good) << c.name;
        EXPECT_EQ(events[1].kind, ConnectionEventKind::Closed) << c.name;
        EXPECT_EQ(events[1].message, "broken packet stream") << c.name;
        // The thread has ended: the client's side of the socket is closed, and queued frames go nowhere.
        EXPECT_TRUE(link.server.waitForClientClose()) << c.name;
        link.connection.queueSend(c1Frame(0x12, 3));
        EXPECT_TRUE(link.connection.takeEvents().empty()) << c.name;
    }
    {
        Linked link;
        ASSERT_TRUE(link.accepted && link.connected);
        ASSERT_TRUE(link.server.sendRaw(Bytes{0xC3, 0x02, 0x00}));
        const std::vector<ConnectionEvent> events = takeAtLeast(link.connection, 2);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].frame, (Bytes{0xC3, 0x02}));
        EXPECT_EQ(events[1].message, "broken packet stream") << "a stream may not begin with 0x00";
    }
}

TEST(ConnectionTest, failuresToConnectNameTheHost)
{
    const testserver::RefusingPort refusing;
    const std::uint16_t unusedPort = refusing.port();
    const struct
    {
        std::string host;
        std::uint16_t port;
        std::string message;
    } cases[] = {
        {"127.0.0.1", unusedPort, "cannot connect to 127.0.0.1:" + std::to_string(unusedPort)},
        // Spaces make the name invalid before any resolver query leaves the machine.
        {"no such host", 4000, "cannot resolve no such host"},
        // TCP takes no multicast address: the connect fails at once, after which the socket looks writable
        // with no pending error, as a connected one does.
        {"224.0.0.1", 4000, "cannot connect to 224.0.0.1:4000"},
    };
    for (const auto& c : cases)
    {
        Connection connection(c.host, c.port);
        const std::vector<ConnectionEvent> events = takeAtLeast(connection, 1);
        ASSERT_EQ(events.size(), 1u) << c.host;
        EXPECT_EQ(events[0].kind, ConnectionEventKind::ConnectFailed);
        EXPECT_EQ(events[0].message, c.message);
        connection.queueSend(c1Frame(0x01, 3));
    }
}

TEST(ConnectionTest, connectGivesUpAfterItsTimeOutOrWhenStopped)
{
    // A listener whose accept queue is full drops further handshakes, so a connect to it hangs.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::uint16_t port = ntohs(address.sin_port);
    std::atomic<bool> stop{false};
    std::string error;
    TcpSocket first;
    ASSERT_TRUE(first.connect("127.0.0.1", port, 5000, stop, error)) << error;

    // The time-out is counted in the slices waited: one that counted none would wait until the system gave the
    // handshake up, minutes later. Once the test has seen it overrun, a stop lets it go.
    TcpSocket second;
    std::atomic<bool> overrun{false};
    std::future<bool> attempt =
        std::async(std::launch::async, [&] { return second.connect("127.0.0.1", port, 200, overrun, error); });
    const bool gaveUp = attempt.wait_for(nettest::kPatience) == std::future_status::ready;
    EXPECT_TRUE(gaveUp) << "a connect with a time-out of 200 ms still waits";
    overrun = true;
    EXPECT_FALSE(attempt.get());
    EXPECT_EQ(error, "cannot connect to 127.0.0.1:" + std::to_string(port));
    EXPECT_FALSE(second.isOpen());

    stop = true;
    error.clear();
    EXPECT_FALSE(second.connect("127.0.0.1", port, 5000, stop, error));
    EXPECT_EQ(error, "cannot connect to 127.0.0.1:" + std::to_string(port));

    // A quit while a connection waits for the handshake ends that wait at once, not at the connect's time-out:
    // with the time-out taken away, only the stop can end it.
    const Unhook unhook;
    ConnectionTestAccess::setConnectTimeout(-1);
    static std::atomic<pid_t> connecting{0};
    connecting = 0;
    ConnectionTestAccess::setSocketMadeHook([](int) { connecting = ::gettid(); });
    auto hanging = std::make_unique<Connection>("127.0.0.1", port);
    ASSERT_TRUE(waitUntil([] { return connecting.load() != 0 && nettest::sleepsInPoll(connecting.load()); }));
    std::future<void> quit = std::async(std::launch::async, [&] { hanging.reset(); });
    const bool quitAtOnce = quit.wait_for(nettest::kPatience) == std::future_status::ready;
    EXPECT_TRUE(quitAtOnce) << "the quit waits for the handshake";
    if (!quitAtOnce)
    {
        // Room in the accept queue lets the handshake through, and the thread ends.
        ::close(::accept(listener, nullptr, nullptr));
    }
    quit.get();
    ::close(listener);
}

TEST(ConnectionTest, aSocketConnectedToItselfIsNoServer)
{
    // Bound to a loopback port and connected to that same port, a socket meets itself: what a connect to a
    // port nobody listens on can do when the system picks that very port for its own end.
    const auto boundSocket = [](sockaddr_in& address)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
        return fd;
    };
    sockaddr_in selfAddress{};
    const int self = boundSocket(selfAddress);
    ASSERT_EQ(::connect(self, reinterpret_cast<sockaddr*>(&selfAddress), sizeof(selfAddress)), 0);
    EXPECT_TRUE(TcpSocket::connectedToItself(self));

    sockaddr_in listenAddress{};
    const int listener = boundSocket(listenAddress);
    ASSERT_EQ(::listen(listener, 1), 0);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&listenAddress), sizeof(listenAddress)), 0);
    EXPECT_FALSE(TcpSocket::connectedToItself(client));
    const int unconnected = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_FALSE(TcpSocket::connectedToItself(unconnected));
    for (const int fd : {self, listener, client, unconnected})
    {
        ::close(fd);
    }

    // The connect refuses such a socket: bound (beside a holder that keeps the port from others) to the very port
    // it connects to, it meets itself, and the connection fails as refused rather than report Connected.
    static std::atomic<std::uint16_t> bindTo{0};
    static std::atomic<bool> bound{false};
    const Unhook unhook;
    const int one = 1;
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one), 0);
    sockaddr_in holdAddress{};
    holdAddress.sin_family = AF_INET;
    holdAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t holdSize = sizeof(holdAddress);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&holdAddress), sizeof(holdAddress)), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&holdAddress), &holdSize), 0);
    bindTo = ntohs(holdAddress.sin_port);
    ConnectionTestAccess::setSocketMadeHook(
        [](int fd)
        {
            const int reuse = 1;
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(bindTo.load());
            bound = ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
                    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        });
    {
        Connection connection("127.0.0.1", bindTo.load());
        const std::vector<ConnectionEvent> events = takeAtLeast(connection, 1);
        ASSERT_TRUE(bound.load());
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, ConnectionEventKind::ConnectFailed);
        EXPECT_EQ(events[0].message, "cannot connect to 127.0.0.1:" + std::to_string(bindTo.load()));
    }
    ::close(holder);
}

// Requests are small and each is waited for: a connection sends them at once, without waiting to fill a packet.
TEST(ConnectionTest, aConnectedSocketSendsWithoutDelay)
{
    static std::atomic<int> made{-1};
    made = -1;
    const Unhook unhook;
    ConnectionTestAccess::setSocketMadeHook([](int fd) { made = fd; });
    Linked link;
    ASSERT_TRUE(link.accepted && link.connected);
    int noDelay = 0;
    socklen_t size = sizeof(noDelay);
    ASSERT_EQ(::getsockopt(made.load(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_NE(noDelay, 0);
}

TEST(ConnectionTest, serverClosingEndsTheConnectionWithItsReason)
{
    const struct
    {
        const char* name;
        bool reset;
        const char* message;
    } cases[] = {
        {"orderly close", false, "closed by the server"},
        {"reset", true, "receive failed"},
    };
    for (const auto& c : cases)
    {
        Linked link;
        ASSERT_TRUE(link.accepted && link.connected) << c.name;
        const Bytes last = c1Frame(0x20, 6);
        ASSERT_TRUE(link.sendAndWaitRead(last));
        if (c.reset)
        {
            link.server.resetClient();
        }
        else
        {
            link.server.closeClient();
        }
        const std::vector<ConnectionEvent> events = takeAtLeast(link.connection, 2);
        ASSERT_EQ(events.size(), 2u) << c.name;
        EXPECT_EQ(events[0].frame, last) << c.name;
        EXPECT_EQ(events[1].kind, ConnectionEventKind::Closed) << c.name;
        EXPECT_EQ(events[1].message, c.message) << c.name;
    }
}

TEST(ConnectionTest, peerClosingWhileWeSendEndsWithoutASignal)
{
    Linked link;
    ASSERT_TRUE(link.accepted && link.connected);
    link.server.closeClient();
    // Far more than the socket buffers hold, so the sends are under way when the reset comes back; without
    // MSG_NOSIGNAL the process would die of SIGPIPE here.
    for (int i = 0; i < 512; ++i)
    {
        link.connection.queueSend(c2Frame(32768, static_cast<std::uint16_t>(i)));
    }
    const std::vector<ConnectionEvent> events = takeAtLeast(link.connection, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ConnectionEventKind::Closed);
    EXPECT_TRUE(events[0].message == "send failed" || events[0].message == "closed by the server") << events[0].message;
}

TEST(ConnectionTest, readingStopsWhileSixteenMebibytesWaitAndResumesOnceTaken)
{
    Linked link;
    ASSERT_TRUE(link.accepted && link.connected);
    constexpr std::size_t kFrames = 2000; // about 33 MB: more than the limit plus every socket buffer
    constexpr std::size_t kWeight = 16384 + 64;
    Bytes stream;
    stream.reserve(kFrames * 16384);
    for (std::size_t i = 0; i < kFrames; ++i)
    {
        const Bytes frame = c2Frame(16384, static_cast<std::uint16_t>(i));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    bool sentAll = false;
    std::thread sender([&] { sentAll = link.server.sendRaw(stream, std::chrono::seconds(120)); });

    // The thread must come to a halt on its own while nobody takes events; it then sleeps until they are taken.
    EXPECT_TRUE(waitUntil([&] { return link.connection.backPressurePasses() >= 1; }));
    std::vector<ConnectionEvent> events = link.connection.takeEvents();
    // It reads only while less than the limit waits, and one read of 16 KiB completes at most two frames.
    EXPECT_GE(events.size() * kWeight, Connection::kInboundLimit);
    EXPECT_LT(events.size() * kWeight, Connection::kInboundLimit + 2 * kWeight);

    events = takeAtLeast(link.connection, kFrames, std::move(events));
    sender.join();
    EXPECT_TRUE(sentAll);
    ASSERT_EQ(events.size(), kFrames);
    for (std::size_t i = 0; i < kFrames; ++i)
    {
        ASSERT_EQ(events[i].frame, c2Frame(16384, static_cast<std::uint16_t>(i))) << "frame " << i;
    }
}

// Events that weigh exactly the limit hold reading back, and taking them there wakes the thread, which waits for
// that without a time-out: a strict comparison in either place would read on past the limit, or stop reading for
// good.
TEST(ConnectionTest, eventsOfExactlyTheLimitHoldReadingBackAndTakingThemResumesIt)
{
    Linked link;
    ASSERT_TRUE(link.accepted && link.connected);
    // Frames that weigh 16 KiB each with their 64 bytes, as many as make up the limit.
    constexpr std::size_t kWeight = 16384;
    constexpr std::size_t kFrames = Connection::kInboundLimit / kWeight;
    Bytes stream;
    stream.reserve(kFrames * kWeight);
    for (std::size_t i = 0; i < kFrames; ++i)
    {
        const Bytes frame = c2Frame(kWeight - 64, static_cast<std::uint16_t>(i));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    link.sent = stream.size();
    ASSERT_TRUE(link.server.sendRaw(stream, std::chrono::seconds(120)));
    ASSERT_TRUE(waitUntil([&] { return link.received.load() >= link.sent; }));

    // One more frame waits on the socket; the thread halts instead of reading it.
    const Bytes next = c1Frame(0x50, 8);
    ASSERT_TRUE(link.server.sendRaw(next));
    ASSERT_TRUE(
        waitUntil([&] { return link.connection.backPressurePasses() >= 1 || link.received.load() > link.sent; }));
    EXPECT_EQ(link.received.load(), link.sent) << "read on with the limit's weight untaken";
    EXPECT_EQ(link.connection.takeEvents().size(), kFrames);

    const std::vector<ConnectionEvent> events = takeAtLeast(link.connection, 1);
    ASSERT_EQ(events.size(), 1u) << "taking the events did not wake the halted thread";
    EXPECT_EQ(events[0].frame, next);
}

// An idle connection's thread waits without a time-out; each frame queued later must wake it. Without the
// wake, the frame would wait for a read that never comes and the server's bounded wait would fail.
TEST(ConnectionTest, aFrameQueuedWhileTheThreadWaitsGoesOutAtOnce)
{
    Linked link;
    ASSERT_TRUE(link.accepted && link.connected);
    for (std::uint8_t i = 0; i < 3; ++i)
    {
        const Bytes frame = c1Frame(0x40 + i, 10);
        link.connection.queueSend(frame);
        const auto received = link.server.receiveFrame();
        ASSERT_TRUE(received.has_value()) << "frame " << int{i};
        EXPECT_EQ(received->frame, frame);
    }
}

// The destructor may set the stop and write its wake while the I/O thread is between taking its wakes and looking
// at the stop. Taken first, the wakes leave the destructor's pending and the look sees the stop; looked at first,
// the stop would be missed and its wake taken with the others, and the thread would wait for a wake that never
// comes (a quit or a reconnect that hangs in the join). The hook holds the thread in that very place until the
// destructor has signalled.
TEST(ConnectionTest, aStopSignalledBetweenTheThreadTakingItsWakesAndLookingAtTheStopEndsIt)
{
    static std::atomic<Connection*> held{nullptr};
    static std::atomic<bool> holding{false};
    held = nullptr;
    holding = false;
    const Unhook unhook;
    TestServer server(Role::ConnectServer);
    auto connection = std::make_unique<Connection>("127.0.0.1", server.port());
    Connection* const raw = connection.get();
    ASSERT_TRUE(server.acceptClient());
    const std::vector<ConnectionEvent> events = takeAtLeast(*connection, 1);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].kind, ConnectionEventKind::Connected);

    held = raw;
    ConnectionTestAccess::setWakesTakenHook(
        [](Connection& at)
        {
            if (&at != held.load() || holding.exchange(true))
            {
                return;
            }
            // Until the destructor has set the stop and its wake is pending.
            waitUntil([&] { return ConnectionTestAccess::stopping(at) && ConnectionTestAccess::wakePending(at); });
        });
    connection->queueSend(c1Frame(0x01, 3)); // one more pass, whatever the thread was doing
    ASSERT_TRUE(waitUntil([] { return holding.load(); }));

    std::atomic<bool> destroyed{false};
    std::thread destroyer(
        [&]
        {
            connection.reset();
            destroyed = true;
        });
    const bool ended = waitUntil([&] { return destroyed.load(); }, std::chrono::seconds(10));
    EXPECT_TRUE(ended) << "the thread took the stop's wake and waits for ever";
    if (!ended)
    {
        ConnectionTestAccess::wake(*raw); // lets the hung thread go, so that the test can end
    }
    destroyer.join();
}

// The destructor sets the stop before it wakes the thread: a thread woken first could take the wake, find no stop
// yet and go back to a wait that nothing ends, and the join would hang.
TEST(ConnectionTest, theDestructorSetsTheStopBeforeItWakesTheThread)
{
    static std::atomic<Connection*> watched{nullptr};
    static std::atomic<int> stopAtFirstWake{-1};
    stopAtFirstWake = -1;
    const Unhook unhook;
    auto link = std::make_unique<Linked>();
    ASSERT_TRUE(link->accepted && link->connected);
    Connection* const raw = &link->connection;
    watched = raw;
    ConnectionTestAccess::setWakeHook(
        [](Connection& at)
        {
            int none = -1;
            if (&at == watched.load())
            {
                stopAtFirstWake.compare_exchange_strong(none, ConnectionTestAccess::stopping(at) ? 1 : 0);
            }
        });
    std::atomic<bool> destroyed{false};
    std::thread destroyer(
        [&]
        {
            link.reset();
            destroyed = true;
        });
    if (!waitUntil([&] { return destroyed.load(); }, std::chrono::seconds(10)))
    {
        ConnectionTestAccess::wake(*raw); // the stop is set by now: this wake lets the thread end
    }
    destroyer.join();
    EXPECT_EQ(stopAtFirstWake.load(), 1) << (stopAtFirstWake.load() < 0 ? "no wake" : "woken before the stop was set");
}

// What a program hands over as it ends: a flush waits until the frames queued before it went to the socket (the
// send tap holds the I/O thread before the frame until the test lets it go), so that a connection destroyed right
// after it still delivers them; its deadline bounds the wait for a frame that cannot go; and a connection whose
// thread has ended answers at once.
TEST(ConnectionTest, aFlushWaitsForTheFramesQueuedBeforeItUpToItsDeadline)
{
    using Clock = std::chrono::steady_clock;
    // Lets the held I/O thread go; a test that fails before it does still lets it go, so that the joins end.
    struct LetGo
    {
        std::promise<void> promise;
        bool done = false;
        void go()
        {
            if (!std::exchange(done, true))
            {
                promise.set_value();
            }
        }
        ~LetGo() { go(); }
    };
    auto letGo = std::make_unique<LetGo>();
    const std::shared_future<void> goes = letGo->promise.get_future().share();
    TestServer server(Role::ConnectServer);
    auto connection = std::make_unique<Connection>("127.0.0.1", server.port(),
                                                   [goes](std::span<std::uint8_t>, std::uint64_t) { goes.wait(); });
    std::atomic<bool> returned{false};
    std::future<bool> flushed;
    const std::unique_ptr<LetGo> release = std::move(letGo); // destroyed first of all
    ASSERT_TRUE(server.acceptClient());
    ASSERT_EQ(takeAtLeast(*connection, 1).size(), 1u);
    const Bytes frame = c1Frame(0x30, 12);
    connection->queueSend(frame);

    EXPECT_FALSE(connection->flush(Clock::now() + std::chrono::milliseconds(50)))
        << "the frame is held before the socket: the deadline ends the wait";
    flushed = std::async(std::launch::async,
                         [&]
                         {
                             const bool all = connection->flush(Clock::now() + std::chrono::hours(1));
                             returned = true;
                             return all;
                         });
    // However long it is given, a flush does not come back while its frame is held.
    EXPECT_FALSE(waitUntil([&] { return returned.load(); }, std::chrono::milliseconds(200)));
    release->go();
    EXPECT_TRUE(flushed.get());
    connection.reset();
    const auto received = server.receiveFrame();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->frame, frame);

    const testserver::RefusingPort refusing;
    Connection refused("127.0.0.1", refusing.port());
    ASSERT_EQ(takeAtLeast(refused, 1).size(), 1u);
    refused.queueSend(c1Frame(0x01, 3));
    EXPECT_FALSE(refused.flush(Clock::now() + std::chrono::hours(1))) << "an ended thread sends nothing more";
}

TEST(ConnectionTest, framesQueuedBeforeConnectGoOutInOrderAndTheTapSeesRunningOffsets)
{
    std::mutex mutex;
    std::vector<std::uint64_t> offsets;
    TestServer server(Role::ConnectServer);
    Connection connection("127.0.0.1", server.port(),
                          [&](std::span<std::uint8_t>, std::uint64_t offset)
                          {
                              std::lock_guard lock(mutex);
                              offsets.push_back(offset);
                          });
    std::vector<Bytes> frames;
    std::vector<std::uint64_t> expectedOffsets;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < 60; ++i)
    {
        frames.push_back(c1Frame(static_cast<std::uint8_t>(i), 3 + (i * 37) % 200));
        expectedOffsets.push_back(total);
        total += frames.back().size();
        connection.queueSend(frames.back());
    }
    ASSERT_TRUE(server.acceptClient());
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        const auto received = server.receiveFrame();
        ASSERT_TRUE(received.has_value()) << "frame " << i;
        EXPECT_EQ(received->frame, frames[i]) << "frame " << i;
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(offsets, expectedOffsets);
}

} // namespace
} // namespace zq
