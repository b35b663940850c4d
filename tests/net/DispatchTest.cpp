// The game-server dispatcher: which step takes a frame, what each step does to the hero's values and the
// session, which event carries which payload, and frames that nobody takes. Frames go straight to the
// dispatcher; the loopback test at the end sends them through a game connection.
#include "data/ClientInfo.hpp"
#include "net/ServerSession.hpp"
#include "tests/net/NetTestWait.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/net/TestFrames.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tools/testserver/LoginRoad.hpp"
#include "tools/testserver/ServerProtocol.hpp"
#include "tools/testserver/TestServer.hpp"
#include "tools/testserver/WorldMessages.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace zq
{
namespace
{

using namespace testframes;
using Kind = SessionEventKind;

// Frames in these tests write an object id high byte first, so the hero appears as 0x01, 0x23.
// Where a frame also sets the id's top bit as a flag, the same hero reads 0x81, 0x23.
constexpr std::uint16_t kHero = 0x0123;

// One session with no connection behind it. The table tests build a new one for every row, so
// values and queued events from one frame can't leak into the checks of the next.
struct Dispatcher
{
    // No login runs here, so the hero's id is planted by hand. Without it the steps that compare a
    // frame's id with the hero's would have nothing to match kHero against.
    Dispatcher() { SessionTestAccess::setObjectIndex(session, kHero); }

    // Taking the events also empties the session's queue, so each call returns only what its own
    // frame caused. That is why one Dispatcher can take several frames in a row and still compare
    // against exact lists.
    std::vector<SessionEvent> dispatch(const Bytes& frame)
    {
        SessionTestAccess::dispatch(session, frame);
        return session.takeEvents();
    }

    // Keeps the order of the events but drops their payloads. The queue is empty afterwards, so a
    // test that needs a payload has to call dispatch instead.
    std::vector<Kind> kinds(const Bytes& frame)
    {
        std::vector<Kind> result;
        for (const SessionEvent& event : dispatch(frame))
        {
            result.push_back(event.kind);
        }
        return result;
    }

    // Members are built in the order they are declared, and the initialiser of session reads info
    // and both key sets. They must stay above it.
    ClientInfo info = test::testClientInfo(test::kTestClientVersion);
    SimpleModulusKeys clientToServer = test::testKeys(0);
    SimpleModulusKeys serverToClient = test::testKeys(1);
    ServerSession session{info, clientToServer, serverToClient, 0, "machine", test::noPing};
};

// Builds the F3 E1 frame at a chosen length and fills just the fields that fit, so the same
// builder gives the full and the cut-short cases. The payload starts at byte 4, after the head,
// the size and the two opcode bytes.
Bytes heroFrameE1(std::size_t size)
{
    Bytes frame = c1({0xF3, 0xE1}, size);
    // Value i lies at 4 + 4 * i and ends at 8 + 4 * i, which is what the bound tests. The sixth
    // value ends at 28, so the 30-byte frame holds all six and still has no room for the speeds
    // that end at 36.
    for (std::uint32_t i = 0; i < 6 && 8 + 4 * i <= size; ++i)
    {
        put32(frame, 4 + 4 * i, 500 + i);
    }
    if (size >= 36)
    {
        put32(frame, 28, 120);
        put32(frame, 32, 70000);
    }
    if (size >= 52)
    {
        put32(frame, 44, 1);
        put32(frame, 48, 2);
    }
    return frame;
}

// The resource values all differ and none is zero, so a step that swaps two fields or clears one
// is noticed. Free points, experience and the four attributes keep their defaults, which later
// tests rely on when they expect 0 free points.
HeroStats someHero()
{
    HeroStats hero;
    hero.level = 5;
    hero.life = 12;
    hero.maxLife = 80;
    hero.mana = 7;
    hero.maxMana = 30;
    hero.ag = 3;
    hero.maxAg = 9;
    return hero;
}

TEST(DispatchTest, heroValueStepsUpdateTheSessionWithoutEvents)
{
    // The level is at byte 4 and six 32-bit values fill bytes 24 to 47: free points, maximum life,
    // mana and AG, then experience and next experience, numbered 900 to 905. Cut to 47 bytes, the
    // last value is incomplete and the test expects only the level to change.
    Bytes levelUp = c1({0xF3, 0x05, 40, 0}, 48);
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        put32(levelUp, 24 + 4 * i, 900 + i);
    }
    // Fourteen values from byte 4 on end exactly at byte 60. One byte less and the frame counts as
    // the short form, from which only the first value, level 60, is taken.
    Bytes e0 = c1({0xF3, 0xE0}, 60);
    for (std::uint32_t i = 0; i < 14; ++i)
    {
        put32(e0, 4 + 4 * i, 60 + i);
    }
    Bytes lifeSet = c1({0xF3, 0x07}, 16);
    put32(lifeSet, 8, 44);

    const struct
    {
        const char* name;
        Bytes frame;
        // Each row names only the fields it expects to move. Since the whole record is compared
        // afterwards, a step that touches any other field fails too.
        std::function<void(HeroStats&)> change; // applied to someHero() to give the expected values
    } cases[] = {
        {"speeds, resources, extras", heroFrameE1(52),
         [](HeroStats& h)
         {
             h.attackSpeed = 120;
             // The frame carries 70000, which doesn't fit in 16 bits. The expected value is the
             // limit 65535; plain truncation would give 4464.
             h.magicSpeed = 0xFFFF;
             h.life = 500, h.maxLife = 501, h.mana = 502, h.maxMana = 503, h.ag = 504, h.maxAg = 505;
             h.extraValue1 = 1, h.extraValue2 = 2;
         }},
        {"40 bytes: no extras", heroFrameE1(40),
         [](HeroStats& h)
         {
             h.attackSpeed = 120;
             h.magicSpeed = 0xFFFF;
             h.life = 500, h.maxLife = 501, h.mana = 502, h.maxMana = 503, h.ag = 504, h.maxAg = 505;
         }},
        {"30 bytes: taken by nobody", heroFrameE1(30), [](HeroStats&) {}},
        {"C2 speeds only", otherForm(heroFrameE1(52)),
         [](HeroStats& h)
         {
             h.attackSpeed = 120;
             h.magicSpeed = 0xFFFF;
         }},
        {"all values", e0,
         [](HeroStats& h)
         {
             h.level = 60, h.freePoints = 61, h.experience = 62, h.nextExperience = 63;
             h.strength = 64, h.dexterity = 65, h.vitality = 66, h.energy = 67;
             h.life = 68, h.maxLife = 69, h.mana = 70, h.maxMana = 71, h.ag = 72, h.maxAg = 73;
         }},
        {"level only", sized(e0, 59), [](HeroStats& h) { h.level = 60; }},
        {"level only, C2", otherForm(sized(e0, 8)), [](HeroStats& h) { h.level = 60; }},
        {"level up", levelUp,
         [](HeroStats& h)
         {
             h.level = 40, h.freePoints = 900, h.maxLife = 901, h.maxMana = 902, h.maxAg = 903;
             h.experience = 904, h.nextExperience = 905;
         }},
        {"level up, short", sized(levelUp, 47), [](HeroStats& h) { h.level = 40; }},
        {"life set", lifeSet, [](HeroStats& h) { h.life = 44; }},
        {"max life", c1({0x26, 0xFE, 0, 0, 0, 0, 0xC8, 0, 0, 0}), [](HeroStats& h) { h.maxLife = 200; }},
        {"life", c1({0x26, 0xFF, 0, 0, 0, 0, 0xF4, 1, 0, 0}), [](HeroStats& h) { h.life = 500; }},
        {"both maxima", c1({0x27, 0xFE, 0, 0, 0, 0, 50, 0, 0, 0, 60, 0, 0, 0}),
         [](HeroStats& h) { h.maxMana = 50, h.maxAg = 60; }},
        {"mana and AG", c1({0x27, 0xFF, 0, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}),
         [](HeroStats& h) { h.mana = 5, h.ag = 6; }},
        {"another object's hit", c1({0x15, 0x00, 0x07, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0}), [](HeroStats&) {}},
    };
    for (const auto& c : cases)
    {
        Dispatcher d;
        SessionTestAccess::setHeroStats(d.session, someHero());
        const std::vector<Kind> kinds = d.kinds(c.frame);
        HeroStats expected = someHero();
        c.change(expected);
        EXPECT_EQ(d.session.heroStats(), expected) << c.name;
        // In the C1 form bytes 2 and 3 are the opcode and the sub-code. The C2 rows have a size
        // byte at position 2, so they fall through to the branch that expects no events, which is
        // right for them.
        if (c.frame[2] == 0xF3 && c.frame[3] == 0x05)
        {
            EXPECT_EQ(kinds, std::vector<Kind>{Kind::ServerNotice}) << c.name; // the level-up notice comes first
        }
        else if (c.frame[2] != 0x15)
        {
            EXPECT_TRUE(kinds.empty()) << c.name;
        }
    }
}

// Walks one hero through hit, death, a life update that must be ignored, respawn, and the same
// life update that now counts. The order matters: the identical frame has to fail before the
// respawn and work after it.
TEST(DispatchTest, aDeadHeroStaysDeadUntilAFullUpdate)
{
    Dispatcher d;
    SessionTestAccess::setHeroStats(d.session, someHero());
    const Bytes lifeTick = c1({0x26, 0xFF, 0, 0, 0, 0, 0xF4, 1, 0, 0});

    Bytes hit = c1({0x15, 0x81, 0x23, 0, 0}, 16); // the hero, flag bit set
    // Byte 8 holds the life that is left, not the damage. The hero starts at 12 and must end at 3;
    // subtracting would leave 9.
    put32(hit, 8, 3);
    EXPECT_EQ(d.kinds(hit), std::vector<Kind>{Kind::Hit});
    EXPECT_EQ(d.session.heroStats().life, 3);

    // The first id is the one who dies, here the hero. The second id, 0x0007, names another
    // object.
    EXPECT_EQ(d.kinds(c1({0x17, 0x01, 0x23, 0, 0x00, 0x07})), std::vector<Kind>{Kind::Death});
    EXPECT_EQ(d.session.heroStats().life, 0);
    d.dispatch(lifeTick);
    EXPECT_EQ(d.session.heroStats().life, 0);

    // Life, mana and AG are the last three values, at bytes 24, 28 and 32, and the frame ends
    // right after them at 36. Restoring life above 0 is also what lets later life updates through
    // again.
    Bytes respawn = c1({0xF3, 0x04, 10, 20, 0, 1}, 36);
    put32(respawn, 24, 80);
    put32(respawn, 28, 30);
    put32(respawn, 32, 9);
    const std::vector<SessionEvent> events = d.dispatch(respawn);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::Respawn);
    EXPECT_EQ(events[0].respawn.life, 80u);
    EXPECT_EQ(d.session.heroStats().life, 80);
    EXPECT_EQ(d.session.heroStats().mana, 30);
    EXPECT_EQ(d.session.heroStats().ag, 9);
    d.dispatch(lifeTick);
    EXPECT_EQ(d.session.heroStats().life, 500);

    // Another character's death leaves the hero alone.
    d.dispatch(c1({0x17, 0x00, 0x24, 0, 0x01, 0x23}));
    // In that frame the hero's id is in the last two bytes and the dead one is 0x0024. A step that
    // read the wrong pair would have set the life to 0.
    EXPECT_EQ(d.session.heroStats().life, 500);
}

