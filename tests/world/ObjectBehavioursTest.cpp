// World object behaviours with seeded engines: what each map and type produces (lights, particles, ambient
// effects, events, sounds), doors, kicked bones, fading roofs, the storm's flashes, the clouds' relaunch, and
// what happens without ambient effects or an event list.
#include "world/ObjectBehaviours.hpp"

#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/KitObjects.hpp"
#include "world/AmbientEffects.hpp"
#include "world/Particles.hpp"
#include "world/World.hpp"
#include "world/WorldObjects.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace tk = zq::testkit;
using zq::Vec3;

// A map is 256 by 256 tiles and 256 * 256 = 65536. The roof test addresses a tile as row * 256 +
// column, so each per-tile array of a test world needs this many entries.
constexpr std::size_t kCells = 65536;

// A flat, evenly dim map without objects. The static, current, previous and blended light start
// equal, so a difference between currentLight and staticLight after a tick is light the tick
// added; Harness::run and the storm test count ticks on that basis.
zq::World gridWorld(std::int32_t map)
{
    zq::World world;
    world.mapNumber = map;
    world.layers.layer1.assign(kCells, 0);
    world.layers.layer2.assign(kCells, 0);
    world.layers.alpha.assign(kCells, 0);
    world.attributes.cells.assign(kCells, 0);
    world.heights.assign(kCells, 0.0f);
    // A grey of 0.1 rather than black: the fire test can then tell added light from the base and
    // see the ground return to exactly 0.1.
    world.staticLight.assign(kCells, Vec3{0.1f, 0.1f, 0.1f});
    world.currentLight = world.staticLight;
    world.previousLight = world.staticLight;
    world.blendedLight = world.staticLight;
    return world;
}

// Position, previous position and home start equal, so the object is at rest at home and a sliding
// door has a place to return to. The home yaw is not set here; door tests set it themselves or
// call initObject. The default place is about 21,000 units from the harness's default hero, out of
// reach of the rules that need the hero near.
zq::WorldObject activeObject(std::int32_t type, Vec3 position = {5000, 5000, 0})
{
    zq::WorldObject object;
    object.type = type;
    object.position = object.previousPosition = object.homePosition = position;
    object.active = true;
    return object;
}

// Kit models with enough bones for every bone the behaviours name.
class KitModels
{
public:
    // The callback writes the three model files below the root it is handed, and the library is
    // built afterwards on the data and cache of that same graphics object.
    KitModels()
    {
        mGraphics = std::make_unique<zq::test::DummyGraphics>(
            [](const std::filesystem::path& root)
            {
                tk::KitObjectShape many;
                many.boneCount = 66;
                zq::test::writeFile(root / "Kit/Many.bmd", tk::bmdFile(tk::bmdBody(tk::kitObject(many)), 10));
                tk::KitObjectShape few;
                // Three bones are too few for map 9 type 2 and map 10 type 10, so their rows with
                // this model expect no effects.
                few.boneCount = 3;
                zq::test::writeFile(root / "Kit/Few.bmd", tk::bmdFile(tk::bmdBody(tk::kitObject(few)), 10));
                tk::KitObjectShape acting;
                // A second action gives the action test something to switch to, and four keys put
                // the last frame at 3.
                acting.actionCount = 2;
                acting.keysPerAction = 4;
                zq::test::writeFile(root / "Kit/Acting.bmd", tk::bmdFile(tk::bmdBody(tk::kitObject(acting)), 10));
            });
        mLibrary = std::make_unique<zq::ModelLibrary>(*mGraphics->data, *mGraphics->cache);
    }

    const zq::Model* many() { return mLibrary->load("Kit/Many.bmd", "Kit/"); }
    const zq::Model* few() { return mLibrary->load("Kit/Few.bmd", "Kit/"); }
    const zq::Model* acting() { return mLibrary->load("Kit/Acting.bmd", "Kit/"); }

private:
    // Declared before the library, so it is destroyed after it: the library was built on this
    // object's data and cache.
    std::unique_ptr<zq::test::DummyGraphics> mGraphics;
    std::unique_ptr<zq::ModelLibrary> mLibrary;
};

