/*
 * Drives the event sky by hand and checks what it leaves behind. Each tick may spawn and move
 * meteors and monsters, and it writes into the world's light, the particles and the sound list it
 * is handed; a draw then turns the current state into model items and sprites. The mode decides
 * whether anything spawns, and a new effects object starts with spawning off. Spawning draws on a
 * random engine with a fixed seed, so a run repeats exactly.
 */
#include "effects/EventMonsterEffects.hpp"

#include "tests/world/DummyGraphics.hpp"
#include "world/MapFiles.hpp"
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

// Cells are 100 units wide, so this is the corner of cell (128, 128), entry 128 * 256 + 128 of the
// light grid.
constexpr Vec3 kCentre{12800.0f, 12800.0f, 100.0f};

// Members are built from top to bottom, and effects takes pointers to the model and both textures,
// so those must stay declared above it.
struct EventRig
{
    test::DummyGraphics graphics;
    Texture shiny = test::plainTexture("shiny", 16, 16);
    Texture lightning = test::plainTexture("lightning", 16, 16);
    std::unique_ptr<Model> model = graphics.model(1, &shiny);
    EventMonsterEffects effects{model.get(), &shiny, &lightning};
    World world;
    Particles particles{5};
    std::mt19937 engine{17};
    std::vector<std::string_view> sounds;
    std::vector<Matrix3x4> pose;
    std::vector<Sprite> sprites;
    std::int32_t tickNumber = 0;

    // No map is loaded, so the light grid has to be filled by hand before a tick or a test indexes
    // it. Full white makes any darkening show.
    EventRig() { world.currentLight.assign(kMapCells, Vec3{1.0f, 1.0f, 1.0f}); }

    void tick() { effects.tick(world, kCentre, tickNumber++, engine, particles, 1000.0f, sounds); }

    // The sprite list is emptied here, so its size afterwards counts this draw alone. The return
    // value counts the model items.
    std::size_t draw()
    {
        graphics.renderer->beginFrame();
        sprites.clear();
        effects.draw(*graphics.renderer, *graphics.body, world, 1.0f, 1.0f, 1000.0f, true, false, {}, pose, sprites);
        return graphics.renderer->items().size();
    }

    int active() const
    {
        int n = 0;
        for (const EventMonster& slot : effects.slots)
        {
            n += slot.active ? 1 : 0;
        }
        return n;
    }
};

TEST(EventMonsterEffects, OffSpawnsAndDarkensNothingButMeteorsFlyOn)
{
    EventRig rig;
    const std::mt19937 before = rig.engine;
    for (int i = 0; i < 200; ++i)
    {
        rig.tick();
    }
    // Engines compare by their whole state, so even one number drawn and thrown away would fail
    // this.
    EXPECT_EQ(rig.engine, before); // not one draw for a meteor or a monster
    EXPECT_EQ(rig.active(), 0);
    EXPECT_TRUE(rig.effects.meteors.empty());
    EXPECT_EQ(rig.world.currentLight[128 * 256 + 128], (Vec3{1.0f, 1.0f, 1.0f}));

    EventMeteor meteor;
    meteor.position = kCentre;
    meteor.previousPosition = kCentre;
    // A meteor put in by hand still flies with spawning off: the mode governs new ones, not those
    // already in the air.
    rig.effects.meteors.push_back(meteor);
    rig.tick();
    ASSERT_EQ(rig.effects.meteors.size(), 1u);
    EXPECT_FLOAT_EQ(rig.effects.meteors[0].position.y, kCentre.y - 24.0f);
    EXPECT_EQ(rig.effects.meteors[0].trailCount, 2);
}

TEST(EventMonsterEffects, MeteorEmitsTwoParticlesATickForFortyTicks)
{
    EventRig rig;
    EventMeteor meteor;
    meteor.position = kCentre;
    rig.effects.meteors.push_back(meteor);
    for (int i = 1; i <= 40; ++i)
    {
        const std::size_t particles = rig.particles.size();
        // The particles themselves are not stepped here, so none expire and the count only grows.
        // The 40th tick still emits its pair before the meteor goes, which makes 80, and the tick
        // after adds nothing.
        rig.tick();
        EXPECT_EQ(rig.particles.size(), particles + 2);
        EXPECT_EQ(rig.effects.meteors.empty(), i == 40) << i;
    }
    rig.tick();
    EXPECT_EQ(rig.particles.size(), 80u);
}

