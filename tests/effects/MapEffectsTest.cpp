#include "effects/MapEffects.hpp"

#include "graphics/SpriteBatch.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace zq
{
namespace
{

struct EffectsRig
{
    test::DummyGraphics graphics;
    Texture glow = test::plainTexture("glow", 32, 32);
    Texture puff = test::plainTexture("puff", 32, 32);
    Texture beam = test::plainTexture("beam", 8, 8);
    std::unique_ptr<Model> model = graphics.model(1, &beam);
    MapEffects effects{MapCreatures(&glow), SkyEffects(&glow, &puff), MapBeamTextures(&beam, &beam, &beam)};
    World world;
    std::vector<std::uint8_t> attributes = std::vector<std::uint8_t>(65536, 0);
    MapEffectsTick input;
    std::mt19937 engine{31};
    std::vector<std::string_view> sounds;
    std::vector<Matrix3x4> bones;
    std::vector<Sprite> sprites;
    SpriteBatch batch{8192, true, "effects"};

    EffectsRig()
    {
        effects.creatures.crowModel = model.get();
        effects.creatures.flyerModel = model.get();
        effects.creatures.bugModel = model.get();
        effects.sky.cloudModel = model.get();
        world.currentLight.assign(kMapCells, Vec3{});
        input.heroPosition = {12800.0f, 12800.0f, 0.0f};
    }

    void load(std::int32_t map)
    {
        world.mapNumber = map;
        effects.setWorld(world);
        effects.setEventState(false);
    }

    void tick(int ticks = 1)
    {
        input.attributes = attributes;
        for (int i = 0; i < ticks; ++i)
        {
            effects.tick(world, input, engine, sounds);
            effects.animate(0.04f);
            ++input.tickCounter;
        }
    }

    /// Draws one frame from scratch; answers the model items submitted.
    std::size_t draw(bool shadows, bool skills, bool dynamic)
    {
        graphics.renderer->beginFrame();
        sprites.clear();
        batch.clear();
        effects.draw(*graphics.renderer, *graphics.body, world, 1.0f, 1.0f, 1000.0f, true, shadows, skills, dynamic, {},
                     bones, sprites, batch);
        return graphics.renderer->items().size();
    }

    int activeCreatures() const
    {
        int n = 0;
        for (int i = 0; i < 15; ++i)
        {
            n += effects.creatures.slotPosition(i).has_value() ? 1 : 0;
        }
        return n;
    }
};

TEST(MapEffects, OtherMapsStayEmptyAndDrawNothing)
{
    EffectsRig rig;
    for (const std::int32_t map : {0, 7, 9, 17})
    {
        SCOPED_TRACE(map);
        rig.load(map);
        rig.tick(60);
        EXPECT_EQ(rig.activeCreatures(), 0);
        EXPECT_TRUE(rig.effects.beams.empty());
        EXPECT_TRUE(rig.effects.sky.comets.empty());
        EXPECT_TRUE(rig.effects.sky.puffs.empty());
        EXPECT_TRUE(rig.sounds.empty());
        EXPECT_EQ(rig.draw(true, true, true), 0u);
        EXPECT_TRUE(rig.sprites.empty());
        EXPECT_EQ(rig.batch.quadCount(), 0);
    }
}

TEST(MapEffects, LoadingTheSameMapAgainRestartsSlotsAndDropsBeams)
{
    for (const std::int32_t map : {8, 10})
    {
        SCOPED_TRACE(map);
        EffectsRig rig;
        rig.load(map);
        rig.tick(200);
        EXPECT_GT(rig.activeCreatures(), 0);
        EXPECT_FALSE(rig.effects.beams.empty());
        rig.load(map);
        EXPECT_EQ(rig.activeCreatures(), 0);
        EXPECT_TRUE(rig.effects.beams.empty());
        EXPECT_TRUE(rig.effects.sky.comets.empty());
        EXPECT_TRUE(rig.effects.sky.puffs.empty());
        EXPECT_EQ(rig.effects.sky.flashTimer, 0);
    }
}

TEST(MapEffects, WithoutSkillsNoBeamsCloudOrGlowsButCreaturesAndPuffs)
{
    EffectsRig rig;
    rig.load(10);
    // Run until a flash shows the cloud while sky bolts are alive.
    bool found = false;
    for (int i = 0; i < 5000 && !found; ++i)
    {
        rig.tick();
        bool skyBolt = false;
        for (const MapBeam& beam : rig.effects.beams)
        {
            skyBolt = skyBolt || (beam.type == 1 && beam.sections.size() >= 2);
        }
        found = skyBolt && rig.effects.sky.flashTimer > 0 && !rig.effects.sky.puffs.empty();
    }
    ASSERT_TRUE(found);

    const std::size_t withSkills = rig.draw(false, true, true);
    EXPECT_GT(rig.batch.quadCount(), 0);
    const std::size_t withoutSkills = rig.draw(false, false, true);
    EXPECT_EQ(rig.batch.quadCount(), 0);
    EXPECT_EQ(withSkills, withoutSkills + 1); // the cloud
    EXPECT_GT(withoutSkills, 0u);             // the flyers
    ASSERT_FALSE(rig.sprites.empty());
    for (const Sprite& sprite : rig.sprites)
    {
        EXPECT_EQ(sprite.texture, &rig.puff);
    }
    EXPECT_EQ(rig.sprites.size(), rig.effects.sky.puffs.size());

    rig.draw(false, false, false);
    EXPECT_TRUE(rig.sprites.empty());

    // Once the flash is over the cloud is gone even with skills shown.
    rig.effects.sky.flashTimer = 0;
    EXPECT_EQ(rig.draw(false, true, false), withoutSkills);
}

TEST(MapEffects, StormMapCreaturesCastNoShadow)
{
    EffectsRig rig;
    rig.load(10);
    rig.effects.sky.cloudModel = nullptr;
    rig.tick(3);
    const std::size_t plain = rig.draw(false, false, false);
    EXPECT_GT(plain, 0u);
    EXPECT_EQ(rig.draw(true, false, false), plain);

    rig.load(12);
    rig.tick(5);
    ASSERT_GT(rig.activeCreatures(), 0);
    const std::size_t crows = rig.draw(false, false, false);
    EXPECT_GT(rig.draw(true, false, false), crows);
}

} // namespace
} // namespace zq