// What a number of ticks produced.
struct Outcome
{
    int lightTicks = 0; // ticks after which the current light differs from the static light
    std::set<int> particleTypes;
    std::set<zq::AmbientEffectType> ambientTypes;
    // Both counts are read once from the containers after the last tick; they are not sums over
    // the ticks.
    std::size_t particles = 0;
    std::size_t ambients = 0;
    std::set<int> eventKinds;
    std::set<std::string> sounds;
};

// Holds the engine, the output containers and the hero that a tick context refers to. The
// containers keep growing from tick to tick, so a test that wants the sounds of one step clears
// them first.
struct Harness
{
    // The particle container gets a seed of its own. With the default 7 the tick's engine starts
    // from 7 and the particles from 8, so both runs repeat exactly without sharing one stream.
    explicit Harness(std::uint32_t seed = 7) : engine(seed), particles(seed + 1) {}

    // Builds a fresh context from the present fields, so a change to hero, heroAction or the two
    // switches takes effect at the next tick. The context points into this harness, which must
    // outlive the tick using it.
    zq::WorldTickContext context(float time)
    {
        zq::WorldTickContext c;
        c.heroPosition = hero;
        c.heroAction = heroAction;
        c.time = time;
        c.particles = &particles;
        // Switched off means a null pointer, not an empty container; the behaviours have to cope
        // with its absence.
        c.ambientEffects = withAmbient ? &ambient : nullptr;
        c.events = withEvents ? &events : nullptr;
        c.sounds = &sounds;
        return c;
    }

    // Ticks the world at startMs + i * stepMs and then gathers what has piled up. Light is
    // compared after each tick, while particles, ambient effects, events and sounds are read at
    // the end. The ambient effects are not stepped here, so ending and relaunching clouds need
    // their own loop.
    Outcome run(zq::World& world, int ticks, float startMs = 0.0f, float stepMs = 40.0f)
    {
        Outcome out;
        for (int i = 0; i < ticks; ++i)
        {
            world.tick(context(startMs + stepMs * static_cast<float>(i)), engine);
            // The whole grid is compared, so one changed cell counts the tick, and several lights
            // in one tick still count once.
            if (world.currentLight != world.staticLight)
            {
                ++out.lightTicks;
            }
        }
        for (const zq::Particle& p : particles.particles())
        {
            out.particleTypes.insert(p.type);
        }
        for (const zq::AmbientEffect& e : ambient.effects())
        {
            out.ambientTypes.insert(e.type);
        }
        out.particles = particles.size();
        out.ambients = ambient.size();
        for (const zq::WorldObjectEvent& e : events)
        {
            out.eventKinds.insert(e.kind);
        }
        // The views are copied into owned strings here, so an Outcome does not depend on the text
        // behind them.
        out.sounds.insert(sounds.begin(), sounds.end());
        return out;
    }

    std::mt19937 engine;
    zq::Particles particles;
    zq::AmbientEffects ambient;
    std::vector<zq::WorldObjectEvent> events;
    std::vector<std::string_view> sounds;
    Vec3 hero{20000, 20000, 0};
    std::int32_t heroAction = 0;
    bool withAmbient = true;
    bool withEvents = true;
};

