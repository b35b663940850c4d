// The session core against loopback connect and game servers: the send path with its serials, the receive
// path, the address request's schedule on an injected clock, and the events for lost connections.
#include "net/ServerSession.hpp"

#include "core/Constants.hpp"
#include "data/ClientInfo.hpp"
#include "tests/net/NetTestWait.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tools/testkit/CipherKeyGenerator.hpp"
#include "tools/testserver/ServerProtocol.hpp"
#include "tools/testserver/TestServer.hpp"
#include "tools/testserver/WorldMessages.hpp"

#include <gtest/gtest.h>

namespace zq
{
namespace
{

using Bytes = std::vector<std::uint8_t>;
using nettest::waitUntil;
using testserver::Role;
using testserver::TestServer;

Bytes request(std::uint8_t opcode, std::size_t size)
{
    Bytes frame(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        frame[i] = static_cast<std::uint8_t>(i * 29 + opcode);
    }
    frame[0] = 0xC1;
    frame[1] = static_cast<std::uint8_t>(size);
    frame[2] = opcode;
    return frame;
}

Bytes addressRequest(std::uint16_t code)
{
    return {0xC1, 0x06, 0xF4, 0x03, static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8)};
}

// A session wired to a connect server and a game server on loopback, sharing the client information, key sets
// and stream key the way a real installation's data would.
struct Harness
{
    Harness() { info.connectPort = connectServer.port(); }

    testserver::GameCrypto crypto()
    {
        return {clientToServer, serverToClient, testserver::streamKeyFor(info.keyText, info.serial)};
    }

    ServerAddress gameAddress() const { return {"127.0.0.1", gameServer.port()}; }

    // Runs updates with a fixed clock until `condition` holds; the collected events go to `events`.
    bool pumpUntil(const std::function<bool()>& condition, std::uint64_t now = 0)
    {
        return waitUntil(
            [&]
            {
                session.update(now);
                for (SessionEvent& event : session.takeEvents())
                {
                    events.push_back(std::move(event));
                }
                return condition();
            });
    }

    SimpleModulusKeys clientToServer = testkit::generateKeySet(31);
    SimpleModulusKeys serverToClient = testkit::generateKeySet(32);
    ClientInfo info = test::testClientInfo();
    TestServer connectServer{Role::ConnectServer};
    TestServer gameServer{Role::GameServer, crypto()};
    ServerSession session{info, clientToServer, serverToClient, 1, "machine"};
    std::vector<SessionEvent> events;
};

TEST(ServerSessionTest, requestsGoOutTransformedWithSerialsOnEncipheredOnesOnly)
{
    Harness h;
    // Nothing to send to yet: dropped without a word.
    h.session.sendPacket(request(0x10, 8), true);
    h.session.update(0);
    EXPECT_TRUE(h.session.takeEvents().empty());

    h.session.connectToGameServer(h.gameAddress());
    ASSERT_TRUE(h.gameServer.acceptClient());
    EXPECT_EQ(h.session.gameAddress(), h.gameAddress());

    struct Sent
    {
        Bytes frame;
        bool encrypt;
        int serial;
    };
    std::vector<Sent> sent = {
        {request(0x20, 4), true, 0},   {request(0x21, 49), true, 1},  {request(0x22, 3), false, -1},
        {request(0x23, 185), true, 2}, {request(0x24, 186), true, 3}, {request(0x25, 255), false, -1},
        {request(0xF1, 12), true, 4},
    };
    for (int serial = 5; serial < 256; ++serial)
    {
        sent.push_back({request(0x30, 5 + serial % 40), true, serial});
    }
    sent.push_back({request(0x31, 6), true, 0}); // wrapped
    sent.push_back({request(0x32, 6), false, -1});
    sent.push_back({request(0x33, 6), true, 1});
    for (const Sent& s : sent)
    {
        h.session.sendPacket(s.frame, s.encrypt);
    }
    for (std::size_t i = 0; i < sent.size(); ++i)
    {
        const auto received = h.gameServer.receiveFrame();
        ASSERT_TRUE(received.has_value()) << "request " << i;
        EXPECT_EQ(received->serial, sent[i].serial) << "request " << i;
        EXPECT_EQ(received->frame, sent[i].frame) << "request " << i;
    }

    // A new game connection starts counting again.
    h.session.connectToGameServer(h.gameAddress());
    ASSERT_TRUE(h.gameServer.acceptClient());
    h.session.sendPacket(request(0x40, 7), true);
    const auto first = h.gameServer.receiveFrame();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->serial, 0);
    EXPECT_EQ(first->frame, request(0x40, 7));
}

