// The quest stage: stat changes with their reversed numbering, add-point answers, quest events, the
// values it keeps and the frames it leaves for the rest of the dispatch; the request frames.
#include "net/QuestStage.hpp"

#include "tests/net/QuestTestFrames.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using namespace zq::questframes;
using Kind = zq::SessionEventKind;

// The quest stage over a hero, the session's values and an event list.
struct Stage
{
    // Returns what the handler returns: true when the frame was consumed, false when the
    // dispatcher still has to see it. A false does not mean nothing happened, as some frames are
    // read for their values and then passed on.
    bool offer(const Bytes& frame)
    {
        return zq::handleQuestMessages(frame, hero, values,
                                       [this](zq::SessionEvent event) { events.push_back(std::move(event)); });
    }

    zq::HeroStats hero;
    zq::QuestSessionValues values;
    std::vector<zq::SessionEvent> events;
};

// Leaves the maxima at their defaults, so comparing a whole hero with the result also proves that
// a message did not touch them.
zq::HeroStats statsOf(int freePoints, int strength, int dexterity, int vitality, int energy)
{
    zq::HeroStats h;
    h.freePoints = freePoints;
    h.strength = strength;
    h.dexterity = dexterity;
    h.vitality = vitality;
    h.energy = energy;
    return h;
}

