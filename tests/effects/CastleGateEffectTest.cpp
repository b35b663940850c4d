/*
 * Checks the effect that lowers a castle gate. start sets a countdown, each tick on a castle map
 * tilts the gate further, and the final tick hides the gate, shows the lowered pieces and frees
 * the ground under them. The order is reset, start, then tick; GateRig does the reset itself and
 * holds all that a tick needs. Visibility is read from hiddenMesh, where -2 means hidden and -1
 * shown. The last test repeats the run on a world loaded from files.
 */
#include "effects/CastleGateEffect.hpp"

#include "graphics/ModelLibrary.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/KitAmbient.hpp"
#include "world/Particles.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zq
{
namespace
{

// A castle map: one gate, one piece of each lowered type and an unrelated object.
World castleWorld(std::int32_t map)
{
    World world;
    world.mapNumber = map;
    // Every cell starts with both bits set, so the tests can see that only the no-ground bit is
    // taken away.
    world.attributes.cells.assign(256 * 256, kCellNoGround | kCellBlocked);
    // The order matters, since the tests use indices: 0 is the gate, 1 and 2 are the lowered
    // pieces and 3 is the unrelated object.
    for (std::int32_t type : {36, 9, 10, 5})
    {
        WorldObject object;
        object.type = type;
        // The gate starts hidden, so the -1 seen while it swings must have been set by the effect.
        object.hiddenMesh = type == 36 ? -2 : -1;
        world.objects.push_back(object);
    }
    return world;
}

WorldObject& gate(World& world)
{
    return world.objects[0];
}

// Besides counting, checks that each cleared cell lies in the 3 by 6 block under the gate, so a
// full opening returns 18.
int groundCellsCleared(const World& world)
{
    int cleared = 0;
    for (std::size_t i = 0; i < world.attributes.cells.size(); ++i)
    {
        if ((world.attributes.cells[i] & kCellNoGround) == 0)
        {
            ++cleared;
            // Cells are stored row by row, 256 to a row: index 17933 is 70 * 256 + 13, so x is 13
            // and y is 70.
            const auto x = static_cast<int>(i % 256);
            const auto y = static_cast<int>(i / 256);
            EXPECT_TRUE(x >= 13 && x <= 15 && y >= 70 && y <= 75) << x << "," << y;
            EXPECT_EQ(world.attributes.cells[i], kCellBlocked); // other bits kept
        }
    }
    return cleared;
}

struct GateRig
{
    explicit GateRig(std::int32_t map) : world(castleWorld(map)) { effect.reset(world); }
    // Returns true only for the step that puts the gate down.
    bool step() { return effect.tick(world, particles, engine, 1000.0f, sounds); }

    World world;
    CastleGateEffect effect;
    Particles particles{1u};
    std::mt19937 engine{5};
    std::vector<std::string_view> sounds;
};

TEST(CastleGateEffect, ResetHidesTheLoweredPiecesOnCastleMapsOnly)
{
    GateRig castle(12);
    EXPECT_EQ(castle.world.objects[1].hiddenMesh, -2);
    EXPECT_EQ(castle.world.objects[2].hiddenMesh, -2);
    EXPECT_EQ(castle.world.objects[3].hiddenMesh, -1);
    // -1 means idle; 0 cannot serve for that, because start(0) asks for the gate to drop in the
    // next step.
    EXPECT_EQ(castle.effect.countdown, -1);

    GateRig field(3);
    EXPECT_EQ(field.world.objects[1].hiddenMesh, -1);
    EXPECT_EQ(field.world.objects[2].hiddenMesh, -1);
}

TEST(CastleGateEffect, StartAtZeroPutsTheGateDownInTheNextStep)
{
    GateRig rig(12);
    EXPECT_FALSE(rig.step()); // idle
    // A start at 0 skips the swing, and with it the sound.
    rig.effect.start(0);
    EXPECT_TRUE(rig.step());
    EXPECT_EQ(gate(rig.world).hiddenMesh, -2);
    EXPECT_FLOAT_EQ(gate(rig.world).angles.x, 90.0f);
    EXPECT_EQ(rig.world.objects[1].hiddenMesh, -1);
    EXPECT_EQ(rig.world.objects[2].hiddenMesh, -1);
    EXPECT_EQ(groundCellsCleared(rig.world), 18);
    EXPECT_TRUE(rig.sounds.empty());
    EXPECT_EQ(rig.effect.countdown, -1);
    EXPECT_FALSE(rig.step());
    EXPECT_FALSE(rig.step());
}

TEST(CastleGateEffect, StartAtTwentySwingsDownWithABounce)
{
    GateRig rig(14);
    rig.effect.start(20);
    // The tilt after each step. The first seven increases grow by 1.5 each time, from 2.5 to 11.5,
    // which carries the gate from 36 to 85; then it wobbles below 90.
    const float tilts[] = {36,    38.5f, 42.5f, 48, 55, 63.5f, 73.5f, 85, 86, 88,
                           81.5f, 83.5f, 87,    85, 87, 85.5f, 87.5f, 88, 88, 89};
    for (int step = 0; step < 20; ++step)
    {
        EXPECT_FALSE(rig.step()) << step;
        EXPECT_FLOAT_EQ(gate(rig.world).angles.x, tilts[step]) << "step " << step + 1;
        EXPECT_EQ(gate(rig.world).hiddenMesh, -1);
        // Compared in every step, so the sound must come with the first one and not be repeated.
        EXPECT_EQ(rig.sounds, std::vector<std::string_view>{"Sound/eDownGate.wav"});
        EXPECT_EQ(rig.world.objects[1].hiddenMesh, -2);
    }
    EXPECT_TRUE(rig.step());
    EXPECT_FLOAT_EQ(gate(rig.world).angles.x, 90.0f);
    EXPECT_EQ(gate(rig.world).hiddenMesh, -2);
    EXPECT_EQ(groundCellsCleared(rig.world), 18);
    EXPECT_EQ(rig.sounds.size(), 1u);
}

TEST(CastleGateEffect, DoesNothingOffTheCastleMaps)
{
    GateRig rig(3);
    rig.effect.start(20);
    EXPECT_FALSE(rig.step());
    // The countdown is not used up off the castle maps.
    EXPECT_EQ(rig.effect.countdown, 20);
    EXPECT_FLOAT_EQ(gate(rig.world).angles.x, 0.0f);
    EXPECT_TRUE(rig.sounds.empty());
    EXPECT_EQ(groundCellsCleared(rig.world), 0);
}

TEST(CastleGateEffect, OpensTheGateOfALoadedCastleMap)
{
    test::DummyGraphics graphics([](const std::filesystem::path& root) { testkit::writeCastleKit(root, 12); });
    ModelLibrary models(*graphics.data, *graphics.cache);
    std::string failing;
    std::optional<World> loaded = World::load(*graphics.data, models, *graphics.cache, 12, &failing);
    ASSERT_TRUE(loaded) << failing;
    World& world = *loaded;
    ASSERT_EQ(world.objects.size(), 4u);

    CastleGateEffect effect;
    effect.reset(world);
    for (const WorldObject& object : world.objects)
    {
        EXPECT_EQ(object.hiddenMesh, object.type == 9 || object.type == 10 ? -2 : -1) << object.type;
    }
    Particles particles(1u);
    std::mt19937 engine(3);
    std::vector<std::string_view> sounds;
    effect.start(0);
    EXPECT_TRUE(effect.tick(world, particles, engine, 0.0f, sounds));
    for (const WorldObject& object : world.objects)
    {
        EXPECT_EQ(object.hiddenMesh, object.type == 36 ? -2 : -1) << object.type;
    }
    int open = 0;
    // Scans one cell beyond the block on each side, 40 cells in all, so that an opening that is
    // too large is noticed as well.
    for (int y = 69; y <= 76; ++y)
    {
        for (int x = 12; x <= 16; ++x)
        {
            const std::uint8_t cell =
                world.attributes.cells[static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)];
            const bool under = x >= 13 && x <= 15 && y >= 70 && y <= 75;
            EXPECT_EQ(cell, under ? kCellBlocked : kCellBlocked | kCellNoGround) << x << "," << y;
            open += under ? 1 : 0;
        }
    }
    EXPECT_EQ(open, 18);
}

} // namespace
} // namespace zq