TEST(DispatchTest, enterWorldSetsStatsAndFlagsButNotResources)
{
    for (const bool asC2 : {false, true})
    {
        Dispatcher d;
        SessionTestAccess::setHeroStats(d.session, someHero());
        // The labels and the slow time get values first, because on a new session the checks below
        // would pass even if entering the world cleared neither.
        SessionTestAccess::setMonsterLabels(d.session, {{1, 2, 3}});
        SessionTestAccess::setSlowUntil(d.session, 5000);
        testserver::WorldHero hero;
        hero.experience = 1234;
        hero.nextExperience = 5678;
        hero.freePoints = 9;
        hero.stats = {21, 22, 23, 24};
        hero.life = 61;
        hero.money = 777;
        const Bytes frame = testserver::enterWorldFrame(hero);
        const std::vector<SessionEvent> events = d.dispatch(asC2 ? otherForm(frame) : frame);
        ASSERT_EQ(events.size(), 1u) << asC2;
        EXPECT_EQ(events[0].kind, Kind::EnterWorld);
        EXPECT_EQ(events[0].heroInfo.life, 61);
        EXPECT_EQ(events[0].heroInfo.money, 777u);
        EXPECT_EQ(events[0].heroInfo.x, hero.x);

        // The frame says life 61, and the event passes that on, but the session's own life must
        // still be 12. Only experience, free points and the four attributes are copied into the
        // hero's values.
        HeroStats expected = someHero();
        expected.experience = 1234, expected.nextExperience = 5678, expected.freePoints = 9;
        expected.strength = 21, expected.dexterity = 22, expected.vitality = 23, expected.energy = 24;
        EXPECT_EQ(d.session.heroStats(), expected);
        EXPECT_TRUE(d.session.monsterLabels().empty());
        EXPECT_TRUE(d.session.enteredWorld());
        EXPECT_EQ(SessionTestAccess::slowUntil(d.session), 0u);
    }
    // One byte short in the C2 form: not the answer, nothing happens.
    Dispatcher d;
    EXPECT_TRUE(d.kinds(sized(otherForm(testserver::enterWorldFrame({})), 46)).empty());
    EXPECT_FALSE(d.session.enteredWorld());
}

