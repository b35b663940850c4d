// Screen boxes of world boxes and the nearest-depth tiles that decide which bodies may go before the ground.
#include "graphics/ScreenBox.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zq
{
namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// An eye at the origin looking down -z: a 90-degree square frustum from 1 to 1000.
Matrix4x4 perspective()
{
    Matrix4x4 m;
    const float nearZ = 1.0f;
    const float farZ = 1000.0f;
    m.at(0, 0) = 1.0f;
    m.at(1, 1) = 1.0f;
    m.at(2, 2) = -(farZ + nearZ) / (farZ - nearZ);
    m.at(2, 3) = -2.0f * farZ * nearZ / (farZ - nearZ);
    m.at(3, 2) = -1.0f;
    m.at(3, 3) = 0.0f;
    return m;
}

ScreenBox boxAt(Vec3 min, Vec3 max)
{
    return screenBox(perspective(), kWidth, kHeight, min, max);
}

TEST(ScreenBox, coversTheProjectionOfTheBoxAndIsWholeWhenAPartIsNotInFront)
{
    // A box straddling the view axis, 100 to 200 in front: the corners nearest the eye reach furthest out.
    const ScreenBox box = boxAt({-10, -20, -200}, {30, 20, -100});
    ASSERT_FALSE(box.whole);
    EXPECT_NEAR(box.x0, (-10.0f / 100.0f * 0.5f + 0.5f) * kWidth - 1.0f, 0.01f);
    EXPECT_NEAR(box.x1, (30.0f / 100.0f * 0.5f + 0.5f) * kWidth + 1.0f, 0.01f);
    EXPECT_NEAR(box.y0, (-20.0f / 100.0f * 0.5f + 0.5f) * kHeight - 1.0f, 0.01f);
    EXPECT_NEAR(box.y1, (20.0f / 100.0f * 0.5f + 0.5f) * kHeight + 1.0f, 0.01f);
    // Depth grows with the distance, a little margin around it.
    const auto ndcZ = [](float distance) { return (1001.0f / 999.0f) - 2000.0f / 999.0f / distance; };
    EXPECT_LT(box.nearZ, ndcZ(100.0f));
    EXPECT_GT(box.nearZ, ndcZ(99.0f));
    EXPECT_GT(box.farZ, ndcZ(200.0f));
    EXPECT_LT(box.farZ, ndcZ(201.0f));

    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(boxAt({-10, -10, -100}, {10, 10, 5}).whole) << "reaches behind the eye";
    EXPECT_TRUE(boxAt({-10, -10, -100}, {10, 10, 0}).whole) << "touches the eye's plane";
    EXPECT_TRUE(boxAt({-10, kNaN, -100}, {10, 10, -50}).whole);
    EXPECT_TRUE(boxAt({-10, -10, -100}, {std::numeric_limits<float>::infinity(), 10, -50}).whole);
}

TEST(DepthTiles, aBoxIsClearOnlyWhereNothingAddedMayBeNearer)
{
    const ScreenBox blade = boxAt({-10, -10, -150}, {10, 10, -140}); // in the middle, 140 to 150 away
    ASSERT_FALSE(blade.whole);
    struct Case
    {
        const char* name;
        ScreenBox body;
        bool clear;
    };
    const Case cases[] = {
        {"nearer than the blade", boxAt({-5, -5, -120}, {5, 5, -100}), true},
        {"behind the blade", boxAt({-5, -5, -300}, {5, 5, -200}), false},
        {"reaching behind it", boxAt({-5, -5, -145}, {5, 5, -100}), false},
        {"beside it, further away", boxAt({60, -5, -300}, {80, 5, -200}), true},
        {"whole", ScreenBox{}, false},
        {"off the screen", boxAt({2000, -5, -300}, {2100, 5, -200}), true},
    };
    DepthTiles tiles;
    tiles.reset(kWidth, kHeight);
    for (const Case& c : cases)
    {
        EXPECT_TRUE(tiles.nothingInFront(c.body)) << c.name << ": nothing added";
    }
    tiles.add(boxAt({3000, -10, -150}, {3100, 10, -140}));
    EXPECT_TRUE(tiles.empty()) << "a blade off the screen covers no tile";
    tiles.add(blade);
    EXPECT_FALSE(tiles.empty());
    for (const Case& c : cases)
    {
        EXPECT_EQ(tiles.nothingInFront(c.body), c.clear) << c.name;
    }
    // A blade that may be anywhere stands in front of everything on the screen.
    tiles.add(ScreenBox{});
    EXPECT_FALSE(tiles.nothingInFront(cases[0].body));
    EXPECT_TRUE(tiles.nothingInFront(cases[5].body));
}

TEST(ScreenBox, boxesOverlapWhenTheyShareAPixelAndADepth)
{
    const ScreenBox a = boxAt({-10, -10, -150}, {10, 10, -140});
    EXPECT_TRUE(overlap(a, boxAt({0, 0, -145}, {20, 20, -120})));
    EXPECT_FALSE(overlap(a, boxAt({0, 0, -130}, {20, 20, -120}))) << "nearer";
    EXPECT_FALSE(overlap(a, boxAt({40, -10, -150}, {60, 10, -140}))) << "beside";
    EXPECT_TRUE(overlap(a, ScreenBox{}));
    EXPECT_TRUE(overlap(ScreenBox{}, a));
}

} // namespace
} // namespace zq
