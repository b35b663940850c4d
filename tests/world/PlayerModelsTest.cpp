// Player models: the item model cache (misses included), part and skin lookups, riders, and the speed and
// scale tables of bodies.
#include "world/PlayerModels.hpp"

#include "data/GameData.hpp"
#include "graphics/ModelLibrary.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "world/ItemGlowSprites.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>

namespace
{

using zq::PlayerModels;

// Every model written here has the same sword geometry, so the tests can tell loaded models apart
// only by their path.
void writeModel(const std::filesystem::path& root, const std::string& path)
{
    zq::test::writeFile(root / path, zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitSword()), 10));
}

// The file lists below decide which lookups can succeed, so adding or removing a file changes the
// expected results of the tests. The library holds references to the data and cache inside `g`, so
// `g` must stay declared before it: members are built in declaration order and destroyed in
// reverse.
class PlayerModelsTest : public ::testing::Test
{
protected:
    zq::test::DummyGraphics g{
        [](const std::filesystem::path& root)
        {
            // The gaps matter as much as the files. HelmClass202 exists but ArmorClass202 does
            // not, which exercises the fallback for evolved parts, and Rider01 is the only rider,
            // so type 419 finds nothing.
            for (const char* path :
                 {"Item/Sword01.bmd", "Item/Custom/5/Blade.bmd", "Player/HelmClass02.bmd", "Player/HelmClass202.bmd",
                  "Player/HelmClass04.bmd", "Player/ArmorClass02.bmd", "Skill/Rider01.bmd", "Player/Player.bmd"})
            {
                writeModel(root, path);
            }
            // The files are stored as OZJ while the tests ask the cache for .jpg names. All
            // pictures have the same grey, so textures are compared by pointer and never by pixel.
            for (const char* picture : {"Player/skin_special_01.OZJ", "Player/level_man022.OZJ", "Effect/flare01.OZJ",
                                        "Effect/Shiny02.OZJ", "Effect/Shiny03.OZJ", "Effect/Spark02.OZJ",
                                        "Effect/lightning2.OZJ", "Effect/motion_blur_r.OZJ", "Player/Robe01.OZJ"})
            {
                zq::test::writeFile(root / picture, zq::testkit::solidOzj(4, 90, 90, 90));
            }
            // Four by four pixels with four channels make 64 bytes, matching the 32 bits per pixel
            // passed below.
            const std::vector<std::uint8_t> rgba(4 * 4 * 4, 200);
            zq::test::writeFile(root / "Item/lower_14m.OZT", zq::testkit::oztFromRgba(4, 4, 32, rgba));
        }};
    zq::ModelLibrary library{*g.data, *g.cache};
};

TEST_F(PlayerModelsTest, itemModelsAreLoadedOnceAndMissesAreRemembered)
{
    zq::GameData gameData;
    // This row gives type 5 the path Item/Custom/5/Blade.bmd, one of the files the fixture writes.
    gameData.clientInfo.customItems.push_back({5, 0, "Blade"});
    // Not const, unlike in the part and skin tests: `itemModel` adds an entry to the cache for
    // each new type it is asked about.
    PlayerModels models(&library, *g.cache, &gameData);

    zq::Model* sword = models.itemModel(0);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->path, "Item/Sword01.bmd");
    EXPECT_EQ(models.itemModel(0), sword);
    const zq::Model* custom = models.itemModel(5);
    ASSERT_NE(custom, nullptr) << "custom items of the game data come first";
    EXPECT_EQ(custom->path, "Item/Custom/5/Blade.bmd");

    // Types are numbered in groups of 32, so this is type 455.
    EXPECT_EQ(models.itemModel(14 * 32 + 7), nullptr) << "a type without a model path";
    EXPECT_EQ(models.itemModel(14 * 32 + 7), nullptr);
    // Types 0, 5 and 455 make three entries: a miss takes an entry like a hit, and the repeated
    // questions for 0 and 455 add none.
    EXPECT_EQ(models.cachedItemTypes(), 3u);

    // A path whose file is missing: the library's own memory of the miss is purged, so a second question
    // would add it again.
    g.cache->tracking = true;
    g.cache->generation = 5;
    EXPECT_EQ(models.itemModel(1), nullptr);
    // The miss for type 1 was recorded at generation 5. Moving on to 6 without asking again leaves
    // it unused, so the purge may drop it.
    g.cache->generation = 6;
    const std::size_t before = library.variantCount();
    library.purgeUnused();
    const std::size_t purged = library.variantCount();
    // Exactly one entry may go. If the purge removed nothing, the count check after the second
    // question would prove nothing.
    ASSERT_EQ(purged, before - 1);
    EXPECT_EQ(models.itemModel(1), nullptr);
    EXPECT_EQ(library.variantCount(), purged) << "the miss is not asked for again";
    // Type 1 joins 0, 5 and 455.
    EXPECT_EQ(models.cachedItemTypes(), 4u);
}

