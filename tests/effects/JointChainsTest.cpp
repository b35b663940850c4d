/*
 * Checks how a chain between two points becomes textured ribbon quads, by reading the batch's
 * vertices and runs on the CPU instead of rendering a frame. Chains are built by hand and go
 * through drawJointChains, while buildChainQuads and addRibbonSegment are also called directly to
 * test the jitter and the clipping apart from the rest. Two numbers recur: a chain has ten
 * cross-sections, hence nine segments, and two ribbons over these give at most 18 quads. Clipping
 * cuts away the parts whose u lies outside 0 to 1, so a clipped chain can give fewer.
 */
#include "effects/JointChains.hpp"

#include "effects/Joints.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/world/FakeTextures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zq
{
namespace
{

// The fakes make the textures that the pointers in textures refer to, so both live together in the
// rig. Three slots are filled, which is enough for the chain types drawn here.
struct ChainRig
{
    test::FakeTextures fakes;
    JointTextures textures;
    SpriteBatch batch{4096, true, "effects"};

    ChainRig()
    {
        textures.thunder = fakes.make(16, 16);
        textures.spirit = fakes.make(16, 16);
        textures.flare02 = fakes.make(16, 16);
    }
};

JointChain chain(int type, int subtype, Vec3 start, Vec3 end, std::uint32_t seed = 0)
{
    JointChain c;
    c.type = type;
    c.subtype = subtype;
    c.start = start;
    c.end = end;
    c.width = 10.0f;
    c.seed = seed;
    return c;
}

TEST(JointChains, EmptyDegenerateAndAxisAlignedChainsDrawWithoutFailing)
{
    ChainRig rig;
    drawJointChains(rig.batch, rig.textures, 0.0f, {});
    EXPECT_EQ(rig.batch.quadCount(), 0);

    // A chain whose start equals its end has no direction, so building its cross-sections could
    // divide by a zero length. The finite checks below would catch the resulting NaN, which a quad
    // count alone would miss.
    const Vec3 p{5.0f, 5.0f, 5.0f};
    for (const JointChain& c :
         {chain(1, 4, p, p), chain(1, 4, Vec3{}, Vec3{100.0f, 0.0f, 0.0f}), chain(0, 10, p, p, 3), chain(6, 4, p, p)})
    {
        // The rig is shared by the four chains, so without this the limit of 18 would apply to
        // their sum.
        rig.batch.clear();
        drawJointChains(rig.batch, rig.textures, 250.0f, {c});
        EXPECT_GT(rig.batch.quadCount(), 0) << c.type;
        EXPECT_LE(rig.batch.quadCount(), 18) << c.type;
        for (const SpriteVertex& v : rig.batch.vertices())
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.u));
    }
}

TEST(JointChains, CracklingJitterIsSeededAndSeedZeroIsOne)
{
    const JointChain a = chain(0, 10, Vec3{}, Vec3{0.0f, 0.0f, 100.0f}, 0);
    const JointChain b = chain(0, 10, Vec3{}, Vec3{0.0f, 0.0f, 100.0f}, 1);
    const auto qa = buildChainQuads(a);
    const auto qb = buildChainQuads(b);
    // Guards the comparisons in the loop, which would also hold if neither chain were jittered at
    // all.
    bool moved = false;
    for (std::size_t i = 0; i < qa.size(); ++i)
        for (std::size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(qa[i].points[k].x, qb[i].points[k].x);
            EXPECT_EQ(qa[i].points[k].y, qb[i].points[k].y);
            // z is never jittered: the centres step by a tenth of the chain, listed from the end.
            const float centreZ = (qa[i].points[2].z + qa[i].points[3].z) * 0.5f;
            // For the chain of length 100 the centres run from z = 90 at index 0 down to z = 0 at
            // index 9.
            EXPECT_FLOAT_EQ(centreZ, 10.0f * static_cast<float>(9 - i));
            moved = moved || qa[i].points[0].y != 0.0f;
        }
    EXPECT_TRUE(moved);
    // p0 (listed last) is never jittered.
    EXPECT_FLOAT_EQ(qa[9].points[2].x, 0.0f);
    EXPECT_FLOAT_EQ(qa[9].points[2].y, 0.0f);
    // Building the same chain again gives the same jitter, so no random state carries over between
    // calls.
    EXPECT_EQ(buildChainQuads(a)[3].points[0].x, qa[3].points[0].x);
}

