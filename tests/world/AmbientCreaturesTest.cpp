/*
 * Runs the ambient creatures and drifting motes on a synthetic world whose cells are all alike,
 * then reads their slots, models, textures and draw output directly. A shared rig holds the
 * graphics, the creatures, the world, the tick input and a seeded random engine. Tests load a map
 * through the rig first, because loading replaces the world, then override tiles, attributes or
 * input, or write a creature straight into a slot, and tick. Two tests feed the ticked state to
 * the renderer and count what it submits. Two more call the steering functions directly, without a
 * rig.
 */
#include "world/AmbientCreatures.hpp"

#include "graphics/ModelLibrary.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/AllocationCounter.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/KitAmbient.hpp"
#include "world/AmbientEffects.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace zq
{
namespace
{

// Each layer, attribute, height and light array below gets this same length, so one cell index is
// valid in all of them.
constexpr std::size_t kCells = 65536;
const Vec3 kFocus{12800.0f, 12000.0f, 0.0f}; // short of the deep sea of map 7

// Fills the whole grid with one attribute and one tile, so whether a creature may spawn does not
// depend on where its random position falls. The four light arrays start equal, which leaves no
// difference to blend between them.
World gridWorld(std::int32_t map, std::uint8_t attribute = 0, std::uint8_t tile = 0)
{
    World world;
    world.mapNumber = map;
    world.layers.layer1.assign(kCells, tile);
    world.layers.layer2.assign(kCells, 0);
    world.layers.alpha.assign(kCells, 0);
    world.attributes.cells.assign(kCells, attribute);
    world.heights.assign(kCells, 0.0f);
    world.staticLight.assign(kCells, Vec3{0.5f, 0.5f, 0.5f});
    world.currentLight = world.staticLight;
    world.previousLight = world.staticLight;
    world.blendedLight = world.staticLight;
    return world;
}

// Members are built in the order they are declared, so graphics has to stay ahead of models and
// ambient, which take references to its data and cache.
struct AmbientRig
{
    AmbientRig()
        : graphics([](const std::filesystem::path& root) { testkit::writeAmbientKit(root); }),
          models(*graphics.data, *graphics.cache), ambient(*graphics.data, models, *graphics.cache)
    {
        // Room taken in advance keeps the growth of the sound list, up to 256 names, out of the
        // allocations counted in ATickAllocatesNothing.
        sounds.reserve(256);
    }

    // Starts from a fresh grid with tile and attribute 0, so changes to the world must come after
    // this call. The input is left alone: a tile, attribute or rain level set for one map is still
    // in force on the next. The folder number picks the World directory and is usually the map
    // number plus one, as with map 2 and World3.
    void load(std::int32_t map, std::int32_t folder = 1)
    {
        world = gridWorld(map);
        ambient.load(map, folder);
    }

    // The input is passed unchanged each time, so the clock stands still over many ticks unless a
    // test moves it.
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            ambient.tick(world, input, engine, sounds);
        }
    }

    // Slots are flagged rather than removed, so the size of the container says nothing about how
    // many motes are alive.
    int activeMotes() const
    {
        return static_cast<int>(
            std::count_if(ambient.motes.begin(), ambient.motes.end(), [](const AmbientMote& m) { return m.active; }));
    }
    static int active(std::span<const AmbientCreature> group)
    {
        return static_cast<int>(
            std::count_if(group.begin(), group.end(), [](const AmbientCreature& c) { return c.active; }));
    }

    test::DummyGraphics graphics;
    ModelLibrary models;
    AmbientCreatures ambient;
    World world;
    // A clock of 5000 ms lies outside the window in which flying birds may land (the first 2048 ms
    // of each 8192), so birds stay airborne unless a test picks another time.
    AmbientTickInput input{.focus = kFocus, .eye = kFocus + Vec3{0.0f, -800.0f, 900.0f}, .clockMs = 5000.0f};
    // The fixed seed makes the random spawns repeat from run to run. The engine is not reseeded by
    // load, so in tests that share one rig a later case depends on the draws of the earlier ones.
    std::mt19937 engine{58};
    std::vector<std::string_view> sounds;
};