// Each row gets its own world and a newly seeded harness, so its result does not depend on its
// place in the table. The sets are compared exactly: an extra kind of effect fails a row just as a
// missing one does.
TEST(ObjectBehavioursTest, eachMapAndTypeProducesItsLightsEffectsAndEvents)
{
    KitModels kit;
    // None leaves the model null, Many has 66 bones and Few has 3. The same type listed with two
    // of them shows whether its effect depends on bones.
    enum ModelKind
    {
        None,
        Many,
        Few,
    };
    struct Row
    {
        std::int32_t map;
        std::int32_t type;
        ModelKind model;
        // True when at least one of the 250 ticks lit the map. The value is not checked for map 9.
        bool light;
        std::set<int> particleTypes;
        std::set<zq::AmbientEffectType> ambientTypes;
        std::set<int> eventKinds;
    };
    // Some pairs pin down the need for bones: map 0 type 105 gives particle type 1 with the large
    // model and nothing without a model, while map 3 type 39 gives types 2 and 3 and event 3
    // either way.
    const std::vector<Row> rows = {
        {0, 50, None, true, {0}, {}, {}},
        {0, 51, None, true, {0}, {}, {}},
        {0, 52, None, true, {0}, {}, {}},
        {0, 55, None, true, {0}, {}, {}},
        {0, 80, None, true, {0}, {}, {}},
        {0, 90, None, true, {}, {}, {}},
        {0, 105, Many, false, {1}, {}, {}},
        {0, 105, None, false, {}, {}, {}},
        {0, 130, None, true, {0}, {}, {}},
        {0, 131, None, false, {1}, {}, {}},
        {0, 132, None, false, {1}, {}, {}},
        {0, 150, None, true, {}, {}, {}},
        {0, 0, Many, false, {}, {}, {}},
        {1, 41, None, true, {0}, {}, {}},
        {1, 42, None, true, {0}, {}, {}},
        {1, 52, None, false, {}, {}, {0}},
        {2, 30, None, true, {0}, {}, {}},
        {2, 66, None, true, {0}, {}, {}},
        {3, 39, Many, false, {2, 3}, {}, {3}},
        {3, 39, None, false, {2, 3}, {}, {3}},
        {4, 24, None, false, {}, {}, {1}},
        {7, 22, None, false, {15}, {}, {}},
        {8, 4, None, true, {}, {}, {}},
        {8, 7, None, true, {}, {}, {}},
        {8, 61, None, true, {}, {}, {}},
        {8, 60, None, false, {}, {zq::AmbientEffectType::Glow}, {}},
        {8, 70, None, false, {}, {zq::AmbientEffectType::Glow}, {}},
        {8, 76, None, false, {1}, {}, {}},
        {8, 83, None, false, {1}, {zq::AmbientEffectType::Glow}, {2}},
        {9, 2, Many, false, {}, {zq::AmbientEffectType::RainScattered}, {}},
        {9, 2, Few, false, {}, {}, {}},
        {10, 3, None, false, {}, {zq::AmbientEffectType::Cloud}, {}},
        {10, 10, Many, false, {}, {zq::AmbientEffectType::RisingMote}, {}},
        {10, 10, Few, false, {}, {}, {}},
        {12,
         37,
         None,
         false,
         {},
         {zq::AmbientEffectType::Fire, zq::AmbientEffectType::Smoke, zq::AmbientEffectType::Cloud,
          zq::AmbientEffectType::Flare},
         {}},
        {5, 3, None, false, {}, {}, {}},
        {6, 38, None, false, {}, {}, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "map " << row.map << " type " << row.type << " model " << row.model);
        zq::World world = gridWorld(row.map);
        zq::WorldObject object = activeObject(row.type);
        object.model = row.model == Many ? kit.many() : row.model == Few ? kit.few() : nullptr;
        world.objects = {object};
        Harness harness;
        // 250 ticks of 40 ms cover every part of the clock windows (10 s).
        const Outcome out = harness.run(world, 250);
        if (row.map != 9) // the storm may flash on any map-9 object
        {
            EXPECT_EQ(out.lightTicks > 0, row.light);
        }
        EXPECT_EQ(out.particleTypes, row.particleTypes);
        EXPECT_EQ(out.eventKinds, row.eventKinds);
        // Map 12's ambience adds its own type-6 effects around the hero.
        EXPECT_EQ(out.ambientTypes, row.ambientTypes);
        // Silence is expected throughout: the hero stands far away and the door types are tested
        // separately.
        EXPECT_TRUE(out.sounds.empty());
    }
}