TEST(EventMonsterEffects, DarknessIsOneLightOfRadiusSixteen)
{
    EventRig rig;
    rig.effects.setMode(1);
    for (int i = 0; i < 100; ++i)
    {
        // Darkening is subtracted from the grid in place, so without this reset it would pile up
        // from tick to tick.
        rig.world.currentLight.assign(kMapCells, Vec3{1.0f, 1.0f, 1.0f});
        rig.tick();
        if (!rig.effects.meteors.empty())
        {
            rig.effects.meteors.clear(); // a meteor lights its own cells
            continue;
        }
        const auto at = [&rig](int dx) { return rig.world.currentLight[128 * 256 + 128 + dx]; };
        // One light takes 0.3 from red and 0.2 from blue at its centre; a second one would push
        // these lower. It fades outwards, still showing 15 cells away and gone at 16.
        EXPECT_NEAR(at(0).x, 0.7f, 1e-5f); // the centre lies on the corner of its cell
        EXPECT_NEAR(at(0).z, 0.8f, 1e-5f);
        EXPECT_LT(at(15).x, 1.0f);
        EXPECT_EQ(at(16), (Vec3{1.0f, 1.0f, 1.0f}));
    }
}

TEST(EventMonsterEffects, ModeThreeClearsMonstersAndLaterOnesGlow)
{
    EventRig rig;
    rig.effects.setMode(1);
    // This ends only because a mode is set; with spawning off no slot would ever become active.
    while (rig.active() == 0)
    {
        rig.tick();
    }
    const std::size_t plain = rig.draw();
    EXPECT_EQ(plain, 1u);
    std::size_t sparks = 0;
    for (const EventMeteor& m : rig.effects.meteors)
    {
        sparks += static_cast<std::size_t>(m.trailCount);
    }
    EXPECT_EQ(rig.sprites.size(), 1u + sparks); // the mouth glow and the meteor sparks

    // Changing the mode empties the slots at once, so the monsters found below were all spawned
    // under mode 3.
    rig.effects.setMode(3);
    EXPECT_EQ(rig.active(), 0);
    rig.effects.meteors.clear();
    while (rig.active() == 0)
    {
        rig.tick();
    }
    for (const EventMonster& slot : rig.effects.slots)
    {
        if (slot.active)
        {
            EXPECT_TRUE(slot.glowing);
        }
    }
    // A glowing monster is submitted as three model items, where a plain one took a single item.
    EXPECT_EQ(rig.draw(), 3u * static_cast<std::size_t>(rig.active()));
}

TEST(EventMonsterEffects, SpawnedMonsterSlidesFromItsSpawnPoint)
{
    EventRig rig;
    rig.effects.setMode(1);
    while (rig.active() == 0)
    {
        rig.tick();
    }
    // The loop stopped on the very tick of the spawn, so previousPosition still holds the spawn
    // point. The monster already moves in that tick, by 40 * scale towards lower y.
    for (const EventMonster& slot : rig.effects.slots)
    {
        if (!slot.active)
        {
            continue;
        }
        EXPECT_FLOAT_EQ(slot.previousPosition.z, kCentre.z + 300.0f);
        EXPECT_NEAR(slot.previousPosition.y - slot.position.y, 40.0f * slot.scale, 1e-3f);
        EXPECT_NEAR(slot.previousPosition.x, slot.position.x, 1e-3f);
        EXPECT_GE(slot.previousPosition.y, kCentre.y + 200.0f);
        // The height dips by up to 100 below the spawn height of 400. The phase moves on by scale
        // * 0.05 after the height is taken, so that step is subtracted to get back the phase that
        // was used.
        EXPECT_NEAR(slot.position.z, 400.0f - 100.0f * std::abs(std::sin(slot.phase - slot.scale * 0.05f)), 1e-3f);
    }
}

TEST(EventMonsterEffects, WithoutModelNoMonsterButMeteors)
{
    EventRig rig;
    // A second effects object is used because the rig's own one has a model. It shares the rig's
    // world, engine, particles and sound list.
    EventMonsterEffects effects{nullptr, &rig.shiny, &rig.lightning};
    effects.setMode(3);
    for (int i = 0; i < 600; ++i)
    {
        effects.tick(rig.world, kCentre, i, rig.engine, rig.particles, 0.0f, rig.sounds);
    }
    for (const EventMonster& slot : effects.slots)
    {
        EXPECT_FALSE(slot.active);
    }
    EXPECT_GT(effects.meteorSerial, 0);
    // Sounds gather over all the ticks, so the front entry is the first one requested.
    EXPECT_EQ(rig.sounds.front(), "Sound/eMeteorite.wav");
}

} // namespace
} // namespace zq