TEST(AmbientCreatures, EachMapHasItsOwnLife)
{
    struct Case
    {
        std::int32_t map;
        std::int32_t folder;
        bool flyers;
        bool walkers;
        bool motes;
    };
    const Case cases[] = {{0, 1, true, true, true},      {1, 2, true, true, false},    {2, 3, false, false, true},
                          {3, 4, true, false, true},     {4, 5, true, false, false},   {5, 6, false, false, false},
                          {6, 7, false, true, false},    {7, 8, true, true, true},     {8, 9, false, false, false},
                          {11, 12, false, false, false}, {12, 12, false, false, false}};
    // One rig goes through all the maps, so this also checks that load drops what the previous map
    // left: map 5 must show no flyers right after map 4 had some.
    AmbientRig rig;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.map);
        rig.load(c.map, c.folder);
        rig.world.layers.layer1.assign(kCells, 5); // water for the shallow fish
        // The input carries its own tile, separate from the grid. Keeping it at 0 avoids the tiles
        // on which motes stand still, while the grid itself is water.
        rig.input.tile = 0;
        // Spawning is random, so several ticks are allowed before the slots are counted.
        rig.tick(20);
        EXPECT_EQ(rig.ambient.flyerModel() != nullptr, c.flyers);
        EXPECT_EQ(rig.ambient.walkerModel() != nullptr, c.walkers);
        EXPECT_EQ(AmbientRig::active(rig.ambient.flyers) > 0, c.flyers);
        EXPECT_EQ(AmbientRig::active(rig.ambient.walkers) > 0, c.walkers);
        EXPECT_EQ(rig.activeMotes() > 0, c.motes);
        // On these maps the leaf picture and the motes go together, so one flag covers both.
        EXPECT_EQ(rig.ambient.leafTexture() != nullptr, c.motes);
    }
}

TEST(AmbientCreatures, CreaturesSpawnOnlyWhereTheySuit)
{
    struct Case
    {
        // The expected flags are in the order walkers, flyers, the reverse of the table in the
        // test above.
        std::int32_t map;
        std::uint8_t tile;
        std::uint8_t attribute;
        float focusY;
        bool walkers;
        bool flyers;
    };
    // Rows for one map mostly differ in a single condition. On map 1, attribute 8 keeps the
    // walkers away and 7 lets them in; on map 7, attribute 1 stops both groups and 2 admits both,
    // while moving y from 12000 to 12800 removes the flyers alone.
    const Case cases[] = {
        {0, 0, 0, 12000.0f, false, true},                                    // shallow fish need water tiles
        {0, 5, 0, 12000.0f, true, true},  {1, 0, 8, 12000.0f, false, true},  // rats need ground
        {1, 0, 7, 12000.0f, true, true},  {7, 0, 1, 12000.0f, false, false}, // sea fish need open water
        {7, 0, 2, 12000.0f, true, true},  {7, 0, 0, 12800.0f, true, false},  // no shoals over the deep sea
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "map " << c.map << " tile " << int{c.tile} << " attribute "
                                          << int{c.attribute} << " y " << c.focusY);
        // A new rig for each case gives the same seed and empty slots, so a creature from an
        // earlier row cannot satisfy a later one.
        AmbientRig rig;
        rig.load(c.map, c.map + 1);
        rig.world.layers.layer1.assign(kCells, c.tile);
        rig.world.attributes.cells.assign(kCells, c.attribute);
        // The attribute is held both in the grid and in the input, and the two are kept in
        // agreement here.
        rig.input.attribute = c.attribute;
        rig.input.focus.y = c.focusY;
        rig.tick(10);
        EXPECT_EQ(AmbientRig::active(rig.ambient.walkers) > 0, c.walkers);
        EXPECT_EQ(AmbientRig::active(rig.ambient.flyers) > 0, c.flyers);
    }
}