// Ticks one by one instead of through run, because flicker and brightness are overwritten each
// time and must be looked at in between.
TEST(ObjectBehavioursTest, firesFlickerLightAndBrightness)
{
    zq::World world = gridWorld(0);
    // Type 52 is the fire whose flames are counted. Type 90 gives light but no particles; it
    // stands at 8000, so a particle from it would fail the position check below.
    world.objects = {activeObject(52), activeObject(90, {8000, 8000, 0}), activeObject(117)};
    Harness harness;
    std::set<float> flickers;
    for (int i = 0; i < 100; ++i)
    {
        world.tick(harness.context(40.0f * static_cast<float>(i)), harness.engine);
        flickers.insert(world.objects[0].flicker);
        EXPECT_GE(world.objects[0].flicker, 0.7f);
        EXPECT_LE(world.objects[0].flicker, 0.991f);
        // The small slack lets the end values 0.4 and 0.9 pass when float sums land just beside
        // them.
        EXPECT_GE(world.objects[0].brightness, 0.4f - 1e-6f);
        EXPECT_LE(world.objects[0].brightness, 0.9f + 1e-6f);
        const float b = world.objects[2].brightness;
        // Type 117 takes one of four brightness steps, 0.4 to 0.7, and nothing in between. They
        // are compared with a tolerance since computed tenths need not equal the literals bit for
        // bit.
        EXPECT_TRUE(std::fabs(b - 0.4f) < 1e-6f || std::fabs(b - 0.5f) < 1e-6f || std::fabs(b - 0.6f) < 1e-6f ||
                    std::fabs(b - 0.7f) < 1e-6f)
            << b;
    }
    // More than ten different values in 100 ticks shows that the flicker is redrawn, not switched
    // between a few levels.
    EXPECT_GT(flickers.size(), 10u);
    // The fire's flames come on about every other tick, within 8 units of the point above it (the spawn rule
    // may move them a little further).
    EXPECT_GT(harness.particles.size(), 25u);
    // A flame in about half of 100 ticks is 50 with a standard deviation of 5, so the limits of 25
    // and 75 lie five deviations out.
    EXPECT_LT(harness.particles.size(), 75u);
    for (const zq::Particle& p : harness.particles.particles())
    {
        EXPECT_EQ(p.type, 0);
        EXPECT_NEAR(p.position.x, 5000.0f, 30.0f);
        EXPECT_NEAR(p.position.z, 60.0f, 30.0f);
    }
}

TEST(ObjectBehavioursTest, aFireLightsTheGroundBesideItOnlyWhileActive)
{
    zq::World world = gridWorld(0);
    world.objects = {activeObject(50)};
    Harness harness;
    world.tick(harness.context(0.0f), harness.engine);
    // Must stand between the tick and lightAt. A blend of 1 has to leave just the newest tick's
    // light: if part of the lit tick were mixed in, the check for exactly 0.1 after the fire goes
    // out would fail.
    world.blendLights(1.0f);
    // 100 units is one tile, so this reads the ground one tile beside the fire and not the fire's
    // own tile.
    const Vec3 beside = world.lightAt(5100.0f, 5000.0f);
    EXPECT_GT(beside.x, 0.1f + 0.05f);
    EXPECT_GT(beside.x, beside.z) << "a warm light";

    world.objects[0].active = false;
    world.tick(harness.context(40.0f), harness.engine);
    world.blendLights(1.0f);
    EXPECT_FLOAT_EQ(world.lightAt(5100.0f, 5000.0f).x, 0.1f);
}