TEST(DispatchTest, eachMessageBecomesItsEventWithItsPayload)
{
    using Check = std::function<bool(const SessionEvent&)>;
    // A payload check looks only at the fields that belong to its kind. A new message needs one
    // row here: the frame, the kind and a check that would fail on a default event.
    const struct
    {
        Bytes frame;
        Kind kind;
        Check payload;
    } cases[] = {
        {c1({0x10, 0, 7, 1, 2, 0x30}), Kind::CharacterWalk,
         [](auto& e) {
             // The id bytes 0, 7 give 7, and the next two bytes are taken as they stand. The last
             // field is the upper half of its byte, so 0x30 gives 3.
             return e.walk == WalkRecord{7, 1, 2, 3};
         }},
        {c1({0x11, 0, 7, 1, 2}), Kind::CharacterPosition, [](auto& e) { return e.position.id == 7; }},
        {testserver::playersInViewFrame({{7, true, 1, 2, 3, 4, 5, {}, 0, "Ann"}}), Kind::CharactersInView,
         [](auto& e) { return e.viewport.size() == 1 && e.viewport[0].name == "Ann" && e.viewport[0].created == 1; }},
        {c1({0x14, 1, 0, 7}), Kind::CharactersOutOfView,
         [](auto& e) { return e.removedIds == std::vector<std::uint16_t>{7}; }},
        {c1({0x18, 0, 7, 2, 9}), Kind::CharacterAction, [](auto& e) { return e.action.action == 9; }},
        {testserver::chatFrame("Bob", "hello"), Kind::Chat,
         [](auto& e) { return e.chatName == "Bob" && e.chatText == "hello"; }},
        {c1({0x02, 'B', 'o', 'b', 0, 0, 0, 0, 0, 0, 0, 'p', 's', 't'}), Kind::Whisper,
         [](auto& e) { return e.chatName == "Bob" && e.chatText == "pst"; }},
        {c1({0x0C, 0}), Kind::WhisperFailed, [](auto&) { return true; }},
        {c1({0x0D, 1, 'h', 'i'}), Kind::Notice, [](auto& e) { return e.noticeType == 1 && e.noticeText == "hi"; }},
        {c1({0x1C, 1, 2, 3, 4, 5}), Kind::Teleport,
         [](auto& e) {
             return e.teleport == TeleportRecord{1, 2, 3, 4, 5};
         }},
        {c2({0xF3, 0xE5, 1, 0}), Kind::MoveList, [](auto& e) { return e.code == 1 && e.moveList.empty(); }},
        {c1({0x0F, 0x17}), Kind::Weather, [](auto& e) { return e.code == 42; }},
        {c1({0x9C, 0, 7}, 24), Kind::ExperienceGained, [](auto& e) { return e.experience.id == 7; }},
        {c1({0xF3, 0x11, 1, 2, 3, 4}), Kind::SkillList,
         [](auto& e) {
             return e.skillListMode == 0 && e.skills == std::vector<SkillEntry>{{2, 3, 4}};
         }},
        {c1({0xF3, 0x30, 1}, 19), Kind::SkillBar,
         [](auto& e) { return e.skillBar.bytes[0] == 1 && e.skillBar.bytes[14] == 0; }},
        {c1({0x19, 5, 0, 7, 0, 8}), Kind::SkillCast,
         [](auto& e) {
             return e.skillCast == SkillCastRecord{5, 7, 8, 0};
         }},
        {c1({0x1E, 5, 0, 7, 1, 2, 3}), Kind::AreaSkillCast, [](auto& e) { return e.areaCast.y == 2; }},
        {c1({0x07, 1, 4, 0, 0, 7}), Kind::BuffChange,
         [](auto& e) {
             // The frame puts the object id last, in the bytes 0, 7, while the record holds it
             // first.
             return e.buff == BuffRecord{7, 1, 4};
         }},
        {c1({0x25, 0, 7, 1, 2, 3, 4}), Kind::EquipmentChange, [](auto& e) { return e.equipmentChange.change[3] == 4; }},
        {c1({0xF3, 0x13, 0, 7}, 17), Kind::AppearanceChange, [](auto& e) { return e.appearance.id == 7; }},
    };
    for (const auto& c : cases)
    {
        Dispatcher d;
        const std::vector<SessionEvent> events = d.dispatch(c.frame);
        // This has to be an ASSERT, since the lines below read events[0]. A failure therefore ends
        // the whole test and the remaining rows don't run.
        ASSERT_EQ(events.size(), 1u) << static_cast<int>(c.kind);
        EXPECT_EQ(events[0].kind, c.kind);
        EXPECT_TRUE(c.payload(events[0])) << static_cast<int>(c.kind);
        if (c.kind != Kind::SkillBar)
        {
            // An event has room for the payload of every kind, so the ones that don't belong to
            // its kind must keep their defaults. The skill bar stands in for them here.
            EXPECT_EQ(events[0].skillBar, SkillBarRecord{}) << static_cast<int>(c.kind);
        }
    }
}