TEST(AmbientCreatures, LoadPicksTheLeafPictureAndTheRain)
{
    AmbientRig rig;
    rig.load(2, 3);
    // The cache hands back the same texture for the same name, so comparing pointers is enough to
    // tell which picture was chosen.
    EXPECT_EQ(rig.ambient.leafTexture(), rig.graphics.cache->get("World3/leaf01.jpg", true));
    EXPECT_EQ(rig.ambient.bigLeafTexture(), rig.graphics.cache->get("World3/leaf02.jpg", true));
    EXPECT_EQ(rig.ambient.rainTexture(), nullptr);
    rig.load(3, 4); // no leaf01.OZJ there: the TGA form
    EXPECT_EQ(rig.ambient.leafTexture(), rig.graphics.cache->get("World4/leaf01.tga", true));
    rig.load(10, 11);
    // The rain picture comes from World1 although the map was loaded from folder 11.
    EXPECT_EQ(rig.ambient.rainTexture(), rig.graphics.cache->get("World1/rain01.tga", true));
    // Map 2 had set a big leaf earlier in this test, so a null here also shows that load clears
    // it.
    EXPECT_EQ(rig.ambient.bigLeafTexture(), nullptr);
}

TEST(AmbientCreatures, MotesFreezeOnTilesWithoutAmbientLife)
{
    struct Case
    {
        std::int32_t map;
        std::int32_t tile;
        bool frozen;
    };
    const Case cases[] = {{0, 4, true}, {0, 3, false}, {2, 3, true}, {2, 10, true}, {2, 9, false}};
    AmbientRig rig;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "map " << c.map << " tile " << c.tile);
        rig.load(c.map, c.map == 2 ? 3 : 1);
        rig.input.tile = 0;
        rig.tick(3);
        // Without live motes the comparison below would find nothing moving and the frozen cases
        // would pass for no reason.
        ASSERT_GT(rig.activeMotes(), 0);
        // This is a copy, so the next ticks cannot change it.
        const auto before = rig.ambient.motes;
        rig.input.tile = c.tile;
        rig.tick(2);
        bool still = true;
        for (std::size_t i = 0; i < before.size(); ++i)
        {
            const AmbientMote& m = rig.ambient.motes[i];
            // Frozen also means that the previous position and rotation have caught up with the
            // current ones; otherwise drawing between two ticks would still show movement. A
            // single slot that breaks this makes the whole set count as moving.
            still = still && m.position.x == before[i].position.x && m.position.z == before[i].position.z &&
                    m.previousPosition.x == m.position.x && m.previousRotation.y == m.rotation.y;
        }
        EXPECT_EQ(still, c.frozen);
    }
}

// Overwrites flyer slot 0 with a fully opaque bird and returns a reference into the rig, so the
// rig must outlive it. A map has to be loaded first, because the bird takes the current flyer
// model. The offset runs along x alone, which makes the distance to the focus exactly the given
// number.
AmbientCreature& placeBird(AmbientRig& rig, float away, BirdState state)
{
    AmbientCreature& bird = rig.ambient.flyers[0];
    bird = AmbientCreature{};
    bird.active = true;
    bird.kind = AmbientKind::Bird;
    bird.model = rig.ambient.flyerModel();
    bird.position = kFocus + Vec3{away, 0.0f, 0.0f};
    bird.state = state;
    bird.alpha = 1.0f;
    return bird;
}

TEST(AmbientCreatures, BirdsLandEarlyInTheCycleAndNearTheFocus)
{
    struct Case
    {
        float clockMs;
        float away;
        bool lands;
    };
    // The landing window is the first 2048 ms of a cycle of 8192, and the distance must be from
    // 200 to 400, both included. The second row is at 10239 ms, 2047 into the second cycle, and
    // lands; 2048 is just too late. A bird at 199 is too close and one at 401 too far.
    const Case cases[] = {{1000.0f, 300.0f, true},  {8192.0f + 2047.0f, 200.0f, true}, {2048.0f, 300.0f, false},
                          {7000.0f, 300.0f, false}, {1000.0f, 199.0f, false},          {1000.0f, 401.0f, false},
                          {1000.0f, 400.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.clockMs << " ms, " << c.away << " away");
        AmbientRig rig;
        rig.load(0);
        rig.ambient.reset(false);
        placeBird(rig, c.away, BirdState::Flying);
        rig.input.clockMs = c.clockMs;
        rig.tick();
        EXPECT_EQ(rig.ambient.flyers[0].state == BirdState::Landing, c.lands);
    }
}

