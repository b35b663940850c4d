/*
 * Runs the map creatures tick by tick and checks how they appear, move, call and vanish on maps 8,
 * 10 and 12. The creature step fills free slots, moves what is in them, adds beams for those that
 * drag one and collects sound names. Beams are stepped apart from it and find their owner through
 * slotPosition, where numbers 0 to 4 are the flying slots and 5 to 14 the crawling ones. Tests
 * often write a creature straight into a slot to start from a known state.
 */
#include "effects/MapCreatures.hpp"

#include "tests/world/FakeTextures.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

namespace zq
{
namespace
{

// The hero stands at 12800, 12800, which is cell 128, 128, as a cell is 100 units wide. The
// attribute grid starts as all zeros, which is free ground.
struct CreatureRig
{
    test::FakeTextures fakes;
    MapCreatures creatures{fakes.make(32, 32)};
    World world;
    MapBeamList beams;
    std::vector<std::uint8_t> attributes = std::vector<std::uint8_t>(65536, 0);
    std::vector<std::string_view> sounds;
    std::mt19937 engine{21};
    MapEffectsTick input;

    explicit CreatureRig(std::int32_t map)
    {
        world.mapNumber = map;
        creatures.setWorld(world);
        input.heroPosition = {12800.0f, 12800.0f, 0.0f};
    }

    void tick()
    {
        // Handed over on each tick, so that changes a test makes to the grid count from the next
        // tick on. The counter rises afterwards, so the first tick sees 0.
        input.attributes = attributes;
        creatures.tick(world, input, beams, engine, sounds);
        ++input.tickCounter;
    }

    // Kept apart from tick() so that a test can look at new beams before they step. A slot that
    // has gone inactive answers no position, which ends its beam.
    void tickBeams()
    {
        tickMapBeams(
            beams, [this](int index) { return creatures.slotPosition(index); }, input.tickCounter, engine);
    }