TEST(ObjectBehavioursTest, doorsSwingWithTheHeroNearAndTurnBackAtMostTenDegrees)
{
    zq::World world = gridWorld(2);
    zq::WorldObject door = activeObject(20, {5000, 5000, 0});
    // Placement yaw and home yaw are set together because activeObject leaves the home yaw alone,
    // and the choice of formula depends on it.
    door.angles.z = door.homeYaw = 90.0f;
    world.objects = {door};
    Harness harness;
    // 199 units away is just inside the reach of 200; the remaining 1 is the o of the formula
    // below.
    harness.hero = {5199, 5000, 0};
    world.tick(harness.context(0.0f), harness.engine);
    // The formula 30 - o / 2 with o = 1 gives 29.5.
    EXPECT_FLOAT_EQ(world.objects[0].angles.z, 29.5f);
    world.tick(harness.context(40.0f), harness.engine);
    // A second tick with the hero in place leaves the same angle: the open yaw is computed from
    // the distance, not added up. The sound, however, is requested again, hence two entries.
    EXPECT_FLOAT_EQ(world.objects[0].angles.z, 29.5f);
    EXPECT_EQ(harness.sounds, (std::vector<std::string_view>{"Sound/aDoor.wav", "Sound/aDoor.wav"}));

    harness.sounds.clear();
    // At exactly 200 the hero is out of reach, so the door closes and stays silent.
    harness.hero = {5200, 5000, 0};
    std::vector<float> yaws;
    for (int i = 0; i < 8; ++i)
    {
        world.tick(harness.context(80.0f + 40.0f * static_cast<float>(i)), harness.engine);
        yaws.push_back(world.objects[0].angles.z);
    }
    // From 29.5, six steps of 10 reach 89.5. Only 0.5 is left then, so the seventh step stops at
    // 90 and the eighth stays. Halves are exact in float, which permits the plain comparison.
    EXPECT_EQ(yaws, (std::vector<float>{39.5f, 49.5f, 59.5f, 69.5f, 79.5f, 89.5f, 90.0f, 90.0f}));
    EXPECT_TRUE(harness.sounds.empty());

    // Home yaw 0 opens to 300 - o / 2 and closes across 360.
    world.objects[0].homeYaw = 0.0f;
    // 100 units away gives o = 100, so the door opens to 300 - 50 = 250.
    harness.hero = {5100, 5000, 0};
    world.tick(harness.context(0.0f), harness.engine);
    EXPECT_FLOAT_EQ(world.objects[0].angles.z, 250.0f);
    harness.hero = {9000, 5000, 0};
    world.tick(harness.context(0.0f), harness.engine);
    EXPECT_FLOAT_EQ(world.objects[0].angles.z, 260.0f) << "(0 - 250) mod 360 is -250, brought to 110, clamped";
    // Home is 5 degrees ahead across 360. That is less than the limit of 10, so one tick gets
    // there, and the result is 0 rather than 360.
    world.objects[0].angles.z = 355.0f;
    world.tick(harness.context(0.0f), harness.engine);
    EXPECT_FLOAT_EQ(world.objects[0].angles.z, 0.0f);

    // A home yaw outside 0, 90, 180 and 270 only plays the sound.
    world.objects[0].homeYaw = -90.0f;
    // -90 is the same direction as 270 but is not treated as such, so the door keeps its yaw. The
    // hero now stands 100 away along y, which is within reach just as along x.
    world.objects[0].angles.z = -90.0f;
    harness.hero = {5000, 5100, 0};
    harness.sounds.clear();
    world.tick(harness.context(0.0f), harness.engine);
    EXPECT_FLOAT_EQ(world.objects[0].angles.z, -90.0f);
    EXPECT_EQ(harness.sounds, std::vector<std::string_view>{"Sound/aDoor.wav"});

    // So does a door whose placement yaw is not a number.
    zq::WorldObject broken = activeObject(65, {5000, 5000, 0});
    broken.angles.z = std::nanf("");
    // The yaw is made invalid before initObject, so the state the tick sees is derived from it.
    // The angle itself is not checked, since a NaN compares equal to nothing.
    zq::initObject(2, broken);
    world.objects = {broken};
    harness.sounds.clear();
    world.tick(harness.context(0.0f), harness.engine);
    EXPECT_EQ(harness.sounds, std::vector<std::string_view>{"Sound/aDoor.wav"});
}

// Type 86 moves instead of turning: with the hero 150 away it goes from y 5000 to 4900 in one tick
// while its yaw stays 270.
TEST(ObjectBehavioursTest, castleDoorsSlideAndSlideBack)
{
    zq::World world = gridWorld(2);
    zq::WorldObject door = activeObject(86, {5000, 5000, 0});
    door.angles.z = door.homeYaw = 270.0f;
    world.objects = {door};
    Harness harness;
    harness.hero = {5000, 5150, 0};
    world.tick(harness.context(0.0f), harness.engine);
    EXPECT_FLOAT_EQ(world.objects[0].position.y, 4900.0f);
    EXPECT_FLOAT_EQ(world.objects[0].angles.z, 270.0f);
    EXPECT_EQ(harness.sounds, std::vector<std::string_view>{"Sound/aCastleDoor.wav"});
    harness.hero = {9000, 9000, 0};
    world.tick(harness.context(40.0f), harness.engine);
    // Home is 100 units off, so the first tick back covers 0.2 * 100 = 20, from 4900 to 4920.
    EXPECT_FLOAT_EQ(world.objects[0].position.y, 4920.0f) << "0.2 of the way home";
}