TEST(DispatchTest, framesNobodyTakesChangeNothing)
{
    const Bytes frames[] = {
        c2({0x15}, 16),                  // a known opcode under the wrong head
        c1({0xFE, 1, 2, 3}),             // an unknown opcode
        c1({0x03, 0, 0}),                // the server check one byte short
        c2({0x03, 0, 0, 0}),             // the check is C1 only
        c1({0x0C, 1}),                   // not the undelivered-whisper answer
        c1({0x0F, 0x20}),                // a weather byte out of range
        c1({0x26, 0xFC, 0, 0, 0, 0, 1}), // neither a life update nor the end of an item use
        c1({0x00, 'B', 'o', 'b'}),       // a chat line without its name field
        Bytes{0xC3, 4, 0x00, 0x00},      // heads other than C1 and C2 never reach the chain deciphered
    };
    for (const Bytes& frame : frames)
    {
        Dispatcher d;
        // Known nonzero values make a stray write visible. On an empty record, a step that wrongly
        // wrote zeros would go unnoticed.
        SessionTestAccess::setHeroStats(d.session, someHero());
        EXPECT_TRUE(d.kinds(frame).empty()) << int(frame[0]) << " " << int(frame[2]);
        EXPECT_EQ(d.session.heroStats(), someHero());
        EXPECT_EQ(d.session.serverSettings(), ServerSettings{});
        EXPECT_FALSE(d.session.enteredWorld());
    }
}

