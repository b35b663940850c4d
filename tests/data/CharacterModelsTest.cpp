// Character model catalog: table lookups, grouped types, object folders, NPC parts, custom characters,
// picking boxes, effect vectors, action speeds and sounds.
#include "data/CharacterModels.hpp"

#include <gtest/gtest.h>

namespace
{

using zq::CharacterModelInfo;

// Looks up built-in types with an empty ClientInfo, so no custom character can take over.
TEST(CharacterModelsTest, modelOfEachKindOfType)
{
    const zq::ClientInfo info;
    struct Case
    {
        int type;
        int kind;
        // Counts from 0 while the file names count from 1: index 9 loads Monster10.bmd and, for
        // kind 4, index 40 loads Object41.bmd. The rows of kinds 1, 2, 3 and 5 leave it 0.
        int monsterIndex;
        // Empty for the kind 2 rows, which name no model file; type 34 still gets a texture
        // folder, type 247 does not.
        const char* path;
        const char* folder;
        float scale;
        bool isNpc;
    };
    const Case cases[] = {
        {3, 0, 9, "Monster/Monster10.bmd", "Monster/", 0.4f, false},
        {76, 0, 0, "Monster/Monster01.bmd", "Monster/", 0.9f, false},
        {120, 0, 46, "Monster/Monster47.bmd", "Monster/", 1.1f, false},
        {111, 0, 57, "Monster/Monster58.bmd", "Monster/", 1.19f, false},
        {151, 0, 40, "Monster/Monster41.bmd", "Monster/", 1.3f, false},
        {14, 3, 0, "Skill/Skeleton01.bmd", "Skill/", 0.95f, false},
        {16, 3, 0, "Skill/Skeleton03.bmd", "Skill/", 1.2f, false},
        {34, 2, 0, "", "Skill/", 0.9f, false},
        {101, 4, 40, "Object3/Object41.bmd", "Object3/", 0.9f, false},
        {230, 1, 0, "NPC/Man01.bmd", "NPC/", 0.9f, true},
        {251, 1, 0, "NPC/Smith01.bmd", "NPC/", 0.95f, true},
        {236, 3, 0, "Skill/Skeleton02.bmd", "Skill/", 1.0f, true},
        {247, 2, 0, "", "", 0.9f, true},
        {234, 0, 19, "Monster/Monster20.bmd", "Monster/", 1.5f, true},
        {200, 5, 0, "Skill/Ball01.bmd", "Skill/", 1.8f, false},
        {210, 0, 0, "Monster/Monster01.bmd", "Monster/", 0.9f, true},
    };
    for (const Case& c : cases)
    {
        const CharacterModelInfo model = zq::characterModel(c.type, info, 3);
        EXPECT_EQ(model.kind, c.kind) << c.type;
        EXPECT_EQ(model.monsterIndex, c.monsterIndex) << c.type;
        EXPECT_EQ(model.path, c.path) << c.type;
        EXPECT_EQ(model.textureFolder, c.folder) << c.type;
        EXPECT_FLOAT_EQ(model.scale, c.scale) << c.type;
        EXPECT_EQ(model.isNpc, c.isNpc) << c.type;
    }
    // Only the folder follows the third argument: 12 gives Object12/, and the file stays
    // Object41.bmd.
    EXPECT_EQ(zq::characterModel(101, info, 12).path, "Object12/Object41.bmd");
}

TEST(CharacterModelsTest, perTypeSettings)
{
    const zq::ClientInfo info;
    // Type 76 serves as the baseline; the calls of expect below state how each type differs from
    // it.
    const CharacterModelInfo defaults = zq::characterModel(76, info, 1);
    // Applies the change to a copy of the baseline and compares whole structs, so a setting that
    // differs without being named in the change fails too. That is why types 100 and 200 must also
    // state their kind and texture folder.
    auto expect = [&](int type, auto change)
    {
        CharacterModelInfo expected = defaults;
        change(expected);
        CharacterModelInfo model = zq::characterModel(type, info, 1);
        // Only the settings are compared here; paths and indices are checked above.
        model.path = expected.path;
        model.monsterIndex = expected.monsterIndex;
        model.scale = expected.scale;
        EXPECT_EQ(model, expected) << "type " << type;
    };
    expect(11, [](CharacterModelInfo& m) { m.factor2 = 0.4f, m.factor1 = 15.0f; });
    expect(25, [](CharacterModelInfo& m) { m.flag1 = false, m.flag2 = false, m.effectKind = 3, m.option1 = 2; });
    expect(49, [](CharacterModelInfo& m) { m.option1 = 5, m.option2 = 0.0f; });
    expect(63, [](CharacterModelInfo& m) { m.option1 = -2, m.flag2 = false; });
    expect(0, [](CharacterModelInfo& m) { m.option3 = 0; });
    expect(5, [](CharacterModelInfo& m) { m.option3 = 1, m.effectKind = 1; });
    expect(8, [](CharacterModelInfo& m) { m.effectKind = 2; });
    expect(35, [](CharacterModelInfo& m) { m.effectKind = 2, m.option1 = 1; });
    expect(22, [](CharacterModelInfo& m) { m.option1 = 0, m.flag2 = false; });
    expect(131, [](CharacterModelInfo& m) { m.flag2 = false; }); // by monster index 61
    expect(100, [](CharacterModelInfo& m) { m.kind = 4, m.flag2 = false, m.textureFolder = "Object1/"; });
    expect(200, [](CharacterModelInfo& m)
           { m.kind = 5, m.effectKind = 1, m.option1 = 2, m.heightOffset = 30.0f, m.textureFolder = "Skill/"; });

    const CharacterModelInfo man = zq::characterModel(230, info, 1);
    EXPECT_EQ(man.partPaths, (std::vector<std::string>{"NPC/ManHead01.bmd", "NPC/ManUpper02.bmd", "NPC/ManGloves02.bmd",
                                                       "NPC/ManBoots01.bmd"}));
    EXPECT_EQ(zq::characterModel(253, info, 1).partPaths,
              (std::vector<std::string>{"NPC/GirlHead01.bmd", "NPC/GirlUpper01.bmd", "NPC/GirlLower01.bmd"}));
    EXPECT_EQ(zq::characterModel(255, info, 1).partPaths.back(), "NPC/FemaleBoots02.bmd");
    EXPECT_TRUE(zq::characterModel(231, info, 1).partPaths.empty());
    const CharacterModelInfo wizard = zq::characterModel(242, info, 1);
    EXPECT_EQ(wizard.heightOffset, 140.0f);
    EXPECT_FALSE(wizard.flag2);
    EXPECT_EQ(wizard.option1, 1);
    EXPECT_TRUE(zq::characterModel(243, info, 1).flag2);
}

TEST(CharacterModelsTest, customCharactersComeFirst)
{
    zq::ClientInfo info;
    // 250 appears twice and the first entry wins, as the scale of 1.25 rather than 3.0 shows. The
    // folders vary in separators and letter case to exercise the path clean-up and the name match.
    info.customCharacters = {{250, true, true, 1.25f, "\\Npc\\\\Guide\\", "Guide"},
                             {260, false, false, 2.0f, "Monster\\", "MONSTER65"},
                             {261, false, false, 2.0f, "//monster/", "Monster67"},
                             {262, false, false, 2.0f, "monsters/", "monster65"},
                             {250, false, false, 3.0f, "Other/", "Second"}};
    const CharacterModelInfo guide = zq::characterModel(250, info, 1);
    EXPECT_EQ(guide.kind, 5);
    // A custom character has no monster index. The box, speed and sound lookups tested below
    // accept -1 and answer with defaults or with nothing.
    EXPECT_EQ(guide.monsterIndex, -1);
    // The leading separator goes, the doubled one becomes single and backslashes turn into
    // slashes, before the name and .bmd are added.
    EXPECT_EQ(guide.path, "Npc/Guide/Guide.bmd");
    EXPECT_EQ(guide.textureFolder, "Npc/Guide/");
    EXPECT_EQ(guide.scale, 1.25f);
    // Both flags of this entry are true, giving isNpc false and flag3 true; the entry for 260 has
    // both false and comes out as an NPC.
    EXPECT_FALSE(guide.isNpc);
    EXPECT_TRUE(guide.flag3);
    EXPECT_TRUE(guide.partPaths.empty());

    const CharacterModelInfo special = zq::characterModel(260, info, 1);
    // The special names match without regard to case, but the path keeps the letters as written.
    EXPECT_EQ(special.path, "Monster/MONSTER65.bmd");
    EXPECT_TRUE(special.isNpc);
    EXPECT_EQ(special.value1, 171);
    EXPECT_EQ(special.value2, 49);
    EXPECT_EQ(special.actionOverride, 3);
    EXPECT_FALSE(special.flag4);
    EXPECT_TRUE(zq::characterModel(261, info, 1).flag4);
    const CharacterModelInfo other = zq::characterModel(262, info, 1);
    // The folder here is monsters/, not monster/, so the name monster65 alone does not bring the
    // special values.
    EXPECT_EQ(other.value1, -1);
    EXPECT_EQ(other.actionOverride, -1);

    // Only ASCII letters change; the byte 0xC9 stays. The hex escape ends at z because z is no hex
    // digit: a letter from a to f there would become part of it.
    EXPECT_EQ(zq::lowerCased("AbC-\xC9z"), "abc-\xC9z");
}

TEST(CharacterModelsTest, boxesAndEffectVectors)
{
    struct Box
    {
        int index;
        zq::CharacterBox box;
    };
    // Some indices share a box: 2 and 20 the low one, 11 and 44 the tall one. Index -1 has a
    // smaller box of its own.
    const Box boxes[] = {
        {0, {{-60, -60, 0}, {50, 50, 150}}},  {2, {{-60, -60, 0}, {50, 50, 80}}},
        {20, {{-60, -60, 0}, {50, 50, 80}}},  {11, {{-60, -60, 0}, {70, 70, 250}}},
        {44, {{-60, -60, 0}, {70, 70, 250}}}, {37, {{-60, -60, 0}, {100, 100, 150}}},
        {60, {{-90, -50, 0}, {90, 50, 200}}}, {61, {{-120, -120, 0}, {100, 100, 300}}},
        {-1, {{-60, -60, 0}, {40, 40, 120}}},
    };
    for (const Box& b : boxes)
    {
        EXPECT_EQ(zq::characterBounds(b.index), b.box) << b.index;
    }

    struct Effect
    {
        int kind;
        int second;
        zq::Vec3 vector;
    };
    // With a second value of 0 the kind picks the vector, and kind 8 gets zeros. The rows with 5,
    // 6 and 99 give -0.4 whatever the kind: kind 3 drops from 1.5 to -0.4.
    const Effect effects[] = {{0, 0, {0.2f, 0.2f, 0.2f}},    {1, 5, {-0.4f, -0.4f, -0.4f}},
                              {2, 0, {0.2f, -0.6f, -0.6f}},  {3, 0, {1.5f, 1.5f, 1.5f}},
                              {4, 0, {0.3f, 0.2f, -0.5f}},   {8, 0, {0, 0, 0}},
                              {3, 6, {-0.4f, -0.4f, -0.4f}}, {0, 99, {-0.4f, -0.4f, -0.4f}}};
    for (const Effect& e : effects)
    {
        EXPECT_EQ(zq::kindEffectVector(e.kind, e.second), e.vector) << e.kind << " " << e.second;
    }
}

TEST(CharacterModelsTest, actionSpeeds)
{
    struct Case
    {
        int index;
        int action;
        bool isNpc;
        float speed;
    };
    // Speeds written as a product show the action's base times the monster's factor: 0.25 x 0.4 =
    // 0.1 for index 37, action 0. The same monster's action 3 is a flat 0.15, but 0.25 when it is
    // an NPC. Index -1 has no factor, and with it the negative action -3 gives 0.25.
    const Case cases[] = {
        {37, 3, false, 0.15f}, {37, 0, false, 0.25f * 0.4f}, {37, 6, false, 0.2f},        {3, 0, false, 0.25f * 1.2f},
        {3, 6, false, 0.55f},  {5, 1, false, 0.2f * 0.7f},   {25, 5, false, 0.5f * 0.7f}, {42, 2, false, 0.34f * 0.4f},
        {42, 3, false, 0.35f}, {2, 2, false, 0.7f},          {41, 2, false, 0.18f},       {10, 2, false, 0.28f},
        {0, 2, false, 0.34f},  {0, 3, false, 0.33f},         {0, 7, false, 0.25f},        {14, 1, false, 0.35f},
        {31, 1, false, 0.8f},  {31, 7, false, 0.8f},         {31, 3, false, 0.5f},        {31, 4, false, 0.7f},
        {32, 9, false, 0.4f},  {32, 11, false, 0.25f},       {34, 4, false, 0.5f},        {44, 6, false, 0.3f},
        {49, 6, false, 0.22f}, {56, 6, false, 0.22f},        {57, 6, false, 0.55f},       {37, 3, true, 0.25f},
        {-1, 5, false, 0.5f},  {-1, -3, false, 0.25f},
    };
    for (const Case& c : cases)
    {
        // Allows for the last-bit rounding of those products, which exact equality would not.
        EXPECT_FLOAT_EQ(zq::monsterActionSpeed(c.index, c.action, c.isNpc), c.speed)
            << "index " << c.index << " action " << c.action;
    }
}

TEST(CharacterModelsTest, monsterSounds)
{
    const auto bull = zq::monsterSounds(0);
    ASSERT_TRUE(bull.has_value());
    EXPECT_EQ(*bull, (zq::MonsterSounds{"Sound/mBull1.wav", "Sound/mBull2.wav", "Sound/mBullAttack1.wav",
                                        "Sound/mBullAttack2.wav", "Sound/mBullDie.wav"}));
    const auto assassin = zq::monsterSounds(14);
    ASSERT_TRUE(assassin.has_value());
    // An empty name marks a slot without a sound; the entry itself still exists, unlike for the
    // indices in the loop below, which have no entry.
    EXPECT_EQ((*assassin)[0], "");
    EXPECT_EQ((*assassin)[2], "Sound/mAssassinAttack1.wav");
    EXPECT_EQ((*zq::monsterSounds(62))[4], "Sound/mMagicSkull.wav");
    EXPECT_EQ((*zq::monsterSounds(55))[4], "");
    for (int none : {38, 56, 60, 61, 63, -1})
    {
        EXPECT_EQ(zq::monsterSounds(none), std::nullopt) << none;
    }
}

} // namespace
