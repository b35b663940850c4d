// Edge falls: which cells throw a body, to which side, the draw order, and the arc over several ticks.
#include "world/FallMotion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Exercises edgeFallMotion and advanceArc. The first three tests build a 256 by 256 attribute
// grid, mark the body's own cell with 0x20 and its surroundings with 0x08, and check the returned
// fall along with how far the random engine has moved on. The last test skips the grid and fills a
// FallMotion by hand, because advanceArc changes that struct in place and each call builds on the
// one before.
constexpr std::uint8_t kNoGround = 0x08;
constexpr std::uint8_t kSeeThrough = 0x20;

std::size_t cellIndex(int x, int y)
{
    // Row-major: y counts whole rows of 256 bytes. Cell (40, 50) is 50 * 256 + 40 = 12840, and its
    // neighbours along x sit one byte to either side.
    return static_cast<std::size_t>(y * 256 + x);
}

// A body standing in the middle of cell (x, y).
zq::Vec3 centreOf(int x, int y)
{
    // Cells are 100 units wide. The added 50 keeps the point away from a border, where rounding
    // could pick the neighbour: cell (40, 50) gives (4050, 5050).
    return {static_cast<float>(x) * 100.0f + 50.0f, static_cast<float>(y) * 100.0f + 50.0f, 300.0f};
}

TEST(FallMotionTest, throwSideFollowsTheNeighbourWithoutGround)
{
    struct Case
    {
        const char* what;
        std::uint8_t previous, next;
        int sign; ///< -1: thrown toward the next cell, +1: toward the previous, 0: along +y
    };
    const Case cases[] = {
        {"ground on both sides", 0, 0, 0},
        {"no ground on the next cell", 0, kNoGround, -1},
        {"no ground on the previous cell", kNoGround, 0, 1},
        {"no ground on either side", kNoGround, kNoGround, -1},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> grid(256 * 256, 0);
        grid[cellIndex(40, 50)] = kSeeThrough;
        grid[cellIndex(39, 50)] = c.previous;
        grid[cellIndex(41, 50)] = c.next;
        // Same seed for each case, so the cases differ only in their two neighbour bytes.
        std::mt19937 engine(3);
        const zq::FallMotion fall = zq::edgeFallMotion(grid, centreOf(40, 50), engine);
        ASSERT_TRUE(fall.valid) << c.what;
        if (c.sign == 0)
        {
            EXPECT_EQ(fall.angle, 0.0f) << c.what;
        }
        else
        {
            // Multiplying by the sign folds both sides onto one positive range. A throw of -88
            // toward the next cell becomes 88 and passes, while a throw to the wrong side turns
            // negative and fails the lower bound.
            const float side = fall.angle * static_cast<float>(c.sign);
            EXPECT_GE(side, 85.0f) << c.what;
            EXPECT_LE(side, 94.0f) << c.what;
        }
    }
}

TEST(FallMotionTest, drawsHeightSpeedAngleStepAndDistanceInThatOrder)
{
    std::vector<std::uint8_t> grid(256 * 256, 0);
    grid[cellIndex(10, 20)] = kSeeThrough;
    grid[cellIndex(11, 20)] = kNoGround;
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        std::mt19937 engine(seed);
        // The twin starts from the same seed and is drawn by hand below, so it predicts each
        // random value the function must have used.
        std::mt19937 twin(seed);
        const zq::Vec3 at = centreOf(10, 20);
        const zq::FallMotion fall = zq::edgeFallMotion(grid, at, engine);

        zq::FallMotion expected;
        expected.originX = at.x;
        expected.originY = at.y;
        expected.originZ = at.z;
        // The order of these draws is part of the contract, since swapping two would hand each the
        // other's random number. Ranges: height 10 to 19, vertical speed 20 to 39, angle -85 to
        // -94, step 8 to 13, distance 12 or 13.
        expected.height = static_cast<float>(twin() % 10 + 10);
        expected.verticalSpeed = static_cast<float>(twin() % 20 + 20);
        expected.angle = -static_cast<float>(twin() % 10 + 85);
        expected.distanceStep = static_cast<float>(twin() % 6 + 8);
        expected.distance = static_cast<float>(13 - (twin() & 1));
        expected.valid = true;
        ASSERT_EQ(fall, expected) << "seed " << seed;
        // Equal engines show that exactly five numbers were taken. One draw more or less would
        // shift whatever uses the same engine afterwards.
        ASSERT_EQ(engine, twin) << "seed " << seed;
    }
}

