// Character movement: placing, interpolation, path following with its turn and arrival, slides, the facing
// rule, footstep sounds and the footstep timer.
#include "world/CharacterMovement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

using zq::CharacterMovement;
using zq::Path;

constexpr auto flat = [](float, float) { return 0.0f; };

// The first cell is where the mover starts and the last is where it should arrive. Cells must fit
// in a byte, and the list must fit in the path's arrays.
Path pathOf(std::initializer_list<std::pair<int, int>> cells)
{
    Path path;
    for (const auto& [x, y] : cells)
    {
        path.x[static_cast<std::size_t>(path.count)] = static_cast<std::uint8_t>(x);
        path.y[static_cast<std::size_t>(path.count)] = static_cast<std::uint8_t>(y);
        ++path.count;
    }
    return path;
}

TEST(CharacterMovement, PlaceStandsOnTheCellCentreOnTheGround)
{
    CharacterMovement movement;
    // A path and a slide are marked as running first, to show that placing ends both.
    movement.following = true;
    movement.slideSteps = 5;
    const auto slope = [](float x, float y) { return x * 0.01f + y; };
    movement.place(slope, 3, 4, 90.0f);
    EXPECT_FLOAT_EQ(movement.x, 350.0f);
    EXPECT_FLOAT_EQ(movement.y, 450.0f);
    // The ground is sampled at the cell's centre, not its corner: 350 * 0.01 + 450 = 453.5. The
    // previous height and heading get the new values too, so nothing is interpolated from the old
    // place.
    EXPECT_FLOAT_EQ(movement.z, 453.5f);
    EXPECT_FLOAT_EQ(movement.previousZ, 453.5f);
    EXPECT_EQ(movement.targetCellX, 3);
    EXPECT_EQ(movement.cellY(), 4);
    EXPECT_FALSE(movement.following);
    EXPECT_EQ(movement.slideSteps, 0);
    EXPECT_FLOAT_EQ(movement.previousHeading, 90.0f);
}

TEST(CharacterMovement, AngleTakesTheShorterArc)
{
    CharacterMovement movement;
    movement.previousHeading = 350.0f;
    movement.heading = 10.0f;
    // From 350 to 10 is +20, so halfway may come out as 360 rather than 0; fmod makes the two
    // equal.
    EXPECT_NEAR(std::fmod(movement.angleAt(0.5f), 360.0f), 0.0f, 1e-4f);
    movement.previousHeading = 10.0f;
    movement.heading = 350.0f;
    EXPECT_NEAR(movement.angleAt(0.5f), 0.0f, 1e-4f);
    movement.heading = 100.0f;
    // A quarter of the 90 degrees from 10 to 100 is 22.5, which gives 32.5.
    EXPECT_NEAR(movement.angleAt(0.25f), 32.5f, 1e-4f);
}

TEST(CharacterMovement, AOneCellPathNeverStartsFollowing)
{
    CharacterMovement movement;
    // The only cell is the start, so there is no leg to walk and no arrival to report.
    movement.setPath(pathOf({{5, 5}}));
    EXPECT_FALSE(movement.following);
    EXPECT_FALSE(movement.followPath(flat, 10.0f));
    movement.setPath(pathOf({{5, 5}, {6, 5}}));
    EXPECT_TRUE(movement.following);
}

TEST(CharacterMovement, ArrivalSnapsToTheLastCellOnce)
{
    CharacterMovement movement;
    movement.place(flat, 5, 5, 90.0f);
    movement.setPath(pathOf({{5, 5}, {6, 5}, {7, 6}}));
    int arrivals = 0;
    int ticks = 0;
    // The way is about 241 units at 10 a call, so 200 calls are plenty; the limit only ends the
    // loop if the mover never arrives.
    for (; ticks < 200 && movement.following; ++ticks)
    {
        if (movement.followPath(flat, 10.0f))
        {
            ++arrivals;
            // Arrival counts from 20 units away, yet the position must be exactly the centre of
            // cell (7, 6), so the rest of the way is closed in the same call.
            EXPECT_FLOAT_EQ(movement.x, 750.0f);
            EXPECT_FLOAT_EQ(movement.y, 650.0f);
        }
    }
    EXPECT_EQ(arrivals, 1);
    EXPECT_LT(ticks, 200);
    EXPECT_EQ(movement.targetCellX, 7);
    EXPECT_EQ(movement.targetCellY, 6);
    // After the arrival a further call neither reports it again nor moves the character.
    EXPECT_FALSE(movement.followPath(flat, 10.0f));
    EXPECT_FLOAT_EQ(movement.x, 750.0f);

    // On the last quarter of the last leg, exactly 20 units from the end cell's centre is there.
    for (const float away : {20.0f, 20.1f})
    {
        CharacterMovement last;
        last.setPath(pathOf({{10, 10}, {11, 10}, {12, 10}}));
        // Step 1 is the leg from cell 1 to cell 2, the last of this path, and subStep 3 is its
        // fourth quarter.
        last.pathStep = 1;
        last.subStep = 3;
        last.x = 1250.0f;
        // x is already that of the end cell's centre, so the distance is just the offset in y.
        last.y = 1050.0f + away;
        EXPECT_EQ(last.followPath(flat, 1.0f), away <= 20.0f) << away;
        EXPECT_EQ(last.following, away > 20.0f) << away;
    }
}