TEST(ServerSessionTest, receivedFramesAreDecodedAndBrokenOnesDroppedWithoutClosing)
{
    Harness h;
    h.session.connectToGameServer(h.gameAddress());
    ASSERT_TRUE(h.gameServer.acceptClient());
    ASSERT_TRUE(h.gameServer.sendFrame(request(0x7A, 30), std::uint8_t{41}));
    ASSERT_TRUE(h.pumpUntil([&] { return h.session.expectedReceiveSerial() == 42; }));

    // Opcodes 0x7A-0x7E belong to no server message, so these frames make no event once decoded.
    // A C3 frame whose check byte is damaged, then a plain frame, then a good C3 frame: only the damaged one is
    // lost, and the connection stays open.
    Bytes damaged = testserver::encipherFrame(request(0x7B, 20), 77, h.serverToClient);
    damaged.back() ^= 0x01;
    testserver::streamToClient(h.crypto().streamKey, damaged);
    ASSERT_TRUE(h.gameServer.sendRaw(damaged));
    ASSERT_TRUE(h.gameServer.sendFrame(request(0x7C, 10)));
    ASSERT_TRUE(h.gameServer.sendFrame(request(0x7D, 200), std::uint8_t{99}));
    ASSERT_TRUE(h.pumpUntil([&] { return h.session.expectedReceiveSerial() == 100; }));
    EXPECT_TRUE(h.events.empty());
    EXPECT_TRUE(h.session.hasGameServer());

    h.session.connectToGameServer(h.gameAddress());
    EXPECT_EQ(h.session.expectedReceiveSerial(), 0);
}

// A scene that takes its events slowly holds the session back: while the untaken events came from the limit's
// bytes, received frames wait (in the session, then in the connection) instead of piling up as events, and
// once taken they follow in their order, the loss of the connection last.
TEST(ServerSessionTest, untakenEventsHoldReceivedFramesBackInOrderUntilTaken)
{
    Harness h;
    h.session.connectToGameServer(h.gameAddress());
    ASSERT_TRUE(h.gameServer.acceptClient());
    constexpr int kLines = 5000;
    const auto line = [](int i) { return "line " + std::to_string(i) + std::string(40, '.'); };
    for (int i = 0; i < kLines; ++i)
    {
        ASSERT_TRUE(h.gameServer.sendFrame(testserver::chatFrame("Speaker", line(i))));
    }
    h.gameServer.closeClient();

    // The events that reach the limit, each frame weighing 64 bytes more, after the connection's Connected.
    std::uint64_t weight = 64;
    std::size_t held = 0;
    for (; weight < constants::kSessionUntakenLimit; ++held)
    {
        weight += testserver::chatFrame("Speaker", line(static_cast<int>(held))).size() + 64;
    }
    ASSERT_LT(held, static_cast<std::size_t>(kLines));
    ASSERT_TRUE(waitUntil(
        [&]
        {
            h.session.update(0);
            return h.session.pendingEvents().size() >= held;
        }));
    for (int i = 0; i < 20; ++i)
    {
        h.session.update(0);
    }
    EXPECT_EQ(h.session.pendingEvents().size(), held);
    EXPECT_TRUE(h.session.hasGameServer()) << "the loss waits behind the held frames";

    ASSERT_TRUE(h.pumpUntil([&] { return !h.session.hasGameServer(); }));
    ASSERT_EQ(h.events.size(), static_cast<std::size_t>(kLines) + 1);
    for (int i = 0; i < kLines; ++i)
    {
        ASSERT_EQ(h.events[static_cast<std::size_t>(i)].chatText, line(i));
    }
    EXPECT_EQ(h.events.back().kind, SessionEventKind::ConnectionLost);
    EXPECT_EQ(h.session.pushedEventCount(), static_cast<std::uint64_t>(kLines) + 1);
}

TEST(ServerSessionTest, addressRequestIsResentEveryThreeSecondsAndTimesOutAtFifteen)
{
    // The second start puts the fifteen seconds across the wrap of the 32-bit clock.
    for (const std::uint64_t start : {std::uint64_t{1000}, std::uint64_t{0xFFFFFC18u}, std::uint64_t{0x1FFFFFFF0ull}})
    {
        Harness h;
        h.session.connectToConnectServer();
        ASSERT_TRUE(h.connectServer.acceptClient());
        h.session.update(start);
        h.session.requestServerAddress(0x0102);
        EXPECT_TRUE(h.session.addressPending());

        const std::pair<std::uint32_t, bool> steps[] = {
            {1000, false},  {2999, false}, {3000, true},   {5999, false},  {6000, true},   {9000, true},
            {11999, false}, {12000, true}, {14999, false}, {15000, false}, {18000, false}, {60000, false},
        };
        int sends = 1;
        for (const auto& [offset, resend] : steps)
        {
            h.session.update(start + offset);
            sends += resend ? 1 : 0;
            const std::vector<SessionEvent> events = h.session.takeEvents();
            if (offset == 15000)
            {
                ASSERT_EQ(events.size(), 1u) << start;
                EXPECT_EQ(events[0].kind, SessionEventKind::ServerAddressTimeout);
                EXPECT_EQ(events[0].code, 0);
                EXPECT_TRUE(events[0].text.empty());
                EXPECT_FALSE(h.session.addressPending());
            }
            else
            {
                EXPECT_TRUE(events.empty()) << start << "+" << offset;
            }
        }
        // Frames arrive in order: the request and exactly its four resends, then the marker request.
        h.session.requestServerAddress(0x0999);
        for (int i = 0; i < sends; ++i)
        {
            const auto received = h.connectServer.receiveFrame();
            ASSERT_TRUE(received.has_value()) << start;
            EXPECT_EQ(received->frame, addressRequest(0x0102)) << start << " frame " << i;
        }
        EXPECT_EQ(sends, 5);
        const auto marker = h.connectServer.receiveFrame();
        ASSERT_TRUE(marker.has_value());
        EXPECT_EQ(marker->frame, addressRequest(0x0999));
    }

    // Without a connect-server connection there is nothing to ask.
    Harness h;
    h.session.requestServerAddress(0x0102);
    EXPECT_FALSE(h.session.addressPending());
}