TEST(JointChains, ClippingDropsOutsideSegmentsAndCutsExactlyAtOne)
{
    ChainRig rig;
    SpriteQuad tmpl;
    const std::array<std::uint8_t, 4> colour{77, 77, 255, 255};
    // The segment's two ends, each as a pair of edge points: a at x = 0 and b at x = 10.
    const std::array<Vec3, 2> a{Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 10.0f}};
    const std::array<Vec3, 2> b{Vec3{10.0f, 0.0f, 0.0f}, Vec3{10.0f, 0.0f, 10.0f}};

    // Three ranges wholly outside: above 1, below 0, and one whose ends are equal, where working
    // out a cut would divide by a zero difference in u.
    addRibbonSegment(rig.batch, tmpl, colour, a, b, 1.0f, 1.5f, 1.2f, true);
    addRibbonSegment(rig.batch, tmpl, colour, a, b, 1.0f, -0.5f, -0.1f, true);
    addRibbonSegment(rig.batch, tmpl, colour, a, b, 1.0f, 2.0f, 2.0f, true);
    EXPECT_EQ(rig.batch.quadCount(), 0);

    // Here u falls from 1.5 to 0.5 over ten units, so it reaches 1 after (1.5 - 1) / (1.5 - 0.5) =
    // half the way. The near edge moves to x = 5 and the far edge stays at x = 10.
    addRibbonSegment(rig.batch, tmpl, colour, a, b, 1.0f, 1.5f, 0.5f, true);
    ASSERT_EQ(rig.batch.quadCount(), 1);
    const auto& v = rig.batch.vertices();
    EXPECT_FLOAT_EQ(v[0].u, 1.0f);
    EXPECT_FLOAT_EQ(v[0].x, 5.0f);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f);
    EXPECT_FLOAT_EQ(v[1].v, 0.0f);
    EXPECT_FLOAT_EQ(v[3].u, 0.5f);
    EXPECT_FLOAT_EQ(v[3].x, 10.0f);

    // Unclipped, the same segment keeps its whole range.
    addRibbonSegment(rig.batch, tmpl, colour, a, b, 1.0f, 1.5f, 0.5f, false);
    // The batch was not cleared and a quad has four vertices, so index 4 is the first vertex of
    // this second quad.
    EXPECT_FLOAT_EQ(rig.batch.vertices()[4].u, 1.5f);
    EXPECT_FLOAT_EQ(rig.batch.vertices()[4].x, 0.0f);
}

TEST(JointChains, DarkStrandIsUnclippedFromEndToStart)
{
    ChainRig rig;
    // The time is deliberately uneven: u still runs from exactly 1 to 0, so this type does not
    // scroll.
    drawJointChains(rig.batch, rig.textures, 999.0f, {chain(6, 4, Vec3{}, Vec3{0.0f, 100.0f, 0.0f})});
    ASSERT_EQ(rig.batch.quadCount(), 18);
    const auto& v = rig.batch.vertices();
    EXPECT_FLOAT_EQ(v[0].u, 1.0f);
    EXPECT_FLOAT_EQ(v[0].y, 100.0f);
    EXPECT_FLOAT_EQ(v.back().u, 0.0f);
    // Nine segments of ten units cover 90 of the 100, so the strand stops at y = 10, short of the
    // start.
    EXPECT_FLOAT_EQ(v.back().y, 10.0f);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    ASSERT_EQ(rig.batch.runs().size(), 1u);
    EXPECT_EQ(rig.batch.runs()[0].blend, 3);
    EXPECT_EQ(rig.batch.runs()[0].texture, rig.textures.flare02);
}

TEST(JointChains, LightningShowsAboutHalfItsLengthInBlue)
{
    ChainRig rig;
    drawJointChains(rig.batch, rig.textures, 0.0f, {chain(0, 14, Vec3{}, Vec3{0.0f, 90.0f, 0.0f})});
    // At time 0 both ribbons run u from 2 to 0: the half with u above 1 is cut away.
    EXPECT_LT(rig.batch.quadCount(), 18);
    // With nine equal steps from 2 to 0, the first four segments lie above 1 and the fifth is cut,
    // leaving five for each ribbon, about ten quads in all. The bounds allow some slack around
    // that.
    EXPECT_GE(rig.batch.quadCount(), 8);
    for (const SpriteVertex& v : rig.batch.vertices())
    {
        // The small tolerance covers rounding where a segment is cut at u = 1.
        EXPECT_LE(v.u, 1.0f + 1e-5f);
        EXPECT_EQ(v.colour, packColour(77, 77, 255, 255));
    }
}

} // namespace
} // namespace zq