TEST(AmbientCreatures, ALandedBirdTakesOffWhenThePlayerActs)
{
    // Base actions 13 and 20 rouse the bird, while 12, used further down, does not.
    for (const std::int32_t baseAction : {13, 20})
    {
        AmbientRig rig;
        rig.load(0);
        AmbientCreature& bird = placeBird(rig, 300.0f, BirdState::Landed);
        const Vec3 before = bird.position;
        rig.input.baseAction = baseAction;
        rig.tick();
        EXPECT_EQ(bird.state, BirdState::TakingOff);
        EXPECT_FLOAT_EQ(bird.speedFactor, 1.1f);
        EXPECT_NE(bird.position.z, before.z); // off the ground
    }
    // A calm player leaves it sitting, apart from the rare spontaneous start.
    AmbientRig rig;
    rig.load(0);
    AmbientCreature& bird = placeBird(rig, 300.0f, BirdState::Landed);
    const Vec3 before = bird.position;
    rig.input.baseAction = 12;
    int sitting = 0;
    // The loop stops at the first spontaneous start, so the count is the number of ticks sat
    // through before it. At least 15 of the 20 are required.
    for (int i = 0; i < 20 && bird.state == BirdState::Landed; ++i)
    {
        rig.tick();
        sitting += bird.state == BirdState::Landed && bird.position.x == before.x ? 1 : 0;
    }
    EXPECT_GE(sitting, 15);
}

TEST(AmbientCreatures, ABirdTakingOffSlowsToItsCruisingSpeed)
{
    AmbientRig rig;
    rig.load(0);
    AmbientCreature& bird = placeBird(rig, 300.0f, BirdState::TakingOff);
    bird.speedFactor = 1.1f;
    bird.verticalSpeed = 20.0f;
    float before = bird.speedFactor;
    // The factor falls from 1.1 by 0.005 a tick and so needs about 20 ticks to reach 1; 40 is a
    // limit that ends the loop if it never gets there.
    for (int i = 0; i < 40 && bird.state == BirdState::TakingOff; ++i)
    {
        const Vec3 from = bird.position;
        rig.tick();
        // The step already uses the lowered factor: the first tick gives 1.095 and a ground step
        // of 27.375.
        EXPECT_NEAR(bird.speedFactor, before - 0.005f, 1e-6f) << i;
        // Its step along the ground is 25 at speed 1.
        EXPECT_NEAR(std::hypot(bird.position.x - from.x, bird.position.y - from.y), 25.0f * bird.speedFactor, 1e-3f)
            << i;
        // The state has to change in the very tick in which the factor stops being above 1,
        // neither earlier nor later.
        EXPECT_EQ(bird.state == BirdState::TakingOff, bird.speedFactor > 1.0f) << i;
        before = bird.speedFactor;
    }
    EXPECT_EQ(bird.state, BirdState::Flying);
}

TEST(AmbientCreatures, ARatTurnsAtAWallAndGoesAfterTheSecondBlockedStep)
{
    AmbientRig rig;
    rig.load(1);
    rig.world.attributes.cells.assign(kCells, 8); // no ground anywhere: nothing else spawns either
    rig.ambient.reset(true);
    AmbientCreature& rat = rig.ambient.walkers[0];
    rat = AmbientCreature{};
    rat.active = true;
    rat.kind = AmbientKind::Rat;
    rat.model = rig.ambient.walkerModel();
    rat.position = kFocus;
    rat.heading = 30.0f;
    // The timer is far longer than the few ticks run here, so being blocked is what decides the
    // outcome.
    rat.moveTimer = 50;
    rig.tick();
    EXPECT_TRUE(rat.active);
    // A blocked rat turns right round: 30 + 180 = 210.
    EXPECT_FLOAT_EQ(rat.heading, 210.0f);
    EXPECT_EQ(rat.blockCount, 1);
    rig.tick();
    EXPECT_FALSE(rat.active);

    // An open step in between forgives the first block.
    rig.world.attributes.cells.assign(kCells, 8);
    rat = AmbientCreature{};
    rat.active = true;
    rat.kind = AmbientKind::Rat;
    rat.model = rig.ambient.walkerModel();
    rat.position = kFocus;
    rat.moveTimer = 50;
    rig.tick();
    rig.world.attributes.cells.assign(kCells, 7);
    rig.tick();
    // The open step must set the count back to 0. If the first block were still counted, the next
    // one would be the second and the rat would be gone.
    EXPECT_EQ(rat.blockCount, 0);
    rig.world.attributes.cells.assign(kCells, 8);
    rig.tick();
    EXPECT_TRUE(rat.active);
    EXPECT_EQ(rat.blockCount, 1);
}