TEST(DispatchTest, serverSettingAndMonsterLabels)
{
    Dispatcher d;
    EXPECT_EQ(d.session.serverSettings().values, ServerSettings::kDefaults);
    EXPECT_TRUE(d.kinds(c1({0xDF, 0, 0x10, 0x27, 0, 0})).empty());
    std::array<std::uint32_t, 12> expected = ServerSettings::kDefaults;
    // The bytes 0x10, 0x27, 0, 0 are read low byte first: 0x2710 is 10000. This message replaces
    // the first setting and leaves the other eleven at their defaults.
    expected[0] = 10000;
    EXPECT_EQ(d.session.serverSettings().values, expected);

    // A count of 2 is followed by four-byte entries: a 16-bit number, low byte first, then two
    // single bytes. So 0x05, 0x80 gives 0x8005, and the top bit stays part of the number, unlike
    // in the object ids of hits.
    EXPECT_TRUE(d.kinds(c2({0xF3, 0xE2, 2, 0x05, 0x80, 9, 2, 0x34, 0x12, 1, 0})).empty());
    EXPECT_EQ(d.session.monsterLabels(), (std::vector<MonsterLabel>{{0x8005, 9, 2}, {0x1234, 1, 0}}));
}

// Through a game connection: the check is answered with one enciphered frame and no event, the world's
// first messages from the loopback server's own writers arrive as their events.
TEST(DispatchTest, overAGameConnection)
{
    Dispatcher d;
    // The server gets the dispatcher's own key sets and a stream key made from the same key text
    // and serial. Both ends must agree on all three to read each other's frames.
    testserver::TestServer server(
        testserver::Role::GameServer,
        {d.clientToServer, d.serverToClient, testserver::streamKeyFor(d.info.keyText, d.info.serial)});
    d.session.connectToGameServer({"127.0.0.1", server.port()});
    ASSERT_TRUE(server.acceptClient());
    // The session's time is whatever update is given, so the test counts it up by hand instead of
    // reading a clock.
    std::uint64_t now = 1000;
    std::vector<SessionEvent> events;
    // Messages may arrive spread over several updates, and each takeEvents empties the queue, so
    // the events are collected across the polls. The wait also ends on more events than asked for;
    // the exact number has to be checked by the caller.
    const auto pumpFor = [&](std::size_t count)
    {
        return nettest::waitUntil(
            [&]
            {
                d.session.update(++now);
                for (SessionEvent& event : d.session.takeEvents())
                {
                    events.push_back(std::move(event));
                }
                return events.size() >= count;
            });
    };

    ASSERT_TRUE(server.sendFrame(c1({0x03, 0, 0, 0}), 0));
    std::optional<testserver::ReceivedFrame> answer;
    ASSERT_TRUE(nettest::waitUntil(
        [&]
        {
            d.session.update(++now);
            // A zero wait returns at once, so the loop gets back to update, which must keep
            // running for the session to read the check and send its answer.
            answer = server.receiveFrame(std::chrono::milliseconds(0));
            return answer.has_value();
        }));
    EXPECT_EQ(answer->frame, (Bytes{0xC1, 0x08, 0x03, 0x00, 0, 0, 0, 0}));
    EXPECT_GE(answer->serial, 0); // enciphered
    EXPECT_TRUE(d.session.takeEvents().empty());

    ASSERT_TRUE(server.sendFrame(testserver::enterWorldFrame({}), 1));
    // Sent without a serial, between two frames that have one. The events must still come out in
    // the order of sending.
    ASSERT_TRUE(server.sendFrame(testserver::playersInViewFrame({{5, false, 1, 2, 1, 2, 0, {}, 0, "Ann"}})));
    ASSERT_TRUE(server.sendFrame(testserver::chatFrame("Ann", std::string(70, 'x')), 2));
    ASSERT_TRUE(pumpFor(3));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::EnterWorld);
    EXPECT_EQ(events[1].kind, Kind::CharactersInView);
    EXPECT_EQ(events[2].kind, Kind::Chat);
    // 70 characters went in and 59 come out: a chat text that is too long is cut, not refused.
    EXPECT_EQ(events[2].chatText, std::string(59, 'x'));
    EXPECT_TRUE(d.session.enteredWorld());
}

