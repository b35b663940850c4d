// Cloth on the kit body: building (raised sizes, the tapered edge, springs per preset, mesh cloths), the wind,
// the break limit, draw positions, grid quads on the recording backend, and steps without allocation.
#include "world/Cloth.hpp"

#include "graphics/BmdModel.hpp"
#include "graphics/Skeleton.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/AllocationCounter.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{

using zq::Cloth;
using zq::ClothFrame;
using zq::Vec3;

// Builds the kit body as BMD bytes and reads them back with readBmd, so the tests run on a parsed
// model. A failed parse is recorded with EXPECT, since ASSERT cannot be used in a function that
// returns a value, and value_or then hands back an empty model instead of reading an empty
// optional.
zq::BmdModel kitBody()
{
    std::optional<zq::BmdModel> parsed =
        zq::readBmd(zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitClothBody()), 10));
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(zq::BmdModel{});
}

// The tolerance applies to each axis on its own, not to the distance between the points, and a
// tolerance of 0 demands equal coordinates. EXPECT lets the axes report separately, with what
// naming the point in loops.
void expectNear(Vec3 got, Vec3 want, float tolerance, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Poses the kit body once per test and offers it as a ClothFrame at the origin. The frame only
// points into pose, so pose must not be resized or replaced while a frame, or a copy of one, is in
// use.
class ClothTest : public ::testing::Test
{
protected:
    // clothWind() is shared by the whole process, so it is reset here and again in the destructor.
    // Without that, a test that ticks the wind would change the steps of the tests that run after
    // it.
    ClothTest()
    {
        zq::clothWind().reset();
        skeleton.evaluate(zq::ActionFrame{}, zq::PoseOptions{}, pose);
        frame.bones = pose.data();
        frame.boneCount = static_cast<std::int32_t>(pose.size());
    }
    ~ClothTest() override { zq::clothWind().reset(); }

    // The copy keeps the same bones pointer, so only the owner's position changes; the pose stays
    // the fixture's.
    ClothFrame movedFrame(Vec3 by) const
    {
        ClothFrame moved = frame;
        moved.position = moved.position + by;
        return moved;
    }

    // Members are initialised in the order they are declared, and this order matters: skeleton is
    // made from body, and pose takes its size from skeleton. The constructor body then fills pose
    // before frame points at it.
    zq::BmdModel body = kitBody();
    zq::Skeleton skeleton{body};
    std::vector<zq::Matrix3x4> pose = std::vector<zq::Matrix3x4>(skeleton.boneCount());
    ClothFrame frame;
};

TEST_F(ClothTest, columnsAndRowsBelowTwoAreRaisedToTwo)
{
    zq::ClothSettings settings;
    settings.columns = 0;
    settings.rows = -3;
    settings.width = 10;
    settings.length = 10;
    const Cloth cloth(settings, frame);
    EXPECT_EQ(cloth.settings().columns, 2);
    EXPECT_EQ(cloth.settings().rows, 2);
    EXPECT_EQ(cloth.pointCount(), 4u);
    // Points run row by row from the top, so the first two flags are the pinned top row and the
    // last two the free bottom row.
    EXPECT_EQ(cloth.pinned(), (std::vector<std::uint8_t>{1, 1, 0, 0}));
    EXPECT_FLOAT_EQ(cloth.columnU(1), 1.0f);
    EXPECT_FLOAT_EQ(cloth.rowV(1), 0.99f);
}

TEST_F(ClothTest, aTaperedCapeIsPinnedAcrossSixTenthsOfItsWidthAndHangsFullWidthAtTheBottom)
{
    const std::unique_ptr<Cloth> cape = zq::makeHeroCape(frame);
    // This is a reference, so the checks after simulate() read the stepped positions through it,
    // while pinned and bottom are measured on the cloth as built. With ten columns, points 0 to 9
    // are the top row and 90 to 99 the bottom one.
    const auto& p = cape->positions();
    const float pinned = zq::length(p[9] - p[0]);
    const float bottom = zq::length(p[99] - p[90]);
    EXPECT_NEAR(pinned, 0.6f * 75.0f, 1e-3f);
    EXPECT_NEAR(bottom, 75.0f, 1e-3f);
    // Built, the pins sit at their local points turned by the layout (the facing, at the bone's place); the
    // first step carries them on bone 19, whose local z runs across: arched, the ends 10 units higher.
    expectNear(p[0], {0, 0, 150 - 22.5f}, 1e-3f, "left pin as built");
    ASSERT_TRUE(cape->simulate(frame, zq::clothWind()));
    expectNear(p[0], {-22.5f, 0, 150}, 1e-3f, "left pin");
    // The arch rises with the square of the distance from the middle. Column 5 lies 0.5 from the
    // centre at 4.5, which is 1/9 of the way to the end, so its height is 140 + 10/81, about
    // 140.12; at the end columns the full 10 is added, giving 150.
    EXPECT_NEAR(p[5].z, 150.0f - 10.0f + 10.0f * (1.0f / 9.0f) * (1.0f / 9.0f), 1e-3f) << "a middle pin";
    EXPECT_NEAR(zq::length(p[9] - p[0]), 45.0f, 1e-3f);
}

// One row of expected values per preset. verticalKind tells the two families apart: 6 for the
// capes and the second cloth, 2 for the streamers, whose grids have no diagonal springs.
struct PresetCase
{
    const char* name;
    // A std::function holds both the plain makers and the lambdas that fix the streamer's second
    // argument, so one table serves them all.
    std::function<std::unique_ptr<Cloth>(const ClothFrame&)> make;
    std::size_t points;
    std::size_t springs;
    std::uint8_t verticalKind;
    std::size_t spheres;
    std::int32_t front;
    std::int32_t back;
};

TEST_F(ClothTest, presetsBuildTheirGridsSpringsAndSpheres)
{
    // Not soft: columns x (rows - 1) vertical, (columns - 1) x rows horizontal, (columns - 1) x (rows - 1)
    // diagonal and (columns - 1) x (rows - 2) anti-diagonal springs. Soft: the first two kinds only.
    const PresetCase cases[] = {
        {"hero cape", zq::makeHeroCape, 100, 90 + 90 + 81 + 72, 6, 4, 0, 1},
        {"hero second cloth", zq::makeHeroSecondCloth, 75, 70 + 60 + 56 + 52, 6, 1, 6, 6},
        {"monster cape", zq::makeMonsterCape, 100, 90 + 90 + 81 + 72, 6, 3, 2, 2},
        {"streamer 0", [](const ClothFrame& f) { return zq::makeMonsterStreamer(f, 0); }, 75, 70 + 60, 2, 0, 3, 3},
        {"streamer 1", [](const ClothFrame& f) { return zq::makeMonsterStreamer(f, 1); }, 75, 70 + 60, 2, 0, 4, 4},
        {"narrow streamer", zq::makeMonsterNarrowStreamer, 60, 55 + 48, 2, 1, 5, 5},
    };
    // The counts follow from the grid sizes. The second hero cloth has 5 columns and 15 rows: 5 x
    // 14 = 70 vertical, 4 x 15 = 60 horizontal, 4 x 14 = 56 diagonal and 4 x 13 = 52 anti-diagonal
    // springs. The narrow streamer has 5 by 12: 5 x 11 = 55 and 4 x 12 = 48.
    for (const PresetCase& c : cases)
    {
        const std::unique_ptr<Cloth> cloth = c.make(frame);
        const auto columns = static_cast<std::int32_t>(cloth->settings().columns);
        EXPECT_EQ(cloth->pointCount(), c.points) << c.name;
        EXPECT_EQ(cloth->springs().size(), c.springs) << c.name;
        EXPECT_EQ(cloth->spheres().size(), c.spheres) << c.name;
        EXPECT_EQ(cloth->settings().textureFront, c.front) << c.name;
        EXPECT_EQ(cloth->settings().textureBack, c.back) << c.name;
        int pinnedCount = 0;
        for (std::uint8_t p : cloth->pinned())
        {
            // The flags are 0 or 1, so their sum is the number of pinned points.
            pinnedCount += p;
        }
        EXPECT_EQ(pinnedCount, columns) << c.name << ": the top row is pinned";

        for (const zq::ClothSpring& s : cloth->springs())
        {
            const std::int32_t rowA = s.a / columns;
            const std::int32_t rowB = s.b / columns;
            EXPECT_NEAR(s.minLength, 0.8f * s.restLength, 1e-4f) << c.name;
            // The direction of a spring is read from its two indices. With ten columns, 12-22 is
            // vertical, 12-13 is horizontal, and what is neither, such as 12-23, counts as
            // diagonal.
            if (s.b == s.a + columns)
            {
                EXPECT_EQ(s.kind, c.verticalKind) << c.name << " vertical " << s.a;
            }
            else if (s.b == s.a + 1)
            {
                EXPECT_EQ(s.kind, 3) << c.name << " horizontal " << s.a;
            }
            else
            {
                EXPECT_EQ(s.kind, 1) << c.name << " diagonal " << s.a << "-" << s.b;
                // Only an anti-diagonal has its second end in a higher row than its first.
                // Starting at row index 2 leaves rows - 2 rows of them, which is where 9 x 8 = 72
                // comes from for a cape of ten by ten.
                if (rowB < rowA)
                {
                    EXPECT_GE(rowA, 2) << c.name << ": anti-diagonals start at the third row";
                }
            }
        }
    }
}

TEST_F(ClothTest, gustWeightsFallWithGridDistanceAndSkipDistanceFive)
{
    // The array index is the distance. The weight drops from 6 to 3 over distances 0 to 4, is 0 at
    // 5, and is back at 6 from distance 6 on.
    const float expected[] = {6, 6, 5, 4, 3, 0, 6, 6, 6};
    for (std::int32_t d = 0; d < 9; ++d)
    {
        EXPECT_EQ(Cloth::gustWeight(d), expected[d]) << "distance " << d;
    }
}

TEST_F(ClothTest, aMeshClothFeelsNoWindAtGustDistanceFive)
{
    // Nine points: the gust index is ((ticks / 10) x 101) mod 9 and a mesh cloth's distance is that mod 10;
    // tick 70 gives 5 (weight 0), tick 0 gives 0 (weight 6).
    const zq::BmdMesh& mesh = body.meshes.at(0);
    // Each run has its own wind and a newly built cloth, so two runs differ only in the arguments
    // given. The positions are returned by value and so outlive the cloth.
    const auto run = [&](float factor, std::int32_t ticks)
    {
        zq::ClothWind wind;
        wind.factor = factor;
        wind.ticks = ticks;
        const std::unique_ptr<Cloth> cloth = zq::makeMonsterMeshCloth(mesh, frame);
        EXPECT_TRUE(cloth->simulate(frame, wind));
        return cloth->positions();
    };
    // At tick 70 the index is 7 x 101 = 707, and 707 mod 9 is 5. The weight of 0 cancels the
    // factor, so full wind and no wind must give exactly equal positions, not merely close ones.
    EXPECT_EQ(run(1.0f, 70), run(0.0f, 70));
    EXPECT_NE(run(1.0f, 0), run(0.0f, 0));
}

TEST_F(ClothTest, windFactorStaysWithinItsRangeAndEachTickDrawsFiveTimes)
{
    zq::ClothWind& wind = zq::clothWind();
    for (unsigned seed : {1u, 7u, 99u, 12345u})
    {
        wind.reset();
        std::mt19937 engine(seed);
        // low and high start at the opposite ends, so the first tick already replaces high, and
        // low follows as soon as the factor is under 1.
        float low = 1.0f;
        float high = -1.0f;
        for (int t = 0; t < 3000; ++t)
        {
            // Comparing engine states proves the number of draws whatever the values drawn were: a
            // copy advanced by exactly five must equal the engine that tick() used. An extra or
            // missing draw would shift all later numbers taken from the same engine.
            std::mt19937 expected = engine;
            expected.discard(5);
            wind.tick(engine);
            ASSERT_EQ(engine, expected) << "seed " << seed;
            ASSERT_GE(wind.factor, -0.2f) << "seed " << seed << " tick " << t;
            ASSERT_LE(wind.factor, 1.0f) << "seed " << seed << " tick " << t;
            low = std::min(low, wind.factor);
            high = std::max(high, wind.factor);
        }
        EXPECT_EQ(wind.ticks, 3000);
        EXPECT_LT(low, 0.3f) << "seed " << seed << ": the wind wanders";
        EXPECT_GT(high, 0.3f) << "seed " << seed;
    }

    // One tick by hand.
    wind.reset();
    std::mt19937 engine(5);
    std::mt19937 copy(5);
    float factor = 0.0f;
    for (int i = 0; i < 5; ++i)
    {
        // Each draw moves the factor by -0.1 to +0.099, and the clamp comes after each draw, not
        // once at the end. From -0.15, a step of -0.1 stops at -0.2 and a following +0.099 gives
        // -0.101; clamping only at the end would give -0.151.
        factor = std::clamp(factor + (static_cast<float>(copy() % 200u) - 100.0f) * 0.001f, -0.2f, 1.0f);
    }
    wind.tick(engine);
    EXPECT_FLOAT_EQ(wind.factor, factor);
    EXPECT_EQ(wind.ticks, 1);
}

TEST_F(ClothTest, aCorrectionSpringTakesBackHalfItsStretchAtEachEnd)
{
    // A 2 x 2 grid of 100 x 100 without bones: its bottom edge (points 2 and 3) is stretched from 100 to 120.
    // Point 2 has that one correction spring, so it moves 10 of the 20 towards point 3; its vertical spring
    // (90.6 long, within 80..100) leaves it there.
    zq::ClothSettings settings;
    settings.columns = 2;
    settings.rows = 2;
    settings.width = 100.0f;
    settings.length = 100.0f;
    const ClothFrame bare;
    Cloth cloth(settings, bare);
    cloth.placePoint(0, {-50, 20, 0});
    cloth.placePoint(1, {50, 20, 0});
    cloth.placePoint(2, {-50, 20, -90});
    cloth.placePoint(3, {70, 20, -90});
    ASSERT_TRUE(cloth.applyConstraints(bare));
    // Point 2 gives the plain result of one correction: 120 - 100 = 20 too long, half of it is 10,
    // so x goes from -50 to -40. Point 3 also ends the diagonal from point 0, so its final place
    // mixes several corrections.
    expectNear(cloth.positions()[2], {-40, 20, -90}, 1e-3f, "point 2");
}

TEST_F(ClothTest, aHardSpringHoldsAtExactlyTwentyTimesItsRestAndBreaksJustAbove)
{
    // A 2 x 2 cloth on the identity root bone: pins at (0, 0, -3) and (0, 0, 3); the vertical springs rest at 4.
    zq::ClothSettings settings;
    settings.bone = 0;
    settings.width = 6;
    settings.length = 4;
    // Each case gets its own cloth, because applyConstraints() moves the points. The rest length
    // is checked here since the distances below, 80 and 80.01, only mean 20 times the rest if it
    // is 4.
    const auto build = [&]
    {
        Cloth cloth(settings, frame);
        EXPECT_FLOAT_EQ(cloth.springs()[0].restLength, 4.0f);
        return cloth;
    };
    const Vec3 pin0{0, 0, -3};
    const Vec3 pin1{0, 0, 3};

    Cloth holds = build();
    expectNear(holds.positions()[0], pin0, 0, "pin 0");
    // The bottom row 80 units out along y: the bottom spring is at its rest, the diagonal pulls point 3 in.
    holds.placePoint(2, pin0 + Vec3{0, 80, 0});
    holds.placePoint(3, pin1 + Vec3{0, 80, 0});
    EXPECT_TRUE(holds.applyConstraints(frame));
    // The length is measured from the pin's fixed place, so point 2 covers the whole 76 units
    // itself; a pinned end takes no share of the correction.
    EXPECT_NEAR(zq::length(holds.positions()[2] - pin0), 4.0f, 1e-4f) << "pulled back to its rest";

    Cloth breaks = build();
    // One hundredth over 80 is enough for applyConstraints() to return false, while exactly 80
    // above still held, so the limit itself is allowed.
    breaks.placePoint(2, pin0 + Vec3{0, 80.01f, 0});
    breaks.placePoint(3, pin1 + Vec3{0, 80, 0});
    EXPECT_FALSE(breaks.applyConstraints(frame));
}

TEST_F(ClothTest, aClothTornAwayByAJumpOfItsOwnerBreaksAndARebuiltOneSteps)
{
    std::unique_ptr<Cloth> cape = zq::makeHeroCape(frame);
    ASSERT_TRUE(cape->simulate(frame, zq::clothWind()));
    // The pins follow the frame at once but the free points are still near the old place, so the
    // springs between them are stretched past the break limit and simulate() returns false.
    const ClothFrame far = movedFrame({5000, 0, 0});
    EXPECT_FALSE(cape->simulate(far, zq::clothWind()));

    // The owner drops it and builds a fresh one on its next tick.
    cape = zq::makeHeroCape(far);
    for (int t = 0; t < 5; ++t)
    {
        EXPECT_TRUE(cape->simulate(far, zq::clothWind())) << t;
    }
    // Point 50 is in the sixth row, well away from the pins. Its place near x 5000 shows that the
    // new cloth was built around the moved frame.
    EXPECT_GT(cape->positions()[50].x, 4900.0f);
}

TEST_F(ClothTest, withoutWindACapeSettlesBelowItsPinsAndWindBlowsItDownwind)
{
    std::unique_ptr<Cloth> still = zq::makeHeroCape(frame);
    std::unique_ptr<Cloth> blown = zq::makeHeroCape(frame);
    zq::ClothWind calm;
    zq::ClothWind gale;
    // A factor of 1 is the upper end of the range that tick() keeps to.
    gale.factor = 1.0f;
    for (int t = 0; t < 50; ++t)
    {
        ASSERT_TRUE(still->simulate(frame, calm)) << t;
        ASSERT_TRUE(blown->simulate(frame, gale)) << t;
        // The ticks are advanced by hand because tick() would also change the factor, which must
        // stay at 0 and 1 for the two capes to be compared.
        ++calm.ticks;
        ++gale.ticks;
    }
    EXPECT_FLOAT_EQ(still->wind(), 0.0f);
    EXPECT_FLOAT_EQ(blown->wind(), 1.0f);
    float stillY = 0.0f;
    float blownY = 0.0f;
    // Points 0 to 9 are the pins, so the loop covers the 90 free points, and the sums are divided
    // by 90 below to compare averages.
    for (std::size_t i = 10; i < 100; ++i)
    {
        EXPECT_LT(still->positions()[i].z, 145.0f) << "point " << i << " hangs below the pins";
        EXPECT_LT(std::fabs(still->positions()[i].x), 45.0f) << "point " << i;
        stillY += still->positions()[i].y;
        blownY += blown->positions()[i].y;
    }
    // Facing 0 the owner looks along -y; a wind of 1 blows along +y.
    EXPECT_GT(blownY / 90.0f, stillY / 90.0f + 5.0f);
    EXPECT_LT(still->positions()[95].z, 80.0f) << "the bottom edge hangs low";
}

TEST_F(ClothTest, gridDrawPositionsBlendTheLastTicksOffsetsOnTheDrawnPins)
{
    std::unique_ptr<Cloth> cape = zq::makeHeroCape(frame);
    ASSERT_TRUE(cape->simulate(frame, zq::clothWind()));
    // A copy is needed, since the next simulate() changes the cloth's own positions. before and
    // after are the two ends that alpha blends between.
    const std::vector<Vec3> before = cape->positions();
    ASSERT_TRUE(cape->simulate(frame, zq::clothWind()));
    const std::vector<Vec3> after = cape->positions();

    // The drawn frame is not the one the cloth was stepped with: the pins must come from the frame
    // being drawn and only the offsets from the simulation, so the cloth stays attached to a body
    // drawn between ticks.
    const ClothFrame drawn = movedFrame({100, -40, 5});
    std::vector<Vec3> out;
    for (float alpha : {0.0f, 1.0f})
    {
        cape->drawPositions(drawn, alpha, out);
        ASSERT_EQ(out.size(), 100u);
        for (std::size_t k = 0; k < 100; ++k)
        {
            // Each point hangs from the pin of its own column: point 37 is drawn at pin 7 plus the
            // offset of 37 from 7. For the top row the offset is zero, which leaves exactly the
            // pin on its bone.
            const std::size_t j = k % 10;
            const Vec3 pin = Cloth::bonePoint(drawn, 19, cape->pinLocalPoint(static_cast<std::int32_t>(j)));
            const Vec3 offset = alpha == 0.0f ? before[k] - before[j] : after[k] - after[j];
            expectNear(out[k], pin + offset, 1e-3f, "alpha " + std::to_string(alpha) + " point " + std::to_string(k));
        }
    }
}

TEST_F(ClothTest, meshClothPinsBone18AndSetsSpringKindsByHowFarTheyRunAcross)
{
    const zq::BmdMesh& mesh = body.meshes.at(0);
    const std::unique_ptr<Cloth> cloth = zq::makeMonsterMeshCloth(mesh, frame);
    ASSERT_NE(cloth, nullptr);
    EXPECT_TRUE(cloth->meshBased());
    EXPECT_EQ(cloth->settings().bone, 18);
    EXPECT_EQ(cloth->settings().flags, zq::ClothHeavy);
    EXPECT_EQ(cloth->spheres().size(), 2u);
    EXPECT_EQ(cloth->pinned(), (std::vector<std::uint8_t>{1, 1, 1, 0, 0, 0, 0, 0, 0}));
    for (std::size_t v = 0; v < 9; ++v)
    {
        // The vertices form three rows of three: vertex 7 is column 1, row 2, and so lies at (0,
        // 10, 70).
        const Vec3 want{-20.0f + 20.0f * static_cast<float>(v % 3), 10.0f, 130.0f - 30.0f * static_cast<float>(v / 3)};
        expectNear(cloth->positions()[v], want, 1e-3f, "vertex " + std::to_string(v));
    }

    // Eight triangles, three springs each: the edges straight down (no change in x) are hard, the rest not.
    ASSERT_EQ(cloth->springs().size(), 24u);
    for (const zq::ClothSpring& s : cloth->springs())
    {
        // Two vertices in the same column have the same remainder by 3: 1-4 is a hard spring of
        // kind 6, while 0-1 and 0-4 are of kind 3.
        const bool down = s.a % 3 == s.b % 3;
        EXPECT_EQ(s.kind, down ? 6 : 3) << s.a << "-" << s.b;
        // Mesh springs may shrink to half of their rest length, where the grid presets stop at 0.8
        // of it.
        EXPECT_NEAR(s.minLength, 0.5f * s.restLength, 1e-4f);
    }
    // Rest offsets from the centroid of the pinned row (-0, 10, 130).
    expectNear(cloth->restOffsets()[7], {0, 0, -60}, 1e-3f, "rest offset of the bottom middle");

    zq::BmdMesh broken = mesh;
    zq::BmdTriangle bad;
    bad.vertex[0] = 0;
    bad.vertex[1] = 1;
    // Index 99 lies beyond the nine vertices. The whole triangle is left out: its valid edge 0-1
    // adds no spring either, so the count stays at 24.
    bad.vertex[2] = 99;
    broken.triangles.push_back(bad);
    EXPECT_EQ(zq::makeMonsterMeshCloth(broken, frame)->springs().size(), 24u) << "a bad triangle adds none";

    // A mesh without vertices yields a null pointer instead of an empty cloth, so callers must
    // check the result before use.
    EXPECT_EQ(zq::makeMonsterMeshCloth(zq::BmdMesh{}, frame), nullptr);
}

TEST_F(ClothTest, meshDrawPositionsCarryPinsOnTheirBonesAndBlendTheOthers)
{
    const std::unique_ptr<Cloth> cloth = zq::makeMonsterMeshCloth(body.meshes.at(0), frame);
    ASSERT_TRUE(cloth->simulate(frame, zq::clothWind()));
    const std::vector<Vec3> p = cloth->positions();
    const std::vector<Vec3> rest = cloth->restOffsets();
    const Vec3 centroid = (p[0] + p[1] + p[2]) * (1.0f / 3.0f);

    const ClothFrame drawn = movedFrame({0, 50, 0});
    std::vector<Vec3> out;
    for (float alpha : {0.0f, 0.5f, 1.0f})
    {
        cloth->drawPositions(drawn, alpha, out);
        ASSERT_EQ(out.size(), 9u);
        const Vec3 drawnCentroid = (out[0] + out[1] + out[2]) * (1.0f / 3.0f);
        expectNear(drawnCentroid, centroid + Vec3{0, 50, 0}, 1e-3f, "pins follow the drawn frame");
        for (std::size_t v = 3; v < 9; ++v)
        {
            // Here alpha blends from the rest shape to the simulated offset, not between two ticks
            // as a grid cloth does. If a vertex rests 60 below the centroid and the step left it
            // 50 below, alpha 0.5 draws it 55 below.
            const Vec3 want = drawnCentroid + rest[v] + (p[v] - centroid - rest[v]) * alpha;
            expectNear(out[v], want, 1e-3f, "alpha " + std::to_string(alpha) + " vertex " + std::to_string(v));
        }
    }
}

TEST_F(ClothTest, gridQuadsGoFrontThenBackWithTheirSlotsAndNothingForMeshesOrWrongSizes)
{
    zq::test::DummyGraphics g(
        [](const std::filesystem::path& root)
        {
            for (const char* name : {"Player/Robe01.OZJ", "Player/Robe02.OZJ"})
            {
                zq::test::writeFile(root / name, zq::testkit::solidOzj(4, 90, 90, 90));
            }
        });
    const zq::PlayerModels models(nullptr, *g.cache, nullptr);
    zq::SpriteBatch batch(4096, true, "cloth test");

    const std::unique_ptr<Cloth> cape = zq::makeHeroCape(frame);
    std::vector<Vec3> positions;
    cape->drawPositions(frame, 1.0f, positions);
    zq::drawClothGrid(batch, *cape, positions, models);
    ASSERT_EQ(batch.quadCount(), 2 * 81);
    // Two runs for 162 quads mean that all front quads come before all back quads; alternating
    // them cell by cell would change the texture at each quad and split the runs.
    ASSERT_EQ(batch.runs().size(), 2u);
    EXPECT_EQ(batch.runs()[0].texture, models.clothTexture(0));
    EXPECT_EQ(batch.runs()[1].texture, models.clothTexture(1));
    EXPECT_NE(models.clothTexture(0), models.clothTexture(1));
    for (const zq::SpriteBatch::Run& run : batch.runs())
    {
        EXPECT_EQ(run.blend, 1);
        EXPECT_EQ(run.samplerKind, 0);
        EXPECT_FALSE(run.alphaTest);
        EXPECT_FALSE(run.depthWrite);
    }
    // Cell (row 1, column 2): point 12 at its top left.
    const auto vertex = [&](int quad, int corner)
    { return batch.vertices()[static_cast<std::size_t>(quad * 4 + corner)]; };
    const auto expectCorner = [&](int quad, int corner, int point)
    {
        const zq::SpriteVertex v = vertex(quad, corner);
        const Vec3 p = positions[static_cast<std::size_t>(point)];
        EXPECT_EQ((Vec3{v.x, v.y, v.z}), p) << "quad " << quad << " corner " << corner;
        EXPECT_FLOAT_EQ(v.u, cape->columnU(point % 10));
        EXPECT_FLOAT_EQ(v.v, cape->rowV(point / 10));
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    };
    // Each row has nine cells, so this cell is quad 11 in the front pass and quad 81 + 11 = 92 in
    // the back pass, with four vertices per quad.
    const int front = 1 * 9 + 2;
    const int back = 81 + front;
    const int frontOrder[4] = {12, 13, 23, 22};
    // The back starts at the same corner but goes round the other way, so the two sides have
    // opposite winding.
    const int backOrder[4] = {12, 22, 23, 13};
    for (int c = 0; c < 4; ++c)
    {
        expectCorner(front, c, frontOrder[c]);
        expectCorner(back, c, backOrder[c]);
    }
    // Quad 80 is the last front cell, and its corner 2 is the grid's last point, 99, in row 9.
    EXPECT_FLOAT_EQ(vertex(80, 2).v, 0.99f) << "the last row's v stops short of 1";

    // Slots 5 and 6 draw unblended; the clamped flag sets the sampler and both quad flags.
    batch.clear();
    const std::unique_ptr<Cloth> second = zq::makeHeroSecondCloth(frame);
    second->drawPositions(frame, 1.0f, positions);
    zq::drawClothGrid(batch, *second, positions, models);
    ASSERT_FALSE(batch.runs().empty());
    EXPECT_EQ(batch.runs()[0].texture, models.clothTexture(6));
    EXPECT_EQ(batch.runs()[0].blend, 0);
    EXPECT_EQ(batch.runs()[0].samplerKind, 1);
    EXPECT_TRUE(batch.runs()[0].alphaTest);
    EXPECT_TRUE(batch.runs()[0].depthWrite);

    batch.clear();
    // Drops one of the 75 positions, so the list no longer matches the cloth's point count.
    positions.pop_back();
    zq::drawClothGrid(batch, *second, positions, models);
    EXPECT_EQ(batch.quadCount(), 0) << "a list of the wrong size";
    const std::unique_ptr<Cloth> mesh = zq::makeMonsterMeshCloth(body.meshes.at(0), frame);
    // This list does have the right size for the mesh cloth, so the count of 0 comes from its
    // being a mesh cloth and not from the size check.
    mesh->drawPositions(frame, 1.0f, positions);
    zq::drawClothGrid(batch, *mesh, positions, models);
    EXPECT_EQ(batch.quadCount(), 0) << "a mesh cloth";
}

TEST_F(ClothTest, aStepAndItsDrawPositionsAllocateNothing)
{
    std::vector<std::unique_ptr<Cloth>> cloths;
    cloths.push_back(zq::makeHeroCape(frame));
    cloths.push_back(zq::makeHeroSecondCloth(frame));
    cloths.push_back(zq::makeMonsterCape(frame));
    cloths.push_back(zq::makeMonsterStreamer(frame, 1));
    cloths.push_back(zq::makeMonsterNarrowStreamer(frame));
    cloths.push_back(zq::makeMonsterMeshCloth(body.meshes.at(0), frame));
    zq::ClothWind wind;
    wind.factor = 0.6f;
    wind.ticks = 37;
    // Sized for the largest cloth, 100 points. A vector keeps its capacity when it shrinks, so the
    // smaller cloths can reuse the storage; an empty list would have to allocate on the first
    // draw.
    std::vector<Vec3> out(100);
    for (const std::unique_ptr<Cloth>& cloth : cloths)
    {
        // Read after the cloths are built, since building them allocates; only simulate() and
        // drawPositions() fall between the two readings.
        const std::size_t before = zq::test::allocationsOnThisThread();
        for (int t = 0; t < 3; ++t)
        {
            EXPECT_TRUE(cloth->simulate(frame, wind));
            cloth->drawPositions(frame, 0.5f, out);
        }
        EXPECT_EQ(zq::test::allocationsOnThisThread(), before) << "cloth of " << cloth->pointCount() << " points";
    }
}

} // namespace