TEST_F(PlayerModelsTest, partModelsPreferLoadedEvolvedEntries)
{
    const PlayerModels models(&library, *g.cache, nullptr);
    // Turns a null model into text, so that a wrong result fails with a readable path instead of
    // dereferencing null.
    const auto pathOf = [](const zq::Model* model) { return model != nullptr ? model->path : std::string("null"); };
    struct Case
    {
        int part;
        int kind;
        int evolved;
        const char* path;
    };
    // An evolved form sits four entries after its plain one: kind 1 gives 1 + 4 = 5. When that
    // entry has no model the plain entry is used, and only when both are absent is the result
    // null.
    const Case cases[] = {
        {0, 1, 1, "Player/HelmClass202.bmd"}, // entry 5
        {0, 1, 0, "Player/HelmClass02.bmd"},
        {1, 1, 1, "Player/ArmorClass02.bmd"}, // entry 5 did not load: entry 1
        {0, 3, 1, "Player/HelmClass04.bmd"},  // kind 3 has no evolved form
        {0, 0, 1, "null"},                    // neither entry 4 nor entry 0 loaded
        {5, 1, 0, "null"},
        {0, -1, 0, "null"},
        {0, 7, 0, "null"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(pathOf(models.partModel(c.part, c.kind, c.evolved)), c.path)
            << c.part << ", " << c.kind << ", " << c.evolved;
    }
    EXPECT_EQ(pathOf(models.body()), "Player/Player.bmd");
    EXPECT_EQ(models.shadow(), nullptr);
}

TEST_F(PlayerModelsTest, skinsRidersAndEffectTextures)
{
    const PlayerModels models(&library, *g.cache, nullptr);
    // The skin index is the first argument plus four times the second, so (3, 0) is 3, (0, 1) is 4
    // and (3, 1) is 7.
    EXPECT_EQ(models.skinTexture(3, 0), g.cache->get("Player/skin_special_01.jpg", true));
    // Two lookups that both ended at the white texture would also compare equal, so this check
    // shows that the picture itself was loaded.
    EXPECT_NE(models.skinTexture(3, 0), &g.cache->white());
    EXPECT_EQ(models.skinTexture(0, 1), g.cache->get("Player/level_man022.jpg", true));
    EXPECT_EQ(models.skinTexture(3, 1), nullptr) << "index 7";
    // The sum alone would be -1 + 4 = 3, the index of the special skin above, so the negative
    // argument has to be rejected before the index is formed.
    EXPECT_EQ(models.skinTexture(-1, 1), nullptr);

    // An assertion rather than an expectation, because the next line dereferences the result.
    ASSERT_NE(models.riderModel(418), nullptr);
    EXPECT_EQ(models.riderModel(418)->path, "Skill/Rider01.bmd");
    EXPECT_EQ(models.riderModel(419), nullptr) << "its file is missing";
    EXPECT_EQ(models.riderModel(417), nullptr);

    EXPECT_EQ(models.effectTexture(zq::EffectFlare), g.cache->get("Effect/flare01.jpg", true));
    EXPECT_NE(models.effectTexture(zq::EffectFlare), &g.cache->white());
    EXPECT_EQ(models.effectTextures()[16], g.cache->get("Item/lower_14m.tga", true));
    EXPECT_NE(models.effectTextures()[16], &g.cache->white());
    // The list reaches at least index 16 while the fixture writes ten pictures, yet no entry may
    // be null.
    for (const zq::Texture* texture : models.effectTextures())
    {
        EXPECT_NE(texture, nullptr);
    }

    EXPECT_EQ(models.trailTexture(2), g.cache->get("Effect/motion_blur_r.jpg", true));
    EXPECT_EQ(models.clothTexture(0), g.cache->get("Player/Robe01.jpg", true));
    // The last cloth entry shares its texture with effect entry 16. The valid cloth indices end at
    // 6 and the trail indices at 2; the checks below step just outside both ranges.
    EXPECT_EQ(models.clothTexture(6), models.effectTextures()[16]);
    EXPECT_EQ(models.trailTexture(3), nullptr);
    EXPECT_EQ(models.clothTexture(-1), nullptr);
    EXPECT_EQ(models.clothTexture(7), nullptr);

    const zq::GlowTextures glow = zq::glowTextures(models);
    // Five distinct pointers rule out two slots sharing one picture, or several of them falling
    // back to the same white texture.
    EXPECT_EQ(std::set<const zq::Texture*>(glow.begin(), glow.end()).size(), 5u);
    EXPECT_EQ(glow[zq::GlowFlare], g.cache->get("Effect/flare01.jpg", true));
    EXPECT_EQ(glow[zq::GlowShiny], g.cache->get("Effect/Shiny02.jpg", true));
    EXPECT_EQ(glow[zq::GlowShinyBright], g.cache->get("Effect/Shiny03.jpg", true));
    EXPECT_EQ(glow[zq::GlowSpark], g.cache->get("Effect/Spark02.jpg", true));
    EXPECT_EQ(glow[zq::GlowLightning], g.cache->get("Effect/lightning2.jpg", true));
}

TEST_F(PlayerModelsTest, withoutALibraryNoModelLoads)
{
    // The null library must be tolerated by the constructor as well as by each model lookup.
    PlayerModels models(nullptr, *g.cache, nullptr);
    EXPECT_EQ(models.itemModel(0), nullptr);
    EXPECT_EQ(models.riderModel(418), nullptr);
    EXPECT_EQ(models.body(), nullptr);
    EXPECT_EQ(models.partModel(0, 1, 1), nullptr);
    EXPECT_NE(models.skinTexture(0, 0), nullptr) << "textures come from the cache";
}

TEST(PlayerSpeedsTest, actionSpeedTable)
{
    struct Case
    {
        int action;
        float speed;
    };
    // Most rows sit at the edges of a range of actions, such as 13 and 20 for 8.25 or 22 and 33
    // for 8.5, with neighbours that differ. Action -1 gets the 7.0 that other unlisted actions
    // get.
    const Case cases[] = {
        {0, 7.0f},   {3, 6.5f},   {4, 6.0f},    {78, 6.0f},   {8, 5.5f},   {13, 8.25f}, {20, 8.25f},
        {21, 8.75f}, {22, 8.5f},  {33, 8.5f},   {34, 7.0f},   {92, 8.0f},  {110, 8.0f}, {111, 7.0f},
        {112, 7.0f}, {113, 8.0f}, {129, 8.0f},  {130, 10.0f}, {131, 7.0f}, {132, 7.0f}, {136, 10.0f},
        {137, 5.0f}, {138, 5.0f}, {139, 10.0f}, {140, 10.0f}, {141, 7.0f}, {-1, 7.0f},
    };
    for (const Case& c : cases)
    {
        // Exact comparison works because each speed in the table is a multiple of a quarter, which
        // a float holds without rounding.
        EXPECT_EQ(zq::playerActionSpeed(c.action), c.speed) << c.action;
    }
    for (const int action : {76, 77, 79, 80})
    {
        // 0x40F00000 is 7.5f, so this is the next float above it, about 7.5000005. The bits are
        // compared because EXPECT_FLOAT_EQ would accept plain 7.5 too.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(zq::playerActionSpeed(action)), 0x40F00001u) << action;
    }
}

TEST(PlayerSpeedsTest, attackSpeedAndScale)
{
    // The expected values follow (points * 0.004 + base of the action) * 25. Action 34 at 100
    // points gives (0.4 + 0.6) * 25 = 25, and action 50 at 50 points gives (0.2 + 0.25) * 25 =
    // 11.25. With no points only the base remains, as for action 55.
    EXPECT_FLOAT_EQ(zq::attackActionSpeed(34, 100, 0), 25.0f);
    EXPECT_FLOAT_EQ(zq::attackActionSpeed(46, 100, 0), (0.4f + 0.3f) * 25.0f);
    EXPECT_FLOAT_EQ(zq::attackActionSpeed(55, 0, 0), 0.3f * 25.0f);
    EXPECT_FLOAT_EQ(zq::attackActionSpeed(84, 100, 200), (0.4f + 0.29f) * 25.0f);
    EXPECT_FLOAT_EQ(zq::attackActionSpeed(50, 50, 0), (0.2f + 0.25f) * 25.0f);
    EXPECT_EQ(zq::playerScale(2), 0.88f);
    EXPECT_EQ(zq::playerScale(3), 0.95f);
    EXPECT_EQ(zq::playerScale(0), 0.9f);
    EXPECT_EQ(zq::playerScale(1), 0.9f);
}

} // namespace