TEST(ObjectBehavioursTest, kickedBonesAreDampedBeforeTheyMoveAndWaitForTheirSpeedToDrop)
{
    zq::World world = gridWorld(4);
    world.objects = {activeObject(38, {1000, 1000, 0})};
    Harness harness;
    // 30 units to the left of the bone, so a kick pushes it towards positive x.
    harness.hero = {970, 1000, 0};
    harness.heroAction = 12; // not running: no kick
    world.tick(harness.context(0.0f), harness.engine);
    EXPECT_EQ(world.objects[0].position, (Vec3{1000, 1000, 0}));

    harness.heroAction = 15;
    world.tick(harness.context(40.0f), harness.engine);
    // This reference stays valid through the next ticks because the object list is not resized.
    const zq::WorldObject& bone = world.objects[0];
    // The kick sets 12 and the damping by 0.6 follows in the same tick before the move, so the
    // velocity is 7.2 and the bone lands at 1007.2. The spin goes the same way, from 120 to 72
    // degrees.
    EXPECT_FLOAT_EQ(bone.velocity.x, 12.0f * 0.6f);
    EXPECT_FLOAT_EQ(bone.position.x, 1000.0f + 12.0f * 0.6f) << "0.6 of the velocity in the first tick";
    EXPECT_FLOAT_EQ(bone.spin.y, 120.0f * 0.6f);
    EXPECT_FLOAT_EQ(bone.angles.y, 72.0f);
    EXPECT_EQ(harness.sounds, std::vector<std::string_view>{"Sound/mBone2.wav"});

    // Still within reach, but the x velocity is not below 0.1: no new kick, only damping.
    world.tick(harness.context(80.0f), harness.engine);
    // Damped once more, 7.2 * 0.6 = 4.32. That is well above 0.1, so the one sound of the first
    // kick remains the only one.
    EXPECT_NEAR(bone.velocity.x, 12.0f * 0.36f, 1e-5f);
    EXPECT_EQ(harness.sounds.size(), 1u);

    // From the other side the push makes x negative, so the next tick may kick again.
    zq::World other = gridWorld(4);
    other.objects = {activeObject(39, {1000, 1000, 0})};
    Harness second;
    second.hero = {1030, 1000, 0};
    second.heroAction = 20;
    other.tick(second.context(0.0f), second.engine);
    other.tick(second.context(40.0f), second.engine);
    // The velocity is compared with its sign: -7.2 is below 0.1 although the bone is moving fast,
    // so both ticks kick and both sound.
    EXPECT_EQ(second.sounds.size(), 2u);
}

TEST(ObjectBehavioursTest, roofsFadeOutOnTileFourAndBack)
{
    zq::World world = gridWorld(0);
    // Row 30, column 20. At 100 units a tile this is the tile below the hero at (2050, 3050).
    world.layers.layer1[30 * 256 + 20] = 4;
    world.objects = {activeObject(125), activeObject(124)};
    Harness harness;
    harness.hero = {2050, 3050, 0};
    std::vector<float> fades;
    for (int i = 0; i < 60; ++i)
    {
        world.tick(harness.context(0.0f), harness.engine);
        // The tick picks the target fade from the hero's tile, and this call moves the fade
        // towards it by 0.04 s. The clock passed to the tick stays 0, so the fading does not
        // depend on it.
        world.animateObjects(0.04f);
        fades.push_back(world.objects[0].fade);
    }
    EXPECT_EQ(world.objects[0].targetFade, 0.0f);
    EXPECT_GT(fades[2], 0.5f) << "over several frames";
    EXPECT_LT(fades.back(), 0.01f);
    // Sorted when read backwards means the fade never rose on its way down.
    EXPECT_TRUE(std::is_sorted(fades.rbegin(), fades.rend()));
    EXPECT_EQ(world.objects[1].fade, 1.0f) << "other types stay";

    // One tile to the right, on a tile left at 0, so the roof comes back.
    harness.hero = {2150, 3050, 0};
    for (int i = 0; i < 60; ++i)
    {
        world.tick(harness.context(0.0f), harness.engine);
        world.animateObjects(0.04f);
    }
    EXPECT_EQ(world.objects[0].targetFade, 1.0f);
    EXPECT_GT(world.objects[0].fade, 0.99f);

    // Map 2 hides its roofs on tile 3 and above 9.
    harness.hero = {2050, 3050, 0};
    zq::World second = gridWorld(2);
    second.layers.layer1[30 * 256 + 20] = 10;
    second.objects = {activeObject(98)};
    second.tick(harness.context(0.0f), harness.engine);
    EXPECT_EQ(second.objects[0].targetFade, 0.0f);
}

