// The session's quest requests on loopback (enciphered or plain, only with a game connection) and its quest
// stage writing the hero values it keeps and the events the scenes take.
#include "data/ClientInfo.hpp"
#include "net/ServerSession.hpp"
#include "tests/net/QuestTestFrames.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tools/testserver/ServerProtocol.hpp"
#include "tools/testserver/TestServer.hpp"

#include <gtest/gtest.h>

namespace
{

using namespace zq::questframes;
using zq::testserver::Role;
using zq::testserver::TestServer;

// Drives a ServerSession against a game server in the same process and checks both directions of
// its quest traffic. The fixture builds the server's cipher from the same keys and client info the
// session gets, so the two can read each other's frames. One test sends requests over the
// connection and reads them back with their serials. The other needs no connection: it hands
// received frames to handleQuestFamily, then reads the kept values and the queued events.
struct QuestSession
{
    zq::testserver::GameCrypto crypto()
    {
        return {clientToServer, serverToClient, zq::testserver::streamKeyFor(info.keyText, info.serial)};
    }

    zq::SimpleModulusKeys clientToServer = zq::test::testKeys(0);
    zq::SimpleModulusKeys serverToClient = zq::test::testKeys(1);
    zq::ClientInfo info = zq::test::testClientInfo();
    // Members are initialised in the order they are declared, and crypto() reads the keys and info
    // here, so those three must stay above this line.
    TestServer gameServer{Role::GameServer, crypto()};
    zq::ServerSession session{info, clientToServer, serverToClient, 1, "machine"};
};

TEST(QuestSessionTest, questRequestsReachTheGameServer)
{
    QuestSession q;
    // Without a game connection nothing is built or queued: the first frames the server sees are the later ones.
    q.session.requestQuestState();
    q.session.answerQuest(9, 1);
    q.session.addStatPoint(0);

    q.session.connectToGameServer({"127.0.0.1", q.gameServer.port()});
    ASSERT_TRUE(q.gameServer.acceptClient());
    q.session.requestQuestState();
    q.session.answerQuest(7, 1);
    q.session.addStatPoint(2);
    struct Expected
    {
        Bytes frame;
        int serial; // -1: sent plain
    };
    // Serials count the enciphered frames from 0. A 0 on the first frame shows that the calls made
    // before the connection used none up, and the 7 in the second shows that the earlier answer of
    // 9 was not kept.
    const Expected expected[] = {
        {{0xC1, 0x03, 0xA0}, 0},
        {{0xC1, 0x05, 0xA2, 7, 1}, 1},
        {{0xC1, 0x05, 0xF3, 0x06, 2}, -1},
    };
    for (const Expected& e : expected)
    {
        const auto received = q.gameServer.receiveFrame();
        ASSERT_TRUE(received.has_value());
        EXPECT_EQ(received->frame, e.frame);
        EXPECT_EQ(received->serial, e.serial);
    }
}

TEST(QuestSessionTest, questStageKeepsHeroValuesAndQueuesEvents)
{
    QuestSession q;
    EXPECT_TRUE(q.session.handleQuestFamily(Bytes{0xC1, 0x05, 0xF3, 0x20, 0x32}));
    EXPECT_EQ(q.session.hudProgress(), 50u);
    EXPECT_TRUE(q.session.handleQuestFamily(Bytes{0xC1, 10, 0xF3, 0x06, 0x12, 0, 0x2C, 0x01, 0x40, 0x00}));
    EXPECT_EQ(q.session.heroStats().vitality, 1);
    EXPECT_EQ(q.session.heroStats().maxLife, 300);
    EXPECT_EQ(q.session.heroStats().maxAg, 64);
    // 0x1A holds type 0, stat 1 and amount 10, so vitality goes from 1 to 11 and the first counter
    // from 0 to 10.
    EXPECT_TRUE(q.session.handleQuestFamily(Bytes{0xC1, 0x04, 0x2C, 0x1A}));
    EXPECT_EQ(q.session.heroStats().vitality, 11);
    EXPECT_EQ(q.session.statChangePoints()[0], 10);
    EXPECT_TRUE(q.session.handleQuestFamily(Bytes{0xC1, 0x05, 0xA1, 3, 1}));

    Bytes data = c1(50, 0xF3, {0x03});
    // The counters start at bytes 46 and 48, so the 10 counted above is replaced by 0.
    data[48] = 4;
    EXPECT_FALSE(q.session.handleQuestFamily(data)); // character data goes on to the dispatcher
    EXPECT_EQ(q.session.statChangePoints(), (std::array<std::uint16_t, 2>{0, 4}));
    EXPECT_EQ(q.session.hudProgress(), 0u);

    EXPECT_EQ(q.session.pushedEventCount(), 2u) << "the quest stage's events count as pushed";
    const auto events = q.session.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, zq::SessionEventKind::StatChangeResult);
    EXPECT_EQ(events[0].code, 0x1A);
    EXPECT_EQ(events[1].kind, zq::SessionEventKind::QuestStateChange);
    EXPECT_EQ(events[1].questStateChange, (std::array<std::uint8_t, 2>{3, 1}));
}

} // namespace