TEST(CharacterMovement, AimPointsFollowTheSplineAndCountWithinTwentyUnits)
{
    // Passing cell 1 of the path (10, 10), (11, 10), (12, 11), (12, 12), (13, 12), the control points are the
    // centres of cells 0 to 3; the aim point of each quarter weighs them (-9, 111, 29, -3) / 128,
    // (-1, 9, 9, -1) / 16 and (-3, 29, 111, -9) / 128. A mover within 20 units of it, 20 included, counts the
    // quarter done.
    const std::pair<float, float> aims[] = {
        {1177.34375f, 1067.96875f}, {1206.25f, 1093.75f}, {1232.03125f, 1122.65625f}};
    // Quarter 3 is left out because finishing it ends the leg; after quarters 0 to 2 pathStep must
    // still be 1. The first aim's x, for example, is (-9 * 1050 + 111 * 1150 + 29 * 1250 - 3 *
    // 1250) / 128 = 1177.34375.
    for (std::int32_t quarter = 0; quarter < 3; ++quarter)
    {
        for (const float away : {19.9f, 20.0f, 20.1f})
        {
            CharacterMovement movement;
            movement.setPath(pathOf({{10, 10}, {11, 10}, {12, 11}, {12, 12}, {13, 12}}));
            movement.pathStep = 1;
            movement.subStep = quarter;
            movement.x = aims[quarter].first;
            movement.y = aims[quarter].second + away;
            EXPECT_FALSE(movement.followPath(flat, 1.0f));
            EXPECT_EQ(movement.subStep, away <= 20.0f ? quarter + 1 : quarter) << quarter << " at " << away;
            EXPECT_EQ(movement.pathStep, 1);
        }
    }
}

TEST(CharacterMovement, SmallTurnsGoHalfwayLargeOnesAtOnce)
{
    // From (10, 10) to (10, 5) the aim point lies straight towards -y: heading 0.
    struct Case
    {
        // A turn of 44 degrees is halved and one of 45 is made at once. The halving crosses zero
        // the short way: 316 is 44 short of 360, so it goes to 338.
        float heading;
        float expected;
    };
    for (const Case c :
         {Case{44.0f, 22.0f}, Case{316.0f, 338.0f}, Case{45.0f, 0.0f}, Case{180.0f, 0.0f}, Case{0.0f, 0.0f}})
    {
        CharacterMovement movement;
        movement.place(flat, 10, 10, c.heading);
        movement.setPath(pathOf({{10, 10}, {10, 5}}));
        movement.followPath(flat, 10.0f);
        EXPECT_NEAR(movement.heading, c.expected, 1e-3f) << c.heading;
        // Moved one step along the new heading.
        const float radians = movement.heading * 3.14159265f / 180.0f;
        // Heading 0 points to -y and 90 to +x, hence sine for x and minus cosine for y. The step
        // uses the heading after the turn: starting from 44, the mover goes along 22, to about
        // (1053.7, 1040.7).
        EXPECT_NEAR(movement.x, 1050.0f + 10.0f * std::sin(radians), 1e-3f);
        EXPECT_NEAR(movement.y, 1050.0f - 10.0f * std::cos(radians), 1e-3f);
    }
}

TEST(CharacterMovement, SlidesCoverTheirFactorOfWhatIsLeft)
{
    struct Case
    {
        float factor;
        // The share of the way left after 16 steps, (1 - factor) to the power 16: 0.8 gives 0.0281
        // and 0.93 gives 0.3131.
        float left;
    };
    for (const Case c : {Case{0.2f, 0.0281f}, Case{0.07f, 0.3131f}})
    {
        CharacterMovement movement;
        movement.place(flat, 10, 10, 0.0f);
        EXPECT_FALSE(movement.stepSlide(flat));
        movement.slideTo(12, 10, c.factor);
        for (int i = 0; i < 15; ++i)
        {
            EXPECT_FALSE(movement.stepSlide(flat));
        }
        // The sixteenth step is the last and the only one that returns true. It does not snap to
        // the target: with factor 0.2 about 5.6 of the 200 units remain.
        EXPECT_TRUE(movement.stepSlide(flat));
        EXPECT_NEAR((1250.0f - movement.x) / 200.0f, c.left, 5e-4f) << c.factor;
        EXPECT_FLOAT_EQ(movement.y, 1050.0f);
        const float x = movement.x;
        // A finished slide stays finished: the next call leaves x as it was.
        EXPECT_FALSE(movement.stepSlide(flat));
        EXPECT_EQ(movement.x, x);
    }
}

