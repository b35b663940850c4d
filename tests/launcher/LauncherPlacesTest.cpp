// The background world's places apart from the scene: the cycle, the camera path through the keys, the
// pivots, the orbit of a transition, the frame's pose and view, the veil and the wanderers.
#include "launcher/LauncherPlaces.hpp"

#include "net/ViewMessages.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using zq::CameraKey;
using zq::CameraPose;
using zq::Vec3;

void expectNear(Vec3 a, Vec3 b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A flat map at height 0 without objects: the queries of an empty world answer 0.
zq::World emptyMap(std::int32_t map)
{
    zq::World world;
    world.mapNumber = map;
    return world;
}

TEST(LauncherPlacesTest, theTablesHoldThreePlacesAndTheirCharacters)
{
    EXPECT_EQ(zq::launcherPlaces[0].map, 0);
    EXPECT_EQ(zq::launcherPlaces[1].map, 3);
    EXPECT_EQ(zq::launcherPlaces[2].map, 2);
    EXPECT_EQ(zq::launcherPlaces[0].keys.size(), 10u);
    EXPECT_EQ(zq::launcherPlaces[1].keys.size(), 6u);
    EXPECT_EQ(zq::launcherPlaces[2].keys.size(), 6u);
    EXPECT_DOUBLE_EQ(zq::placeCycleSeconds(), 85.5);
    int perMap[4] = {};
    for (const zq::PlaceCharacter& row : zq::placeCharacters)
    {
        ++perMap[row.map];
    }
    EXPECT_EQ(perMap[0], 17);
    EXPECT_EQ(perMap[3], 9);
    EXPECT_EQ(perMap[2], 11);
}

TEST(LauncherPlacesTest, phasesOfTheCycle)
{
    struct Case
    {
        double time;
        unsigned place;
        float placeTime;
        bool transition;
        float fraction;
        unsigned wanted;
    };
    const Case cases[] = {
        {0.0, 0, 0.0f, false, 0.0f, 0},   {-5.0, 0, 0.0f, false, 0.0f, 0},  {20.0, 0, 20.0f, false, 0.0f, 0},
        {35.0, 0, 35.0f, true, 0.0f, 0},  {36.75, 0, 35.0f, true, 0.5f, 1}, {36.7, 0, 35.0f, true, 1.7f / 3.5f, 0},
        {38.5, 1, 0.0f, false, 0.0f, 1},  {59.25, 1, 19.0f, true, 0.5f, 2}, {61.0, 2, 0.0f, false, 0.0f, 2},
        {83.75, 2, 21.0f, true, 0.5f, 0}, {85.5, 0, 0.0f, false, 0.0f, 0},  {85.5 + 36.75, 0, 35.0f, true, 0.5f, 1},
    };
    for (const Case& c : cases)
    {
        const zq::PlacePhase phase = zq::placePhase(c.time);
        EXPECT_EQ(phase.place, c.place) << c.time;
        EXPECT_NEAR(phase.time, c.placeTime, 1e-4f) << c.time;
        EXPECT_EQ(phase.inTransition, c.transition) << c.time;
        EXPECT_NEAR(phase.fraction, c.fraction, 1e-5f) << c.time;
        EXPECT_EQ(zq::wantedPlace(phase), c.wanted) << c.time;
    }
}

TEST(LauncherPlacesTest, thePathIsExactAtItsKeysHoldsItsEndsAndIsSmoothBetween)
{
    const zq::World map = emptyMap(0);
    const std::vector<CameraKey> keys = zq::buildCameraKeys(zq::launcherPlaces[0].keys, 0, map);
    ASSERT_EQ(keys.size(), 10u);
    for (const CameraKey& key : keys)
    {
        const CameraPose pose = zq::sampleKeyPath(keys, key.time);
        EXPECT_EQ(pose.eye, key.eye) << key.time;
        EXPECT_EQ(pose.target, key.target) << key.time;
    }
    EXPECT_EQ(zq::sampleKeyPath(keys, -3.0f).eye, keys.front().eye);
    EXPECT_EQ(zq::sampleKeyPath(keys, 99.0f).eye, keys.back().eye);
    EXPECT_EQ(zq::sampleKeyPath(keys, 99.0f).target, keys.back().target);

    // The first and last keys have no slope; an inner key has its neighbours' slope scaled to the segment.
    EXPECT_EQ(zq::keyPathTangent(keys, 0, 0, 8.0f), Vec3{});
    EXPECT_EQ(zq::keyPathTangent(keys, 9, 1, 3.0f), Vec3{});
    const Vec3 inner = zq::keyPathTangent(keys, 1, 0, 7.0f);
    expectNear(inner, (keys[2].eye - keys[0].eye) * (7.0f / 15.0f), 1e-2f, "inner tangent");

    // Halfway along a segment whose ends have no slope the spline is the plain middle.
    const std::vector<CameraKey> two = {{0.0f, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
                                        {2.0f, {100.0f, 50.0f, 20.0f}, {3.0f, 3.0f, 3.0f}}};
    expectNear(zq::sampleKeyPath(two, 1.0f).eye, {50.0f, 25.0f, 10.0f}, 1e-4f, "middle");
    expectNear(zq::sampleKeyPath(two, 1.0f).target, {2.0f, 2.0f, 2.0f}, 1e-5f, "middle target");

    // No keys: all zero; two keys at one time: from that time on the later one.
    EXPECT_EQ(zq::sampleKeyPath({}, 1.0f).eye, Vec3{});
    const std::vector<CameraKey> same = {
        {0.0f, {}, {}}, {1.0f, {1.0f, 0.0f, 0.0f}, {}}, {1.0f, {2.0f, 0.0f, 0.0f}, {}}, {3.0f, {3.0f, 0.0f, 0.0f}, {}}};
    EXPECT_EQ(zq::sampleKeyPath(same, 1.0f).eye.x, 2.0f);
    EXPECT_TRUE(std::isfinite(zq::sampleKeyPath(same, 0.999f).eye.x));
}

TEST(LauncherPlacesTest, keysPivotOnTheirSubjectsHomeCellOrTheDefaultPivot)
{
    const zq::PlaceCameraKey written[] = {
        {0.0f, -1, 0.0f, 100.0f, 50.0f, 10.0f},     // no subject
        {1.0f, 255, 0.0f, 900.0f, 1300.0f, 120.0f}, // row 0: home (123, 135), direction 1 (yaw 0)
        {2.0f, 254, 0.0f, 100.0f, 0.0f, 0.0f},      // row 3: home (118, 113), direction 3 (yaw 90)
        {3.0f, 999, 90.0f, 100.0f, 0.0f, 0.0f},     // no row on the map: the default pivot, yaw 0
        {4.0f, 242, 0.0f, 100.0f, 0.0f, 0.0f},      // a row only on map 3
    };

    zq::World bare = emptyMap(0);
    std::vector<CameraKey> keys = zq::buildCameraKeys(written, 0, bare);
    ASSERT_EQ(keys.size(), 5u);
    expectNear(keys[0].target, {12800.0f, 12800.0f, 10.0f}, 1e-3f, "middle of the map");
    expectNear(keys[0].eye, {12800.0f, 12700.0f, 50.0f}, 1e-3f, "eye south of the pivot");
    expectNear(keys[1].target, {12350.0f, 13550.0f, 120.0f}, 1e-3f, "home cell of type 255");
    expectNear(keys[1].eye, {12350.0f, 12650.0f, 1300.0f}, 1e-3f, "eye of type 255");
    expectNear(keys[2].eye, {11950.0f, 11350.0f, 0.0f}, 1e-2f, "turned by the row's yaw");
    expectNear(keys[3].target, {12800.0f, 12800.0f, 0.0f}, 1e-3f, "unknown subject");
    expectNear(keys[3].eye, {12900.0f, 12800.0f, 0.0f}, 1e-2f, "unknown subject, own angle only");
    expectNear(keys[4].target, {12800.0f, 12800.0f, 0.0f}, 1e-3f, "subject of another map");
    EXPECT_EQ(keys[2].time, 2.0f);

    // With a type-105 object the default pivot is the first such object.
    zq::WorldObject spout;
    spout.type = 105;
    spout.position = {5000.0f, 6000.0f, 0.0f};
    zq::WorldObject other;
    other.type = 104;
    other.position = {1.0f, 1.0f, 0.0f};
    zq::WorldObject later = spout;
    later.position = {7000.0f, 7000.0f, 0.0f};
    bare.objects = {other, spout, later};
    keys = zq::buildCameraKeys(written, 0, bare);
    expectNear(keys[0].target, {5000.0f, 6000.0f, 10.0f}, 1e-3f, "type 105");
    expectNear(keys[3].target, {5000.0f, 6000.0f, 0.0f}, 1e-3f, "type 105 for an unknown subject");
    expectNear(keys[1].target, {12350.0f, 13550.0f, 120.0f}, 1e-3f, "subjects keep their home cell");
}

TEST(LauncherPlacesTest, theTransitionTurnsOnceAroundTheTargetRisingToItsMiddle)
{
    const CameraPose pose{{100.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 0.0f}};
    expectNear(zq::rotateAroundPivot(pose, 0.25f, 10.0f).eye, {0.0f, 100.0f, 60.0f}, 1e-3f, "quarter turn");
    expectNear(zq::rotateAroundPivot(pose, 1.0f, 0.0f).eye, pose.eye, 1e-3f, "full turn");
    EXPECT_EQ(zq::rotateAroundPivot(pose, 0.3f, 5.0f).target, pose.target);

    const std::vector<CameraKey> keys = {{0.0f, {0.0f, -100.0f, 10.0f}, {0.0f, 0.0f, 0.0f}},
                                         {35.0f, {200.0f, 0.0f, 20.0f}, {100.0f, 0.0f, 0.0f}}};
    // On the path, in place 0 while it is loaded.
    EXPECT_EQ(zq::cameraPoseAt(keys, 0, 35.0 - 1e-6).eye.x, zq::sampleKeyPath(keys, 35.0f - 1e-6f).eye.x);
    // Start of the transition, still place 0: its last key, not turned yet.
    expectNear(zq::cameraPoseAt(keys, 0, 35.0).eye, {200.0f, 0.0f, 20.0f}, 1e-3f, "transition start");
    // The middle, after the switch: the new place's first key half turned and 450 higher.
    expectNear(zq::cameraPoseAt(keys, 1, 36.75).eye, {0.0f, 100.0f, 460.0f}, 1e-2f, "middle, new place");
    // A place not switched to yet holds the loaded path's end.
    expectNear(zq::cameraPoseAt(keys, 2, 40.0).eye, {200.0f, 0.0f, 20.0f}, 1e-3f, "not switched");
    EXPECT_EQ(zq::cameraPoseAt({}, 0, 3.0).eye, Vec3{});
}

TEST(LauncherPlacesTest, theFramePoseStaysAboveTheGroundAndNeverLooksAtItsOwnEye)
{
    zq::World map = emptyMap(0);
    map.heights.assign(65536, 300.0f);
    CameraPose pose = zq::groundedPose({{1000.0f, 1000.0f, 50.0f}, {2000.0f, 1000.0f, 0.0f}}, &map);
    EXPECT_FLOAT_EQ(pose.eye.z, 420.0f);
    EXPECT_EQ(pose.target, (Vec3{2000.0f, 1000.0f, 0.0f}));
    pose = zq::groundedPose({{1000.0f, 1000.0f, 900.0f}, {1000.0f, 1000.0f, 0.0f}}, &map);
    EXPECT_FLOAT_EQ(pose.eye.z, 900.0f);

    pose = zq::groundedPose({{10.0f, 20.0f, 30.0f}, {10.5f, 20.0f, 30.0f}}, nullptr);
    EXPECT_EQ(pose.eye, (Vec3{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(pose.target, (Vec3{10.0f, 120.0f, -70.0f}));
    // The eye raised onto a target that was below it: the target moves too.
    pose = zq::groundedPose({{1000.0f, 1000.0f, 419.5f}, {1000.0f, 1000.0f, 420.0f}}, &map);
    EXPECT_EQ(pose.target, (Vec3{1000.0f, 1100.0f, 320.0f}));

    const zq::RenderView view = zq::launcherView(pose, 0, 720, {0.25f, 0.5f, 0.75f});
    EXPECT_EQ(view.viewportWidth, 1);
    EXPECT_EQ(view.viewportHeight, 720);
    EXPECT_EQ(view.view.m, zq::lookAt(pose.eye, pose.target, {0.0f, 0.0f, 1.0f}).m);
    EXPECT_EQ(view.projection.m, zq::perspective(0.7853982f, 1.0f / 720.0f, 20.0f, 7000.0f).m);
    EXPECT_EQ(view.fogColour[1], 0.5f);
    EXPECT_EQ(view.fogStart, 2400.0f);
    EXPECT_EQ(view.fogEnd, 4200.0f);
}

TEST(LauncherPlacesTest, theVeilIsDarkAroundTheMiddleOfATransition)
{
    const auto at = [](float fraction) { return zq::transitionVeilAt(35.0 + fraction * 3.5); };
    EXPECT_EQ(zq::transitionVeilAt(20.0), 0.0f);
    EXPECT_EQ(at(0.1f), 0.0f);
    EXPECT_GT(at(0.3f), 0.0f);
    EXPECT_LT(at(0.3f), 1.0f);
    // The darkening starts at 0.12 and takes 0.3; it lifts from 0.58 as long.
    EXPECT_NEAR(at(0.12f), 0.0f, 1e-4f);
    EXPECT_NEAR(at(0.27f), 0.5f, 1e-4f);
    EXPECT_NEAR(at(0.73f), 0.5f, 1e-4f);
    for (const float f : {0.4201f, 0.45f, 0.5f, 0.55f, 0.5799f})
    {
        EXPECT_NEAR(at(f), 1.0f, 1e-6f) << f;
    }
    EXPECT_LT(at(0.7f), 1.0f);
    EXPECT_NEAR(at(0.95f), 0.0f, 1e-6f);
    EXPECT_EQ(zq::transitionVeilAt(38.5), 0.0f);
}

TEST(LauncherPlacesTest, aWandererWithABlockedTargetWaitsForItsNextCountdown)
{
    std::vector<std::uint8_t> blocked(65536, 0x04);
    std::vector<zq::Wanderer> wanderers = {{7, 100, 100, 10, 1}, {8, 2, 250, 20, 3}};
    std::mt19937 engine(5);
    std::vector<zq::WalkRecord> walks;
    const auto walk = [&walks](const zq::WalkRecord& order) { walks.push_back(order); };

    zq::stepWanderers(wanderers, blocked, engine, walk);
    EXPECT_TRUE(walks.empty());
    const int wait = wanderers[0].countdown;
    EXPECT_GE(wait, 100);
    EXPECT_LE(wait, 224);
    EXPECT_EQ(wanderers[1].countdown, 2);
    for (int i = 1; i < wait; ++i)
    {
        zq::stepWanderers(std::span(wanderers).first(1), blocked, engine, walk);
    }
    EXPECT_EQ(wanderers[0].countdown, 1) << "no second draw before the countdown runs out";
    EXPECT_TRUE(walks.empty());

    // On free ground the target lies within the range, clamped to the map.
    std::vector<std::uint8_t> free(65536, 0);
    for (int i = 0; i < 400; ++i)
    {
        wanderers[0].countdown = 1;
        wanderers[1].countdown = 1;
        zq::stepWanderers(wanderers, free, engine, walk);
        EXPECT_GE(wanderers[0].countdown, 100);
        EXPECT_LE(wanderers[0].countdown, 224);
    }
    ASSERT_EQ(walks.size(), 800u);
    bool edge = false;
    for (const zq::WalkRecord& order : walks)
    {
        const auto& home = order.id == 7 ? wanderers[0] : wanderers[1];
        EXPECT_LE(std::abs(order.x - home.homeX), home.range);
        EXPECT_LE(std::abs(order.y - home.homeY), home.range);
        EXPECT_LT(order.direction, 8);
        edge = edge || (order.id == 8 && (order.x == 0 || order.y == 255));
    }
    EXPECT_TRUE(edge) << "targets beyond the map's edge are clamped onto it";

    // Cells without ground are skipped too.
    walks.clear();
    std::vector<std::uint8_t> holes(65536, 0x08);
    wanderers[0].countdown = 1;
    zq::stepWanderers(std::span(wanderers).first(1), holes, engine, walk);
    EXPECT_TRUE(walks.empty());
}

} // namespace