TEST(FallMotionTest, cellsWithoutTheSightBitOrOffTheGridThrowNothingAndDrawNothing)
{
    std::vector<std::uint8_t> grid(256 * 256, kNoGround);
    // The whole grid lacks ground, but only this cell also has 0x20, so the case at (6, 5) shows
    // that missing ground alone starts no fall.
    grid[cellIndex(5, 5)] = kSeeThrough | kNoGround;
    struct Case
    {
        const char* what;
        // Length of the span handed over. With 256 only row 0 is visible, so cell (5, 5) at index
        // 1285 lies past the end although the full grid marks it.
        std::size_t gridSize;
        zq::Vec3 position;
    };
    // NaN and the far position cover the step from float to cell number, where C++ leaves the
    // conversion undefined for values the integer type can't hold.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"cell without bit 0x20", grid.size(), centreOf(6, 5)},
        {"cell past a short grid", 256, centreOf(5, 5)},
        {"empty grid", 0, centreOf(0, 0)},
        {"position not a number", grid.size(), {nan, 550.0f, 0.0f}},
        {"position far off any map", grid.size(), {550.0f, 3.0e12f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        std::mt19937 engine(1);
        const std::mt19937 untouched = engine;
        const std::span<const std::uint8_t> attributes(grid.data(), c.gridSize);
        EXPECT_FALSE(zq::edgeFallMotion(attributes, c.position, engine).valid) << c.what;
        EXPECT_EQ(engine, untouched) << c.what;
    }
    // Counter-check: the cell hidden by the short span does throw once the full grid is passed.
    std::mt19937 engine(1);
    EXPECT_TRUE(zq::edgeFallMotion(grid, centreOf(5, 5), engine).valid);
}

TEST(FallMotionTest, arcMovesOutwardAndRisesThenFallsOverSeveralTicks)
{
    zq::FallMotion fall;
    fall.originX = 1000.0f;
    fall.originY = 2000.0f;
    fall.originZ = 100.0f;
    fall.angle = 0.0f;
    fall.distance = 12.0f;
    fall.distanceStep = 10.0f;
    fall.height = 15.0f;
    fall.verticalSpeed = 10.0f;
    fall.valid = true;

    // Tick n: distance 12 + 10 (n - 1); height 15 + 10 + 5 + 0 + -5 ...; tilt -5 n.
    const float ys[] = {12.0f, 22.0f, 32.0f, 42.0f};
    const float zs[] = {25.0f, 30.0f, 30.0f, 25.0f};
    for (int tick = 0; tick < 4; ++tick)
    {
        // advanceArc returns the position and also steps the struct, so one call per tick is
        // essential; a second call here would shift the later expectations.
        const zq::Vec3 at = zq::advanceArc(fall);
        EXPECT_NEAR(at.x, 1000.0f, 1e-3f) << "tick " << tick;
        EXPECT_NEAR(at.y, 2000.0f + ys[tick], 1e-3f) << "tick " << tick;
        EXPECT_FLOAT_EQ(at.z, 100.0f + zs[tick]) << "tick " << tick;
        EXPECT_FLOAT_EQ(fall.tilt, -5.0f * static_cast<float>(tick + 1)) << "tick " << tick;
        // previousTilt trails tilt by one tick: after the second call they are -5 and -10.
        EXPECT_FLOAT_EQ(fall.previousTilt, -5.0f * static_cast<float>(tick)) << "tick " << tick;
    }
    // The distance is stepped after use, so it already stands one step beyond the 42 of the last
    // tick: 12 + 4 * 10 = 52. The speed lost 5 per tick: 10 - 20 = -10.
    EXPECT_FLOAT_EQ(fall.distance, 52.0f);
    EXPECT_FLOAT_EQ(fall.verticalSpeed, -10.0f);

    // A body thrown toward the next cell (angle -90) moves along +x.
    zq::FallMotion side;
    // The origin keeps its defaults, so the returned point is the bare offset. The tolerance
    // absorbs rounding in the sine and cosine of -90 degrees.
    side.angle = -90.0f;
    side.distance = 12.0f;
    const zq::Vec3 first = zq::advanceArc(side);
    EXPECT_NEAR(first.x, 12.0f, 1e-3f);
    EXPECT_NEAR(first.y, 0.0f, 1e-3f);
}

} // namespace
