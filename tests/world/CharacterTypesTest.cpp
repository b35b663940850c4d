// Character type tables: attack actions and their draws, held monster items and their groups, NPC looks,
// level scaling, town NPC emotes and headings, ambient and sway rules, traps, weapon trails, and the small
// per-kind rules.
#include "world/CharacterTypes.hpp"

#include "data/CharacterModels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{

using Part = zq::EquipmentLook::Part;

// For counts 0, 2, 4, 6, 8 and 10 the action is 3 where the count divides by 3, at 0 and 6, and 4
// otherwise. Stepping by two thus gives one 3 followed by two 4s.
TEST(CharacterTypesTest, ordinaryMonstersAlternateAttacksAndCountInTwos)
{
    std::mt19937 engine(7);
    // Engines compare by their whole state, so equality at the end proves that this kind draws no
    // random number at all.
    const std::mt19937 untouched = engine;
    int count = 0;
    const int expected[] = {3, 4, 4, 3, 4, 4};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(count, 2 * i);
        EXPECT_EQ(zq::monsterAttackAction(5, count, engine), expected[i]) << "count " << 2 * i;
    }
    EXPECT_EQ(count, 12);
    EXPECT_EQ(engine, untouched);
}

TEST(CharacterTypesTest, kind32DrawsItsAttackAndCountsInOnes)
{
    std::mt19937 engine(11);
    // A second engine with the same seed replays the draws. The expected action comes from it, and
    // the comparison at the end shows that exactly as many numbers were used.
    std::mt19937 twin(11);
    int count = 0;
    std::set<int> seen;
    for (int i = 0; i < 200; ++i)
    {
        // The draw gives 0 to 7: 0 leads to action 9, 1 and 2 lead to 8, and 3 to 7 take a second
        // draw between 3 and 4. That second draw must happen only in the last case, or the engines
        // fall out of step.
        const std::uint32_t d = twin() & 7;
        int expected = 8;
        if (d == 0)
        {
            expected = 9;
        }
        else if (d > 2)
        {
            expected = 3 + static_cast<int>(twin() & 1);
        }
        const int action = zq::monsterAttackAction(32, count, engine);
        ASSERT_EQ(action, expected) << "attack " << i;
        seen.insert(action);
    }
    EXPECT_EQ(count, 200);
    EXPECT_EQ(engine, twin);
    // Two hundred attacks have to show all four actions, even the one with a chance of one in
    // eight.
    EXPECT_EQ(seen, (std::set<int>{3, 4, 8, 9}));
}