TEST(ServerSessionTest, lostConnectionsBecomeEventsWithTheConnectionsText)
{
    const testserver::RefusingPort refusing;
    const std::uint16_t nowhere = refusing.port();
    const std::string refused = "cannot connect to 127.0.0.1:" + std::to_string(nowhere);
    enum class Setup
    {
        ConnectServerUnreachable,
        ConnectServerCloses,
        ConnectServerClosesBesideAGameConnection,
        GameServerUnreachable,
        GameServerCloses,
        GameServerResets,
    };
    const struct
    {
        const char* name;
        Setup setup;
        SessionEventKind kind;
        std::string text;
    } cases[] = {
        {"connect server unreachable", Setup::ConnectServerUnreachable, SessionEventKind::ConnectServerFailed, refused},
        {"connect server closes", Setup::ConnectServerCloses, SessionEventKind::ConnectServerClosed,
         "closed by the server"},
        {"game server unreachable", Setup::GameServerUnreachable, SessionEventKind::GameServerFailed, refused},
        {"game server closes", Setup::GameServerCloses, SessionEventKind::ConnectionLost, "closed by the server"},
        {"game server resets", Setup::GameServerResets, SessionEventKind::ConnectionLost, "receive failed"},
    };
    for (const auto& c : cases)
    {
        Harness h;
        switch (c.setup)
        {
        case Setup::ConnectServerUnreachable:
            h.info.connectPort = nowhere;
            h.session.connectToConnectServer();
            break;
        case Setup::ConnectServerCloses:
        case Setup::ConnectServerClosesBesideAGameConnection:
            h.session.connectToConnectServer();
            ASSERT_TRUE(h.connectServer.acceptClient());
            h.connectServer.closeClient();
            break;
        case Setup::GameServerUnreachable:
            h.session.connectToGameServer({"127.0.0.1", nowhere});
            break;
        case Setup::GameServerCloses:
        case Setup::GameServerResets:
            h.session.connectToGameServer(h.gameAddress());
            ASSERT_TRUE(h.gameServer.acceptClient());
            if (c.setup == Setup::GameServerResets)
            {
                // A reset that overtakes the handshake's completion on our side would read as a failed
                // connect, so first see a frame arrive.
                ASSERT_TRUE(h.gameServer.sendFrame(request(0x7E, 8), std::uint8_t{5}));
                ASSERT_TRUE(h.pumpUntil([&] { return h.session.expectedReceiveSerial() == 6; }));
                h.gameServer.resetClient();
            }
            else
            {
                h.gameServer.closeClient();
            }
            break;
        }
        ASSERT_TRUE(h.pumpUntil([&] { return !h.events.empty(); })) << c.name;
        ASSERT_EQ(h.events.size(), 1u) << c.name;
        EXPECT_EQ(h.events[0].kind, c.kind) << c.name;
        EXPECT_EQ(h.events[0].code, 0) << c.name;
        EXPECT_EQ(h.events[0].text, c.text) << c.name;
        EXPECT_FALSE(h.session.hasConnectServer()) << c.name;
        EXPECT_FALSE(h.session.hasGameServer()) << c.name;
        EXPECT_FALSE(h.session.joined() || h.session.loggedIn()) << c.name;
        // Taken events are not handed out again.
        h.session.update(0);
        EXPECT_TRUE(h.session.takeEvents().empty()) << c.name;
    }

    // The connect server closing while a game connection exists is no news for the scenes.
    Harness h;
    h.session.connectToGameServer(h.gameAddress());
    ASSERT_TRUE(h.gameServer.acceptClient());
    h.session.connectToConnectServer();
    ASSERT_TRUE(h.connectServer.acceptClient());
    h.connectServer.closeClient();
    ASSERT_TRUE(h.pumpUntil([&] { return !h.session.hasConnectServer(); }));
    EXPECT_TRUE(h.events.empty());
    EXPECT_TRUE(h.session.hasGameServer());

    // A disconnect destroys both connections and keeps what was pending.
    h.session.pushEvent({SessionEventKind::GameServerFailed, 0, "kept"});
    h.session.disconnect();
    EXPECT_FALSE(h.session.hasGameServer());
    EXPECT_TRUE(h.gameServer.waitForClientClose());
    const std::vector<SessionEvent> kept = h.session.takeEvents();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].text, "kept");
}

} // namespace
} // namespace zq