// The loops take the quiet three seconds of a period before its flashing first second. The clock
// therefore jumps back within a period, and each quiet part after the first follows directly on
// flashes, which shows that a flash does not linger.
TEST(ObjectBehavioursTest, theStormFlashesOnlyInTheFirstSecondOfEachFour)
{
    zq::World world = gridWorld(9);
    world.objects.assign(40, activeObject(7));
    Harness harness;
    harness.hero = {12800, 12800, 0};
    int flashes = 0;
    for (int period = 0; period < 5; ++period)
    {
        for (float t = 1000.0f; t < 4000.0f; t += 40.0f)
        {
            world.tick(harness.context(4000.0f * static_cast<float>(period) + t), harness.engine);
            EXPECT_EQ(world.currentLight, world.staticLight) << "at " << t;
        }
        for (float t = 0.0f; t < 1000.0f; t += 40.0f)
        {
            world.tick(harness.context(4000.0f * static_cast<float>(period) + t), harness.engine);
            flashes += world.currentLight != world.staticLight ? 1 : 0;
        }
    }
    // With 40 objects a tick stays dark with a chance of 0.99^40, about 0.67. Over 5 * 25 = 125
    // ticks that makes around 41 flashes, far above the limit.
    EXPECT_GT(flashes, 10) << "40 objects each flash 1 in 100 ticks";
}

// The owners' ticks as the world scene and the launcher run them: the clouds outlive their object's stay in
// view by 50 ticks, and the object launches a new set once it is back.
TEST(ObjectBehavioursTest, cloudsRelaunchAfterTheirSetEndedAndTheOwnerIsBack)
{
    zq::World world = gridWorld(10);
    world.objects = {activeObject(3), activeObject(1)};
    Harness harness;
    // Kept outside the helper, so the clock runs on from one call to the next.
    float time = 0.0f;
    const auto ticks = [&](int count)
    {
        for (int i = 0; i < count; ++i, time += 40.0f)
        {
            world.tick(harness.context(time), harness.engine);
            // Comes after the world's tick, so clouds launched in a tick are also stepped in it.
            harness.ambient.tick(zq::ambientEffectsTick(world, time), harness.engine);
        }
    };
    ticks(1);
    // Ten clouds belong to object 0 and twenty to object 1, in launch order. An ASSERT, because
    // the checks below index into the list.
    ASSERT_EQ(harness.ambient.size(), 30u);
    for (std::size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(harness.ambient.effects()[i].owner, 0);
        EXPECT_EQ(harness.ambient.effects()[i].subtype, 3);
    }
    EXPECT_EQ(harness.ambient.effects()[10].owner, 1);
    ticks(60);
    EXPECT_EQ(harness.ambient.size(), 30u) << "an owner in view keeps its clouds and launches no more";

    world.objects[0].active = false; // out of drawing distance, as the owner's frame marks it
    // 49 ticks keep the set and 51 have ended it, which fixes its end to one tick either way.
    ticks(49);
    EXPECT_EQ(harness.ambient.size(), 30u);
    ticks(2);
    EXPECT_EQ(harness.ambient.size(), 20u) << "the ten clouds end 50 ticks later";
    // The launch marks the owner with -2. The mark is back at 0 once its clouds have ended, and
    // that lets it launch again.
    EXPECT_EQ(world.objects[0].hiddenMesh, 0);

    world.objects[0].active = true;
    ticks(1);
    EXPECT_EQ(harness.ambient.size(), 30u) << "back in view, a new set";
    EXPECT_EQ(world.objects[0].hiddenMesh, -2);
    EXPECT_EQ(harness.ambient.effects().back().owner, 0);
}

TEST(ObjectBehavioursTest, withoutAmbientEffectsOrEventsTheRestStillHappens)
{
    struct Row
    {
        std::int32_t map;
        std::int32_t type;
    };
    for (const Row row : {Row{8, 60}, Row{8, 83}, Row{1, 52}, Row{4, 24}, Row{10, 0}, Row{12, 37}})
    {
        SCOPED_TRACE(testing::Message() << "map " << row.map << " type " << row.type);
        zq::World world = gridWorld(row.map);
        world.objects = {activeObject(row.type)};
        Harness harness;
        harness.withAmbient = false;
        harness.withEvents = false;
        const Outcome out = harness.run(world, 250);
        EXPECT_EQ(out.ambients, 0u);
        EXPECT_TRUE(harness.events.empty());
        // Map 10 clouds and map 12's emitters need the container; the others hide their model anyway.
        const bool hidden = row.map != 10 && row.map != 12;
        // -2 is the value that hides the model. It is expected here for the types of maps 1, 4 and
        // 8, although their effect or event had nowhere to go.
        EXPECT_EQ(world.objects[0].hiddenMesh == -2, hidden);
        // The flicker has left 1, which shows that the rest of the object's tick ran despite the
        // null pointers.
        EXPECT_NE(world.objects[0].flicker, 1.0f);
    }
    // Map 8 type 83's particles still come.
    zq::World world = gridWorld(8);
    world.objects = {activeObject(83)};
    Harness harness;
    harness.withAmbient = false;
    harness.withEvents = false;
    EXPECT_EQ(harness.run(world, 250).particleTypes, std::set<int>{1});
}