TEST(CharacterTypesTest, monsterWeaponsFromTheTableThenTheGroups)
{
    struct Case
    {
        const char* what;
        int type, map;
        // Both hands hold a type, a level and excellent bits, in that order. Empty braces stand
        // for an empty hand.
        Part right, left;
    };
    // The first rows show that the group item's level depends on the map: type 88 has level 8 on
    // map 11 and level 0 on map 13. The others cover the remaining groups, the table and types
    // that carry nothing.
    const Case cases[] = {
        {"type 88 on map 11", 88, 11, {70, 8, 0}, {}},
        {"type 88 on map 13", 88, 13, {70, 0, 0}, {}},
        {"type 129 on map 9", 129, 9, {70, 8, 0}, {}},
        {"group of left item 131", 120, 0, {}, {131, 1, 0}},
        {"group of two blades", 86, 0, {40, 0, 0}, {40, 0, 0}},
        {"group of the staff", 130, 0, {160, 11, 0}, {}},
        {"row with a level", 38, 0, {105, 9, 0}, {}},
        {"row with excellent bits", 80, 0, {167, 0, 63}, {}},
        {"row with a left item only", 64, 0, {}, {131, 3, 0}},
        {"row with both hands levelled", 74, 0, {18, 9, 0}, {206, 9, 0}},
        {"last row", 249, 0, {103, 0, 0}, {}},
        {"type without items", 2, 0, {}, {}},
        {"group neighbour without items", 87, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        const zq::HandItems items = zq::monsterWeapons(c.type, c.map);
        EXPECT_EQ(items.right, c.right) << c.what;
        EXPECT_EQ(items.left, c.left) << c.what;
    }
}

TEST(CharacterTypesTest, theFirstTableRowBeatsLaterRowsAndTheGroup)
{
    // Type 88 appears twice here and also belongs to a group, so one lookup shows both rules: the
    // first row wins over the second and over the group.
    const zq::MonsterItemRow rows[] = {
        {88, {{5, 1, 0}, {}}},
        {88, {{6, 2, 0}, {}}},
    };
    EXPECT_EQ(zq::monsterWeaponsFrom(rows, 88, 11).right, (Part{5, 1, 0}));
    // Type 94 has no row in this short table and falls through to the group of type 88.
    EXPECT_EQ(zq::monsterWeaponsFrom(rows, 94, 11).right, (Part{70, 8, 0}));
    // With no rows, type 34 gets nothing. Its items come from the table alone and no group stands
    // in for them.
    EXPECT_EQ(zq::monsterWeaponsFrom({}, 34, 0), zq::HandItems{});
}

TEST(CharacterTypesTest, humanNpcsWearTheirArmourSetsAndTableItems)
{
    struct Case
    {
        int type;
        int firstArmour, level;
        Part right, left;
    };
    const Case cases[] = {
        {34, 227, 9, {165, 0, 0}, {206, 0, 0}},
        {247, 233, 0, {139, 0, 0}, {135, 0, 0}},
        {249, 233, 0, {103, 0, 0}, {}},
    };
    for (const Case& c : cases)
    {
        zq::EquipmentLook look;
        // A value left over from earlier. It must become -1 for a human NPC, and below it must
        // survive when the function returns false.
        look.wingsType = 5;
        ASSERT_TRUE(zq::npcEquipment(c.type, 0, look)) << c.type;
        const Part armour[] = {look.helm, look.armor, look.pants, look.gloves, look.boots};
        for (int i = 0; i < 5; ++i)
        {
            // The pieces of one set lie 32 types apart, in the order helm, armour, pants, gloves,
            // boots. For type 34 that is 227, 259, 291, 323 and 355, all at level 9.
            EXPECT_EQ(armour[i], (Part{c.firstArmour + 32 * i, c.level, 0})) << c.type << " part " << i;
        }
        EXPECT_EQ(look.rightHand, c.right) << c.type;
        EXPECT_EQ(look.leftHand, c.left) << c.type;
        EXPECT_EQ(look.wingsType, -1) << c.type;
        EXPECT_EQ(look.helperType, -1) << c.type;
    }
    zq::EquipmentLook other;
    other.wingsType = 5;
    // False means that the type has no set of its own; the look passed in must then be left as it
    // was.
    EXPECT_FALSE(zq::npcEquipment(35, 0, other));
    EXPECT_EQ(other.wingsType, 5);
}

TEST(CharacterTypesTest, levelScaleByTypeAndMap)
{
    struct Case
    {
        const char* what;
        int type, map;
        float scale;
        int effectKind;
    };
    // For types 84, 100 and 136 the scales fit 1 + 0.05 * ((map - 9) / 3) in whole numbers: map 10
    // gives 1.0, map 13 gives 1.05 and map 16 gives 1.1. Type 34 has a rule of its own on map 9,
    // and type 100 is left alone on maps 9 and 17.
    const Case cases[] = {
        {"type 34 on map 9", 34, 9, 1.3f, 2},      {"type 34 on map 10", 34, 10, 1.0f, 2},
        {"type 100 on map 13", 100, 13, 1.05f, 0}, {"type 84 on map 16", 84, 16, 1.1f, 0},
        {"type 136 on map 10", 136, 10, 1.0f, 0},  {"type 137 on map 13", 137, 13, 1.0f, 2},
        {"type 100 on map 9", 100, 9, 1.0f, 2},    {"type 100 on map 17", 100, 17, 1.0f, 2},
    };
    for (const Case& c : cases)
    {
        zq::CharacterModelInfo model;
        model.scale = 1.0f;
        // Starts at 2 so that a row can tell the effect being cleared to 0 from its not being
        // touched. Type 136 on map 10 keeps its scale and still loses the effect.
        model.effectKind = 2;
        zq::applyLevelScale(c.type, c.map, model);
        EXPECT_FLOAT_EQ(model.scale, c.scale) << c.what;
        EXPECT_EQ(model.effectKind, c.effectKind) << c.what;
    }
}

TEST(CharacterTypesTest, townNpcEmotesHeadingsAmbientAndSway)
{
    struct EmoteCase
    {
        int map, roll, textRoll;
        zq::NpcEmote emote;
    };
    // Rolls below 80 keep the NPC in action 1 with no text, written as -1. From 80 on there is an
    // emote, and the text roll wraps over the map's texts: on map 0 a roll of 7 gives 700 + 7 % 5
    // = 702. Map 5 has emotes but no texts.
    const EmoteCase emotes[] = {
        {0, 79, 3, {1, -1}},   {2, 79, 3, {1, -1}},    {5, 79, 3, {1, -1}},    {0, 80, 7, {97, 702}},
        {3, 89, 5, {99, 700}}, {2, 90, 0, {111, 818}}, {2, 99, 5, {105, 823}}, {5, 95, 5, {105, -1}},
    };
    for (const EmoteCase& c : emotes)
    {
        EXPECT_EQ(zq::townNpcEmote(c.map, c.roll, c.textRoll), c.emote) << c.map << " " << c.roll;
    }
    // Runs far past the six texts of map 2, so the number has to wrap and stay within 818 to 823.
    for (int textRoll = 0; textRoll < 1000; ++textRoll)
    {
        const zq::NpcEmote emote = zq::townNpcEmote(2, 99, textRoll);
        ASSERT_EQ(emote.action, 105);
        ASSERT_GE(emote.textId, 818);
        ASSERT_LE(emote.textId, 823);
    }

    EXPECT_EQ(zq::townNpcHeading(0), 90.0f);
    EXPECT_EQ(zq::townNpcHeading(3), 90.0f);
    EXPECT_EQ(zq::townNpcHeading(2), 0.0f);
    // No value means that the map does not prescribe a heading, which is different from a heading
    // of 0 as on map 2.
    EXPECT_EQ(zq::townNpcHeading(1), std::nullopt);

    struct AmbientCase
    {
        int map, tile;
        bool allowed;
    };
    // On maps 0 and 2 the ground tile decides, so they have rows on both sides of the limit. The
    // other maps listed give a single answer whatever the tile.
    const AmbientCase ambient[] = {{0, 3, true},   {0, 4, false}, {2, 9, true},  {2, 3, false},
                                   {2, 10, false}, {3, 4, true},  {7, 99, true}, {9, 0, true},
                                   {10, 3, true},  {1, 0, false}, {8, 0, false}, {11, 0, false}};
    for (const AmbientCase& c : ambient)
    {
        EXPECT_EQ(zq::ambientAllowed(c.map, c.tile), c.allowed) << c.map << " " << c.tile;
    }

    const zq::Vec2 sway = zq::swayOffset(5, 1000.0);
    // At time 1000 the two axes have reached angles of 0.5 and 0.8. They differ in speed and in
    // width, so the sway does not run along one straight line.
    EXPECT_FLOAT_EQ(sway.x, 2.0f * std::sin(0.5f));
    EXPECT_FLOAT_EQ(sway.y, 2.5f * std::sin(0.8f));
    // Map 4 has no sway: the offset is zero at the same time value.
    EXPECT_EQ(zq::swayOffset(4, 1000.0), zq::Vec2{});
}

TEST(CharacterTypesTest, trapsSpinsAndTypeSets)
{
    const auto grate = zq::trapAttack(100);
    // The optional must hold a value before it is read, so a missing trap ends the test instead of
    // reading nothing.
    ASSERT_TRUE(grate);
    EXPECT_EQ(grate->action, -1);
    // Compares the text. The sounds are C strings, and equal strings may have different addresses.
    EXPECT_STREQ(grate->sound, "Sound/aGrate.wav");
    const auto striker = zq::trapAttack(101);
    ASSERT_TRUE(striker);
    EXPECT_EQ(striker->action, 1);
    EXPECT_STREQ(striker->sound, "Sound/aGrate.wav");
    const auto flame = zq::trapAttack(102);
    ASSERT_TRUE(flame);
    EXPECT_EQ(flame->action, -1);
    EXPECT_STREQ(flame->sound, "Sound/sFlame.wav");
    EXPECT_FALSE(zq::trapAttack(103));

    // Within 70 to 139 these are the only types that do not spin; the loop expects all the others
    // to.
    const std::set<int> steady{73, 75, 77, 131, 132, 133, 134};
    for (int type = 70; type < 140; ++type)
    {
        EXPECT_EQ(zq::spinsOnHit(type), steady.count(type) == 0) << type;
    }

    // Mostly pairs on either side of a limit, such as 85 and 86 or 89 and 90. A later test goes
    // through every type.
    const std::pair<int, bool> tint[] = {{85, false},  {86, true},  {89, true},   {90, false}, {116, true},
                                         {119, false}, {130, true}, {132, false}, {136, true}, {137, false}};
    for (const auto& [type, tinted] : tint)
    {
        EXPECT_EQ(zq::isCastleTintType(type), tinted) << type;
    }
    const std::pair<int, bool> helms[] = {{224, true}, {225, false}, {226, true}, {233, false},
                                          {234, true}, {237, true},  {238, false}};
    for (const auto& [type, open] : helms)
    {
        EXPECT_EQ(zq::isOpenHelm(type), open) << type;
    }
    EXPECT_TRUE(zq::isHostileLookType(34));
    EXPECT_FALSE(zq::isHostileLookType(35));
}

TEST(CharacterTypesTest, weaponTrailsTakeTheBoneOfTheCatalogModelKind)
{
    zq::ClientInfo info;
    // Type 1 is monster model 1 (bones 19, 14); type 40 model 29 (bones 30, 39).
    EXPECT_EQ(zq::monsterTrailInfo(1, info), (zq::TrailInfo{4, 0, 19}));
    EXPECT_EQ(zq::monsterTrailInfo(40, info), (zq::TrailInfo{14, 0, 30}));
    // Type 72 leads to model kind 53, so the bone is looked up there instead of being written out.
    // Item 17 at level 5 is the type's own right-hand item.
    EXPECT_EQ(zq::monsterTrailInfo(72, info), (zq::TrailInfo{17, 5, zq::monsterBonePair(53).right}));
    // Type 2 leaves no trail, which is an empty result and not a trail with default bones.
    EXPECT_EQ(zq::monsterTrailInfo(2, info), std::nullopt);

    // A custom model for type 1 is no numbered monster model: the default bones apply.
    zq::CustomCharacter custom;
    // The custom entry is matched by type. It takes over the model of type 1, while the item in
    // its hand still comes from the type.
    custom.type = 1;
    custom.folder = "Monster";
    custom.modelName = "Monster70";
    custom.scale = 1.0f;
    info.customCharacters.push_back(custom);
    // The item is still 4, but the bone changes from 19 to 33, the right bone of the default pair.
    EXPECT_EQ(zq::monsterTrailInfo(1, info), (zq::TrailInfo{4, 0, 33}));
}

TEST(CharacterTypesTest, rulesByModelKind)
{
    // A result of -1 means that no head bone is known, both for an unlisted kind such as 9 and for
    // -1, the kind of a body that is no monster model.
    const std::pair<int, int> heads[] = {{0, 20},  {13, 20}, {48, 20}, {1, 5},  {46, 7}, {24, 16},
                                         {39, 19}, {45, 6},  {41, 3},  {9, -1}, {-1, -1}};
    for (const auto& [kind, bone] : heads)
    {
        EXPECT_EQ(zq::monsterBone(kind), bone) << kind;
    }
    // Kinds without a row, and -1, fall back to the pair 33 and 42; a caller always gets two
    // bones.
    const std::pair<int, zq::BonePair> pairs[] = {{30, {42, 33}}, {10, {41, 32}}, {57, {30, 39}},
                                                  {60, {1, 1}},   {2, {33, 42}},  {-1, {33, 42}}};
    for (const auto& [kind, bones] : pairs)
    {
        EXPECT_EQ(zq::monsterBonePair(kind), bones) << kind;
    }

    // The flag matters only for kind 32, which then stands in action 7. The neighbouring kind 31
    // ignores it.
    EXPECT_EQ(zq::monsterStandAction(32, true), 7);
    EXPECT_EQ(zq::monsterStandAction(32, false), 0);
    EXPECT_EQ(zq::monsterStandAction(31, true), 0);
    EXPECT_TRUE(zq::isRangedMonsterKind(22, true));
    // Kind 46 is ranged only while the flag is false, whereas kind 22 above is ranged even with it
    // set.
    EXPECT_TRUE(zq::isRangedMonsterKind(46, false));
    EXPECT_FALSE(zq::isRangedMonsterKind(46, true));
    EXPECT_FALSE(zq::isRangedMonsterKind(23, false));
    // Either the kind or the map is enough for the quick fade: kind 32 on map 0, and kind 3 on map
    // 7. With neither the rate is 0.02.
    EXPECT_FLOAT_EQ(zq::deathFadeRate(32, 0), 0.05f);
    EXPECT_FLOAT_EQ(zq::deathFadeRate(3, 7), 0.05f);
    EXPECT_FLOAT_EQ(zq::deathFadeRate(3, 0), 0.02f);
    // The first argument is the category and the second the model kind. Category 3 turns to dust
    // even without a model kind; in category 0 only some kinds do, and 25 gives another sort of
    // dust than 30.
    EXPECT_EQ(zq::dustDeathKind(3, -1), 1);
    EXPECT_EQ(zq::dustDeathKind(0, 30), 1);
    EXPECT_EQ(zq::dustDeathKind(0, 25), 2);
    EXPECT_EQ(zq::dustDeathKind(0, 24), 0);
    // The argument is an angle: the hop is 70 high at 0 and back on the ground a quarter turn
    // earlier. Floats do not hit that point exactly, hence the tolerance below.
    EXPECT_FLOAT_EQ(zq::hopHeight(0.0f), 70.0f);
    EXPECT_NEAR(zq::hopHeight(-1.5707964f), 0.0f, 1e-4f);
    EXPECT_TRUE(zq::isHopper(2));
    EXPECT_STREQ(zq::rattlesWhileWalking(27), "Sound/mBone2.wav");
    EXPECT_EQ(zq::rattlesWhileWalking(26), nullptr);
    EXPECT_FLOAT_EQ(zq::slideFactor(52), 0.07f);
    EXPECT_FLOAT_EQ(zq::slideFactor(51), 0.2f);
    EXPECT_FALSE(zq::playsHitSound(14));
    EXPECT_TRUE(zq::playsHitSound(13));
    EXPECT_TRUE(zq::sparksOnHit(61));
    EXPECT_FALSE(zq::sparksOnHit(60));

    zq::CharacterModelInfo model;
    model.kind = 0;
    model.monsterIndex = 12;
    EXPECT_EQ(zq::modelKindOf(model), 12);
    model.kind = 4;
    // Only category 0 has a numbered model kind. The index is still 12 here, yet the result is -1.
    EXPECT_EQ(zq::modelKindOf(model), -1);
}

TEST(CharacterTypesTest, everyBoneRowByModelKind)
{
    struct HeadRow
    {
        int bone;
        std::set<int> kinds;
    };
    // Written from bone to kinds, the other way round from the function under test, so that a
    // mistake is not simply copied. No kind is listed twice.
    const HeadRow heads[] = {
        {20, {0, 4, 5, 7, 10, 11, 12, 13, 14, 29, 30, 34, 42, 47, 48}},
        {5, {1, 21, 25, 28}},
        {7, {2, 43, 46}},
        {16, {3, 8, 18, 24}},
        {19, {15, 35, 36, 39}},
        {6, {19, 22, 23, 26, 27, 32, 40, 44, 45}},
        {3, {41}},
    };
    struct PairRow
    {
        zq::BonePair bones;
        std::set<int> kinds;
    };
    const PairRow pairs[] = {
        {{42, 33}, {0, 30}},    {{19, 14}, {1}},  {{26, 36}, {3}},
        {{41, 32}, {4, 5, 10}}, {{29, 38}, {8}},  {{30, 39}, {11, 16, 29, 34, 35, 53, 57}},
        {{26, 35}, {18}},       {{31, 22}, {19}}, {{24, 19}, {21}},
        {{25, 16}, {22}},       {{39, 30}, {24}}, {{16, 25}, {26}},
        {{17, 28}, {27}},       {{52, 65}, {36}}, {{20, 33}, {40}},
        {{23, 42}, {41}},       {{43, 42}, {42}}, {{55, 70}, {44}},
        {{39, 39}, {46}},       {{27, 38}, {47}}, {{32, 43}, {48}},
        {{36, 45}, {52}},       {{27, 18}, {55}}, {{33, 20}, {59}},
        {{1, 1}, {60}},
    };
    // Goes from below -1 to well above 60, the highest kind listed, so the kinds between and
    // beyond the rows are checked against the defaults as well.
    for (int kind = -2; kind <= 80; ++kind)
    {
        int head = -1;
        for (const HeadRow& row : heads)
        {
            // Keeps the value found so far unless this row lists the kind. As each kind stands in
            // one row at most, the order of the rows does not matter.
            head = row.kinds.count(kind) != 0 ? row.bone : head;
        }
        // The default pair, which stays for every kind that no row lists.
        zq::BonePair bones{33, 42};
        for (const PairRow& row : pairs)
        {
            bones = row.kinds.count(kind) != 0 ? row.bones : bones;
        }
        EXPECT_EQ(zq::monsterBone(kind), head) << kind;
        EXPECT_EQ(zq::monsterBonePair(kind), bones) << kind;
    }
}

TEST(CharacterTypesTest, everyMonsterItemRowAndGroup)
{
    struct Row
    {
        int type;
        Part right, left;
    };
    // The complete table as right and left hand. A type stands here or in one of the groups below,
    // never in both, so each expected value has a single source.
    const Row rows[] = {{0, {38, 0, 0}, {}},
                        {1, {4, 0, 0}, {}},
                        {4, {103, 0, 0}, {}},
                        {5, {7, 0, 0}, {201, 0, 0}},
                        {6, {162, 0, 0}, {}},
                        {7, {34, 0, 0}, {34, 0, 0}},
                        {8, {104, 0, 0}, {}},
                        {9, {163, 0, 0}, {}},
                        {10, {13, 0, 0}, {}},
                        {13, {162, 0, 0}, {}},
                        {14, {6, 0, 0}, {196, 0, 0}},
                        {15, {}, {130, 0, 0}},
                        {16, {35, 0, 0}, {198, 0, 0}},
                        {17, {40, 0, 0}, {}},
                        {18, {164, 0, 0}, {}},
                        {23, {39, 0, 0}, {202, 0, 0}},
                        {25, {161, 0, 0}, {}},
                        {26, {32, 0, 0}, {}},
                        {28, {97, 0, 0}, {}},
                        {29, {138, 0, 0}, {}},
                        {31, {8, 0, 0}, {8, 0, 0}},
                        {33, {65, 0, 0}, {193, 0, 0}},
                        {34, {165, 0, 0}, {206, 0, 0}},
                        {35, {40, 0, 0}, {40, 0, 0}},
                        {38, {105, 9, 0}, {}},
                        {40, {14, 0, 0}, {}},
                        {41, {67, 0, 0}, {}},
                        {47, {141, 0, 0}, {}},
                        {48, {166, 0, 0}, {}},
                        {52, {141, 0, 0}, {}},
                        {54, {}, {142, 0, 0}},
                        {55, {105, 0, 0}, {}},
                        {56, {104, 0, 0}, {}},
                        {57, {142, 0, 0}, {}},
                        {58, {16, 0, 0}, {}},
                        {59, {168, 0, 0}, {}},
                        {64, {}, {131, 3, 0}},
                        {67, {105, 9, 0}, {}},
                        {71, {18, 5, 0}, {206, 0, 0}},
                        {72, {17, 5, 0}, {}},
                        {74, {18, 9, 0}, {206, 9, 0}},
                        {78, {32, 9, 0}, {}},
                        {80, {167, 0, 63}, {}},
                        {82, {16, 0, 63}, {}},
                        {83, {142, 0, 63}, {}},
                        {151, {}, {142, 0, 0}},
                        {234, {160, 4, 0}, {}},
                        {247, {139, 0, 0}, {135, 0, 0}},
                        {249, {103, 0, 0}, {}}};
    // Each group has six types that share their items. Only the axe group looks at the map.
    const std::set<int> leftStaff{85, 91, 97, 114, 120, 126};
    const std::set<int> twoBlades{86, 92, 98, 115, 121, 127};
    const std::set<int> levelledAxe{88, 94, 111, 117, 123, 129};
    const std::set<int> highStaff{89, 95, 112, 118, 124, 130};
    // (map - 9) / 3 rounds toward zero, so maps 7 to 11 give 0 and the level 8.
    for (const int map : {0, 6, 7, 9, 11, 12, 14})
    {
        for (int type = 0; type <= 300; ++type)
        {
            // Starts as two empty hands, the right answer for every type that is in neither the
            // table nor a group.
            zq::HandItems expected;
            const auto row =
                std::find_if(std::begin(rows), std::end(rows), [type](const Row& r) { return r.type == type; });
            if (row != std::end(rows))
            {
                expected = {row->right, row->left};
            }
            else if (leftStaff.count(type) != 0)
            {
                expected.left = {131, 1, 0};
            }
            else if (twoBlades.count(type) != 0)
            {
                expected = {{40, 0, 0}, {40, 0, 0}};
            }
            else if (levelledAxe.count(type) != 0)
            {
                // On map 7, -2 / 3 rounds to 0 and the level is 8. On map 6, -3 / 3 is -1, and on
                // map 12, 3 / 3 is 1, so both neighbours of the range give level 0.
                expected.right = {70, map >= 7 && map <= 11 ? 8 : 0, 0};
            }
            else if (highStaff.count(type) != 0)
            {
                expected.right = {160, 11, 0};
            }
            EXPECT_EQ(zq::monsterWeapons(type, map), expected) << "type " << type << " on map " << map;
        }
    }
}

TEST(CharacterTypesTest, everyTypeSetAndKindRuleOverItsWholeRange)
{
    // The full lists for the whole range. The shorter tests above pick single values, while this
    // one also catches a type that wrongly got in.
    const std::set<int> tinted{86,  87,  88,  89,  92,  93,  94,  95,  115, 116, 117, 118,
                               121, 122, 123, 124, 127, 128, 129, 130, 133, 134, 135, 136};
    const std::set<int> trails{1, 5, 10, 31, 40, 58, 71, 72, 74, 82};
    const zq::ClientInfo info;
    for (int type = -1; type <= 300; ++type)
    {
        EXPECT_EQ(zq::isCastleTintType(type), tinted.count(type) != 0) << type;
        EXPECT_EQ(zq::isHostileLookType(type), type == 34) << type;
        EXPECT_EQ(zq::trapAttack(type).has_value(), type >= 100 && type <= 102) << type;
        const std::optional<zq::TrailInfo> trail = zq::monsterTrailInfo(type, info);
        ASSERT_EQ(trail.has_value(), trails.count(type) != 0) << type;
        if (trail)
        {
            // A trail has to show the item the monster really holds in its right hand. Map 0 will
            // do, because none of the trail types belongs to the group whose level depends on the
            // map.
            EXPECT_EQ(trail->itemType, zq::monsterWeapons(type, 0).right.type) << type;
            EXPECT_EQ(trail->itemLevel, zq::monsterWeapons(type, 0).right.level) << type;
        }
    }
    const std::set<int> openHelms{224, 226, 234, 235, 236, 237};
    // Begins at -1, the value for no item, and runs past all the helm types listed.
    for (int item = -1; item <= 512; ++item)
    {
        EXPECT_EQ(zq::isOpenHelm(item), openHelms.count(item) != 0) << item;
    }
    for (int kind = -2; kind <= 80; ++kind)
    {
        EXPECT_EQ(zq::isHopper(kind), kind == 2) << kind;
        EXPECT_EQ(zq::slidesOnMove(kind), kind == 52) << kind;
        EXPECT_EQ(zq::playsHitSound(kind), kind != 14) << kind;
        EXPECT_EQ(zq::sparksOnHit(kind), kind == 61) << kind;
        EXPECT_EQ(zq::rattlesWhileWalking(kind) != nullptr, kind == 27) << kind;
        EXPECT_FLOAT_EQ(zq::deathFadeRate(kind, 0), kind == 32 ? 0.05f : 0.02f) << kind;
        EXPECT_EQ(zq::isRangedMonsterKind(kind, false), kind == 22 || kind == 35 || kind == 40 || kind == 46) << kind;
        // The same loop with the flag set: the list is one kind shorter, as 46 drops out.
        EXPECT_EQ(zq::isRangedMonsterKind(kind, true), kind == 22 || kind == 35 || kind == 40) << kind;
    }
    for (int map = -1; map <= 20; ++map)
    {
        const std::optional<float> heading = zq::townNpcHeading(map);
        // Zero is a real heading here, for map 2, so the other maps are expected to give an empty
        // value and not 0.
        EXPECT_EQ(heading, map == 0 || map == 3 ? std::optional<float>(90.0f)
                                                : (map == 2 ? std::optional<float>(0.0f) : std::nullopt))
            << map;
    }
}

TEST(CharacterTypesTest, hitSparksAppearOnEvenDrawsAtMostFiveTimes)
{
    const zq::Vec3 hit{1000.0f, 2000.0f, 50.0f};
    const zq::Vec3 colour{1.0f, 0.5f, 0.25f};
    // Collects the different numbers of sparks over all seeds, to show at the end that the number
    // really varies.
    std::set<std::size_t> counts;
    for (std::uint32_t seed = 1; seed <= 64; ++seed)
    {
        std::mt19937 engine(seed);
        std::mt19937 twin(seed);
        std::vector<zq::ParticleRequest> out(1); // requests are appended
        zq::emitHitSparks(hit, 45.0f, colour, engine, out);
        std::vector<zq::ParticleRequest> expected(1);
        for (int i = 0; i < 5; ++i)
        {
            // An odd draw ends the round after one number, and an even one takes two more for the
            // position. Changing the order or number of draws in either place puts the engines out
            // of step.
            if (twin() % 2 != 0)
            {
                continue;
            }
            zq::ParticleRequest request;
            request.type = zq::ParticleType::GroundSmoke;
            // The low seven bits less 64 give -64 to 63, and the height is 200 to 249. Both are
            // whole numbers before they are added to the hit point.
            const int dx = static_cast<int>(twin() & 127) - 64;
            const int dz = static_cast<int>(twin() % 50) + 200;
            request.position = {hit.x + static_cast<float>(dx), hit.y, hit.z + static_cast<float>(dz)};
            request.angles = {0.0f, 0.0f, 45.0f};
            request.light = colour;
            request.scale = 1.0f;
            expected.push_back(request);
        }
        ASSERT_EQ(out, expected) << "seed " << seed;
        // Matching sparks are not enough: the engine must also be left in the same state, or later
        // draws in the game would change.
        ASSERT_EQ(engine, twin) << "seed " << seed;
        // Less the one entry that was in the list before the call.
        counts.insert(out.size() - 1);
    }
    // The set is sorted, so its last element is the largest number of sparks seen.
    EXPECT_LE(*counts.rbegin(), 5u);
    EXPECT_GT(counts.size(), 2u) << "the seeds should give different numbers of sparks";
}

TEST(CharacterTypesTest, wrapAngleBringsAnglesIntoHalfTurns)
{
    // Both ends of the range stay as they are, 180 and -180. Larger angles lose whole turns: 540 -
    // 360 = 180, and -725 + 720 = -5.
    const std::pair<float, float> cases[] = {{0.0f, 0.0f},     {180.0f, 180.0f}, {181.0f, -179.0f}, {-181.0f, 179.0f},
                                             {540.0f, 180.0f}, {-725.0f, -5.0f}, {359.0f, -1.0f},   {-180.0f, -180.0f}};
    for (const auto& [angle, wrapped] : cases)
    {
        EXPECT_FLOAT_EQ(zq::wrapAngle(angle), wrapped) << angle;
    }
}

} // namespace