TEST(AmbientCreatures, BugsWalkForTheirFirstTimerOnly)
{
    AmbientRig rig;
    rig.load(6);
    AmbientCreature& bug = rig.ambient.walkers[0];
    bug = AmbientCreature{};
    bug.active = true;
    bug.kind = AmbientKind::Bug;
    bug.model = rig.ambient.walkerModel();
    bug.position = kFocus;
    // Three ticks of walking are allowed. The loop below uses them up, with action 1 and more than
    // 5 units covered in each.
    bug.moveTimer = 3;
    bug.alpha = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        const Vec3 before = bug.position;
        rig.tick();
        EXPECT_GT(length(bug.position - before), 5.0f) << i;
        EXPECT_EQ(bug.action, 1);
    }
    const Vec3 resting = bug.position;
    // Over 300 further ticks the timer goes below zero without being renewed, so the bug stays
    // where it stopped, with action 0.
    rig.tick(300);
    // A slot that had been given up would make the position checks below meaningless.
    ASSERT_TRUE(bug.active);
    EXPECT_EQ(bug.position.x, resting.x);
    EXPECT_EQ(bug.position.y, resting.y);
    EXPECT_LT(bug.moveTimer, 0);
    EXPECT_EQ(bug.action, 0);
}

TEST(AmbientCreatures, RainOfTheStormMapFollowsTheRainLevel)
{
    AmbientRig rig;
    rig.load(10, 11);
    rig.input.rainLevel = 0;
    rig.tick(10);
    EXPECT_EQ(rig.activeMotes(), 0);
    rig.input.rainLevel = 7;
    rig.tick(3);
    for (std::size_t i = 0; i < rig.ambient.motes.size(); ++i)
    {
        // Two motes fall per rain level and they fill the lowest slots first: level 7 gives slots
        // 0 to 13.
        EXPECT_EQ(rig.ambient.motes[i].active, i < 14) << i;
        EXPECT_TRUE(!rig.ambient.motes[i].active || rig.ambient.motes[i].rain);
    }
}

TEST(AmbientCreatures, HeadingsAndTurns)
{
    struct Heading
    {
        float x1;
        float y1;
        std::int32_t degrees;
    };
    // From the origin; 0 is +x and the heading grows towards +y.
    const Heading headings[] = {{10, 0, 0}, {10, 10, 45}, {0, 10, 0}, {-10, 10, 135}, {-10, 0, 180}, {10, -10, 315}};
    for (const Heading& h : headings)
    {
        EXPECT_EQ(headingDegrees(0, 0, h.x1, h.y1), h.degrees) << h.x1 << "," << h.y1;
    }
    struct Turn
    {
        std::int32_t a;
        std::int32_t b;
        std::int32_t step;
        std::int32_t result;
    };
    // Turning takes the shorter way round and wraps: 350 towards 10 with step 13 gives 363, so 3,
    // and 10 towards 350 gives -3, so 357. A step larger than the gap stops at the goal, as with
    // 355 to 5. When both ways are equally long, as from 0 to 180, the angle grows.
    const Turn turns[] = {{90, 90, 13, 90},   {10, 100, 13, 23}, {100, 10, 13, 87}, {350, 10, 13, 3},
                          {10, 350, 13, 357}, {10, 15, 13, 15},  {355, 5, 30, 5},   {0, 180, 5, 5}};
    for (const Turn& t : turns)
    {
        EXPECT_EQ(turnTowardsDegrees(t.a, t.b, t.step), t.result) << t.a << " to " << t.b;
    }
}