TEST(DispatchTest, itemNpcSocialEventAndNoticeMessagesBecomeTheirEvents)
{
    using Check = std::function<bool(const SessionEvent&)>;
    // Two rows need a closer look. The ground item's 0x80, 5 splits into the dropped flag and id
    // 5, and the money amount is read high byte first: 0x000186A0 is 100000.
    const struct
    {
        Bytes frame;
        Kind kind;
        Check payload;
    } cases[] = {
        {c2({0x20, 1, 0x80, 5, 1, 2, 9, 9, 9, 9, 0}), Kind::GroundItemsAppear,
         [](auto& e)
         { return e.groundItems.size() == 1 && e.groundItems[0].id == 5 && e.groundItems[0].dropped == 1; }},
        {c2({0x21, 1, 0, 5}), Kind::GroundItemsVanish,
         [](auto& e) { return e.removedIds == std::vector<std::uint16_t>{5}; }},
        // Byte 3 FE is a money pick-up here, whatever the later families would make of it.
        {c1({0x22, 0xFE, 0x00, 0x01, 0x86, 0xA0}), Kind::ItemPickedUp,
         [](auto& e) { return e.pickUp.position == PickUpAnswer::kMoney && e.pickUp.money() == 100000; }},
        {c1({0x23, 1, 4}), Kind::ItemDropped,
         [](auto& e) {
             return e.drop == DropAnswer{1, 4};
         }},
        {c1({0x26, 0xFD}), Kind::ItemUseDone, [](auto&) { return true; }},
        {c1({0x28, 3, 1}), Kind::ItemDeleted,
         [](auto& e) {
             return e.deleted == ItemDeletedRecord{3, 1};
         }},
        {c1({0x2A, 3, 40, 0}), Kind::ItemDurability,
         [](auto& e) {
             return e.durability == DurabilityRecord{3, 40, 0};
         }},
        {c1({0xF3, 0x14, 7, 1, 2, 3, 4}), Kind::ItemPlaced,
         [](auto& e) {
             return e.placed == ItemPlacedRecord{7, {1, 2, 3, 4}};
         }},
        {c2({0xF3, 0xE3, 1, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0}), Kind::StackPrices,
         [](auto& e) {
             // After the count come three 32-bit numbers, low byte first. The middle one is
             // signed, so four 0xFF bytes mean -1.
             return e.stackPrices == std::vector<StackPriceEntry>{{7, -1, 3}};
         }},
        {c1({0x24, 0, 12, 1, 2, 3, 4}), Kind::ItemMoved,
         [](auto& e) {
             return e.itemMoved == ItemMoveAnswer{0, 12, {1, 2, 3, 4}};
         }},
        {c2({0xF3, 0x10, 1, 12, 1, 2, 3, 4}), Kind::Inventory,
         [](auto& e) {
             return e.inventory == std::vector<InventorySlot>{{12, {1, 2, 3, 4}}};
         }},
        {c1({0x30, 2}), Kind::NpcEvent,
         [](auto& e) { return e.npc.kind == NpcEventKind::WindowOpened && e.npc.value == 2; }},
        {c2({0xF3, 0xE4, 0}), Kind::NpcEvent, [](auto& e) { return e.npc.kind == NpcEventKind::PriceList; }},
        {c1({0x36, 'A', 'n', 'n'}, 13), Kind::SocialEvent,
         [](auto& e) { return e.social.kind == SocialEventKind::TradeRequest && e.social.name == "Ann"; }},
        {c2({0x52, 1, 0}, 16), Kind::SocialEvent,
         [](auto& e) { return e.social.kind == SocialEventKind::GuildMembers; }},
        {c1({0x90, 1}), Kind::EventNotice,
         [](auto& e) { return e.notice.kind == EventNoticeKind::Answer90 && e.notice.value == 1; }},
        {c1({0x01, 0, 7, 'h', 'i'}), Kind::ServerNotice,
         [](auto& e) { return e.serverNotice.kind == ServerNoticeKind::ObjectText && e.serverNotice.text == "hi"; }},
    };
    for (const auto& c : cases)
    {
        Dispatcher d;
        const std::vector<SessionEvent> events = d.dispatch(c.frame);
        ASSERT_EQ(events.size(), 1u) << static_cast<int>(c.kind);
        EXPECT_EQ(events[0].kind, c.kind);
        EXPECT_TRUE(c.payload(events[0])) << static_cast<int>(c.kind);
        if (c.kind != Kind::EventNotice)
        {
            EXPECT_EQ(events[0].notice, EventNotice{}) << static_cast<int>(c.kind);
        }
        // None of these messages may touch the settings, not even the event notice, whose family
        // also holds the table that replaces them in the next test.
        EXPECT_EQ(d.session.serverSettings(), ServerSettings{});
    }
}

