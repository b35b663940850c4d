// The session's world requests against a loopback game server: each sender puts exactly its builder's frames
// on the wire, in order, with send serials only on the enciphered ones; without a game connection nothing
// goes anywhere.
#include "data/ClientInfo.hpp"
#include "net/ActionRequests.hpp"
#include "net/ItemRequests.hpp"
#include "net/NpcRequests.hpp"
#include "net/ServerSession.hpp"
#include "net/SocialRequests.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tools/testserver/ServerProtocol.hpp"
#include "tools/testserver/TestServer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace zq
{
namespace
{

using testserver::Role;
using testserver::TestServer;

// A loopback game server and a client session built from the same keys and client info, so that
// each can read the other. The members are initialised in declaration order: the server's
// initialiser calls crypto(), which reads both key sets and the client info, so these must stay
// declared above it.
struct RequestHarness
{
    // Runs while the harness is still being constructed, so it may only use members declared
    // before gameServer. The stream key is derived from the same client info the session receives.
    testserver::GameCrypto crypto()
    {
        return {clientToServer, serverToClient, testserver::streamKeyFor(info.keyText, info.serial)};
    }

    // Connects first, then has the server accept, so the test holds both ends before anything is
    // sent. It can be called again after a disconnect. A failed ASSERT here leaves only this
    // function: the test is marked failed but its body goes on.
    void connect()
    {
        session.connectToGameServer({"127.0.0.1", gameServer.port()});
        ASSERT_TRUE(gameServer.acceptClient());
    }

    // Each direction has its own key set, and both ends are given them in the same order, client
    // to server first. Swapped sets could not go unnoticed, as they are generated from different
    // arguments.
    SimpleModulusKeys clientToServer = test::testKeys(0);
    SimpleModulusKeys serverToClient = test::testKeys(1);
    ClientInfo info = test::testClientInfo();
    TestServer gameServer{Role::GameServer, crypto()};
    ServerSession session{info, clientToServer, serverToClient, 1, "machine"};
};

// How a window hands a built packet to the session.
void handOver(ServerSession& session, const OutgoingPacket& packet)
{
    // The builder's own encrypt flag is passed on, so whether the frame is enciphered is decided
    // where the packet is built and not by the caller.
    session.sendPacket(packet.bytes, packet.encrypt);
}

// One sender call paired with the frames it must cause. The call takes the session as a parameter,
// so the same table serves both the connected and the unconnected test.
struct SenderCase
{
    const char* name;
    std::function<void(ServerSession&)> send;
    std::vector<OutgoingPacket> frames; // what must arrive, in order
};

// The path cells are (10,10), (11,10) and (12,11), read pairwise from the two arrays, which must
// therefore stay equally long. These values live at namespace scope so that the table's lambdas
// can use them without capturing anything.
const std::uint8_t kPathX[] = {10, 11, 12};
const std::uint8_t kPathY[] = {10, 10, 11};
// 300 is 0x012C and needs both bytes, so a lost or swapped byte would show. 0x7FFF has all fifteen
// low bits set.
const std::uint16_t kTargets[] = {300, 2, 0x7FFF};
const std::array<std::uint8_t, 4> kItem = {0x13, 0x37, 0x00, 0xFF};
const std::array<std::uint8_t, kOptionBlockBytes> kBlock = {0,   1,   2, 255, 255, 255, 255, 255,
                                                            255, 255, 5, 1,   2,   3,   0x47};
// Sender and builder get the same 200 characters, so the case checks that they agree on a long
// line, not what length results.
const std::string kLongLine(200, 'x');

// Most expected frames come from the builder called with the sender's own arguments, so the table
// checks what the session passes on, not the byte layouts. Some cases pin a conversion: attack
// becomes a position frame followed by the hit, quest step 0x1203 arrives as 3 in a teleport
// window move, and the accept number travels as a move request.
std::vector<SenderCase> senderCases()
{
    // A local array, so the guild create case captures it by value: its lambda runs after this
    // function has returned, when a reference would dangle.
    PackedGuildMark mark{};
    mark[0] = 0x12;
    return {
        {"walk", [](ServerSession& s) { s.walk(kPathX, kPathY, 12, 12); }, {buildWalk(kPathX, kPathY, 12, 12)}},
        {"position", [](ServerSession& s) { s.sendPosition(5, 6, 4); }, {buildPosition(5, 6, 4)}},
        {"cell", [](ServerSession& s) { s.sendCell(7, 8); }, {buildCell(7, 8)}},
        {"attack sends the stance first",
         [](ServerSession& s) { s.attack(5, 6, 300, 3); },
         {buildPosition(5, 6, 3), buildAttackHit(300, 3)}},
        {"action", [](ServerSession& s) { s.sendAction(2, 102); }, {buildAction(2, 102)}},
        {"skill", [](ServerSession& s) { s.castSkill(9, 300); }, {buildCastSkill(9, 300)}},
        {"skill at",
         [](ServerSession& s) { s.castSkillAt(24, 1, 2, 3, 4, 5, 300); },
         {buildCastSkillAt(24, 1, 2, 3, 4, 5, 300)}},
        {"area skill",
         [](ServerSession& s) { s.castAreaSkill(5, 20, 30, 7, kTargets); },
         {buildCastAreaSkill(5, 20, 30, 7, kTargets)}},
        {"teleport", [](ServerSession& s) { s.teleport(0, 40, 50); }, {buildTeleport(0, 40, 50)}},
        {"ally teleport", [](ServerSession& s) { s.sendTeleportAlly(300, 5, 6); }, {buildTeleportAlly(300, 5, 6)}},
        {"chat", [](ServerSession& s) { s.chat("Hero", kLongLine); }, {buildChat("Hero", kLongLine)}},
        {"whisper", [](ServerSession& s) { s.whisper("Friend", "hi"); }, {buildWhisper("Friend", "hi")}},
        {"move item",
         [](ServerSession& s) { s.moveItem(0, 12, kItem, 3, kAnySlot); },
         {buildMoveItem(0, 12, kItem, 3, kAnySlot)}},
        {"pick up", [](ServerSession& s) { s.pickUpItem(300); }, {buildPickUpItem(300)}},
        {"drop", [](ServerSession& s) { s.dropItem(1, 2, 13); }, {buildDropItem(1, 2, 13)}},
        {"use", [](ServerSession& s) { s.useItem(12, 20); }, {buildUseItem(12, 20)}},
        {"item action", [](ServerSession& s) { s.sendItemAction2B(14, 1); }, {buildItemAction2B(14, 1)}},
        {"buy", [](ServerSession& s) { s.buyItem(5); }, {buildBuyItem(5)}},
        {"sell", [](ServerSession& s) { s.sellItem(12); }, {buildSellItem(12)}},
        {"repair", [](ServerSession& s) { s.repairItem(kRepairAllSlot, 0); }, {buildRepairItem(kRepairAllSlot, 0)}},
        {"vault money",
         [](ServerSession& s) { s.moveVaultMoney(kVaultWithdraw, 300); },
         {buildMoveVaultMoney(kVaultWithdraw, 300)}},
        {"storage code",
         [](ServerSession& s) { s.sendNumberEntry(1, 4321, "7654321"); },
         {buildNumberEntry(1, 4321, "7654321")}},
        {"select mix", [](ServerSession& s) { s.selectChaosMix(2); }, {buildSelectChaosMix(2)}},
        {"start mix", [](ServerSession& s) { s.startChaosMix(2); }, {buildStartChaosMix(2)}},
        {"close mix", [](ServerSession& s) { s.closeChaosMix(); }, {buildCloseChaosMix()}},
        {"trade request", [](ServerSession& s) { handOver(s, buildTradeRequest(300)); }, {buildTradeRequest(300)}},
        {"trade answer", [](ServerSession& s) { handOver(s, buildTradeAnswer(1)); }, {buildTradeAnswer(1)}},
        {"trade money", [](ServerSession& s) { handOver(s, buildTradeMoney(300)); }, {buildTradeMoney(300)}},
        {"trade ok", [](ServerSession& s) { handOver(s, buildTradeOk(1)); }, {buildTradeOk(1)}},
        {"trade cancel", [](ServerSession& s) { handOver(s, buildTradeCancel()); }, {buildTradeCancel()}},
        {"party request", [](ServerSession& s) { handOver(s, buildPartyRequest(300)); }, {buildPartyRequest(300)}},
        {"party answer", [](ServerSession& s) { handOver(s, buildPartyAnswer(1, 300)); }, {buildPartyAnswer(1, 300)}},
        {"party list", [](ServerSession& s) { handOver(s, buildPartyListRequest()); }, {buildPartyListRequest()}},
        {"party kick", [](ServerSession& s) { handOver(s, buildPartyKick(2)); }, {buildPartyKick(2)}},
        {"guild join", [](ServerSession& s) { handOver(s, buildGuildJoinRequest(300)); }, {buildGuildJoinRequest(300)}},
        {"guild join answer",
         [](ServerSession& s) { handOver(s, buildGuildJoinAnswer(1, 300)); },
         {buildGuildJoinAnswer(1, 300)}},
        {"guild list", [](ServerSession& s) { handOver(s, buildGuildListRequest()); }, {buildGuildListRequest()}},
        {"guild removal",
         [](ServerSession& s) { handOver(s, buildGuildRemoveMember("Alpha", "Bravo")); },
         {buildGuildRemoveMember("Alpha", "Bravo")}},
        {"guild master", [](ServerSession& s) { handOver(s, buildGuildMasterAnswer(0)); }, {buildGuildMasterAnswer(0)}},
        {"guild create",
         [mark](ServerSession& s) { handOver(s, buildGuildCreate("Guild", mark)); },
         {buildGuildCreate("Guild", mark)}},
        {"guild create cancel",
         [](ServerSession& s) { handOver(s, buildGuildCreateCancel()); },
         {buildGuildCreateCancel()}},
        {"answer 0x61", [](ServerSession& s) { s.answerRequest61(1); }, {buildAnswer61(1)}},
        {"talk to NPC", [](ServerSession& s) { s.talkToNpc(300); }, {buildTalkToNpc(300)}},
        {"close NPC dialog", [](ServerSession& s) { s.closeNpcDialog(); }, {buildCloseNpcDialog()}},
        {"close vault", [](ServerSession& s) { s.closeVault(); }, {buildCloseVault()}},
        {"move", [](ServerSession& s) { s.requestMove("Arena"); }, {buildMoveRequest("Arena")}},
        {"teleport window", [](ServerSession& s) { s.moveByTeleportWindow(3, 1); }, {buildTeleportWindowMove(3, 1)}},
        {"quest step", [](ServerSession& s) { s.requestQuestStep(0x1203, 2); }, {buildTeleportWindowMove(3, 2)}},
        {"accept number", [](ServerSession& s) { s.sendAcceptNumber("1234567"); }, {buildMoveRequest("1234567")}},
        {"event 0x90", [](ServerSession& s) { s.requestEventEntry90(5, 15); }, {buildEventEntry90(5, 15)}},
        {"event 0x9A", [](ServerSession& s) { s.requestEventEntry9A(5, 3); }, {buildEventEntry9A(5, 3)}},
        {"ticket", [](ServerSession& s) { s.sendEventTicketQuery(1, 4); }, {buildEventTicketQuery(1, 4)}},
        {"0x95", [](ServerSession& s) { s.sendRivaruVadivi95(7); }, {buildRivaruVadivi95(7)}},
        {"0x97", [](ServerSession& s) { s.sendRivaruVadivi97(4, 300); }, {buildRivaruVadivi97(4, 300)}},
        {"0x97 text",
         [](ServerSession& s) { s.sendRivaruVadiviText97("ABCDEFGHIJKL"); },
         {buildRivaruVadiviText97("ABCDEFGHIJKL")}},
        {"0x9D", [](ServerSession& s) { s.sendRivaruVadivi9D("abc"); }, {buildRivaruVadivi9D("abc")}},
        {"skill bar", [](ServerSession& s) { s.saveSkillBar(kBlock); }, {buildSkillBar(kBlock)}},
    };
}

// Runs the whole table over one connection and reads the frames back in order. Because the serial
// counts on across the cases, a frame missing from one sender would disturb the checks of those
// after it.
TEST(WorldRequestsTest, everySenderSendsExactlyItsBuildersFramesWithSerialsOnEncipheredOnesOnly)
{
    RequestHarness h;
    h.connect();
    int serial = 0;
    std::size_t enciphered = 0;
    for (const SenderCase& c : senderCases())
    {
        // The sender runs once, and only then are its frames collected, so a case with two frames
        // also proves their order.
        c.send(h.session);
        for (const OutgoingPacket& expected : c.frames)
        {
            const auto received = h.gameServer.receiveFrame();
            // Stops the test at the first missing frame, since received would be empty and the
            // lines below read through it.
            ASSERT_TRUE(received.has_value()) << c.name;
            EXPECT_EQ(received->frame, expected.bytes) << c.name;
            // An enciphered frame must carry the next serial, and a plain one is reported as -1
            // without using a number up: enciphered, plain, enciphered gives 0, -1, 1. The
            // increment is sound inside the macro because it evaluates each argument once.
            EXPECT_EQ(received->serial, expected.encrypt ? serial++ : -1) << c.name;
            enciphered += expected.encrypt ? 1 : 0;
        }
    }
    // Both forms went out, and no sender sent more than its frames: the next one is the marker.
    EXPECT_GT(enciphered, 10u);
    // A surplus frame from an earlier sender would be read here in place of the marker, and the
    // comparison of the bytes would fail.
    h.session.castSkill(1, 2);
    const auto marker = h.gameServer.receiveFrame();
    ASSERT_TRUE(marker.has_value());
    EXPECT_EQ(marker->frame, buildCastSkill(1, 2).bytes);
    // After the loop serial holds the number of enciphered frames seen, which is also the serial
    // the next one must carry, as numbering starts at 0.
    EXPECT_EQ(marker->serial, serial);
}

// Tries the senders in both states without a game server, before the first connection and after a
// disconnect, then connects again to show that nothing was kept for later.
TEST(WorldRequestsTest, withoutAGameConnectionNoSenderHasAnyEffect)
{
    RequestHarness h;
    const auto cases = senderCases();
    // Captures by reference, so each run uses the harness in its current state while the table is
    // built just once.
    const auto sendAll = [&]
    {
        for (const SenderCase& c : cases)
        {
            c.send(h.session);
        }
        // Gives the session one update before its events are taken, so that anything the sends
        // left to be reported then is seen as well.
        h.session.update(0);
        EXPECT_TRUE(h.session.takeEvents().empty());
        EXPECT_FALSE(h.session.hasGameServer());
    };
    sendAll(); // never connected

    h.connect();
    // One frame goes through first, which proves that the connection was really in use before it
    // is closed.
    h.session.closeVault();
    ASSERT_TRUE(h.gameServer.receiveFrame().has_value());
    h.session.disconnect();
    sendAll(); // connected once, then left

    // The next game connection sees only what is sent on it, starting at serial 0.
    h.connect();
    // If a send made while disconnected had been queued, it would arrive before this frame, and
    // the comparison below would see it.
    h.session.talkToNpc(300);
    const auto first = h.gameServer.receiveFrame();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->frame, buildTalkToNpc(300).bytes);
    // Numbering belongs to the connection: neither the earlier connection nor the sends made
    // without one may have moved the serial on.
    EXPECT_EQ(first->serial, 0);
}

} // namespace
} // namespace zq
