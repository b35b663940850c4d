// Rotation order, quaternion interpolation, projection depth range and the view matrix.
#include "core/Math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

using zq::Matrix4x4;
using zq::Quaternion;
using zq::Vec3;

// Absolute, not relative: it leaves generous room near 1, but around 100 neighbouring floats are
// already about 7.6e-6 apart, so there it allows a single step.
constexpr float kTolerance = 1e-5f;

void expectNear(Vec3 actual, Vec3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// Compares component by component, so q and -q count as different although they are the same
// rotation; the slerp checks rely on this to pin the sign of the result.
void expectNear(Quaternion actual, Quaternion expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, kTolerance) << what;
}

// A column-order 4x4 matrix applied to (p, 1), with the division by w.
Vec3 project(const Matrix4x4& m, Vec3 p)
{
    float out[4];
    for (int r = 0; r < 4; ++r)
    {
        // The translation sits in column 3 and is added once because the point's w is 1. Affine
        // matrices give out[3] = 1; a perspective matrix gives 0 for a point in the eye plane,
        // which must not be passed here.
        out[r] = m.at(r, 0) * p.x + m.at(r, 1) * p.y + m.at(r, 2) * p.z + m.at(r, 3);
    }
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

TEST(MathTest, eulerAnglesRotateAboutXThenYThenZ)
{
    struct Case
    {
        // Angles about x, y and z in degrees, while quaternionFromAxisAngle takes radians.
        Vec3 degrees;
        Vec3 input;
        Vec3 expected;
    };
    const Case cases[] = {
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
        // x first: (0,1,0) goes to (0,0,1), which the z rotation leaves alone.
        {{90, 0, 90}, {0, 1, 0}, {0, 0, 1}},
        // ... while (1,0,0) is untouched by x and then turned by z.
        {{90, 0, 90}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases)
    {
        const auto m = zq::rotationFromAngles(c.degrees);
        expectNear(zq::rotate(m, c.input), c.expected, "rotate");
        // Going back from the expected vector shows that the inverse undoes the three turns in
        // reverse order.
        expectNear(zq::rotateInverse(m, c.expected), c.input, "rotateInverse");
        EXPECT_EQ(m.at(0, 3), 0.0f);
    }
}

TEST(MathTest, affineProductAppliesTheRightOperandFirst)
{
    zq::Matrix3x4 translate;
    // Only the x offset is set, so the expected values need a default Matrix3x4 to be the
    // identity. Turning first takes (1,0,0) to (0,1,0) and then to (5,1,0); moving first gives
    // (6,0,0), which turns into (0,6,0).
    translate.at(0, 3) = 5.0f;
    const auto turn = zq::rotationFromAngles({0, 0, 90});
    expectNear(zq::transformPoint(zq::multiply(translate, turn), {1, 0, 0}), {5, 1, 0}, "3x4");
    expectNear(zq::transformPoint(zq::multiply(turn, translate), {1, 0, 0}), {0, 6, 0}, "3x4 reversed");

    // The axis has length 2 on purpose: the quarter turn comes out right only if
    // quaternionFromAxisAngle normalises it.
    const auto m4 =
        zq::multiply(zq::translationMatrix({5, 0, 0}),
                     zq::toMatrix4x4(zq::quaternionFromAxisAngle({0, 0, 2}, std::numbers::pi_v<float> / 2)));
    expectNear(project(m4, {1, 0, 0}), {5, 1, 0}, "4x4");
}

TEST(MathTest, quaternionMatricesAgreeWithEulerRotation)
{
    const auto q = zq::quaternionFromAxisAngle({1, 0, 0}, std::numbers::pi_v<float> / 2);
    const auto m3 = zq::toMatrix3x4(q);
    const auto euler = zq::rotationFromAngles({90, 0, 0});
    for (std::size_t i = 0; i < 12; ++i)
    {
        EXPECT_NEAR(m3.m[i], euler.m[i], kTolerance) << i;
    }
    const auto m4 = zq::toMatrix4x4(q);
    EXPECT_NEAR(m4.m[6], 1.0f, kTolerance) << "row 2, column 1 sits at index 1 * 4 + 2";
    EXPECT_EQ(m4.m[15], 1.0f);
    EXPECT_EQ(m4.m[12], 0.0f);
}

TEST(MathTest, normalizeLeavesZeroVectorsAndGivesIdentityForZeroQuaternions)
{
    // Compared exactly, since dividing by a zero length would give NaN, which equals nothing.
    EXPECT_EQ(zq::normalize(Vec3{}), Vec3{});
    expectNear(zq::normalize(Vec3{3, 0, 4}), {0.6f, 0, 0.8f}, "vector");
    EXPECT_EQ(zq::normalize(Quaternion{0, 0, 0, 0}), (Quaternion{0, 0, 0, 1}));
    EXPECT_EQ(zq::lerp({0, 0, 0}, {2, 4, 6}, 0.5f), (Vec3{1, 2, 3}));
}

TEST(MathTest, slerpEndsShorterArcAndNearlyEqualInputs)
{
    // Both turns share the z axis, so the halfway angle is the plain mean: (0.2 + 1.4) / 2 = 0.8.
    const auto a = zq::quaternionFromAxisAngle({0, 0, 1}, 0.2f);
    const auto b = zq::quaternionFromAxisAngle({0, 0, 1}, 1.4f);
    expectNear(zq::slerp(a, b, 0.0f), a, "t = 0");
    expectNear(zq::slerp(a, b, 1.0f), b, "t = 1");
    expectNear(zq::slerp(a, b, 0.5f), zq::quaternionFromAxisAngle({0, 0, 1}, 0.8f), "halfway");
    expectNear(zq::slerp(a, a, 0.3f), a, "equal inputs take the linear branch");

    // -b is the same rotation: the result is b's negation of the negation, i.e. the shorter arc.
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    // The end comes back as b, not as the negB passed in: the dot product of a and negB is
    // negative (-cos 0.6), so one input has its sign flipped before blending.
    expectNear(zq::slerp(a, negB, 1.0f), b, "negated end");
    expectNear(zq::slerp(a, negB, 0.5f), zq::quaternionFromAxisAngle({0, 0, 1}, 0.8f), "shorter arc");
}

TEST(MathTest, perspectiveMapsNearToZeroAndFarToOne)
{
    const auto p = zq::perspective(std::numbers::pi_v<float> / 3, 16.0f / 9.0f, 10.0f, 5000.0f);
    // The camera looks along -z, so the near plane at distance 10 is z = -10.
    EXPECT_NEAR(project(p, {0, 0, -10}).z, 0.0f, kTolerance);
    EXPECT_NEAR(project(p, {0, 0, -5000}).z, 1.0f, kTolerance);
    // The field of view is vertical: f is the cotangent of half of it, about 1.732, and the x
    // scale is f divided by the aspect ratio, about 0.974.
    const float f = 1.0f / std::tan(std::numbers::pi_v<float> / 6);
    EXPECT_NEAR(p.m[0], f * 9.0f / 16.0f, kTolerance);
    EXPECT_NEAR(p.m[5], f, kTolerance);
    // This entry makes w equal to -z, the distance ahead of the eye, which the division then uses
    // for foreshortening.
    EXPECT_EQ(p.m[11], -1.0f) << "(3,2) at index 2 * 4 + 3";
    EXPECT_EQ(p.m[15], 0.0f);
}

TEST(MathTest, lookAtPutsTheTargetOnMinusZ)
{
    const auto view = zq::lookAt({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    expectNear(project(view, {0, 1, 0}), {0, 0, -1}, "target direction");
    expectNear(project(view, {0, 0, 1}), {0, 1, 0}, "up stays up");

    const Vec3 eye{100, 200, 50};
    const auto moved = zq::lookAt(eye, {100, 300, 50}, {0, 0, 1});
    expectNear(project(moved, eye), {0, 0, 0}, "the eye is the origin");
    // The target lies 100 units along +y from the eye, and the view keeps that distance because it
    // only turns and moves.
    expectNear(project(moved, {100, 300, 50}), {0, 0, -100}, "the target is ahead");
}

} // namespace