TEST(DispatchTest, eventValueTableReplacesTheLastElevenSettings)
{
    Dispatcher d;
    Bytes table = c1({0x97, 0x00}, 48);
    for (std::uint32_t i = 0; i < 11; ++i)
    {
        put32(table, 4 + 4 * i, 7000 + i);
    }
    const std::vector<SessionEvent> events = d.dispatch(table);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::EventNotice);
    std::array<std::uint32_t, 12> expected{};
    // The table has eleven values for twelve settings. The first one is not in it and must keep
    // its default, so table value i lands in setting i + 1: 7000 in setting 1 and 7010 in setting
    // 11.
    expected[0] = ServerSettings::kDefaults[0];
    for (std::size_t i = 0; i < 11; ++i)
    {
        expected[i + 1] = 7000 + static_cast<std::uint32_t>(i);
        EXPECT_EQ(events[0].notice.values[i], static_cast<int>(expected[i + 1]));
    }
    EXPECT_EQ(d.session.serverSettings().values, expected);
    // The record's defaults are the session's.
    for (std::size_t i = 0; i < 11; ++i)
    {
        // Two arrays hold the same defaults, the record's without the first setting, hence the
        // shift by one. Whoever changes one must change the other.
        EXPECT_EQ(static_cast<std::uint32_t>(kDefaultEventValues[i]), ServerSettings::kDefaults[i + 1]);
    }
}

