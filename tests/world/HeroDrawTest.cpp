// A body's frame on the recording backend: armour parts, shadow, mount, tint, items on the back and in hand.
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/KitHero.hpp"
#include "tools/testkit/KitModels.hpp"
#include "world/Hero.hpp"
#include "world/JointChain.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq
{
namespace
{

void writeGear(const std::filesystem::path& root, const std::string& relative)
{
    test::writeFile(root / relative,
                    testkit::bmdFile(testkit::bmdBody(testkit::kitAnimatedModel("KitGear", 1, 4, "KitGear.jpg")), 10));
}

class HeroDraw : public ::testing::Test
{
protected:
    test::DummyGraphics g{
        [](const std::filesystem::path& root)
        {
            demodata::writeDemoBodies(root);
            for (const char* part : {"HelmClass01", "ArmorClass01", "PantClass01", "GloveClass01", "BootClass01"})
                writeGear(root, std::string("Player/") + part + ".bmd");
            writeGear(root, "Player/Shadow01.bmd");
            writeGear(root, "Player/HelmMale01.bmd");
            writeGear(root, "Player/HelmMale02.bmd");
        }};
    ModelLibrary library{*g.data, *g.cache};
    PlayerModels models{&library, *g.cache, nullptr};
    std::vector<Matrix3x4> pose;
    std::vector<Sprite> sprites;
    std::vector<JointChain> chains;

    Hero makeHero() { return Hero(models, 0, Vec3{100.0f, 200.0f, 0.0f}, {}, 1.0f, 0); }

    void draw(Hero& hero)
    {
        g.renderer->beginFrame();
        hero.draw(*g.renderer, *g.body, 0.5f, 0.04f, 1000.0f, 1, pose, &sprites, &chains);
    }

    std::size_t drawsOf(const Model* model) const
    {
        std::size_t n = 0;
        for (const auto& item : g.renderer->items())
            n += model != nullptr && item.draw.mesh == model->mesh.get() ? 1 : 0;
        return n;
    }
};

TEST_F(HeroDraw, NoArmourShowsTheFiveBasePartsAndTheShadow)
{
    for (int slot = 0; slot < 5; ++slot)
        ASSERT_NE(models.partModel(slot, 0, 0), nullptr) << slot;
    ASSERT_NE(models.shadow(), nullptr);
    Hero hero = makeHero();
    draw(hero);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_GT(drawsOf(models.partModel(slot, 0, 0)), 0u) << slot;
    EXPECT_GT(drawsOf(models.shadow()), 0u);
    EXPECT_FALSE(pose.empty());
    EXPECT_FALSE(hero.drawPoseReady());

    // A faded body casts no shadow.
    hero.alpha = 0.4f;
    draw(hero);
    EXPECT_EQ(drawsOf(models.shadow()), 0u);
    EXPECT_GT(drawsOf(models.partModel(1, 0, 0)), 0u);
}

TEST_F(HeroDraw, AnOpenHelmKeepsTheBareHeadAClosedOneReplacesIt)
{
    const Model* bareHead = models.partModel(0, 0, 0);
    struct Case
    {
        int helm;
        bool bareHeadShown;
    };
    for (const Case c : {Case{224, true}, Case{225, false}})
    {
        const Model* helm = models.itemModel(c.helm);
        ASSERT_NE(helm, nullptr) << c.helm;
        Hero hero = makeHero();
        hero.equipment.helm.type = c.helm;
        draw(hero);
        EXPECT_GT(drawsOf(helm), 0u) << c.helm;
        EXPECT_EQ(drawsOf(bareHead) > 0, c.bareHeadShown) << c.helm;
        EXPECT_GT(drawsOf(models.partModel(4, 0, 0)), 0u) << c.helm;
    }
}

TEST_F(HeroDraw, StateBitsTintTheParts)
{
    struct Case
    {
        std::uint16_t bits;
        std::array<float, 3> colour;
    };
    for (const Case c : {Case{0x3, {0.3f, 1.0f, 1.0f}}, Case{0x1, {0.3f, 1.0f, 0.5f}}, Case{0x2, {0.3f, 0.5f, 1.0f}}})
    {
        Hero hero = makeHero();
        hero.stateEffects = c.bits;
        draw(hero);
        bool seen = false;
        for (const auto& item : g.renderer->items())
            if (item.draw.mesh == models.partModel(1, 0, 0)->mesh.get())
            {
                seen = true;
                EXPECT_FLOAT_EQ(item.draw.colour[0], c.colour[0]) << c.bits;
                EXPECT_FLOAT_EQ(item.draw.colour[1], c.colour[1]) << c.bits;
                EXPECT_FLOAT_EQ(item.draw.colour[2], c.colour[2]) << c.bits;
            }
        EXPECT_TRUE(seen) << c.bits;
    }
}

TEST_F(HeroDraw, SwordInHandOrOnTheBackAndHiddenEarlyInAction62)
{
    Hero hero = makeHero();
    hero.equipment.rightHand.type = 0; // Sword01 of the kit
    const Model* sword = models.itemModel(0);
    ASSERT_NE(sword, nullptr);
    draw(hero);
    ASSERT_GT(drawsOf(sword), 0u);

    // In a safe zone it goes to the back: still drawn, posed from another bone.
    hero.inSafeZone = true;
    draw(hero);
    EXPECT_GT(drawsOf(sword), 0u);

    hero.inSafeZone = false;
    hero.startAction(62);
    draw(hero);
    EXPECT_EQ(drawsOf(sword), 0u);
}

TEST_F(HeroDraw, MountStandsOnTheGroundAndTheBodyRidesAbove)
{
    struct Case
    {
        bool sky;
        float mount, bodyHeight;
    };
    for (const Case c : {Case{false, 0.0f, 30.0f}, Case{true, 80.0f, 90.0f}})
    {
        Hero hero = makeHero();
        hero.equipment.helperType = 419;
        hero.inWorld = true;
        hero.onSkyMap = c.sky;
        std::mt19937 engine(1);
        hero.tick(0.04f, engine);
        ASSERT_TRUE(hero.riding());
        hero.alpha = 0.4f;
        draw(hero);
        const Model* mount = models.riderModel(419);
        ASSERT_GT(drawsOf(mount), 0u);
        for (const auto& item : g.renderer->items())
        {
            if (item.draw.mesh == mount->mesh.get())
                EXPECT_FLOAT_EQ(item.draw.position.z, c.mount);
            if (item.draw.mesh == models.partModel(1, 0, 0)->mesh.get())
                EXPECT_FLOAT_EQ(item.draw.position.z, c.bodyHeight);
        }
        EXPECT_EQ(drawsOf(models.shadow()), 0u);
    }
}

TEST_F(HeroDraw, ClothOfAFadedBodyIsTheCapeAlone)
{
    Hero hero = makeHero();
    hero.wearsCape = true;
    hero.equipment.pants.type = 306; // the pants that carry a second cloth
    std::mt19937 engine(3);
    for (int i = 0; i < 5; ++i)
        hero.tick(0.04f, engine);
    ASSERT_NE(hero.cape(), nullptr);
    ASSERT_NE(hero.secondCloth(), nullptr);
    draw(hero);
    ASSERT_FALSE(hero.capePoints().empty());
    ASSERT_FALSE(hero.secondClothPoints().empty());

    SpriteBatch batch{8192, true, "effects"};
    hero.drawCloth(batch);
    const std::int32_t both = batch.quadCount();
    batch.clear();
    hero.alpha = 0.01f;
    hero.drawCloth(batch);
    const std::int32_t capeOnly = batch.quadCount();
    EXPECT_GT(capeOnly, 0);
    EXPECT_LT(capeOnly, both);
}

} // namespace
} // namespace zq