TEST(QuestStageTest, statChangesUseTheReversedNumbering)
{
    struct Case
    {
        const char* what;
        // Bits 7-6 hold the type, bits 5-4 the stat and bits 3-0 the amount. 0x9A is binary 10 01
        // 1010: type 2, stat 1, amount 10, so vitality falls from 40 to 30.
        std::uint8_t result;
        zq::HeroStats after;
        // The first counter follows the change in both directions and wraps at 16 bits: 3 - 10 is
        // stored as 65529.
        std::uint16_t counter;
    };
    // Before: 5 free points, strength 20, dexterity 30, vitality 40, energy 50, counter 3.
    const Case cases[] = {
        {"type 0 stat 1 adds to vitality", 0x1A, statsOf(5, 20, 30, 50, 50), 13},
        {"type 0 stat 0 adds to energy", 0x02, statsOf(5, 20, 30, 40, 52), 5},
        {"type 0 stat 3 adds to strength", 0x31, statsOf(5, 21, 30, 40, 50), 4},
        {"type 2 stat 1 takes from vitality", 0x9A, statsOf(5, 20, 30, 30, 50), static_cast<std::uint16_t>(3 - 10)},
        {"type 2 stat 2 takes from dexterity", 0xA1, statsOf(5, 20, 29, 40, 50), 2},
        {"type 1 changes nothing", 0x5F, statsOf(5, 20, 30, 40, 50), 3},
        {"type 3 changes nothing", 0xFF, statsOf(5, 20, 30, 40, 50), 3},
    };
    for (const Case& c : cases)
    {
        Stage stage;
        stage.hero = statsOf(5, 20, 30, 40, 50);
        // 77 is a guard: these messages move the first counter only, so the second has to come
        // back unchanged.
        stage.values.statChangePoints = {3, 77};
        EXPECT_TRUE(stage.offer(Bytes{0xC1, 0x04, 0x2C, c.result})) << c.what;
        EXPECT_EQ(stage.hero, c.after) << c.what;
        EXPECT_EQ(stage.values.statChangePoints, (std::array<std::uint16_t, 2>{c.counter, 77})) << c.what;
        // Types 1 and 3 alter no value but still queue the event, which carries the raw result
        // byte.
        ASSERT_EQ(stage.events.size(), 1u) << c.what;
        EXPECT_EQ(stage.events[0].kind, Kind::StatChangeResult);
        EXPECT_EQ(stage.events[0].code, c.result) << c.what;
        EXPECT_TRUE(stage.events[0].text.empty());
    }

    // The long form then takes free points and the four stats from the message (type 0 only).
    ByteWriter full;
    // The size byte is 4 header bytes, 4 of padding and five 32-bit values: 4 + 4 + 20 = 28. The
    // values are free points, strength, dexterity, vitality and energy, in that order.
    full.u8(0xC1).u8(28).u8(0x2C).u8(0x1A).zeros(4).u32(1).u32(2).u32(3).u32(4).u32(5);
    Stage stage;
    stage.hero = statsOf(5, 20, 30, 40, 50);
    EXPECT_TRUE(stage.offer(full.data()));
    // Vitality ends as the message's 4 and not as 40 + 10: the absolute values are written after
    // the change and win over it.
    EXPECT_EQ(stage.hero, statsOf(1, 2, 3, 4, 5));
    EXPECT_EQ(stage.values.statChangePoints[0], 10);
    // With type 2 the same long message counts as a short one: 10 is taken from vitality and the
    // values 1 to 5 are ignored.
    full.data()[3] = 0x9A;
    stage.hero = statsOf(5, 20, 30, 40, 50);
    EXPECT_TRUE(stage.offer(full.data()));
    EXPECT_EQ(stage.hero, statsOf(5, 20, 30, 30, 50));

    // Values the server set anywhere in the int range wrap instead of overflowing.
    stage.hero = statsOf(0, 0, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
    EXPECT_TRUE(stage.offer(Bytes{0xC1, 0x04, 0x2C, 0x1A}));
    // One step past the largest int is the smallest, and the other 9 of the 10 points count up
    // from there.
    EXPECT_EQ(stage.hero.vitality, std::numeric_limits<int>::min() + 9);
    // 0x81 is type 2, stat 0, amount 1: taking 1 from the smallest energy wraps to the largest
    // int.
    EXPECT_TRUE(stage.offer(Bytes{0xC1, 0x04, 0x2C, 0x81}));
    EXPECT_EQ(stage.hero.energy, std::numeric_limits<int>::max());
}

TEST(QuestStageTest, addPointAnswers)
{
    zq::HeroStats before = statsOf(3, 20, 30, 40, 50);
    before.maxLife = 100;
    before.maxMana = 200;
    before.maxAg = 300;
    struct Case
    {
        const char* what;
        Bytes frame;
        int freePoints;
        std::array<int, 4> stats;
        std::array<int, 3> maxima;
    };
    // Builds the 10-byte answer with both values low byte first. In the result a high nibble of 1
    // means accepted, and the low nibble numbers the stats from strength 0 to energy 3, the
    // opposite way to the stat changes. The 0xEE at byte 5 would spoil a maximum read from the
    // wrong offset.
    const auto answer = [](std::uint8_t result, std::uint16_t first, std::uint16_t second)
    {
        return Bytes{0xC1,
                     10,
                     0xF3,
                     0x06,
                     result,
                     0xEE,
                     static_cast<std::uint8_t>(first),
                     static_cast<std::uint8_t>(first >> 8),
                     static_cast<std::uint8_t>(second),
                     static_cast<std::uint8_t>(second >> 8)};
    };
    ByteWriter full;
    // The long answer has 12 bytes before its eight 32-bit values, 12 + 32 = 44. They run 10 to 80
    // and mean free points, maximum life, mana and AG, then strength, dexterity, vitality and
    // energy.
    full.u8(0xC1).u8(44).u8(0xF3).u8(0x06).u8(0x10).u8(0).u16(1).u16(2).zeros(2);
    for (std::uint32_t v = 1; v <= 8; ++v)
    {
        full.u32(v * 10);
    }
    // The first value becomes maximum life for vitality and maximum mana for energy; for strength
    // the 999 is dropped. The second becomes maximum AG in the accepted short answers. A stat
    // number of 7 raises no stat but still costs a point and sets AG, while a refusal leaves all
    // as it was.
    const Case cases[] = {
        {"vitality", answer(0x12, 300, 77), 2, {20, 30, 41, 50}, {300, 200, 77}},
        {"energy", answer(0x13, 400, 78), 2, {20, 30, 40, 51}, {100, 400, 78}},
        {"strength", answer(0x10, 999, 79), 2, {21, 30, 40, 50}, {100, 200, 79}},
        {"stat number beyond the four", answer(0x17, 999, 80), 2, {20, 30, 40, 50}, {100, 200, 80}},
        {"refused", answer(0x02, 300, 77), 3, {20, 30, 40, 50}, {100, 200, 300}},
        {"all values", full.data(), 10, {50, 60, 70, 80}, {20, 30, 40}},
    };
    for (const Case& c : cases)
    {
        Stage stage;
        stage.hero = before;
        EXPECT_TRUE(stage.offer(c.frame)) << c.what;
        const zq::HeroStats& h = stage.hero;
        EXPECT_EQ(h.freePoints, c.freePoints) << c.what;
        EXPECT_EQ((std::array<int, 4>{h.strength, h.dexterity, h.vitality, h.energy}), c.stats) << c.what;
        EXPECT_EQ((std::array<int, 3>{h.maxLife, h.maxMana, h.maxAg}), c.maxima) << c.what;
        EXPECT_TRUE(stage.events.empty()) << c.what;
    }

    // Free points never go below 0.
    Stage stage;
    EXPECT_TRUE(stage.offer(answer(0x11, 0, 0)));
    EXPECT_EQ(stage.hero.freePoints, 0);
    EXPECT_EQ(stage.hero.dexterity, 1);
}

TEST(QuestStageTest, questMessagesBecomeEvents)
{
    Stage stage;
    EXPECT_TRUE(stage.offer(c1(6, 0xA0, {2, 0x11, 0x22})));
    EXPECT_TRUE(stage.offer(Bytes{0xC1, 5, 0xA1, 7, 2}));
    // Byte 4 is the result and has to be 0 for an event; the state follows it in byte 5, so this
    // gives quest 8 the state 3.
    EXPECT_TRUE(stage.offer(Bytes{0xC1, 6, 0xA2, 8, 0, 3}));
    EXPECT_TRUE(stage.offer(Bytes{0xC1, 6, 0xA2, 9, 1, 3})); // consumed without an event
    ByteWriter entry;
    entry.u8(4).u8(2).u8(1).u8(1).u8(0);
    condition(entry, 3, 0, 12, 5, 1, 1);
    EXPECT_TRUE(stage.offer(progressList(1, entry.data())));
    // Byte 4 holds 4, byte 5 holds 0, bytes 6-7 hold 12, and two 32-bit values, 2 and 5, fill the
    // frame to its 16 bytes.
    EXPECT_TRUE(stage.offer(c1(16, 0xF3, {0xE7, 4, 0, 12, 0, 2, 0, 0, 0, 5, 0, 0, 0})));

    ASSERT_EQ(stage.events.size(), 5u);
    EXPECT_EQ(stage.events[0].kind, Kind::QuestStates);
    EXPECT_EQ(stage.events[0].questStates, (std::vector<std::uint8_t>{0x11, 0x22}));
    EXPECT_EQ(stage.events[1].kind, Kind::QuestStateChange);
    EXPECT_EQ(stage.events[1].questStateChange, (std::array<std::uint8_t, 2>{7, 2}));
    EXPECT_EQ(stage.events[2].kind, Kind::QuestStateChange);
    EXPECT_EQ(stage.events[2].questStateChange, (std::array<std::uint8_t, 2>{8, 3}));
    EXPECT_EQ(stage.events[3].kind, Kind::QuestProgressList);
    ASSERT_EQ(stage.events[3].questProgress.size(), 1u);
    EXPECT_EQ(stage.events[3].questProgress[0].conditions[0].param2, 12);
    EXPECT_EQ(stage.events[4].kind, Kind::QuestKillCount);
    EXPECT_EQ(stage.events[4].questKill, (zq::QuestKillCount{4, 0, 12, 2, 5}));
    for (const auto& e : stage.events)
    {
        EXPECT_EQ(e.code, 0);
        EXPECT_TRUE(e.text.empty());
    }
    EXPECT_EQ(stage.hero, zq::HeroStats{});
}

TEST(QuestStageTest, heroValuesAndFramesLeftForTheDispatcher)
{
    Stage stage;
    EXPECT_TRUE(stage.offer(Bytes{0xC1, 0x05, 0xF3, 0x20, 0x32}));
    EXPECT_EQ(stage.values.hudProgress, 50u);

    // Character data: counters stored, the progress bar cleared, the frame goes on.
    Bytes data = c1(50, 0xF3, {0x03});
    // Two 16-bit counters, low byte first, take up the last four bytes of the 50.
    data[46] = 9;
    data[48] = 8;
    EXPECT_FALSE(stage.offer(data));
    EXPECT_EQ(stage.values.statChangePoints, (std::array<std::uint16_t, 2>{9, 8}));
    EXPECT_EQ(stage.values.hudProgress, 0u);

    // The bar is set by hand because the frame before has just cleared it, and a 0 would prove
    // nothing.
    stage.values.hudProgress = 7;
    EXPECT_FALSE(stage.offer(Bytes{0xC2, 0x00, 0x06, 0xF3, 0x04, 0x00})); // C2 F3 04 clears it too
    EXPECT_EQ(stage.values.hudProgress, 0u);
    stage.values.hudProgress = 7;
    Bytes level = c1(18, 0xF3, {0x05});
    // Here the counters start at bytes 14 and 16. The second is zero in the frame, so the 8 kept
    // from the character data must go as well.
    level[14] = 1;
    EXPECT_FALSE(stage.offer(level)); // level-up: counters, but the bar stays
    EXPECT_EQ(stage.values.statChangePoints, (std::array<std::uint16_t, 2>{1, 0}));
    EXPECT_EQ(stage.values.hudProgress, 7u);

    Bytes e1 = c1(72, 0xF3, {0xE1});
    e1[4] = 0x21;
    // Seventeen 32-bit values follow the 4 header bytes. Byte 71 is the top byte of the last one,
    // hence 0x43000000 in entry 16.
    e1[71] = 0x43;
    EXPECT_FALSE(stage.offer(e1));
    EXPECT_EQ(stage.values.heroValuesE1[0], 0x21u);
    EXPECT_EQ(stage.values.heroValuesE1[16], 0x43000000u);
    Bytes e0 = c1(76, 0xF3, {0xE0});
    e0[68] = 5;
    e0[72] = 6;
    EXPECT_FALSE(stage.offer(e0));
    EXPECT_EQ(stage.values.heroValuesE0, (std::array<std::uint32_t, 2>{5, 6}));

    // A list that does not parse, messages too short and unknown frames are left alone.
    ByteWriter broken;
    broken.u8(4).u8(4).u8(1).u8(0).u8(0);
    const zq::QuestSessionValues kept = stage.values;
    // The short ones lack just what their handler needs: F3 20 its value, 2C its result, A2 the
    // state after a result of 0, and E7 one byte of its 16. The C3 frame has a complete A1 body,
    // so its head alone keeps it from being taken.
    for (const Bytes& frame : {progressList(1, broken.data()), Bytes{0xC1, 0x04, 0xF3, 0x20}, Bytes{0xC1, 0x03, 0x2C},
                               Bytes{0xC1, 0x05, 0xA2, 1, 0}, c1(15, 0xF3, {0xE7}), Bytes{0xC1, 0x04, 0x0E, 0x00},
                               Bytes{0xC3, 0x05, 0xA1, 1, 1}, Bytes{}})
    {
        EXPECT_FALSE(stage.offer(frame));
    }
    EXPECT_EQ(stage.values, kept);
    EXPECT_TRUE(stage.events.empty());
}

TEST(QuestStageTest, requestFrames)
{
    const zq::OutgoingPacket state = zq::questStateRequest();
    EXPECT_EQ(state.bytes, (Bytes{0xC1, 0x03, 0xA0}));
    EXPECT_TRUE(state.encrypt);
    const zq::OutgoingPacket answer = zq::questAnswerRequest(7, 1);
    EXPECT_EQ(answer.bytes, (Bytes{0xC1, 0x05, 0xA2, 7, 1}));
    EXPECT_TRUE(answer.encrypt);
    // The server's answer comes back under the same F3 06, told apart by direction only.
    const zq::OutgoingPacket point = zq::addStatPointRequest(3);
    EXPECT_EQ(point.bytes, (Bytes{0xC1, 0x05, 0xF3, 0x06, 3}));
    EXPECT_FALSE(point.encrypt);
}

} // namespace
