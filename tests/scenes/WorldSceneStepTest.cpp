// The world scene's fixed step: its own tick clock inside the application's steps, the world's requests, the
// rain, the hero's fade, the sky, the ambient loops and the effect requests.
#include "scenes/world/WorldSceneLeave.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "world/ViewHelpers.hpp"

#include <set>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

using Kind = Audio::SoundRequest::Kind;

// Gives a test a scene that already has a map and a placed hero, so it can be stepped at once. The
// kit is declared before the scene because members are built in declaration order and makeScene
// needs the kit; at the end the scene is destroyed first, while its kit still exists.
struct SceneOnMap
{
    explicit SceneOnMap(std::int32_t map = 0, int cellX = 125, int cellY = 127) : scene(makeScene(kit))
    {
        World loaded = kit.demoWorld();
        // The number is set before the world is handed over, so adoption already sees the
        // requested map.
        loaded.mapNumber = map;
        scene->adoptWorld(std::move(loaded));
        scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), cellX, cellY,
                                              0.0f);
        // Drops what the setup recorded, so a later takeRecorded returns the sounds of the test's
        // own steps.
        kit.audio.takeRecorded();
    }

    SceneKit kit{false};
    std::unique_ptr<WorldScene> scene;
};

TEST(WorldSceneStep, runsWholeTicksOfItsOwnClockAndCarriesTheRest)
{
    struct Case
    {
        float dt;
        std::vector<int> ticksAfterEachCall;
    };
    // A tick lasts 0.04 s. At 0.1 s a call brings 2.5 ticks, so the totals run 2, 5, 7, 10 as the
    // half is carried over. A 75th of a second is a third of a tick, so the count rises on the
    // third call. Three times 0.013333 s is 0.039999 s, just short of a tick, yet the third call
    // must still give one: the step has to be rounded to whole units instead of being summed as a
    // float.
    const Case cases[] = {
        {0.04f, {1, 2, 3, 4}},
        {1.0f / 75.0f, {0, 0, 1, 1, 1, 2, 2, 2, 3}},
        {0.013333f, {0, 0, 1, 1, 1, 2}},
        {0.1f, {2, 5, 7, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dt);
        // A fresh scene for each row, because a remainder left by one step length would shift the
        // ticks of the next.
        SceneOnMap on;
        for (std::size_t call = 0; call < c.ticksAfterEachCall.size(); ++call)
        {
            on.scene->simulate(c.dt);
            EXPECT_EQ(on.scene->testState().tickCounter, c.ticksAfterEachCall[call]) << "call " << call;
            // The remainder stays within one tick: a negative value would mean a tick was run too
            // early, and kTickUnits or more that a due tick was left out.
            EXPECT_GE(on.scene->testState().tickAccumulator, 0);
            EXPECT_LT(on.scene->testState().tickAccumulator, WorldScene::kTickUnits);
        }
    }
}

// Without a map the world does not step; the tick clock runs on for the scene's waits and the quit's countdown.
TEST(WorldSceneStep, withoutAMapTheWorldDoesNotStep)
{
    SceneKit kit(false);
    const auto scene = makeScene(kit);
    scene->testState().heroFade = 0.5f;
    for (int i = 0; i < 5; ++i)
    {
        scene->simulate(0.1f);
    }
    EXPECT_NEAR(scene->testState().sceneTime, 0.5, 1e-6);
    // Five calls of 0.1 s make 0.5 s, which is 12.5 ticks of 0.04 s. The half tick left over is
    // 12000 units, so a whole tick is 24000.
    EXPECT_EQ(scene->testState().tickAccumulator, 12000) << "12.5 ticks: the whole ones went to the waits";
    // The 12 whole ticks are taken from the wait for the map, although tickCounter below stays at
    // 0 because it counts steps of the world.
    EXPECT_EQ(scene->testState().leaving->mapWait, WorldScene::kMapAnswerTicks - 12);
    EXPECT_EQ(scene->testState().tickCounter, 0);
    EXPECT_EQ(scene->testState().heroFade, 0.5f);
    EXPECT_EQ(scene->testState().previousHeroFade, 0.5f);
    EXPECT_EQ(scene->testState().skyTimer, 0.0);
}

TEST(WorldSceneStep, spawnsTheWorldsRequestsByKindAndAlwaysEmptiesTheList)
{
    SceneOnMap on;
    WorldScene& scene = *on.scene;
    // The counts are taken before any request, so the checks below measure what the requests add
    // and not what the scene already held.
    const std::size_t joints = scene.testState().joints.pending.size();
    const std::size_t effects =
        scene.testState().skillEffects.pending.size() + scene.testState().skillEffects.active.size();

    // Kinds 4 and -1 lie just outside the range 0 to 3 that makes something. They must add
    // nothing, but they still have to leave the list, or they would be looked at again on the next
    // call.
    scene.testState().spawnRequests.push_back({4, {100, 100, 0}, {}, {}});
    scene.testState().spawnRequests.push_back({-1, {100, 100, 0}, {}, {}});
    scene.spawnWorldRequests();
    EXPECT_TRUE(scene.testState().spawnRequests.empty());
    EXPECT_EQ(scene.testState().joints.pending.size(), joints);
    EXPECT_EQ(scene.testState().skillEffects.pending.size() + scene.testState().skillEffects.active.size(), effects);

    // Kind 3 becomes one spark joint without an owner, and kind 2 at least one skill effect. Both
    // are queued together to show that one call works through the whole list.
    scene.testState().spawnRequests.push_back({3, {100, 100, 0}, {0, 0, 90}, {}});
    scene.testState().spawnRequests.push_back({2, {200, 100, 0}, {}, {1, 1, 1}});
    scene.spawnWorldRequests();
    EXPECT_TRUE(scene.testState().spawnRequests.empty());
    ASSERT_EQ(scene.testState().joints.pending.size(), joints + 1);
    EXPECT_EQ(scene.testState().joints.pending.back().kind, JointKind::Spark);
    EXPECT_FALSE(scene.testState().joints.pending.back().hasOwner);
    // A new effect may wait in pending or already be in active, so the sum of both is compared.
    EXPECT_GT(scene.testState().skillEffects.pending.size() + scene.testState().skillEffects.active.size(), effects);
}

TEST(WorldSceneStep, theWorldsStoneAndBurningPatchRequestsBecomeTheirEffects)
{
    struct Case
    {
        std::int32_t request;
        SkillEffectKind effect; // the kind of the effect it makes
        bool atThePoint;        // the falling stone starts above and behind it
        // A zero is a mark for the test, not a lifetime: it selects the range check further down
        // in place of an exact comparison.
        std::int32_t life;      // 0: drawn by the engine
    };
    const Case cases[] = {{0, SkillEffectKind::BouncingStone, false, 0}, {1, SkillEffectKind::Flames, true, 40}};
    const Vec3 point{12500.0f, 12700.0f, 30.0f};
    const Vec3 light{0.5f, 0.25f, 1.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        SceneOnMap on;
        WorldScene& scene = *on.scene;
        // Both lists are emptied so that the single effect found afterwards must come from this
        // request.
        scene.testState().skillEffects.pending.clear();
        scene.testState().skillEffects.active.clear();
        scene.testState().spawnRequests.push_back({c.request, point, {0.0f, 0.0f, 90.0f}, light});
        scene.spawnWorldRequests();
        EXPECT_TRUE(scene.testState().spawnRequests.empty());
        ASSERT_EQ(scene.testState().skillEffects.pending.size() + scene.testState().skillEffects.active.size(), 1u);
        // Exactly one effect exists at this point, so if pending is empty it has to be in active.
        const SkillEffect& made = scene.testState().skillEffects.pending.empty()
                                      ? scene.testState().skillEffects.active.front()
                                      : scene.testState().skillEffects.pending.front();
        EXPECT_EQ(made.kind, c.effect);
        // Compares two truth values, so for the stone the check demands that its position differs
        // from the requested point.
        EXPECT_EQ(made.position == point, c.atThePoint);
        EXPECT_EQ(made.angles, (Vec3{0.0f, 0.0f, 90.0f}));
        if (c.life != 0)
        {
            EXPECT_EQ(made.life, c.life);
        }
        else
        {
            // The request is at height 30, so the stone has to start above 229. Its life is
            // random, hence a range of 24 to 39 instead of one number.
            EXPECT_GT(made.position.z, point.z + 199.0f);
            EXPECT_EQ(made.lightColour, light);
            EXPECT_GE(made.life, 24);
            EXPECT_LE(made.life, 39);
        }
    }
}

// Steps of 0.04 s are one tick each, so the number of calls equals the number of ticks. Map 10
// sets the target to 100 by itself, and five ticks bring the level from 0 to 5.
TEST(WorldSceneStep, onMapTenTheRainClimbsTowardsAHundredOneStepATick)
{
    SceneOnMap heaven(10);
    for (int i = 0; i < 5; ++i)
    {
        heaven.scene->simulate(0.04f);
    }
    EXPECT_EQ(heaven.scene->testState().rainTarget, 100);
    EXPECT_EQ(heaven.scene->testState().rainLevel, 5);

    // On the first map the rain follows the weather's target, up and down.
    SceneOnMap town(0);
    town.scene->testState().rainTarget = 2;
    // The level reaches the target of 2 after two ticks and must hold there for the other three
    // instead of running past it.
    for (int i = 0; i < 5; ++i)
    {
        town.scene->simulate(0.04f);
    }
    EXPECT_EQ(town.scene->testState().rainLevel, 2);
    town.scene->testState().rainTarget = 0;
    // With the target at 0 a single tick lowers the level from 2 to 1, so it falls at the same
    // pace as it rises.
    town.scene->simulate(0.04f);
    EXPECT_EQ(town.scene->testState().rainLevel, 1);
}

TEST(WorldSceneStep, theHeroFadesOutWhileAskedAndBackInUnlessDead)
{
    SceneOnMap on;
    WorldScene& scene = *on.scene;
    scene.testState().teleportFadeOut = true;
    scene.simulate(0.4f);
    // The fade follows elapsed time: 0.4 s takes off 0.5, so a full fade lasts 0.8 s. The previous
    // value is the one from before the whole call, 1.0, and not the one from the tick before.
    EXPECT_NEAR(scene.testState().heroFade, 0.5f, 1e-5f);
    EXPECT_EQ(scene.testState().previousHeroFade, 1.0f);
    scene.simulate(0.4f);
    // Two calls would only come close to zero because of float rounding. The third goes past the
    // end, so the exact comparison also proves the clamp; the way back up to 1.0 is tested in the
    // same manner.
    scene.simulate(0.4f);
    EXPECT_EQ(scene.testState().heroFade, 0.0f);

    scene.testState().teleportFadeOut = false;
    scene.testState().heroDeathState = 1;
    scene.simulate(0.4f);
    EXPECT_EQ(scene.testState().heroFade, 0.0f) << "a dead hero stays faded";

    scene.testState().heroDeathState = 0;
    scene.simulate(0.4f);
    EXPECT_NEAR(scene.testState().heroFade, 0.5f, 1e-5f);
    scene.simulate(0.4f);
    scene.simulate(0.4f);
    EXPECT_EQ(scene.testState().heroFade, 1.0f);
}

TEST(WorldSceneStep, takesTheSkyColourEveryTenSecondsOfSceneTime)
{
    SceneOnMap on;
    WorldScene& scene = *on.scene;
    const Vec3 noonSky = mapSkyColour(on.kit.gameData, 0, noon());
    // Were the map's sky equal to the initial empty colour, the checks below could not tell
    // whether it had been taken.
    ASSERT_NE(noonSky, Vec3{});
    // Nineteen steps of 0.5 s make 9.5 s, still short of the period. The twentieth reaches 10.0 s,
    // and since 0.5 is exact in binary the timer arrives there without rounding error and restarts
    // at 0.
    for (int i = 0; i < 19; ++i)
    {
        scene.simulate(0.5f);
    }
    EXPECT_EQ(scene.testState().skyColour, Vec3{});
    scene.simulate(0.5f);
    EXPECT_EQ(scene.testState().skyColour, noonSky);
    EXPECT_EQ(scene.testState().skyTimer, 0.0);
    // The new sky colour does not reach the clear colour, which stays black.
    EXPECT_EQ(scene.clearColor(), (ClearColor{0, 0, 0, 1}));
}

TEST(WorldSceneStep, ambientLoopsFollowTheMap)
{
    SceneOnMap on;
    WorldScene& scene = *on.scene;
    const Vec3 at{scene.testState().heroMovement.x, scene.testState().heroMovement.y, 0};
    ASSERT_NE(scene.testState().world->tileAt(at.x, at.y), 4) << "the hero stands where the wind blows on map 0";
    struct Case
    {
        std::int32_t map;
        std::int32_t rain;
        std::set<std::string> loops;
    };
    // One scene runs through the rows in turn, so loops started for one map must be stopped for
    // the next. Rain adds its loop on map 0 but not on map 5, while map 9 has the rain loop even
    // at level 0.
    const Case cases[] = {
        {0, 0, {"Sound/aWind.wav"}},    {0, 3, {"Sound/aWind.wav", "Sound/aRain.wav"}},
        {1, 0, {"Sound/aDungeon.wav"}}, {3, 0, {"Sound/aWind.wav"}},
        {4, 0, {"Sound/aTower.wav"}},   {5, 3, {}},
        {7, 0, {"Sound/aWater.wav"}},   {8, 0, {"Sound/desert.wav"}},
        {9, 0, {"Sound/aRain.wav"}},    {10, 0, {"Sound/aHeaven.wav"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.map);
        scene.testState().world->mapNumber = c.map;
        scene.testState().rainLevel = c.rain;
        on.kit.audio.takeRecorded();
        scene.ambientSoundTick();
        std::set<std::string> started;
        std::set<std::string> stopped;
        bool forestStopped = false;
        for (const auto& request : on.kit.audio.takeRecorded())
        {
            if (request.kind == Kind::Loop)
            {
                started.insert(request.path);
            }
            else if (request.kind == Kind::StopLoop)
            {
                stopped.insert(request.path);
            }
            else if (request.kind == Kind::Stop && request.path == "Sound/aForest.wav")
            {
                forestStopped = true;
            }
        }
        EXPECT_EQ(started, c.loops);
        // A tick gives an order for every ambient loop, either start or stop. A loop left out
        // makes the sum too small, and one both started and stopped is counted twice.
        EXPECT_EQ(started.size() + stopped.size(), WorldScene::kAmbientLoops.size());
        // The forest sound is ended with a plain Stop, not a StopLoop, so it is tracked apart from
        // the loops. Map 3 is the one row where it may go on.
        EXPECT_EQ(forestStopped, c.map != 3);
    }
}

TEST(WorldSceneStep, effectRequestsSpawnWithTheirOwnerWhenAsked)
{
    SceneOnMap on;
    WorldScene& scene = *on.scene;
    scene.testState().particles.clear();
    scene.testState().joints.pending.clear();
    EffectRequests requests;
    ParticleRequest owned;
    owned.type = 0;
    owned.position = {12500, 12500, 100};
    owned.owned = true;
    // Copied from the owned request so that the two differ in nothing but the flag. The key 77
    // must reach the first and not the second, though both go through the same call.
    ParticleRequest loose = owned;
    loose.owned = false;
    requests.particles = {owned, loose};
    JointRequest joint;
    joint.kind = JointKind::Bolt;
    joint.subtype = BoltArc;
    joint.width = 20.0f;
    joint.owned = true;
    requests.joints = {joint};

    scene.emitEffectRequests(requests, 77);
    ASSERT_EQ(scene.testState().particles.size(), 2u);
    EXPECT_EQ(scene.testState().particles.particles()[0].owner, 77);
    EXPECT_EQ(scene.testState().particles.particles()[1].owner, Particles::kNoOwner);
    ASSERT_EQ(scene.testState().joints.pending.size(), 1u);
    EXPECT_TRUE(scene.testState().joints.pending[0].hasOwner);
    EXPECT_EQ(scene.testState().joints.pending[0].ownerKey, 77);
}

TEST(WorldSceneStep, soundsOfATickPlayAtItsEndAndTheListEmpties)
{
    SceneOnMap on;
    WorldScene& scene = *on.scene;
    // Queueing only fills the list; the step of one tick then plays it. The single sound and the
    // batch share that list, so they must come out in the order they were queued.
    scene.queueSound("Sound/iButtonClick.wav");
    const std::string_view getItem[] = {"Sound/pGetItem.wav"};
    scene.queueSounds(getItem);
    scene.simulate(0.04f);
    EXPECT_TRUE(scene.testState().pendingSounds.empty());
    std::vector<std::string> played;
    for (const auto& request : on.kit.audio.takeRecorded())
    {
        if (request.kind == Kind::Play)
        {
            played.push_back(request.path);
        }
    }
    // The tick may play further sounds of its own, so at least two are required, but the queued
    // ones must come first. As an ASSERT it also stops the test before the indexing below could
    // run past the end.
    ASSERT_GE(played.size(), 2u);
    EXPECT_EQ(played[0], "Sound/iButtonClick.wav");
    EXPECT_EQ(played[1], "Sound/pGetItem.wav");
}

} // namespace
} // namespace zq::test