TEST(DispatchTest, serverNoticesActOnTheSession)
{
    {
        Dispatcher d;
        // The slow time is counted from the time of the last update, so the session needs a known
        // time before the frame arrives.
        d.session.update(1000);
        EXPECT_EQ(d.kinds(c1({0x29, 0, 5, 0})), (std::vector<Kind>{Kind::ItemUseDone, Kind::ServerNotice}));
        EXPECT_EQ(SessionTestAccess::slowUntil(d.session), 1000u + 4800u);
        // Cleared so that the next frame, with 1 instead of 0 in byte 3, can be seen to leave it
        // alone although it raises the same two events.
        SessionTestAccess::setSlowUntil(d.session, 0);
        EXPECT_EQ(d.kinds(c1({0x29, 1, 5, 0})), (std::vector<Kind>{Kind::ItemUseDone, Kind::ServerNotice}));
        EXPECT_EQ(SessionTestAccess::slowUntil(d.session), 0u);
    }
    {
        // Free points: only for the hero; a sent number replaces them, codes 200 and 202 add byte 6.
        const std::uint8_t heroHigh = kHero >> 8;
        const std::uint8_t heroLow = kHero & 0xFF;
        const struct
        {
            Bytes frame;
            int freePoints;
        } cases[] = {
            {c1({0xA3, 0x00, 0x09, 202, 3}), 10},
            {c1({0xA3, heroHigh, heroLow, 202, 3}), 13},
            {c1({0xA3, static_cast<std::uint8_t>(heroHigh | 0x80), heroLow, 200, 4}), 14},
            {c1({0xA3, heroHigh, heroLow, 201, 3}), 10},
            {c1({0xA3, heroHigh, heroLow, 7, 3, 0, 0x2C, 0x01, 0, 0}), 300},
            {c1({0xA3, 0x00, 0x09, 7, 3, 0, 0x2C, 0x01, 0, 0}), 10},
        };
        for (const auto& c : cases)
        {
            Dispatcher d;
            HeroStats hero = someHero();
            // Starting at 10 tells adding from replacing: code 202 with 3 must give 13, not 3. The
            // long frame's number, 0x2C, 0x01 or 300, replaces the 10, and the same frame for
            // object 9 changes nothing.
            hero.freePoints = 10;
            SessionTestAccess::setHeroStats(d.session, hero);
            EXPECT_EQ(d.kinds(c.frame), std::vector<Kind>{Kind::ServerNotice});
            EXPECT_EQ(d.session.heroStats().freePoints, c.freePoints) << c.frame.size() << ' ' << int(c.frame[5]);
        }
    }
    {
        // The close notice: a reason other than 0 ends the world, so the coming loss starts no reconnect.
        Dispatcher d;
        SessionTestAccess::enterWorld(d.session);
        EXPECT_EQ(d.kinds(c1({0xF1, 0x02, 0})), std::vector<Kind>{Kind::ServerNotice});
        EXPECT_TRUE(d.session.enteredWorld());
        EXPECT_EQ(d.kinds(c1({0xF1, 0x02, 3})), std::vector<Kind>{Kind::ServerNotice});
        EXPECT_FALSE(d.session.enteredWorld());
        // The notice before this cleared the flag, so the world is entered again. Otherwise the
        // last check could not tell an ignored frame from one that ended the world.
        SessionTestAccess::enterWorld(d.session);
        EXPECT_TRUE(d.kinds(c1({0xF1, 0x03, 3})).empty()); // not the close notice
        EXPECT_TRUE(d.session.enteredWorld());
    }
    {
        // The level-up signal goes on down the chain to the level steps.
        Bytes longForm = c1({0xF3, 0x05, 40, 0}, 48);
        put32(longForm, 24, 77);
        // The notice is raised whatever the length, while the values depend on it: the long frame
        // sets level and free points, the short one only the level, and the bare one leaves the
        // hero at level 5.
        const struct
        {
            Bytes frame;
            int level;
            int freePoints;
        } cases[] = {{longForm, 40, 77}, {c1({0xF3, 0x05, 41, 0}), 41, 0}, {c1({0xF3, 0x05}), 5, 0}};
        for (const auto& c : cases)
        {
            Dispatcher d;
            SessionTestAccess::setHeroStats(d.session, someHero());
            const std::vector<SessionEvent> events = d.dispatch(c.frame);
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, Kind::ServerNotice);
            EXPECT_EQ(events[0].serverNotice.kind, ServerNoticeKind::LevelUp);
            EXPECT_EQ(d.session.heroStats().level, c.level) << c.frame.size();
            EXPECT_EQ(d.session.heroStats().freePoints, c.freePoints) << c.frame.size();
        }
    }
    {
        Dispatcher d;
        EXPECT_TRUE(d.kinds(c1({0x71})).empty()); // answered, never an event
        EXPECT_TRUE(d.kinds(c2({0x01, 0, 5, 'a'})).empty());
    }
}

// The server's 0x71 message is answered with exactly one plain three-byte frame and no event.
TEST(DispatchTest, pingMessageIsEchoedOnce)
{
    Dispatcher d;
    testserver::TestServer server(
        testserver::Role::GameServer,
        {d.clientToServer, d.serverToClient, testserver::streamKeyFor(d.info.keyText, d.info.serial)});
    d.session.connectToGameServer({"127.0.0.1", server.port()});
    ASSERT_TRUE(server.acceptClient());
    std::uint64_t now = 1000;
    ASSERT_TRUE(server.sendFrame(c1({0x71}), 0));
    std::optional<testserver::ReceivedFrame> answer;
    ASSERT_TRUE(nettest::waitUntil(
        [&]
        {
            d.session.update(++now);
            answer = server.receiveFrame(std::chrono::milliseconds(0));
            return answer.has_value();
        }));
    EXPECT_EQ(answer->frame, (Bytes{0xC1, 0x03, 0x71}));
    EXPECT_LT(answer->serial, 0); // plain
    EXPECT_TRUE(d.session.takeEvents().empty());
    // The check that follows is the next frame the server sees: no second echo came in between.
    ASSERT_TRUE(server.sendFrame(c1({0x03, 0, 0, 0}), 0));
    ASSERT_TRUE(nettest::waitUntil(
        [&]
        {
            d.session.update(++now);
            // Each poll overwrites answer, with nothing if no frame has come. The echo received
            // above therefore can't satisfy this wait.
            answer = server.receiveFrame(std::chrono::milliseconds(0));
            return answer.has_value();
        }));
    EXPECT_EQ(answer->frame[2], 0x03);
}

} // namespace
} // namespace zq
