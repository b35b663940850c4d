// The camera controller (zoom, drag, reset, smoothing, keeping the eye above the ground, distances), the
// scene camera of the login and character screens, frustum culling and the sky colour by the time of day.
#include "data/GameData.hpp"
#include "world/CameraController.hpp"
#include "world/SceneCamera.hpp"
#include "world/ViewHelpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <vector>

namespace
{

using zq::Vec3;

float flat(float, float)
{
    return 0.0f;
}

void expectNear(Vec3 actual, Vec3 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(CameraControllerTest, startsAtTheDefaultViewAndDistances)
{
    zq::CameraController camera;
    EXPECT_FALSE(camera.mode3D);
    EXPECT_FLOAT_EQ(camera.pitch, 37.2348f);
    EXPECT_EQ(camera.viewPitch, 48.5f);
    EXPECT_EQ(camera.extraDistance, 0.0f);
    EXPECT_EQ(camera.farDistance, 3500.0f);
    EXPECT_EQ(camera.zoomDistance(), 0.0f);

    // On flat ground the eye sits 1000 along (-sin yaw, -cos yaw), and 760 above the point 90 over the hero.
    const zq::CameraEye eye = camera.eyePosition({500, 600, 10}, flat);
    expectNear(eye.position, {500, 600 - 1000, 10 + 90 + 760}, 0.1f);
    EXPECT_NEAR(eye.viewPitch, 48.5f, 1e-4f);
    EXPECT_EQ(eye.yaw, 0.0f);

    camera.setYaw(90);
    EXPECT_EQ(camera.yawTarget, 90.0f);
    EXPECT_EQ(camera.yawDefault, 90.0f);
    expectNear(camera.eyePosition({0, 0, 0}, flat).position, {-1000, 0, 850}, 0.1f);
    // The world scene's starting yaw: the eye it shows before its first camera step.
    camera.setYaw(-45);
    expectNear(camera.eyePosition({0, 0, 0}, flat).position, {707.1f, -707.1f, 850}, 0.1f);
}

TEST(CameraControllerTest, zoomStepsStopAtTheirLimitsAndNotWhileDragging)
{
    zq::CameraController camera;
    camera.zoom(1);
    EXPECT_FLOAT_EQ(camera.zoomTarget, 0.95f);
    for (int i = 0; i < 10; ++i)
    {
        camera.zoom(1);
    }
    EXPECT_FLOAT_EQ(camera.zoomTarget, 0.5f);
    camera.zoom(-30);
    EXPECT_FLOAT_EQ(camera.zoomTarget, 1.6f);
    camera.zoom(0);
    EXPECT_FLOAT_EQ(camera.zoomTarget, 1.6f);

    camera.toggle3D();
    camera.beginDrag(10, 10);
    camera.zoom(5);
    EXPECT_FLOAT_EQ(camera.zoomTarget, 1.6f);
}

TEST(CameraControllerTest, dragTurnsAndTiltsOnlyIn3DMode)
{
    zq::CameraController camera;
    camera.beginDrag(100, 100);
    camera.drag(200, 150);
    EXPECT_FALSE(camera.dragging);
    EXPECT_EQ(camera.yawTarget, 0.0f);
    EXPECT_FLOAT_EQ(camera.pitchTarget, 37.2348f);

    EXPECT_TRUE(camera.toggle3D());
    camera.beginDrag(100, 100);
    camera.drag(150, 110);
    EXPECT_FLOAT_EQ(camera.yawTarget, 10.0f);
    EXPECT_FLOAT_EQ(camera.pitchTarget, 37.2348f + 1.2f);
    camera.drag(150, 1000); // tilts no further than 50
    EXPECT_EQ(camera.pitchTarget, 50.0f);
    camera.drag(150, -1000);
    EXPECT_EQ(camera.pitchTarget, 0.0f);
    EXPECT_FALSE(camera.toggle3D());
    EXPECT_FALSE(camera.dragging);
}

TEST(CameraControllerTest, resetSwingsBackTheShortWay)
{
    zq::CameraController camera;
    camera.zoomTarget = 1.4f;
    camera.yaw = 725;
    camera.yawTarget = 725;
    camera.reset();
    EXPECT_EQ(camera.zoomTarget, 1.0f);
    EXPECT_EQ(camera.yawTarget, 725.0f); // the yaw stays outside 3D mode

    camera.toggle3D();
    camera.pitchTarget = 10;
    camera.reset();
    EXPECT_EQ(camera.yawTarget, 720.0f);
    EXPECT_FLOAT_EQ(camera.pitchTarget, 37.2348f);
}

TEST(CameraControllerTest, tickSmoothsWithAClampedStep)
{
    zq::CameraController a;
    zq::CameraController b;
    for (zq::CameraController* camera : {&a, &b})
    {
        camera->yawTarget = 100;
        camera->zoomTarget = 1.6f;
    }
    a.tick(0.5f);
    b.tick(0.1f);
    const float k = 1.0f - std::exp(-1.5f);
    EXPECT_FLOAT_EQ(a.smoothing, k);
    EXPECT_FLOAT_EQ(a.yaw, b.yaw);
    EXPECT_FLOAT_EQ(a.yaw, 100 * k);
    EXPECT_FLOAT_EQ(a.zoomLevel, 1 + 0.6f * k);
    // A zoom change recomputes the distances.
    EXPECT_NEAR(a.extraDistance, 1256.0255f * 0.6f * k, 1e-2f);

    for (int i = 0; i < 100; ++i)
    {
        a.tick(0.04f);
    }
    EXPECT_EQ(a.yaw, 100.0f);
    EXPECT_EQ(a.zoomLevel, 1.6f);
    EXPECT_NEAR(a.extraDistance, 753.6f, 0.05f);
    EXPECT_NEAR(a.farDistance, 4253.6f, 0.05f);
    EXPECT_NEAR(a.zoomDistance(), 753.6f, 0.05f);

    // Far-wound yaws are brought back by whole turns, the current yaw with them.
    a.yawTarget = 3700;
    a.yaw = 3690;
    a.tick(0.0f);
    EXPECT_EQ(a.yawTarget, 100.0f);
    EXPECT_EQ(a.yaw, 90.0f);
}

TEST(CameraControllerTest, behindAHillTheEyeRisesThenClosesInAndLaterSwingsBack)
{
    zq::CameraController camera;
    camera.tick(0.04f); // the smoothing of a normal frame
    // A wall higher than any eye behind the hero: every place behind it is under ground.
    const auto wall = [](float, float y) { return y < -50.0f ? 5000.0f : 0.0f; };
    const zq::CameraEye eye = camera.eyePosition({0, 0, 0}, wall);
    EXPECT_EQ(camera.lift, 13.0f); // 37.2348 + 13 is the first half step at 50 or more
    EXPECT_LT(camera.distanceFactor, 0.15f);
    EXPECT_GT(camera.distanceFactor, 0.12f);
    EXPECT_NEAR(eye.viewPitch, 90.0f - (41.5f - 37.2348f + 50.0f), 1e-4f);
    EXPECT_GT(camera.extraDistance, 0.0f);
    const float a = 50.0f * 0.017453292f;
    expectNear(
        eye.position,
        {0, -camera.distanceFactor * std::cos(a) * 1256.0255f, 90 + camera.distanceFactor * std::sin(a) * 1256.0255f},
        0.01f);

    // Past the hill it swings back out over several frames.
    std::vector<float> factors;
    for (int i = 0; i < 8; ++i)
    {
        camera.tick(0.04f);
        camera.eyePosition({0, 0, 0}, flat);
        factors.push_back(camera.distanceFactor);
    }
    for (std::size_t i = 1; i < factors.size(); ++i)
    {
        EXPECT_GT(factors[i], factors[i - 1]);
    }
    EXPECT_LT(factors.back(), 1.0f);
    EXPECT_LT(camera.lift, 13.0f);
    EXPECT_GT(camera.lift, 0.0f);
}

TEST(CameraControllerTest, theEyeRisesByHalfDegreesUntilItIsFiftyAboveTheGround)
{
    // At the default elevation the eye stands 850 high over the hero's feet on flat ground: ground up to 800
    // leaves it there; higher ground lifts it by half degrees (858.7 at +0.5, 867.3 at +1), and every degree
    // of view pitch lost adds 18.18 x 3 to the distances.
    struct Case
    {
        float ground;
        float lift;
        float viewPitch;
        float extra;
    };
    for (const Case& c : {Case{795.0f, 0.0f, 48.5f, 0.0f}, Case{805.0f, 0.5f, 48.0f, 27.272727f},
                          Case{815.0f, 1.0f, 47.5f, 54.545454f}})
    {
        zq::CameraController camera;
        const zq::CameraEye eye = camera.eyePosition({0, 0, 0}, [&c](float, float) { return c.ground; });
        EXPECT_EQ(camera.lift, c.lift) << c.ground;
        EXPECT_EQ(camera.distanceFactor, 1.0f) << c.ground;
        EXPECT_NEAR(eye.viewPitch, c.viewPitch, 1e-4f) << c.ground;
        EXPECT_NEAR(camera.extraDistance, c.extra, 1e-2f) << c.ground;
        EXPECT_NEAR(camera.farDistance, 3500.0f + c.extra, 1e-2f) << c.ground;
    }
}

TEST(CameraControllerTest, theEyeClosesInByStepsOfTwoHundredths)
{
    // A wall from 400 behind the hero: at the top elevation of 50 degrees the eye reaches 807.4 x the factor
    // back, so the factor falls from 1 in steps of 0.02 to 0.48, the first below 400 / 807.4.
    zq::CameraController camera;
    const auto wall = [](float, float y) { return y < -400.0f ? 5000.0f : 0.0f; };
    const zq::CameraEye eye = camera.eyePosition({0, 0, 0}, wall);
    EXPECT_NEAR(camera.distanceFactor, 0.48f, 1e-4f);
    expectNear(eye.position, {0, -387.532f, 551.842f}, 0.05f);
    EXPECT_NEAR(eye.viewPitch, 35.7348f, 1e-4f);
    EXPECT_NEAR(camera.extraDistance, 696.284f, 0.05f);
    EXPECT_NEAR(camera.farDistance, 4196.284f, 0.05f);
}

TEST(CameraControllerTest, aModestSlopeOnlyLiftsTheElevation)
{
    zq::CameraController camera;
    // Ground 850 high behind the hero: a few degrees of lift clear it at full distance.
    const auto slope = [](float, float y) { return y < -200.0f ? 850.0f : 0.0f; };
    const zq::CameraEye eye = camera.eyePosition({0, 0, 0}, slope);
    EXPECT_GT(camera.lift, 0.0f);
    EXPECT_LT(camera.lift, 13.0f);
    EXPECT_EQ(camera.distanceFactor, 1.0f);
    EXPECT_LT(eye.viewPitch, 48.5f);
}

TEST(SceneCameraTest, theLoginCameraGlidesThenHops)
{
    for (const bool shown : {false, true})
    {
        SCOPED_TRACE(shown);
        zq::SceneCamera camera(0, shown, 1234);
        EXPECT_EQ(camera.currentPosition, (Vec3{0, -1000, 500}));
        EXPECT_EQ(camera.target, 1);
        EXPECT_TRUE(camera.linear);
        EXPECT_EQ(camera.velocity, (Vec3{0, -19.53125f, 0}));
        EXPECT_EQ(camera.state, shown ? 2 : 0);

        camera.tick(0.5f);
        expectNear(camera.currentPosition, {0, -1000 - 0.5f * 19.53125f, 500}, 1e-3f);
        expectNear(camera.eyePosition(0.0f), {0, -1000, 500}, 1e-3f);
        expectNear(camera.eyePosition(0.5f), {0, -1000 - 0.25f * 19.53125f, 500}, 1e-3f);

        // The first hop: after 1.6 s, or 5.12 s when the title was shown before (steps of 0.04 s, give or take
        // one for the float sum).
        const int firstHop = shown ? 128 : 40;
        zq::SceneCamera again(0, shown, 1234);
        int steps = 0;
        while (again.state != 1 && steps < 200)
        {
            again.tick(0.04f);
            ++steps;
        }
        EXPECT_GE(steps, firstHop);
        EXPECT_LE(steps, firstHop + 1);
        EXPECT_EQ(again.timer, 0.0f);
        // Then a hop every 5.12 s to one of points 1 to 4.
        for (int hop = 0; hop < 6; ++hop)
        {
            for (int i = 0; i < 128; ++i)
            {
                again.tick(0.04f);
            }
            EXPECT_GE(again.target, 1);
            EXPECT_LE(again.target, 4);
            EXPECT_EQ(again.state, 1);
        }
    }
}

TEST(SceneCameraTest, theCharacterCameraStaysAtPointFive)
{
    zq::SceneCamera camera(1, false, 9);
    EXPECT_EQ(camera.target, 5);
    EXPECT_EQ(camera.state, 1);
    EXPECT_FALSE(camera.linear);
    for (int i = 0; i < 300; ++i)
    {
        camera.tick(0.04f);
    }
    EXPECT_EQ(camera.target, 5);
    EXPECT_FALSE(camera.linear);
    EXPECT_EQ(camera.currentPosition, (Vec3{200, -800, 300}));
    EXPECT_EQ(camera.angles(0.3f), (Vec3{-80, 0, -10}));
    EXPECT_EQ(zq::SceneCamera::fieldOfView(), 45.0f);
    // The eye is point 5 turned back by -10 degrees about z, that is turned by +10 degrees.
    const float c = std::cos(10.0f * 0.017453292f);
    const float s = std::sin(10.0f * 0.017453292f);
    expectNear(camera.eyePosition(1.0f), {200 * c - (-800) * s, 200 * s + (-800) * c, 300}, 1e-2f);
}

TEST(SceneCameraTest, easingClosesInOnTheTarget)
{
    zq::SceneCamera camera(1, false, 9);
    camera.currentPosition = {0, 0, 0};
    camera.currentAngles = {0, 0, 0};
    camera.tick(0.04f);
    const float k = 0.8333333f;
    expectNear(camera.currentPosition, {200 * (1 - k), -800 * (1 - k), 300 * (1 - k)}, 1e-3f);
    expectNear(camera.currentAngles, {-80 * (1 - k), 0, -10 * (1 - k)}, 1e-4f);
    EXPECT_EQ(camera.previousPosition, (Vec3{0, 0, 0}));
}

TEST(ViewHelpersTest, spheresAreCulledOnlyWhenWhollyOutside)
{
    // A unit-normal plane x >= 0 (with the other five far away): a sphere of radius 100 whose centre is 50
    // outside is still inside; at 150 outside it is not.
    zq::FrustumPlanes planes{};
    planes[0] = {1, 0, 0, 0};
    for (std::size_t i = 1; i < 6; ++i)
    {
        planes[i] = {0, 0, 0, 1};
    }
    EXPECT_TRUE(zq::sphereInFrustum(planes, {-50, 0, 0}, 100));
    EXPECT_FALSE(zq::sphereInFrustum(planes, {-150, 0, 0}, 100));
    // Unnormalised planes scale the radius with them.
    planes[0] = {2, 0, 0, 0};
    EXPECT_TRUE(zq::sphereInFrustum(planes, {-50, 0, 0}, 100));

    // Our projection: the eye at the origin looking along +y, near plane 20, far 2800.
    const zq::Matrix4x4 view = zq::lookAt({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const zq::Matrix4x4 projection = zq::perspective(45.0f * 0.017453292f, 4.0f / 3.0f, 20.0f, 2800.0f);
    const zq::FrustumPlanes real = zq::frustumPlanes(zq::multiply(projection, view));
    EXPECT_TRUE(zq::sphereInFrustum(real, {0, 100, 0}, 1));
    EXPECT_FALSE(zq::sphereInFrustum(real, {0, 15, 0}, 2));    // just before the near plane
    EXPECT_TRUE(zq::sphereInFrustum(real, {0, 15, 0}, 6));     // reaching past it
    EXPECT_FALSE(zq::sphereInFrustum(real, {0, 2900, 0}, 50)); // beyond the far plane
    EXPECT_FALSE(zq::sphereInFrustum(real, {-500, 100, 0}, 10));
    EXPECT_FALSE(zq::sphereInFrustum(real, {0, -100, 0}, 10)); // behind the eye
}

TEST(ViewHelpersTest, skyBlendsDayAndNightByTheLocalTime)
{
    zq::GameData data;
    data.clientInfo.skyColours = {
        {3, {255, 0, 0}, {0, 0, 255}}, {4, {10, 10, 10}, {20, 20, 20}}, {3, {0, 255, 0}, {0, 0, 51}}};
    const auto at = [](int hour, int minute)
    {
        std::tm t{};
        t.tm_hour = hour;
        t.tm_min = minute;
        return t;
    };
    constexpr float b = 0.003921569f;
    struct Case
    {
        int map;
        int hour;
        int minute;
        Vec3 expected;
    };
    const Case cases[] = {
        {3, 7, 30, {0, 127.5f * b, 25.5f * b}},   // halfway; the last row of map 3 wins
        {3, 20, 45, {0, 63.75f * b, 38.25f * b}}, // a quarter day
        {3, 21, 0, {0, 0, 51 * b}},
        {3, 12, 0, {0, 1, 0}},
        {3, 6, 59, {0, 0, 51 * b}},
        {3, 7, 0, {0, 0, 51 * b}},         // dawn starts at night
        {3, 8, 0, {0, 1, 0}},              // full day from 8:00
        {3, 19, 59, {0, 1, 0}},            // until 19:59
        {3, 20, 0, {0, 1, 0}},             // dusk starts at day
        {9, 12, 0, {127 * b, 178 * b, 1}}, // no row: the default day
        {9, 23, 0, {51 * b, 51 * b, 51 * b}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.map) + " " + std::to_string(c.hour) + ":" + std::to_string(c.minute));
        expectNear(zq::mapSkyColour(data, c.map, at(c.hour, c.minute)), c.expected, 1e-4f);
    }
    const Vec3 now = zq::mapSkyColour(data, 9);
    EXPECT_GE(now.x, 51 * b - 1e-4f);
    EXPECT_LE(now.x, 127 * b + 1e-4f);
}

} // namespace