TEST(CharacterMovement, FacingAngleIsExactOnTheCardinals)
{
    struct Case
    {
        // Offsets as small as 0.00005 and 0.00009 count as zero, so these cases give exact angles
        // and are compared without tolerance. No offset at all gives 180.
        float dx;
        float dy;
        float angle;
    };
    for (const Case c : {Case{0.0f, -5.0f, 0.0f}, Case{0.00005f, 5.0f, 180.0f}, Case{0.0f, 0.0f, 180.0f},
                         Case{7.0f, 0.00009f, 90.0f}, Case{-7.0f, 0.0f, 270.0f}})
    {
        EXPECT_EQ(zq::facingAngle(100.0f, 100.0f, 100.0f + c.dx, 100.0f + c.dy), c.angle) << c.dx << " " << c.dy;
    }
    // The diagonals fix the sense of rotation: 0 is -y, 90 is +x, and angles on the -x side come
    // out between 180 and 360, not negative.
    EXPECT_NEAR(zq::facingAngle(0.0f, 0.0f, 1.0f, -1.0f), 45.0f, 1e-3f);
    EXPECT_NEAR(zq::facingAngle(0.0f, 0.0f, -1.0f, -1.0f), 315.0f, 1e-3f);
    EXPECT_NEAR(zq::facingAngle(0.0f, 0.0f, -1.0f, 1.0f), 225.0f, 1e-3f);
}

TEST(CharacterMovement, FootstepSounds)
{
    struct Case
    {
        int map;
        int tile;
        // Water matters in the map 7 cases, where it turns soil into swimming; on maps 0 and 3 the
        // same flag leaves the tile's sound as it is. Actions 30 and 31 give no sound, even in
        // water.
        bool water;
        int action;
        const char* sound;
    };
    for (const Case c : {
             Case{0, 0, false, 15, "Sound/pWalk(Grass).wav"},
             Case{0, 4, true, 15, "Sound/pWalk(Soil).wav"},
             Case{3, 0, true, 15, "Sound/pWalk(Grass).wav"},
             Case{2, 10, false, 15, "Sound/pWalk(Soil).wav"},
             Case{2, 3, false, 15, "Sound/pWalk(Soil).wav"},
             Case{2, 9, false, 15, "Sound/pWalk(Snow).wav"},
             Case{7, 0, true, 15, "Sound/pSwim.wav"},
             Case{7, 0, false, 15, "Sound/pWalk(Soil).wav"},
             Case{0, 0, false, 30, nullptr},
             Case{7, 0, true, 31, nullptr},
         })
    {
        const char* sound = zq::footstepSound(c.map, c.tile, c.water, c.action);
        if (c.sound == nullptr)
        {
            EXPECT_EQ(sound, nullptr);
        }
        else
        {
            ASSERT_NE(sound, nullptr);
            EXPECT_STREQ(sound, c.sound) << c.map << " " << c.tile;
        }
    }
}

TEST(CharacterMovement, FootstepTimerCountsTwoStepsPerCycle)
{
    zq::FootstepTimer timer;
    EXPECT_EQ(timer.update(15, 1.0f), 0);
    // A jump from 1.0 to 5.0 passes both step points, so both are reported in one call. At 5.5
    // they are already flagged and nothing is added.
    EXPECT_EQ(timer.update(15, 5.0f), 2);
    EXPECT_EQ(timer.update(15, 5.5f), 0);
    EXPECT_EQ(timer.update(15, 0.5f), 0); // the cycle restarts
    // The same two steps, now one at a time: the first is due by 2.0 and the second by 4.5.
    EXPECT_EQ(timer.update(15, 2.0f), 1);
    EXPECT_EQ(timer.update(15, 4.5f), 1);
    // The fall from 4.5 to 2.0 is no restart under this action: the flags stay set, which is why
    // 4.6 below is still silent.
    EXPECT_EQ(timer.update(1, 2.0f), 0);  // standing never steps
    EXPECT_EQ(timer.update(80, 4.6f), 0); // another action keeps the flags of the cycle
    EXPECT_EQ(timer.update(80, 1.0f), 0); // its restart clears them
    // With the flags cleared by the fall from 4.6 to 1.0, both steps are due again.
    EXPECT_EQ(timer.update(80, 4.6f), 2);
}

} // namespace
