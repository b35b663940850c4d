// The ground item store and the rules of how ground items are shown, without a scene: appear records, view
// types and resting poses, the fall and the sparkles of the tick, the picking ray, the name labels, the coin
// count and the label's place on the screen.
#include "scenes/world/GroundItems.hpp"

#include "data/GameTables.hpp"
#include "scenes/world/GroundItemLabels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace zq
{
// Readable labels in failure messages.
void PrintTo(const ItemLabel& label, std::ostream* out)
{
    *out << '"' << label.text << "\" (" << int(label.colour[0]) << ", " << int(label.colour[1]) << ", "
         << int(label.colour[2]) << (label.bold ? ") bold" : ")");
}
} // namespace zq

namespace zq::test
{
namespace
{

constexpr float kGround = 150.0f;

// A level ground; kept as an object, since the store's ground view refers to it.
const auto flatGround = [](float /*x*/, float /*y*/) { return kGround; };

/// An appear record of an item type with its level byte, the byte after it and the extra byte.
GroundItemEntry record(std::uint16_t id, int type, std::uint8_t levelByte, bool dropped, std::uint8_t byte2 = 0,
                       std::uint8_t extra = 0, std::uint8_t excellent = 0)
{
    GroundItemEntry entry;
    entry.id = id;
    entry.dropped = dropped ? 1 : 0;
    entry.x = 100;
    entry.y = 120;
    // The type is split over two bytes: its low eight bits come first, and 0x80 in the fourth byte
    // stands for 256. Type 463 becomes 0xCF and 0x80, so the excellent bits have to stay below
    // 0x80 to leave the type alone.
    entry.item = {static_cast<std::uint8_t>(type & 0xFF), levelByte, byte2,
                  static_cast<std::uint8_t>(excellent | (type >= 256 ? 0x80 : 0)), extra};
    return entry;
}

std::uint8_t level(int value)
{
    // The level sits above the three lowest bits: level 7 is 56. Up to level 15 the 0x80 bit stays
    // free too, and the label rows set those other bits by hand.
    return static_cast<std::uint8_t>(value << 3);
}

TEST(GroundItems, appearRecordsGiveTypeViewTypeValueHeightSpeedAndSound)
{
    struct Case
    {
        GroundItemEntry entry;
        int type;
        int viewType;
        // Money is read high byte first: 0x01, 0x86, 0xA0 make 65536 + 34304 + 160 = 100000. In
        // the other rows it is the level byte, 56 for level 7, except for type 435 shown as 19,
        // where it is cleared to 0.
        std::uint32_t value;
        // Items at rest lie 30 up, or 70 when shown as a weapon. Fresh drops start at 180, but
        // type 459 at level 5 or 6 starts at 3 with the higher speed of 50.
        float height; ///< above the ground
        float speed;
        std::optional<std::string_view> sound;
    };
    const Case cases[] = {
        // Money: bytes 1 and 2 and the extra byte are the amount.
        {record(1, 463, 0x01, true, 0x86, 0xA0), 463, 463, 100000, 180.0f, 20.0f, "Sound/pDropMoney.wav"},
        {record(1, 463, 0x00, false, 0x00, 0x07), 463, 463, 7, 30.0f, 0.0f, std::nullopt},
        // A sword rests 40 higher than other items; a fresh drop starts 180 up at speed 20.
        {record(2, 0, level(7), false), 0, 0, 56, 70.0f, 0.0f, std::nullopt},
        {record(2, 0, level(3), true), 0, 0, 24, 180.0f, 20.0f, "Sound/pDropItem.wav"},
        {record(3, 448, 0, false), 448, 448, 0, 30.0f, 0.0f, std::nullopt},
        {record(4, 461, 0, true), 461, 461, 0, 180.0f, 20.0f, "Sound/eGem.wav"},
        // Levels that pick a display model, and one that does not.
        {record(5, 459, level(7), false), 459, 459, 56, 30.0f, 0.0f, std::nullopt},
        {record(5, 459, level(1), false), 459, 1004, 8, 30.0f, 0.0f, std::nullopt},
        {record(5, 459, level(10), false), 459, 1010, 80, 30.0f, 0.0f, std::nullopt},
        {record(6, 459, level(5), true), 459, 1008, 40, 3.0f, 50.0f, "Sound/pDropItem.wav"},
        {record(6, 459, level(6), true), 459, 1009, 48, 3.0f, 50.0f, "Sound/pDropItem.wav"},
        {record(7, 460, level(2), false), 460, 1001, 16, 30.0f, 0.0f, std::nullopt},
        {record(8, 469, level(1), false), 469, 1011, 8, 30.0f, 0.0f, std::nullopt},
        {record(9, 457, level(1), false), 457, 1007, 8, 30.0f, 0.0f, std::nullopt},
        // The boxes shown as weapons lose their level and rest as weapons do.
        {record(10, 435, level(1), false), 435, 19, 0, 70.0f, 0.0f, std::nullopt},
        {record(10, 435, level(3), false), 435, 435, 24, 30.0f, 0.0f, std::nullopt},
    };
    for (const Case& c : cases)
    {
        // Each row gets its own store, because ids such as 1 and 5 appear in several rows and
        // would replace one another.
        GroundItems store;
        EXPECT_EQ(store.addFromRecord(c.entry, flatGround), c.sound) << c.type << " " << c.viewType;
        const GroundItem* item = store.find(c.entry.id);
        // A null result must end the test here, since the checks below dereference the pointer.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->type, c.type);
        EXPECT_EQ(item->viewType, c.viewType) << c.type;
        EXPECT_EQ(item->value, c.value) << c.type;
        EXPECT_FLOAT_EQ(item->position.z, kGround + c.height) << c.type << " " << c.viewType;
        EXPECT_FLOAT_EQ(item->speed, c.speed) << c.type;
        // Positions are cell centres with cells 100 units wide: (100 + 0.5) x 100 = 10050, and
        // 12050 for cell 120.
        EXPECT_FLOAT_EQ(item->position.x, 10050.0f);
        EXPECT_FLOAT_EQ(item->position.y, 12050.0f);
        EXPECT_EQ(item->previousPosition, item->position);
        // The pose follows the view type and not the type, so 435 at level 1 lies the way 19 does.
        EXPECT_EQ(item->rotation, groundDisplayPose(c.viewType).angles);
        EXPECT_FLOAT_EQ(item->scale, groundDisplayPose(c.viewType).scale);
        EXPECT_FLOAT_EQ(item->highlight, 0.3f);
        EXPECT_TRUE(item->notHovered);
        // An item starts hidden and cannot be picked by the ray until something sets this flag.
        EXPECT_FALSE(item->visible);
    }

    // The same id again replaces the item.
    GroundItems store;
    store.addFromRecord(record(5, 0, 0, false), flatGround);
    store.addFromRecord(record(5, 448, 0, false), flatGround);
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(store.find(5)->type, 448);
    store.erase(77);
    EXPECT_EQ(store.size(), 1u) << "an unknown id changes nothing";
}

TEST(GroundItems, displayPosesFollowTheFirstRuleThatApplies)
{
    struct Case
    {
        int viewType;
        DisplayPose pose;
    };
    // Single view types override the range around them, so the order of the rules matters: 387
    // would come out at scale 0.8 like 384 if the wider rule were asked first. Likewise 140 and
    // 146 lie between 128 and 192 but have angles of their own. 463 ends with {0, 0, -45} at 0.8.
    const Case cases[] = {
        {0, {{60, 0, -45}, 0.8f}},        {19, {{60, 0, -45}, 0.7f}},   {40, {{60, 0, -45}, 0.8f}},
        {140, {{90, 0, -45}, 0.7f}},      {146, {{90, 0, -45}, 0.7f}},  {96, {{0, 270, -45}, 0.7f}},
        {128, {{0, 270, -45}, 0.7f}},     {64, {{0, 270, -45}, 0.8f}},  {192, {{0, 270, 225}, 0.8f}},
        {224, {{0, 0, -45}, 0.8f}},       {256, {{270, 0, -45}, 0.8f}}, {352, {{0, 0, -45}, 0.8f}},
        {384, {{270, 0, 45}, 0.8f}},      {387, {{270, 0, 45}, 0.5f}},  {1008, {{270, 0, 45}, 0.8f}},
        {430, {{0, 0, 45}, 0.8f}},        {1007, {{0, 0, 45}, 0.8f}},   {432, {{-45, -5, 18}, 0.48f}},
        {434, {{165, -168, 198}, 0.48f}}, {465, {{90, 0, -45}, 0.8f}},  {1004, {{90, 0, -45}, 0.8f}},
        {466, {{270, 0, 270}, 0.8f}},     {469, {{270, 0, 90}, 0.5f}},  {471, {{0, 45, 45}, 0.8f}},
        {449, {{0, 0, -45}, 1.0f}},       {480, {{0, 0, -45}, 0.7f}},   {1005, {{0, 0, 45}, 1.1f}},
        {1010, {{0, 0, -45}, 0.2f}},      {1011, {{115, 75, 8}, 0.4f}}, {463, {{0, 0, -45}, 0.8f}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(groundDisplayPose(c.viewType), c.pose) << c.viewType;
    }
}

TEST(GroundItems, aDropFallsSpinningLandsOnItsRestAndSparklesEvery48thTick)
{
    GroundItems store;
    store.addFromRecord(record(1, 0, level(7), true), flatGround);   // a sword: rests at ground + 70
    store.addFromRecord(record(2, 192, 0, true), flatGround);        // a shield: turns about y
    store.addFromRecord(record(3, 459, level(5), true), flatGround); // a low drop: 3 up at speed 50
    // The fixed seed makes the sparkle offsets repeat from run to run.
    std::mt19937 engine(5);
    std::vector<SparklePoint> sparkles;

    store.tick(flatGround, engine, sparkles);
    // The reference is used across all the ticks below, which works because no item is added or
    // erased meanwhile and ticking leaves the items where they are stored.
    const GroundItem& sword = *store.find(1);
    EXPECT_FLOAT_EQ(sword.position.z, kGround + 200.0f);
    EXPECT_FLOAT_EQ(sword.previousPosition.z, kGround + 180.0f);
    // The move uses the speed before the loss and the turn uses the one after it: 180 + 20 = 200,
    // then 20 - 6 = 14, then 14 x -10 = -140 degrees.
    EXPECT_FLOAT_EQ(sword.speed, 14.0f);
    EXPECT_FLOAT_EQ(sword.rotation.x, 60.0f - 140.0f) << "end over end: speed x -10";
    EXPECT_FLOAT_EQ(store.find(2)->rotation.y, 270.0f - 140.0f) << "shields turn about y";
    EXPECT_FLOAT_EQ(store.find(2)->rotation.x, 0.0f);
    EXPECT_FLOAT_EQ(store.find(3)->position.z, kGround + 53.0f);

    // One tick has already run, so counting starts at 1 to keep in step with the store's own 48
    // tick rhythm.
    int ticks = 1;
    int sparkleTicks = 0;
    while (ticks < 100)
    {
        store.tick(flatGround, engine, sparkles);
        ++ticks;
        // Losing 6 a tick, the sword climbs to 224 and is back at 70 on tick 11. The shield is
        // then at 70 too, and its next step of -46 would take it to 24, so it has to be stopped at
        // its rest of 30.
        EXPECT_GE(sword.position.z, kGround + 70.0f) << "never below its rest";
        // The vector is not emptied here, so the tick itself has to drop the points of the tick
        // before; leftovers from 48 would fail the check at 49.
        if (!sparkles.empty())
        {
            ++sparkleTicks;
            EXPECT_TRUE(ticks == 48 || ticks == 96) << ticks;
            // The size is asserted first because the first point is read below, and it is expected
            // to belong to the sword, the lowest id.
            ASSERT_EQ(sparkles.size(), 3u) << "one point per item";
            const float distance = length(sparkles[0].position - sword.position);
            // The bounds fit two perpendicular offsets of 16 to 47 units, which gives distances of
            // about 22.6 to 66.5. The 0.01 allows for rounding.
            EXPECT_GE(distance, 16.0f * std::sqrt(2.0f) - 0.01f);
            EXPECT_LE(distance, 47.0f * std::sqrt(2.0f) + 0.01f);
            EXPECT_EQ(sparkles[0].rotation, sword.rotation);
        }
    }
    // Without this count the loop would also pass if no sparkle ever appeared.
    EXPECT_EQ(sparkleTicks, 2);
    EXPECT_FLOAT_EQ(sword.position.z, kGround + 70.0f);
    EXPECT_EQ(sword.rotation, groundDisplayPose(0).angles);
    EXPECT_EQ(sword.previousRotation, sword.rotation);
    EXPECT_FLOAT_EQ(store.find(2)->position.z, kGround + 30.0f);
    EXPECT_FLOAT_EQ(store.find(3)->position.z, kGround + 30.0f);

    // Without room in the bag the item jumps up again.
    store.bounce(1, kGround);
    // A bounce starts the item like a low drop, 3 up at speed 50. The previous position moves
    // along, so no step from the old height of 70 remains.
    EXPECT_FLOAT_EQ(sword.position.z, kGround + 3.0f);
    EXPECT_EQ(sword.previousPosition, sword.position);
    EXPECT_FLOAT_EQ(sword.speed, 50.0f);
}

TEST(GroundItems, theRayPicksTheFirstVisibleItemInIdOrderWhoseBoxItMeets)
{
    GroundItems store;
    // The ids go in out of order, so picking 6 below shows that id order decides and not the order
    // of insertion.
    for (const std::uint16_t id : {9, 4, 6})
    {
        store.addFromRecord(record(id, 0, 0, false), flatGround);
    }
    // The ray is tested against the drawn position, which is set by hand here. The item's own
    // position stays at its cell, 10050 and 12050, far from these rays.
    store.find(4)->drawnPosition = {1000, 1000, 100};
    store.find(6)->drawnPosition = {1000, 1000, 100};
    store.find(9)->drawnPosition = {1000, 1000, 100};
    store.find(6)->visible = true;
    store.find(9)->visible = true;
    const Vec3 eye{1000, 1000, 1000};
    EXPECT_EQ(store.pickByRay(eye, {0, 0, -1}), std::optional<std::uint16_t>(6)) << "4 is hidden";
    EXPECT_EQ(store.pickByRay(eye, {0, 0, 1}), std::nullopt) << "behind the eye";
    EXPECT_EQ(store.pickByRay({1031, 1000, 1000}, {0, 0, -1}), std::nullopt) << "one unit beside the box";
    // 29 units off the centre still hits while 31 misses, which puts the side of the box about 30
    // units out. Items 6 and 9 share the place, and the lower id wins.
    EXPECT_EQ(store.pickByRay({1029, 1000, 1000}, {0, 0, -1}), std::optional<std::uint16_t>(6));
    // This ray runs level at height 100 along the diagonal, so it meets the box from the side
    // instead of from above.
    EXPECT_EQ(store.pickByRay({0, 0, 100}, normalize(Vec3{1, 1, 0})), std::optional<std::uint16_t>(6));
}

/// Tables of a few named items, skills, texts "T<n>" and NPC names "N<n>".
struct LabelTables
{
    // The tables hold pointers into this object's own vectors. The vectors therefore get their
    // full size first and must not be resized later, and a copy of the object would still point
    // into the one it was copied from.
    LabelTables() : definitions(1200), skills(64), texts(1000)
    {
        // Types left out here, such as 435, 457 and 469, keep an empty name, so any text in their
        // labels must come from another type's name or from the texts.
        for (const int type : {0, 19, 146, 170, 387, 395, 399, 419, 426, 430, 431, 459, 460, 463, 465, 466})
        {
            definitions[static_cast<std::size_t>(type)].name = "I" + std::to_string(type);
        }
        skills[31].name = "Skill31";
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            texts[i] = "T" + std::to_string(i);
        }
        tables.items = ItemDefinitions(definitions);
        tables.skills = skills.data();
        tables.skillCount = skills.size();
        tables.texts = &texts;
        tables.npcName = [](int type) { return "N" + std::to_string(type); };
    }

    ItemLabel of(int type, std::uint8_t levelByte, std::uint8_t excellent = 0, std::uint8_t extra = 0) const
    {
        GroundItems store;
        // The excellent and extra bytes change places between this method's parameters and those
        // of record, where extra comes first.
        store.addFromRecord(record(1, type, levelByte, false, 0, extra, excellent), flatGround);
        return buildItemLabel(*store.find(1), tables);
    }

    std::vector<ItemDefinition> definitions;
    std::vector<SkillDefinition> skills;
    std::vector<std::string> texts;
    GameTables tables;
};

TEST(GroundItemLabels, textAndColourFollowKindLevelAndOptions)
{
    const LabelTables t;
    using C = std::array<std::uint8_t, 3>;
    const C gold{255, 204, 25};
    const C white{255, 255, 255};
    struct Case
    {
        int type;
        // Beside the level, 0x80 adds T176, the two lowest bits add T177 and 0x04 adds T178. 0x87
        // sets all of them, and the texts follow in that order.
        std::uint8_t levelByte;
        // 0x01 turns the label green, but 0x40 only adds T177 and leaves the colour to the level.
        std::uint8_t excellent;
        // For type 459 at levels 1, 6 and 7 the text number is 104 + level, giving T105, T110 and
        // T111, while level 9 shows T115 with 9 - 7 = 2. Levels without a text, such as 3 for type
        // 460 or 4 for type 431, give an empty label instead of the item's name.
        ItemLabel label;
    };
    const Case cases[] = {
        // The general rule: excellent wins, then the level, then the options.
        {0, level(7), 0, {"I0 +7", gold, false}},
        {0, level(7), 0x01, {"I0 +7", {25, 255, 127}, false}},
        {0, level(4), 0, {"I0 +4", {255, 127, 51}, false}},
        {0, level(3), 0, {"I0 +3", {255, 127, 51}, false}},
        {0, level(2), 0, {"I0 +2", {229, 229, 229}, false}},
        {0, level(0), 0, {"I0", {178, 178, 178}, false}},
        {0, level(5), 0, {"I0 +5", {102, 178, 255}, false}},
        {0, static_cast<std::uint8_t>(0x80 | level(1)), 0, {"I0 +1T176", {102, 178, 255}, false}},
        {0, 0x04, 0, {"I0T178", {102, 178, 255}, false}},
        {0, 0x01, 0, {"I0T177", {102, 178, 255}, false}},
        {0, 0x00, 0x40, {"I0T177", {178, 178, 178}, false}},
        {0, 0x87, 0, {"I0T176T177T178", {102, 178, 255}, false}},
        // Wings do not show excellent green.
        {387, level(2), 0x3F, {"I387 +2", {229, 229, 229}, false}},
        // The rows of their own.
        {463, 0x01, 0, {"65,746 T224", gold, false}}, // as the chat counts money picked up
        {399, level(3), 0, {"I399", gold, true}},
        {430, 0x00, 0, {"I430", gold, true}},
        {465, level(2), 0, {"I465 +2", gold, true}},
        {466, 0x00, 0, {"I466", gold, true}},
        {459, level(7), 0, {"T111", gold, false}},
        {460, level(1), 0, {"T101", white, false}},
        {460, level(0), 0, {"T100", white, false}},
        {460, level(2), 0, {"T104", white, false}},
        {460, level(3), 0, {"", white, false}},
        {431, level(0), 0, {"T168 I431", gold, false}},
        {431, level(3), 0, {"T166 I431", gold, false}},
        {431, level(4), 0, {"", gold, false}},
        {395, level(1), 0, {"Skill31 T102", white, false}},
        {395, level(2), 0, {" T102", white, false}},
        {426, level(2), 0, {"N14 T103", white, false}},
        {426, level(6), 0, {"", white, false}},
        {459, level(1), 0, {"T105", white, false}},
        {459, level(6), 0, {"T110", white, false}},
        {459, level(9), 0, {"T115 +2", white, false}},
        {469, level(1), 0, {"T810", gold, false}},
        {457, level(1), 0, {"T108", white, false}},
        {435, level(0), 0, {"I170", {255, 25, 255}, false}},
        {419, static_cast<std::uint8_t>(0x80 | level(1)), 0, {"I419 +1 +T179", {255, 25, 255}, false}},
    };
    for (const Case& c : cases)
    {
        // The extra byte is set for money alone, where it is the lowest byte of the amount: 0x01,
        // 0x00, 0xD2 make 65536 + 210 = 65,746.
        EXPECT_EQ(t.of(c.type, c.levelByte, c.excellent, c.type == 463 ? 0xD2 : 0), c.label)
            << c.type << " level byte " << int(c.levelByte);
    }
    // A type without a definition has an empty name.
    EXPECT_EQ(t.of(5, level(0)).text, "");
}

TEST(GroundItemLabels, coinsPlacesAndBodyParts)
{
    // The counts fit half the square root of the amount, held between 3 and 80: 400 gives 20 / 2 =
    // 10, 4 would give 1 and becomes 3, and 40000 would give 100 and becomes 80. Zero and negative
    // amounts get the minimum.
    for (const auto& [amount, coins] : {std::pair{100, 5}, {4, 3}, {40000, 80}, {0, 3}, {-8, 3}, {400, 10}})
    {
        EXPECT_EQ(coinCount(amount), coins) << amount;
    }

    // Inside the screen and above the interface bar.
    EXPECT_EQ(clampLabel(630.0f, 10.0f, 50.0f, 12.0f), (Vec2{590.0f, 10.0f}));
    // Left and top stop at 0. On the right the width counts as well: 630 + 50 would pass 640, so
    // the label above moves to 590.
    EXPECT_EQ(clampLabel(-20.0f, -4.0f, 50.0f, 12.0f), (Vec2{0.0f, 0.0f}));
    EXPECT_EQ(clampLabel(100.0f, 440.0f, 50.0f, 12.0f), (Vec2{100.0f, 432.75f}));
    EXPECT_EQ(clampLabel(100.0f, 200.0f, 50.0f, 12.0f), (Vec2{100.0f, 200.0f}));

    // Body parts run from 224 to 383, checked with the neighbours 223 and 384. A drop of 0 does
    // not tell them apart, because 383 is a body part and has none.
    for (const auto& [view, drop, bodyPart] : {std::tuple{224, -160.0f, true},
                                               {256, -100.0f, true},
                                               {288, -50.0f, true},
                                               {320, -70.0f, true},
                                               {383, 0.0f, true},
                                               {223, 0.0f, false},
                                               {384, 0.0f, false},
                                               {1004, 0.0f, false}})
    {
        EXPECT_FLOAT_EQ(bodyPartDrop(view), drop) << view;
        EXPECT_EQ(isBodyPartView(view), bodyPart) << view;
    }
}

} // namespace
} // namespace zq::test