TEST(AmbientCreatures, AFlockKeepsAHeadingThatAlreadyPointsWhereItWants)
{
    std::array<AmbientCreature, 2> flock{};
    for (AmbientCreature& c : flock)
    {
        c.active = true;
    }
    // The other one sits straight ahead, going the same way: the wanted heading is 0.
    flock[0].position = {0, 0, 0};
    flock[0].heading = 0.0f;
    flock[1].position = {200, 0, 0};
    // The target is still ahead on the x axis, so steering towards it from the origin asks for
    // heading 0.
    flock[1].target = {260, 0};
    flock[0].steerWithFlock(flock);
    EXPECT_FLOAT_EQ(flock[0].heading, 0.0f);
    // Too close: it turns away (here straight back, either way round), by at most its turn step.
    flock[1].position = {50, 0, 0};
    flock[0].heading = 0.0f;
    flock[0].steerWithFlock(flock);
    // The wanted heading is 180, equally far both ways, so the tie goes upwards and one step of 13
    // gives 13 rather than 347.
    EXPECT_FLOAT_EQ(flock[0].heading, 13.0f);
}

TEST(AmbientCreatures, AFlockPullsWithinFourHundredAndPushesAwayWithinEighty)
{
    // The other one, d along +x, is heading for +y. From heading 90 and a turn step of 13: pushed away it turns
    // towards 180, pulled it turns towards its target, out of reach it keeps its heading.
    struct Case
    {
        float d;
        float heading;
    };
    // The rows sit on both sides of each limit: 79 still pushes and 80 already pulls, 399 still
    // pulls and 400 does nothing. At 80 the target (80, 60) lies at about 37 degrees, so the
    // heading drops from 90 to 77; the push at 79 raises it to 103.
    for (const Case c : {Case{79.0f, 103.0f}, Case{80.0f, 77.0f}, Case{399.0f, 77.0f}, Case{400.0f, 90.0f}})
    {
        std::array<AmbientCreature, 2> flock{};
        for (AmbientCreature& creature : flock)
            creature.active = true;
        flock[0].heading = 90.0f;
        flock[1].position = {c.d, 0, 0};
        flock[1].target = {c.d, 60};
        flock[0].steerWithFlock(flock);
        EXPECT_EQ(flock[0].heading, c.heading) << c.d;
    }
}

TEST(AmbientCreatures, ATickAllocatesNothing)
{
    AmbientRig rig;
    AmbientEffects effects;
    std::mt19937 fill(1);
    // Spawning returns null once the container is full, which ends the loop. The container is not
    // ticked here, so it stays full and cannot grow while allocations are being counted.
    while (effects.spawn(zq::AmbientEffectType::RainScattered, kFocus, {}, {1, 1, 1}, 0, 1.0f, fill, -1) != nullptr)
    {
    }
    ASSERT_EQ(effects.size(), AmbientEffects::kCapacity);
    rig.input.ambientEffects = &effects;
    for (const auto& [map, folder] : {std::pair{0, 1}, {1, 2}, {3, 4}, {6, 7}, {7, 8}, {9, 10}, {10, 11}})
    {
        SCOPED_TRACE(map);
        rig.load(map, folder);
        rig.input.rainLevel = 100;
        rig.tick(); // first spawns outside the count
        const std::size_t before = test::allocationsOnThisThread();
        rig.tick(50);
        EXPECT_EQ(test::allocationsOnThisThread(), before);
        // Guards against a tick that allocates nothing merely because nothing is alive.
        EXPECT_GT(rig.activeMotes() + AmbientRig::active(rig.ambient.flyers) + AmbientRig::active(rig.ambient.walkers),
                  0);
    }
}

struct DrawCounts
{
    std::size_t bodies = 0;
    std::size_t shadows = 0;
};

