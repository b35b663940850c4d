/*
 * Draws map creatures and event monsters from small generated models and checks the submitted
 * items and sprites. Each test sets the map or mode, ticks until something is active, begins a
 * frame and draws, then reads the renderer's item list and the sprite vector. World fields are
 * filled in before setWorld, which picks the models by map number.
 */
#include "effects/EventMonsterEffects.hpp"
#include "effects/MapEffects.hpp"
#include "graphics/ModelLibrary.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/KitMapEffects.hpp"
#include "world/Particles.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace zq
{
namespace
{

// The order of the members matters: graphics writes the kit's files and opens them, and library is
// built from its data and cache. The light grid is sized for a full map, all black.
struct KitRig
{
    test::DummyGraphics graphics{[](const std::filesystem::path& root) { testkit::writeMapEffectsKit(root); }};
    ModelLibrary library{*graphics.data, *graphics.cache};
    World world;
    std::vector<std::uint8_t> attributes = std::vector<std::uint8_t>(65536, 0);
    std::mt19937 engine{3};
    std::vector<std::string_view> sounds;
    std::vector<Matrix3x4> pose;
    std::vector<Sprite> sprites;
    SpriteBatch batch{4096, true, "effects"};

    KitRig() { world.currentLight.assign(kMapCells, Vec3{}); }
};

TEST(MapEffectsKit, EachMapLoadsItsModelAndCrowsDrawEyesAndShadows)
{
    KitRig rig;
    MapEffects effects(rig.library, *rig.graphics.cache);
    rig.world.mapNumber = 12;
    effects.setWorld(rig.world);
    // Map 12 loads the crow alone; models of other maps stay null until setWorld sees their
    // number.
    ASSERT_NE(effects.creatures.crowModel, nullptr);
    EXPECT_EQ(effects.creatures.flyerModel, nullptr);
    EXPECT_EQ(effects.sky.cloudModel, nullptr);

    MapEffectsTick input;
    input.heroPosition = {12800.0f, 12800.0f, 0.0f};
    input.attributes = rig.attributes;
    effects.tick(rig.world, input, rig.engine, rig.sounds);
    int crows = 0;
    for (const MapCreature& c : effects.creatures.flying)
    {
        crows += c.active ? 1 : 0;
    }
    ASSERT_GT(crows, 0);
    effects.tick(rig.world, input, rig.engine, rig.sounds); // alpha rises from 0
    // Counted again, because the second tick may have filled another slot and the draw below
    // covers what is active now.
    crows = 0;
    for (const MapCreature& c : effects.creatures.flying)
    {
        crows += c.active ? 1 : 0;
    }

    rig.graphics.renderer->beginFrame();
    effects.draw(*rig.graphics.renderer, *rig.graphics.body, rig.world, 1.0f, 1.0f, 0.0f, true, true, true, true, {},
                 rig.pose, rig.sprites, rig.batch);
    // Checked before the second draw, which is given the same vector without clearing it.
    EXPECT_EQ(rig.sprites.size(), 2u * static_cast<std::size_t>(crows)); // two eyes each
    for (const Sprite& eye : rig.sprites)
    {
        // Eyes are a bright red with a fifth as much green and no blue: red 1.28 goes with green
        // 0.256.
        EXPECT_GE(eye.r, 1.28f);
        EXPECT_FLOAT_EQ(eye.g, 0.2f * eye.r);
        EXPECT_EQ(eye.b, 0.0f);
    }
    const std::size_t withShadows = rig.graphics.renderer->items().size();
    rig.graphics.renderer->beginFrame();
    effects.draw(*rig.graphics.renderer, *rig.graphics.body, rig.world, 1.0f, 1.0f, 0.0f, true, false, true, true, {},
                 rig.pose, rig.sprites, rig.batch);
    // The same frame without shadows submits half the items, so there is one shadow for each item
    // of a crow. Both counts start from a fresh beginFrame.
    EXPECT_EQ(withShadows, 2 * rig.graphics.renderer->items().size());

    rig.world.mapNumber = 10;
    effects.setWorld(rig.world);
    EXPECT_NE(effects.creatures.flyerModel, nullptr);
    EXPECT_NE(effects.sky.cloudModel, nullptr);
    rig.world.mapNumber = 8;
    effects.setWorld(rig.world);
    EXPECT_NE(effects.creatures.bugModel, nullptr);
}

TEST(MapEffectsKit, StormFlyersTakeTheMapsObjectLightInsteadOfTheGround)
{
    KitRig rig;
    // A grey ground light, clearly unlike the expected colour, so a flyer lit from the ground
    // would fail on each channel.
    rig.world.blendedLight.assign(kMapCells, Vec3{0.3f, 0.3f, 0.3f});
    rig.world.mapNumber = 10;
    MapEffects effects(rig.library, *rig.graphics.cache);
    effects.setWorld(rig.world);
    MapEffectsTick input;
    input.heroPosition = {12800.0f, 12800.0f, 0.0f};
    input.attributes = rig.attributes;
    effects.tick(rig.world, input, rig.engine, rig.sounds);
    ASSERT_TRUE(effects.creatures.flying[0].active);
    ASSERT_EQ(effects.creatures.flying[0].kind, zq::MapCreatureKind::Flyer);

    rig.graphics.renderer->beginFrame();
    // Creatures are drawn directly, without the sky or the beams, so the items belong to the one
    // flyer that the single tick brought.
    effects.creatures.draw(*rig.graphics.renderer, *rig.graphics.body, rig.world, 1.0f, 1.0f, 0.0f, true, false, {},
                           rig.pose, rig.sprites);
    ASSERT_FALSE(rig.graphics.renderer->items().empty());
    for (const ModelRenderer::Item& item : rig.graphics.renderer->items())
    {
        // These are the three values objectLightColour gives for map 10 and object type 31.
        EXPECT_FLOAT_EQ(item.draw.colour[0], 0.02f);
        EXPECT_FLOAT_EQ(item.draw.colour[1], 0.05f);
        EXPECT_FLOAT_EQ(item.draw.colour[2], 0.15f);
    }
}

TEST(MapEffectsKit, EventMonsterGlowSitsAtTheMouthBone)
{
    KitRig rig;
    EventMonsterEffects effects(rig.library, *rig.graphics.cache);
    ASSERT_NE(effects.model, nullptr);
    Particles particles(1);
    effects.setMode(1);
    const EventMonster* monster = nullptr;
    // Monsters appear by chance, so the loop ticks until a slot is active, with 3000 ticks as the
    // limit. It stops there, and the pointer into the slots stays good because nothing ticks
    // afterwards.
    for (int i = 0; i < 3000 && monster == nullptr; ++i)
    {
        effects.tick(rig.world, Vec3{12800.0f, 12800.0f, 0.0f}, i, rig.engine, particles, 0.0f, rig.sounds);
        for (const EventMonster& slot : effects.slots)
        {
            monster = slot.active ? &slot : monster;
        }
    }
    ASSERT_NE(monster, nullptr);
    rig.graphics.renderer->beginFrame();
    effects.draw(*rig.graphics.renderer, *rig.graphics.body, rig.world, 1.0f, 1.0f, 0.0f, true, false, {}, rig.pose,
                 rig.sprites);
    const Sprite* glow = nullptr;
    for (const Sprite& sprite : rig.sprites)
    {
        // Other sprites may share the vector, so the glow is picked out by its texture.
        glow = sprite.texture == effects.lightningTexture ? &sprite : glow;
    }
    ASSERT_NE(glow, nullptr);
    // The kit's bone 11 stands at (11, 22, 60 + 11); the mouth is 50 units before it along -y.
    const Vec3 expected = monster->position + Vec3{11.0f, 22.0f - 50.0f, 71.0f} * monster->scale;
    EXPECT_NEAR(glow->position.x, expected.x, 1e-3f);
    EXPECT_NEAR(glow->position.y, expected.y, 1e-3f);
    EXPECT_NEAR(glow->position.z, expected.z, 1e-3f);
}

} // namespace
} // namespace zq
