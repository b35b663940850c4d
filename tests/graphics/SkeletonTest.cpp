// Skeleton key sampling, pose evaluation (hierarchy, root options, locked roots, blending, adjusted bone,
// smooth interpolation) and that evaluation allocates nothing.
#include "graphics/Skeleton.hpp"

#include "graphics/BmdModel.hpp"
#include "tests/support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace
{

using zq::ActionFrame;
using zq::Matrix3x4;
using zq::PoseOptions;
using zq::Vec3;

// Builds small models in memory and checks the key samples and bone matrices a skeleton derives
// from them. The helpers action() and bone() fill a model, with a lambda supplying the keys, and a
// Skeleton is then made from the finished model. Tests ask sampleBone() for the rotation and
// position of one bone, or evaluate() for a matrix per bone, which boneSegments() can turn into
// line ends. Key values are simple functions of the key number, so expected results can be worked
// out by hand.
constexpr float kPi = std::numbers::pi_v<float>;

// The lock flag makes the last key count as a repeat of the first, so a locked loop of 10 keys has
// a period of 9.
zq::BmdAction action(int keys, bool lock = false)
{
    zq::BmdAction a;
    a.keyCount = keys;
    a.lockPositions = lock;
    return a;
}

// A bone with keys for every action of the model, made by key(action, k) -> {position, Euler rotation}.
template <typename KeyFn> zq::BmdBone bone(const std::vector<zq::BmdAction>& actions, std::int16_t parent, KeyFn key)
{
    // The actions passed in must be the ones the model holds: their key counts decide how many
    // positions and rotations are stored, and evaluation looks keys up by the same action number.
    zq::BmdBone b;
    b.parent = parent;
    b.actions.resize(actions.size());
    for (std::size_t a = 0; a < actions.size(); ++a)
    {
        for (int k = 0; k < actions[a].keyCount; ++k)
        {
            const auto [position, rotation] = key(static_cast<int>(a), k);
            b.actions[a].positions.push_back(position);
            b.actions[a].rotations.push_back(rotation);
        }
    }
    return b;
}

zq::BmdBone dummyBone()
{
    zq::BmdBone b;
    b.dummy = true;
    return b;
}

// What the key lambdas return. The rotation holds Euler angles in radians, unlike the angles in
// PoseOptions, which are in degrees.
struct KeyPair
{
    Vec3 position;
    Vec3 rotation;
};

// The fourth column of a bone matrix is the point where the bone's origin ends up.
Vec3 translation(const Matrix3x4& m)
{
    return {m.at(0, 3), m.at(1, 3), m.at(2, 3)};
}

void expectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Skeleton, KeySamplingLoopsHoldsAndWraps)
{
    // In the locked loop, frame 8.5 lies between key 8 and key 0, so x is halfway from 8 to 0,
    // which is 4. Unlocked, frame 9.5 runs from key 9 to key 0 and gives 4.5. Played once, frame
    // 9.99 stays at key 9. Negative and NaN frames give key 0, and an action without keys gives
    // the zero position.
    const struct
    {
        const char* what;
        int keys;
        bool lock;
        bool once;
        float frame;
        float x; // keys sit at x = key number
    } cases[] = {
        {"locked loop: last key repeats the first", 10, true, false, 8.5f, 4.0f},
        {"unlocked loop: key 9 towards key 0", 10, false, false, 9.5f, 4.5f},
        {"inside the loop", 10, false, false, 3.25f, 3.25f},
        {"once holds the last key", 10, true, true, 9.99f, 9.0f},
        {"once before the end", 10, false, true, 8.5f, 8.5f},
        {"delayed start samples key 0", 10, false, false, -2.0f, 0.0f},
        {"far beyond the end of a loop", 10, false, false, 1e9f, 0.0f},
        {"not a number", 10, false, false, std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {"one key", 1, false, false, 0.7f, 0.0f},
        {"no keys: one identity key", 0, false, false, 0.5f, 0.0f},
    };
    for (const auto& c : cases)
    {
        zq::BmdModel model;
        // The actions must be set before the bones, because bone() reads the key counts from them.
        model.actions = {action(c.keys, c.lock)};
        model.bones = {bone(model.actions, -1,
                            [](int, int k) {
                                return KeyPair{Vec3{static_cast<float>(k), 0, 0}, Vec3{}};
                            })};
        const zq::Skeleton skeleton(model);
        zq::Quaternion rotation;
        Vec3 position;
        // This returns the raw key sample. The root's x moves even for a locked action here,
        // whereas evaluate() holds it at key 0.
        skeleton.sampleBone(0, ActionFrame{0, c.frame, c.once}, PoseOptions{}, rotation, position);
        EXPECT_NEAR(position.x, c.x, 1e-4f) << c.what;
    }
}

TEST(Skeleton, HierarchyDummiesAndRootTransform)
{
    zq::BmdModel model;
    model.actions = {action(1)};
    // Bone 0 stands at (1, 0, 0) and is turned 90 degrees about z. Bone 2 lies one unit along its
    // parent's x, which now points along y, so it lands at (1, 1, 0). Bone 3 names parent 5, which
    // does not come before it, and is therefore treated as a root.
    model.bones = {
        bone(model.actions, -1,
             [](int, int) {
                 return KeyPair{Vec3{1, 0, 0}, Vec3{0, 0, kPi / 2}};
             }),
        dummyBone(),
        bone(model.actions, 0,
             [](int, int) {
                 return KeyPair{Vec3{1, 0, 0}, Vec3{}};
             }),
        bone(model.actions, 5,
             [](int, int) {
                 return KeyPair{Vec3{0, 0, 3}, Vec3{}};
             }), // parent after it
    };
    const zq::Skeleton skeleton(model);
    std::vector<Matrix3x4> pose(4);

    skeleton.evaluate(ActionFrame{}, PoseOptions{}, pose);
    expectNear(translation(pose[0]), {1, 0, 0});
    EXPECT_EQ(pose[1], Matrix3x4{}); // a dummy without parent takes the root matrix
    expectNear(translation(pose[2]), {1, 1, 0});
    expectNear(translation(pose[3]), {0, 0, 3});

    PoseOptions placed;
    placed.angles = {0, 0, 90};
    placed.useTransform = true;
    placed.scale = 2;
    placed.position = {5, 5, 5};
    skeleton.evaluate(ActionFrame{}, placed, pose);
    // Root: rotation by 90 degrees about z with its diagonal scaled by 2 (the diagonal of that rotation is
    // 0, 0, 1), then moved to (5, 5, 5).
    expectNear(translation(pose[0]), Vec3{5, 5, 5} + Vec3{0, 1, 0});
    // Only the diagonal is scaled, so after a turn of 90 degrees x and y keep their size: (1, 1,
    // 0) becomes (-1, 1, 0). The next line shows z doubled: 3 becomes 6, plus 5 is 11.
    expectNear(translation(pose[2]), Vec3{5, 5, 5} + Vec3{-1, 1, 0});
    expectNear(translation(pose[3]), Vec3{5, 5, 11});

    // A point is the offset plus the bone's translation times the scale. Bones 0 and 3 have no
    // usable parent and bone 1 is a dummy, so none of them gives a segment.
    const auto segments = skeleton.boneSegments(pose, 10.0f, Vec3{1, 2, 3});
    ASSERT_EQ(segments.size(), 1u); // only bone 2 has a parent that can be drawn
    expectNear(segments[0].bonePoint, Vec3{1, 2, 3} + translation(pose[2]) * 10.0f, 1e-3f);
    expectNear(segments[0].parentPoint, Vec3{1, 2, 3} + translation(pose[0]) * 10.0f, 1e-3f);
}

TEST(Skeleton, SegmentsReachParentsUpToBone199Only)
{
    zq::BmdModel model;
    model.actions = {action(1)};
    // Bones 0 to 199 are dummies. They give no segments themselves, but bone 199 can still be the
    // parent end of one.
    model.bones.assign(200, dummyBone());
    const auto still = [](int, int) { return KeyPair{}; };
    model.bones.push_back(bone(model.actions, 199, still)); // bone 200
    model.bones.push_back(bone(model.actions, 200, still)); // bone 201: its parent is past the limit
    const zq::Skeleton skeleton(model);
    std::vector<Matrix3x4> pose(202);
    for (std::size_t i = 0; i < pose.size(); ++i)
    {
        // The pose is written by hand with x equal to the bone index, so each end of a segment
        // tells which bone it came from.
        pose[i].at(0, 3) = static_cast<float>(i);
    }
    const auto segments = skeleton.boneSegments(pose, 1.0f, Vec3{});
    ASSERT_EQ(segments.size(), 1u);
    expectNear(segments[0].bonePoint, {200, 0, 0});
    expectNear(segments[0].parentPoint, {199, 0, 0});
}

TEST(Skeleton, WithoutActionsEveryBoneIsIdentity)
{
    zq::BmdModel model;
    model.bones = {dummyBone(), dummyBone()};
    const zq::Skeleton skeleton(model);
    Matrix3x4 garbage;
    // Filled with sevens so that an entry evaluate() fails to write would show. The pose has three
    // entries for two bones, and the spare one must become identity as well.
    garbage.m.fill(7.0f);
    std::vector<Matrix3x4> pose(3, garbage);
    skeleton.evaluate(ActionFrame{4, 2.0f, false}, PoseOptions{}, pose);
    for (const Matrix3x4& m : pose)
    {
        EXPECT_EQ(m, Matrix3x4{});
    }
}

TEST(Skeleton, LockedRootKeepsItsGroundPositionAndTakesTheHeightOffset)
{
    zq::BmdModel model;
    // Both actions use the same keys; only the lock differs, which separates what locking does
    // from plain sampling.
    model.actions = {action(5, true), action(5, false)};
    model.bones = {bone(model.actions, -1,
                        [](int, int k)
                        {
                            const auto f = static_cast<float>(k);
                            return KeyPair{Vec3{f, 10 + f, 100 + f}, Vec3{}};
                        })};
    const zq::Skeleton skeleton(model);
    std::vector<Matrix3x4> pose(1);
    PoseOptions options;
    options.rootHeightOffset = -30.0f;
    for (const float frame : {0.0f, 2.5f, 3.0f})
    {
        skeleton.evaluate(ActionFrame{0, frame, false}, options, pose);
        // While locked, x and y stay at key 0's values 0 and 10. The height is still sampled and
        // then shifted: at frame 2.5 it is 102.5 - 30 = 72.5.
        expectNear(translation(pose[0]), {0, 10, 100 + frame - 30});
    }
    // The period of a locked loop is 4: from key 3 the height goes back towards key 0.
    skeleton.evaluate(ActionFrame{0, 3.75f, false}, options, pose);
    // Three quarters of the way from 103 back to 100 is 100.75.
    expectNear(translation(pose[0]), {0, 10, 100.75f - 30});
    // The unlocked action moves on all three axes and ignores the height offset.
    skeleton.evaluate(ActionFrame{1, 2.5f, false}, options, pose);
    expectNear(translation(pose[0]), {2.5f, 12.5f, 102.5f});
    // Out-of-range actions are clamped to the model's actions.
    skeleton.evaluate(ActionFrame{-4, 2.5f, false}, options, pose);
    // Action -4 gives the locked action 0 and action 9 the unlocked action 1, which the two
    // results tell apart.
    expectNear(translation(pose[0]), {0, 10, 72.5f});
    skeleton.evaluate(ActionFrame{9, 2.5f, false}, options, pose);
    expectNear(translation(pose[0]), {2.5f, 12.5f, 102.5f});
}

TEST(Skeleton, BlendingMixesTwoPoints)
{
    zq::BmdModel model;
    model.actions = {action(2), action(2)};
    model.bones = {
        bone(model.actions, -1,
             [](int a, int) {
                 // Each action holds one constant pose, so the result depends on the blend weight
                 // and not on the frame.
                 return a == 0 ? KeyPair{Vec3{0, 0, 0}, Vec3{}} : KeyPair{Vec3{10, 0, 0}, Vec3{0, 0, kPi / 2}};
             })};
    const zq::Skeleton skeleton(model);
    std::vector<Matrix3x4> pose(1);
    std::vector<Matrix3x4> plain(1);
    const ActionFrame from{0, 0.5f, false};
    const ActionFrame main{1, 0.5f, false};
    skeleton.evaluate(main, PoseOptions{}, plain);

    PoseOptions options;
    // The options hold only a pointer, so the frame it points to must outlive the evaluate()
    // calls.
    options.blendFrom = &from;
    // The weight is the share of the main action: a quarter of the way from x 0 to x 10 is 2.5.
    // Weight 0 gives only the blendFrom pose.
    options.blendWeight = 0.25f;
    skeleton.evaluate(main, options, pose);
    expectNear(translation(pose[0]), {2.5f, 0, 0});
    EXPECT_NEAR(pose[0].at(1, 0), std::sin(kPi / 8), 1e-4f); // a quarter of the way to 90 degrees

    options.blendWeight = 0.0f;
    skeleton.evaluate(main, options, pose);
    expectNear(translation(pose[0]), {0, 0, 0});

    options.blendWeight = 1.0f;
    skeleton.evaluate(main, options, pose);
    // At full weight the result must equal the unblended pose exactly, hence no tolerance.
    EXPECT_EQ(pose[0], plain[0]);
}

TEST(Skeleton, AdjustedBoneTurnsByTheGivenAngles)
{
    zq::BmdModel model;
    model.actions = {action(2)};
    model.bones = {bone(model.actions, -1,
                        [](int, int) {
                            return KeyPair{Vec3{}, Vec3{}};
                        }),
                   bone(model.actions, 0,
                        [](int, int) {
                            return KeyPair{Vec3{}, Vec3{}};
                        })};
    const zq::Skeleton skeleton(model);
    std::vector<Matrix3x4> pose(2);
    PoseOptions options;
    // Bone 1 is the child, so the root must remain identity; only the matrix of the adjusted bone
    // may turn.
    options.adjustBone = 1;
    options.adjustAngleZ = 90.0f;
    skeleton.evaluate(ActionFrame{0, 0.5f, false}, options, pose);
    EXPECT_EQ(pose[0], Matrix3x4{});
    // Z reduced by 90 degrees: x turns to -y.
    EXPECT_NEAR(pose[1].at(0, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(pose[1].at(1, 0), -1.0f, 1e-5f);
}

TEST(Skeleton, SmoothInterpolationIsCatmullRom)
{
    // The curve passes through the two middle keys: t = 0 gives the second argument and t = 1 the
    // third.
    EXPECT_FLOAT_EQ(zq::catmullRom(3, 5, 11, 13, 0.0f), 5.0f);
    EXPECT_FLOAT_EQ(zq::catmullRom(3, 5, 11, 13, 1.0f), 11.0f);
    // Catmull-Rom reproduces a quadratic: keys k squared give 1.5 squared halfway between keys 1 and 2.
    EXPECT_FLOAT_EQ(zq::catmullRom(0, 1, 4, 9, 0.5f), 2.25f);

    // A bone turning by 0.2 rad a key, stored with two full turns added to the last keys (same rotations,
    // opposite quaternion signs), and moving along x by k squared.
    zq::BmdModel model;
    model.actions = {action(4)};
    model.bones = {bone(model.actions, -1,
                        [](int, int k)
                        {
                            const auto f = static_cast<float>(k);
                            // The turns are 0.2, 0.4, 0.6 and 0.8 rad, so frame 1.5 should give
                            // 0.5 rad. An extra 2 pi flips the sign of the quaternion; mixed
                            // without lining up the signs, keys 1 and 2 would nearly cancel.
                            return KeyPair{Vec3{f * f, 0, 0}, Vec3{0, 0, 0.2f * (f + 1) + (k >= 2 ? 2 * kPi : 0.0f)}};
                        })};
    const zq::Skeleton skeleton(model);
    PoseOptions options;
    options.smooth = true;
    zq::Quaternion rotation;
    Vec3 position;
    skeleton.sampleBone(0, ActionFrame{0, 1.5f, true}, options, rotation, position);
    EXPECT_NEAR(position.x, 2.25f, 1e-4f);
    const Matrix3x4 m = zq::toMatrix3x4(rotation);
    EXPECT_NEAR(m.at(0, 0), std::cos(0.5f), 2e-3f);
    EXPECT_NEAR(m.at(1, 0), std::sin(0.5f), 2e-3f);
}

// Smooth sampling takes the keys around the two it lies between: a looping action wraps the outer ones across its
// seam (key -1 is the period's last, the period's end is key 0), a play-once action repeats its first and last.
TEST(Skeleton, SmoothSamplingWrapsTheOuterKeysOfALoop)
{
    // The steps are uneven and the values all differ, so a wrong outer key moves the result.
    const float xs[] = {0.0f, 10.0f, 30.0f, 100.0f};
    const float turns[] = {0.0f, 0.3f, 0.5f, 1.2f};
    zq::BmdModel model;
    model.actions = {action(4), action(4, true)}; // periods 4 and 3
    model.bones = {bone(model.actions, -1,
                        [&](int, int k) {
                            return KeyPair{Vec3{xs[k], 0, 0}, Vec3{0, 0, turns[k]}};
                        })};
    const zq::Skeleton skeleton(model);
    PoseOptions options;
    options.smooth = true;
    struct Case
    {
        int action;
        float frame;
        bool once;
        // The four keys expected to shape the curve. The sample lies between k1 and k2, while k0
        // and k3 are the outer ones.
        int k0, k1, k2, k3;
    };
    // In the locked action key 3 repeats key 0 and is left out: frame 2.5 runs from key 2 to key
    // 0, with key 1 on both outer sides. The same frame played once takes 1, 2, 3 and then 3
    // again.
    const Case cases[] = {
        {0, 0.5f, false, 3, 0, 1, 2}, {0, 2.5f, false, 1, 2, 3, 0}, {0, 3.5f, false, 2, 3, 0, 1},
        {1, 0.5f, false, 2, 0, 1, 2}, {1, 2.5f, false, 1, 2, 0, 1}, {0, 0.5f, true, 0, 0, 1, 2},
        {0, 2.5f, true, 1, 2, 3, 3},
    };
    const auto key = [&](int k) { return zq::eulerToQuaternion(Vec3{0, 0, turns[k]}); };
    for (const Case& c : cases)
    {
        zq::Quaternion rotation;
        Vec3 position;
        skeleton.sampleBone(0, ActionFrame{c.action, c.frame, c.once}, options, rotation, position);
        // Every frame in the table ends in .5, so the curve parameter is 0.5 throughout.
        EXPECT_NEAR(position.x, zq::catmullRom(xs[c.k0], xs[c.k1], xs[c.k2], xs[c.k3], 0.5f), 1e-4f)
            << "action " << c.action << " frame " << c.frame << (c.once ? " once" : "");
        const zq::Quaternion wanted = zq::catmullRomQuaternion(key(c.k0), key(c.k1), key(c.k2), key(c.k3), 0.5f);
        // Turning about z leaves the quaternion's x and y at zero, so z and w describe it fully.
        // Their signs must match too.
        EXPECT_NEAR(rotation.z, wanted.z, 1e-5f) << "action " << c.action << " frame " << c.frame;
        EXPECT_NEAR(rotation.w, wanted.w, 1e-5f) << "action " << c.action << " frame " << c.frame;
    }
}

TEST(Skeleton, EvaluateAllocatesNothing)
{
    zq::BmdModel model;
    model.actions = {action(8, true), action(5)};
    for (int b = 0; b < 30; ++b)
    {
        // Bones 3, 10, 17 and 24 are dummies; the others hang on the bone before them, so the
        // chain also passes through dummies. Bone 0 gets parent -1 and is the root.
        model.bones.push_back(b % 7 == 3 ? dummyBone()
                                         : bone(model.actions, static_cast<std::int16_t>(b - 1),
                                                [](int, int k) {
                                                    return KeyPair{Vec3{1, 0, static_cast<float>(k)},
                                                                   Vec3{0.1f, 0.2f, 0.3f * static_cast<float>(k)}};
                                                }));
    }
    const zq::Skeleton skeleton(model);
    std::vector<Matrix3x4> pose(30);
    const ActionFrame from{1, 2.5f, false};
    // Blending, smoothing, the adjusted bone and the root transform are switched on together, so
    // one call goes through all of them.
    PoseOptions options;
    options.blendFrom = &from;
    options.blendWeight = 0.5f;
    options.smooth = true;
    options.adjustBone = 4;
    options.adjustAngleX = 10;
    options.useTransform = true;
    options.scale = 1.5f;
    // The count is taken after the model, skeleton and pose have made their own allocations, so
    // only the two evaluations can change it.
    const std::size_t before = zq::test::allocationsOnThisThread();
    skeleton.evaluate(ActionFrame{0, 3.3f, false}, options, pose);
    // The second call covers linear sampling and a play-once action, after the smooth loop of the
    // first.
    options.smooth = false;
    skeleton.evaluate(ActionFrame{0, 7.9f, true}, options, pose);
    EXPECT_EQ(zq::test::allocationsOnThisThread(), before);
}

} // namespace