    int activeFlying() const
    {
        int n = 0;
        for (const MapCreature& c : creatures.flying)
        {
            n += c.active ? 1 : 0;
        }
        return n;
    }
};

TEST(MapCreatures, StormMapFillsFlyersOneATickThenSpiritsWithChains)
{
    CreatureRig rig(10);
    // One flyer comes per tick, in slot order, and flyers drag no beam.
    for (int expected = 1; expected <= 3; ++expected)
    {
        rig.tick();
        ASSERT_EQ(rig.activeFlying(), expected);
        EXPECT_EQ(rig.creatures.flying[static_cast<std::size_t>(expected - 1)].kind, MapCreatureKind::Flyer);
        EXPECT_TRUE(rig.beams.empty());
    }
    // The spirits do not end the step: both come in the same tick, each dragging a chain.
    rig.tick();
    EXPECT_EQ(rig.creatures.flying[3].kind, MapCreatureKind::Spirit);
    EXPECT_EQ(rig.creatures.flying[4].kind, MapCreatureKind::Spirit);
    ASSERT_EQ(rig.beams.size(), 2u);
    EXPECT_EQ(rig.beams[0].type, MapBeamType::SpiritChain);
    EXPECT_EQ(rig.beams[0].owner, 3);
    EXPECT_EQ(rig.beams[1].owner, 4);
    EXPECT_EQ(rig.creatures.slotPosition(3), std::optional<Vec3>(rig.creatures.flying[3].position));
    // Numbers outside 0 to 14 answer nothing rather than reading past the slots.
    EXPECT_FALSE(rig.creatures.slotPosition(15).has_value());
    EXPECT_FALSE(rig.creatures.slotPosition(-1).has_value());
}

TEST(MapCreatures, SpiritsWanderByTheWaveNoiseOfTheTickAndTheirSlot)
{
    struct Noise
    {
        std::int32_t tick;
        std::int32_t slot;
        float value;
    };
    const Noise noises[] = {
        {0, 0, 0.00480023306f}, {1000, 4, 0.00597626669f}, {123456, 3, -0.00117878779f}, {1000000, 4, 0.000881207059f}};
    for (const Noise& n : noises)
        EXPECT_FLOAT_EQ(waveNoise(n.tick, n.slot), n.value) << n.tick << ", " << n.slot;

    // A spirit keeps state 2, so nothing but the noise turns it.
    CreatureRig rig(10);
    for (int i = 0; i < 4; ++i)
        rig.tick();
    ASSERT_EQ(rig.creatures.flying[3].kind, MapCreatureKind::Spirit);
    ASSERT_EQ(rig.creatures.flying[4].kind, MapCreatureKind::Spirit);
    // Set by hand to a tick with a known noise value. The step uses the counter before tick()
    // raises it, so both spirits turn by the noise of 123456, and their slots 3 and 4 make the two
    // turns differ.
    rig.input.tickCounter = 123456;
    const float third = rig.creatures.flying[3].heading;
    const float fourth = rig.creatures.flying[4].heading;
    rig.tick();
    ASSERT_TRUE(rig.creatures.flying[3].active && rig.creatures.flying[4].active);
    // Compared exactly, since the same single addition on the same floats must give the same bits.
    EXPECT_EQ(rig.creatures.flying[3].heading, third + waveNoise(123456, 3));
    EXPECT_EQ(rig.creatures.flying[4].heading, fourth + waveNoise(123456, 4));
}

TEST(MapCreatures, ObjectLightColourIsSetForTwoObjectsOfTwoMapsOnly)
{
    EXPECT_EQ(objectLightColour(10, 31), std::optional<Vec3>(Vec3{0.02f, 0.05f, 0.15f}));
    EXPECT_EQ(objectLightColour(9, 18), std::optional<Vec3>(Vec3{0.0f, 0.3f, 1.0f}));
    const std::pair<std::int32_t, std::int32_t> none[] = {{10, 18}, {9, 31}, {11, 31}, {10, 30}, {8, 18}, {9, 19}};
    for (const auto& [map, type] : none)
        EXPECT_FALSE(objectLightColour(map, type).has_value()) << map << ", " << type;
}

TEST(MapCreatures, LandedCrowIsNotSteeredAndTakesOffWhenTheHeroActs)
{
    CreatureRig rig(12);
    // Must come before the crow is placed, because setting the flag also empties the flying slots.
    rig.creatures.setEventActive(true); // keep the other slots empty
    MapCreature crow;
    crow.active = true;
    crow.kind = MapCreatureKind::Crow;
    crow.state = 2;
    crow.heading = 45.0f;
    crow.position = {12800.0f, 12900.0f, 0.0f};
    rig.creatures.flying[0] = crow;
    // A neighbour whose look point would pull the crow round.
    MapCreature other = crow;
    other.state = 0;
    other.position = {12900.0f, 12900.0f, 300.0f};
    other.look = {12900.0f, 14000.0f};
    rig.creatures.flying[1] = other;

    int landedTicks = 0;
    // The crow may take off by chance, so the loop stops when it leaves state 2; at least one tick
    // on the ground is required below.
    for (int i = 0; i < 50 && rig.creatures.flying[0].state == 2; ++i)
    {
        // Put back each round, since the tick moves the neighbour and would carry its pull away
        // from the crow.
        rig.creatures.flying[1] = other;
        rig.tick();
        if (rig.creatures.flying[0].state == 2)
        {
            ++landedTicks;
            EXPECT_FLOAT_EQ(rig.creatures.flying[0].heading, 45.0f);
            EXPECT_EQ(rig.creatures.flying[0].position, crow.position);
        }
    }
    EXPECT_GT(landedTicks, 0);

    // Landed again, as the loop may have ended with the crow in the air.
    rig.creatures.flying[0] = crow;
    rig.input.heroAction = 13;
    rig.tick();
    EXPECT_EQ(rig.creatures.flying[0].state, 3);
    EXPECT_NEAR(rig.creatures.flying[0].speed, 1.095f, 1e-5f);
}

TEST(MapCreatures, EventFlagStopsCrowsAndFlyersButNotBugs)
{
    for (const std::int32_t map : {10, 12})
    {
        CreatureRig rig(map);
        rig.tick();
        EXPECT_GT(rig.activeFlying(), 0);
        rig.creatures.setEventActive(true);
        // The flag clears the slots at once, without waiting for a tick, and then keeps them
        // empty.
        EXPECT_EQ(rig.activeFlying(), 0);
        for (int i = 0; i < 20; ++i)
        {
            rig.tick();
            EXPECT_EQ(rig.activeFlying(), 0);
        }
        rig.creatures.setEventActive(false);
        rig.tick();
        EXPECT_GT(rig.activeFlying(), 0);
    }
    CreatureRig bugs(8);
    bugs.creatures.setEventActive(true);
    bugs.tick();
    int active = 0;
    for (const MapCreature& c : bugs.creatures.crawling)
    {
        active += c.active ? 1 : 0;
    }
    EXPECT_EQ(active, 10); // every spot is free ground
    EXPECT_EQ(bugs.beams.size(), 10u);
    // Ten bugs with a trail each, owned by slots 5 to 14.
    EXPECT_EQ(bugs.beams.back().owner, 14);
}

// The world's own grid decides: the scene's copy marks the hero's own cell as occupied (0x02) as well.
TEST(MapCreatures, CrowsCallOnlyOnTheSafeZoneBitAloneAndNearby)
{
    struct Case
    {
        std::uint8_t attribute;
        float distance;
        bool calls;
    };
    // The cell must hold exactly 1: 3 and 0x21 contain that bit too, but the others silence the
    // crow. At 300 units it calls, at 700 it is too far away.
    for (const Case& c : {Case{1, 300.0f, true}, Case{0, 300.0f, false}, Case{3, 300.0f, false},
                          Case{0x21, 300.0f, false}, Case{1, 700.0f, false}})
    {
        CreatureRig rig(12);
        rig.creatures.setEventActive(true);
        rig.world.attributes.cells.assign(65536, 0);
        // Rows come first: y * 256 + x, here the hero's cell.
        rig.world.attributes.cells[128 * 256 + 128] = c.attribute;
        // The scene's copy gets the extra bit 0x02. If the step read this copy, a cell of 1 would
        // look like 3 and the first case would fail.
        rig.attributes[128 * 256 + 128] = static_cast<std::uint8_t>(c.attribute | 0x02);
        MapCreature crow;
        crow.active = true;
        crow.state = 2;
        crow.position = {12800.0f + c.distance, 12800.0f, 0.0f};
        // Calls come by chance, so a thousand ticks make one all but certain. The crow is put back
        // each time because it may take off or move, and sounds are never cleared in between.
        for (int i = 0; i < 1000; ++i)
        {
            rig.creatures.flying[0] = crow;
            rig.tick();
        }
        // The braces make an int of the attribute; a uint8_t would be printed as a character.
        EXPECT_EQ(!rig.sounds.empty(), c.calls) << int{c.attribute} << " at " << c.distance;
        for (const std::string_view sound : rig.sounds)
        {
            EXPECT_EQ(sound, "Sound/eCrow.wav");
        }
    }
}

TEST(MapCreatures, BugStuckTwiceVanishesWithItsTrailInTheSameTick)
{
    CreatureRig rig(8);
    // No cell is free for a bug, so its next step fails, and no new bug with a trail can fill the
    // other slots.
    std::fill(rig.attributes.begin(), rig.attributes.end(), std::uint8_t{0x08});
    MapCreature bug;
    bug.active = true;
    bug.kind = MapCreatureKind::Bug;
    bug.timer = 100;
    bug.stuck = 1;
    bug.scale = 1.0f;
    bug.speed = 2.5f;
    bug.position = {12850.0f, 12850.0f, 0.0f};
    rig.creatures.crawling[0] = bug;
    // Owner 5 is the first crawling slot. Once the bug is inactive that number has no position, so
    // the beam step drops the trail.
    addCreatureTrail(rig.beams, 5, bug.position);
    rig.tick();
    EXPECT_FALSE(rig.creatures.crawling[0].active);
    EXPECT_EQ(rig.creatures.crawling[0].stuck, 2);
    rig.tickBeams();
    EXPECT_TRUE(rig.beams.empty());
}

TEST(MapCreatures, BugsNearTheCornerStayOnTheGrid)
{
    CreatureRig rig(8);
    // In cell 0, 0, where places around the hero can fall outside the grid.
    rig.input.heroPosition = {50.0f, 50.0f, 0.0f};
    for (int i = 0; i < 2000; ++i)
    {
        rig.tick();
        rig.tickBeams();
        for (const MapCreature& c : rig.creatures.crawling)
        {
            // A bug that has just been stuck may stand past the edge, so it is left out. The limit
            // is -100 and not 0 because dividing by 100 and truncating puts -99 in cell 0 as well.
            if (c.active && c.stuck == 0)
            {
                // Its last step landed on free ground, which only the grid has.
                EXPECT_GT(c.position.x, -100.0f);
                EXPECT_GT(c.position.y, -100.0f);
            }
        }
    }

    // One pushed off the edge turns round and counts as stuck.
    MapCreature bug;
    bug.active = true;
    bug.kind = MapCreatureKind::Bug;
    bug.timer = 100;
    bug.speed = 2.5f;
    bug.heading = 180.0f;                 // towards -x
    bug.position = {-95.0f, 50.0f, 0.0f}; // still cell 0: cells truncate towards zero
    rig.creatures.crawling.fill(MapCreature{});
    rig.creatures.crawling[0] = bug;
    rig.tick();
    const MapCreature& moved = rig.creatures.crawling[0];
    // The step took the bug into cell -1, which counts as blocked. It turns by 180 degrees, from
    // 180 to 0, and stays active, since it takes a second failure in a row to remove it.
    EXPECT_LT(moved.position.x, -100.0f);
    EXPECT_EQ(moved.stuck, 1);
    EXPECT_FLOAT_EQ(moved.heading, 0.0f);
    EXPECT_TRUE(moved.active);
}

TEST(MapCreatures, CellAccessorAnswersOffGridCellsAsBlocked)
{
    std::vector<std::uint8_t> grid(65536, 0);
    grid[255 * 256 + 255] = 7;
    EXPECT_EQ(MapCreatures::cellAt(grid, 255, 255), 7);
    for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{256, 0}, std::pair{0, 256}})
    {
        EXPECT_EQ(MapCreatures::cellAt(grid, x, y), MapCreatures::kOffGridCell) << x << "," << y;
    }
    // An empty grid has no cells, so even 0, 0 is off it.
    EXPECT_EQ(MapCreatures::cellAt(std::span<const std::uint8_t>{}, 0, 0), MapCreatures::kOffGridCell);
    EXPECT_EQ(MapCreatures::cellUnder(grid, -150.0f, 50.0f), MapCreatures::kOffGridCell);
    // Too large for an int, where a plain conversion would be undefined, so the range has to be
    // settled first. By contrast -150 becomes cell -1 and 25599 the last cell, 255.
    EXPECT_EQ(MapCreatures::cellUnder(grid, 1e30f, 50.0f), MapCreatures::kOffGridCell);
    EXPECT_EQ(MapCreatures::cellUnder(grid, 25599.0f, 25599.0f), 7);
}

} // namespace
} // namespace zq