// Starts a new renderer frame, so the counts belong to this call alone. The sprites and the batch
// are not cleared here; a caller that draws twice must do that itself. An empty visibility test
// leaves all creatures in.
DrawCounts drawFrame(AmbientRig& rig, const AmbientCreatures::VisibilityTest& visible, std::vector<Sprite>& sprites,
                     SpriteBatch& batch)
{
    ModelRenderer& renderer = *rig.graphics.renderer;
    renderer.beginFrame();
    std::vector<Matrix3x4> pose;
    rig.ambient.draw(renderer, *rig.graphics.body, rig.world, 1.0f, 1.0f, 1000.0f, false, true, visible, pose, sprites,
                     batch);
    DrawCounts counts;
    for (const ModelRenderer::Item& item : renderer.items())
    {
        // An item is either a shadow or counted as a body; no other kind is told apart.
        ++(item.draw.shading == static_cast<std::int32_t>(ShadingKind::Shadow) ? counts.shadows : counts.bodies);
    }
    return counts;
}

TEST(AmbientCreatures, DrawSubmitsTheCreaturesTheirShadowsAndTheMotes)
{
    AmbientRig rig;
    rig.load(0);
    rig.world.layers.layer1.assign(kCells, 5);
    rig.tick(20);
    std::size_t shown = 0;
    for (const auto* group : {&rig.ambient.flyers[0], &rig.ambient.walkers[0]})
    {
        // The loop works on bare pointers to the first slots, so the number of slots has to be
        // supplied for each group.
        const std::size_t size = group == &rig.ambient.flyers[0] ? AmbientCreatures::kFlyerSlots : 3;
        for (std::size_t i = 0; i < size; ++i)
        {
            // Creatures below an alpha of 0.01 are not drawn, so the expected number leaves them
            // out as well.
            shown += group[i].active && group[i].alpha >= 0.01f ? 1 : 0;
        }
    }
    ASSERT_GT(shown, 2u);
    ASSERT_GT(rig.activeMotes(), 0);

    std::vector<Sprite> sprites;
    SpriteBatch batch(512, true, "ambient");
    const DrawCounts all = drawFrame(rig, {}, sprites, batch);
    EXPECT_EQ(all.bodies, shown); // one mesh each
    EXPECT_EQ(all.shadows, shown);
    EXPECT_EQ(batch.quadCount(), rig.activeMotes());
    ASSERT_FALSE(batch.runs().empty());
    EXPECT_EQ(batch.runs()[0].texture, rig.ambient.leafTexture());
    EXPECT_EQ(batch.runs()[0].blend, 1);
    EXPECT_TRUE(batch.runs()[0].alphaTest);
    // These creatures have no glow; the sprite list is filled by the butterflies in the next test.
    EXPECT_TRUE(sprites.empty());

    // Creatures out of view are left out; the motes are not tested against the view.
    batch.clear();
    const DrawCounts none = drawFrame(
        rig, [](const Vec3&) { return false; }, sprites, batch);
    EXPECT_EQ(none.bodies + none.shadows, 0u);
    EXPECT_EQ(batch.quadCount(), rig.activeMotes());
}

TEST(AmbientCreatures, ButterfliesGlow)
{
    AmbientRig rig;
    rig.load(3, 4);
    rig.tick(10);
    const int butterflies = AmbientRig::active(rig.ambient.flyers);
    ASSERT_GT(butterflies, 0);
    std::vector<Sprite> sprites;
    SpriteBatch batch(512, true, "ambient");
    drawFrame(rig, {}, sprites, batch);
    // Each butterfly contributes exactly one glow sprite, so the two counts must agree.
    ASSERT_EQ(static_cast<int>(sprites.size()), butterflies);
    for (const Sprite& glow : sprites)
    {
        EXPECT_EQ(glow.texture, rig.graphics.cache->get("Effect/flare01.jpg", true));
        EXPECT_EQ(glow.blend, 2);
        EXPECT_NEAR(glow.g, 2.0f * glow.r, 1e-5f);
        // The dimmest green allowed is 0.4 x 0.64 = 0.256. With green at twice red, red is then at
        // least 0.128.
        EXPECT_GE(glow.g, 0.4f * 0.64f - 1e-5f);
    }
}

} // namespace
} // namespace zq