TEST(ObjectBehavioursTest, eventMapAmbienceFallsAroundTheHero)
{
    // The world has no objects, so whatever appears comes from the map's own ambience.
    zq::World world = gridWorld(13);
    Harness harness;
    harness.hero = {10000, 10000, 100};
    harness.run(world, 200);
    ASSERT_GT(harness.ambient.size(), 20u);
    ASSERT_LT(harness.ambient.size(), 80u);
    for (const zq::AmbientEffect& e : harness.ambient.effects())
    {
        EXPECT_EQ(e.type, zq::AmbientEffectType::Flare);
        // Start points lie from 300 left of the hero to 600 right of him and at least 250 above
        // his height of 100. The slack of 1 is for rounding.
        EXPECT_GE(e.startPosition.x, 9700.0f - 1.0f);
        EXPECT_LE(e.startPosition.x, 10600.0f);
        EXPECT_GE(e.startPosition.z, 350.0f - 1.0f);
    }
    zq::World other = gridWorld(10);
    Harness none;
    none.run(other, 50);
    EXPECT_EQ(none.ambient.size(), 0u);
}

TEST(ObjectBehavioursTest, anAnimatedObjectPicksItsNextActionAtTheLastFrame)
{
    KitModels kit;
    const zq::Model* model = kit.acting();
    ASSERT_NE(model, nullptr);
    zq::World world = gridWorld(2);
    zq::WorldObject object = activeObject(103);
    object.model = model;
    world.objects = {object};
    Harness harness;
    int switches = 0;
    for (int i = 0; i < 400; ++i)
    {
        zq::WorldObject& o = world.objects[0];
        // Resetting in each pass undoes an earlier switch, so the 400 passes are separate trials.
        o.animation.reset(0);
        o.animation.current.frame = i % 2 == 0 ? 3.5f : 2.5f; // the last of four keys, or not
        world.tick(harness.context(0.0f), harness.engine);
        if (o.animation.current.action == 1)
        {
            EXPECT_EQ(i % 2, 0);
            ++switches;
        }
    }
    // 200 passes sit on the last frame, and 200 / 32 is about 6 switches. Passes at frame 2.5 must
    // not switch at all, which the parity check above covers.
    EXPECT_GT(switches, 0) << "1 in 32 of 200";
    EXPECT_LT(switches, 20);
}

TEST(ObjectBehavioursTest, objectBonesAreTurnedScaledAndPlaced)
{
    KitModels kit;
    zq::WorldObject object = activeObject(0, {1000, 2000, 50});
    std::vector<zq::Matrix3x4> bones;
    zq::objectBones(object, bones);
    // Without a model the call leaves the list empty.
    EXPECT_TRUE(bones.empty());
    object.model = kit.few();
    object.scale = 2.0f;
    object.angles = {0, 0, 90};
    zq::objectBones(object, bones);
    ASSERT_EQ(bones.size(), 3u);
    // Bone 2 sits at (2, 4, 102) in the model; yaw 90 turns x to y.
    const Vec3 expected = Vec3{1000, 2000, 50} + zq::rotate(zq::rotationFromAngles({0, 0, 90}), Vec3{2, 4, 102}) * 2.0f;
    // Column 3 holds the position. By hand: (2, 4, 102) turned is (-4, 2, 102), doubled (-8, 4,
    // 204), and moved (992, 2004, 254).
    EXPECT_NEAR(bones[2].at(0, 3), expected.x, 1e-3f);
    EXPECT_NEAR(bones[2].at(1, 3), expected.y, 1e-3f);
    EXPECT_NEAR(bones[2].at(2, 3), expected.z, 1e-3f);
    const Vec3 carried = zq::transformPoint(bones[0], {0, 0, 10});
    // 50 + 2 * 10 = 70: the scale is part of the matrix, so a caller adding an offset at a bone
    // must not scale it again.
    EXPECT_NEAR(carried.z, 70.0f, 1e-3f) << "offsets are scaled too";
}

} // namespace
