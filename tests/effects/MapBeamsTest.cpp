/*
 * Steps lists of beams by hand and checks their slots, growth, fading and the quads they draw. A
 * test adds beams to a list, moves them on with tickMapBeams, which asks a lookup where the owning
 * creature is, and then passes the list to drawMapBeams and reads the vertices back from the
 * batch. The list carries the state from step to step, so the number of ticks before a check
 * matters. Random engines are seeded or scripted to keep results repeatable. The angle and
 * direction helpers are checked by numbers alone.
 */
#include "effects/MapBeams.hpp"

#include "ScriptedEngine.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/world/FakeTextures.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

namespace zq
{
namespace
{

// What a beam step and a draw need. A test moves or removes a creature by editing the creatures
// map, whose keys are the owner numbers given when a beam is added.
struct BeamRig
{
    test::FakeTextures fakes;
    MapBeamTextures textures{fakes.make(8, 8), fakes.make(8, 8), fakes.make(8, 8)};
    SpriteBatch batch{4096, true, "beams"};
    std::mt19937 engine{7};
    MapBeamList list;
    std::map<int, Vec3> creatures;

    void tick(int counter = 0)
    {
        tickMapBeams(
            list,
            [this](int slot) -> std::optional<Vec3>
            {
                // An owner missing from the map answers nullopt, and the step then removes its
                // trail.
                const auto it = creatures.find(slot);
                return it == creatures.end() ? std::nullopt : std::optional<Vec3>(it->second);
            },
            counter, engine);
    }
};

// Unpacks one 8-bit channel to 0..1. Packing rounds, so 0.7 comes back as 178/255 or 179/255,
// about 0.002 off; callers compare with a tolerance of 0.003.
float channel(std::uint32_t colour, int shift)
{
    return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f;
}

TEST(MapBeams, SlotsRunOutAtFiveHundredAndFreedSlotsComeBack)
{
    MapBeamList list;
    for (int i = 0; i < 500; ++i)
    {
        MapBeam* beam = addCreatureTrail(list, i, Vec3{});
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(beam->slot, i);
    }
    // Slots 0 to 499 are taken, so a further add must answer null and leave the list at 500.
    EXPECT_EQ(addMapBeam(list, MapBeamType::ObjectBolt, Vec3{}, Vec3{}, 10.0f), nullptr);
    std::mt19937 engine(1);
    EXPECT_EQ(addSkyBolt(list, Vec3{}, Vec3{}, 10.0f, engine), nullptr);
    EXPECT_EQ(list.size(), 500u);

    // Slots were handed out in list order, so index 123 holds slot 123 and erasing it frees just
    // that number.
    list.erase(list.begin() + 123);
    const MapBeam* beam = addSpiritChain(list, 9, Vec3{1.0f, 2.0f, 3.0f});
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->slot, 123);
    EXPECT_EQ(beam->aim, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(beam->sections.size(), 1u);
}

TEST(MapBeams, ANewBeamTakesTheLowestFreeSlotFarFromFull)
{
    // Six trails; the creatures of slots 1 and 4 leave, and the step removes their trails from mid-list.
    BeamRig rig;
    for (int i = 0; i < 6; ++i)
    {
        addCreatureTrail(rig.list, i, Vec3{});
        if (i != 1 && i != 4)
            rig.creatures[i] = Vec3{};
    }
    rig.tick();
    ASSERT_EQ(rig.list.size(), 4u);
    // Slots 0, 2, 3 and 5 remain, so new beams fill the gaps 1 and 4 before going on to 6. Using
    // the list size as the next slot would hand out 4 first.
    for (const int expected : {1, 4, 6})
    {
        const MapBeam* beam = addMapBeam(rig.list, MapBeamType::ObjectBolt, Vec3{}, Vec3{}, 10.0f);
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(beam->slot, expected);
    }
}

TEST(MapBeams, SingleSectionDrawsNothingAndLostCreatureEndsTrail)
{
    BeamRig rig;
    rig.creatures[4] = Vec3{100.0f, 0.0f, 0.0f};
    addCreatureTrail(rig.list, 4, Vec3{});
    // A new trail has one section, and a segment needs two, so there is nothing to draw yet.
    drawMapBeams(rig.list, rig.batch, rig.textures, 0.0f, 1.0f);
    EXPECT_EQ(rig.batch.quadCount(), 0);

    rig.tick();
    drawMapBeams(rig.list, rig.batch, rig.textures, 0.0f, 1.0f);
    // The step added a second section: one segment, drawn as two ribbons of one quad each.
    EXPECT_EQ(rig.batch.quadCount(), 2);
    ASSERT_FALSE(rig.batch.runs().empty());
    EXPECT_EQ(rig.batch.runs()[0].texture, rig.textures.laser);
    EXPECT_EQ(rig.batch.runs()[0].blend, 2);
    EXPECT_EQ(rig.batch.runs()[0].samplerKind, 1);

    rig.creatures.clear();
    rig.tick();
    EXPECT_TRUE(rig.list.empty());
}

TEST(MapBeams, SkyBoltFadesFromTheFarEndAndEndsAfterTwentyOneSteps)
{
    BeamRig rig;
    ASSERT_NE(addSkyBolt(rig.list, Vec3{0.0f, 0.0f, 3000.0f}, Vec3{500.0f, 500.0f, 0.0f}, 40.0f, rig.engine), nullptr);
    for (int step = 0; step < 6; ++step)
    {
        rig.tick();
    }
    ASSERT_EQ(rig.list.size(), 1u);
    // The z of the colour works as a fade front counted in segments. At 39.88, segments 0 to 38
    // show 0.7, segment 39 shows the fraction 0.88, and 40 to 48 are black.
    EXPECT_NEAR(rig.list[0].colour.z, 39.88f, 1e-4f);
    ASSERT_EQ(rig.list[0].sections.size(), 50u);

    drawMapBeams(rig.list, rig.batch, rig.textures, 1234.0f, 1.0f);
    ASSERT_EQ(rig.batch.quadCount(), 2 * 49);
    for (int i = 0; i < 49; ++i)
    {
        const float expected = i < 39 ? 0.7f : (i == 39 ? 0.88f : 0.0f);
        for (int ribbon = 0; ribbon < 2; ++ribbon)
        {
            // Quads come in pairs per segment with four vertices each: segment 3, ribbon 1 is quad
            // 7, whose first vertex is 28.
            const std::uint32_t colour = rig.batch.vertices()[static_cast<std::size_t>((2 * i + ribbon) * 4)].colour;
            EXPECT_NEAR(channel(colour, 0), expected, 0.003f) << "segment " << i;
            EXPECT_NEAR(channel(colour, 16), expected, 0.003f) << "segment " << i;
            EXPECT_EQ(colour >> 24, 255u);
        }
    }
    // Bolt textures scroll: the first ribbon of segment 0 starts at 2 x 49/49 - 0.234.
    EXPECT_NEAR(rig.batch.vertices()[0].u, 2.0f - 0.234f, 1e-5f);
    // Vertex 4 opens the second ribbon, which scrolls the opposite way. The offset 0.234 is what
    // the time 1234 has beyond a full 1000, divided by 1000.
    EXPECT_NEAR(rig.batch.vertices()[4].u, 2.0f + 0.234f, 1e-5f);

    // Fourteen more steps make twenty; the bolt must outlive these and go on the next one.
    for (int step = 6; step < 20; ++step)
    {
        rig.tick();
    }
    EXPECT_EQ(rig.list.size(), 1u);
    rig.tick();
    EXPECT_TRUE(rig.list.empty());
}

TEST(MapBeams, TrailInterpolatesFromWhereItLayIncludingDroppedEnd)
{
    BeamRig rig;
    rig.creatures[1] = Vec3{};
    MapBeam* trail = addCreatureTrail(rig.list, 1, Vec3{});
    // With a cap of three, the third tick pushes out the starting section at x 0.
    trail->maxSections = 3;
    for (int step = 1; step <= 3; ++step)
    {
        rig.creatures[1] = Vec3{10.0f * static_cast<float>(step), 0.0f, 0.0f};
        rig.tick();
    }
    // Before: centres 30, 20, 10. Gain two sections (x 45 and 60) in one step by hand.
    std::vector<TailQuad> before = rig.list[0].sections;
    ASSERT_EQ(before.size(), 3u);
    rig.creatures[1] = Vec3{45.0f, 0.0f, 0.0f};
    rig.tick();
    MapBeam& beam = rig.list[0];
    beam.head = Vec3{60.0f, 0.0f, 0.0f};
    // Repeats what a step does to a trail. The tick left centres 45, 30, 20 and dropped 10; this
    // leaves 60, 45, 30 and dropped 10, 20, with two sections added in all.
    beam.sections.insert(beam.sections.begin(), makeTailQuad(beam.head, Vec3{}, beam.width));
    beam.added += 1;
    beam.dropped.push_back(beam.sections.back());
    beam.sections.pop_back();
    ASSERT_EQ(beam.dropped.size(), 2u);

    // At fraction 0 the trail must lie where it was before both gains. Section i is drawn from the
    // place two further back: section 0 (60) at 30, section 1 (45) at 20, and section 2 (30) at
    // 10, which is now found in dropped.
    drawMapBeams(rig.list, rig.batch, rig.textures, 0.0f, 0.0f);
    ASSERT_EQ(rig.batch.quadCount(), 4);
    // Second ribbon of segment i: corner 0 is point 0 of section i, corner 3 point 0 of section i + 1.
    const auto pointX = [&](int quad, int corner)
    { return rig.batch.vertices()[static_cast<std::size_t>(quad * 4 + corner)].x; };
    EXPECT_FLOAT_EQ(pointX(1, 0), before[0].points[0].x);
    EXPECT_FLOAT_EQ(pointX(1, 3), before[1].points[0].x);
    EXPECT_FLOAT_EQ(pointX(3, 3), before[2].points[0].x); // the old end comes back from dropped

    // At fraction 1 the same sections are drawn at their present places, so dropped has no part in
    // it.
    rig.batch.clear();
    drawMapBeams(rig.list, rig.batch, rig.textures, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(pointX(1, 0), beam.sections[0].points[0].x);
    EXPECT_FLOAT_EQ(pointX(3, 3), beam.sections[2].points[0].x);
}

TEST(MapBeams, ObjectBoltStaysHiddenUntilItFlickers)
{
    BeamRig rig;
    MapBeam* bolt = addObjectBolt(rig.list, Vec3{}, Vec3{}, 20.0f, rig.engine);
    ASSERT_NE(bolt, nullptr);
    const int life = bolt->lifetime;
    ASSERT_GE(life, 6);
    // Up to four steps before its lifetime runs out the bolt keeps one section, which draws
    // nothing. With a lifetime of 6 that is two quiet steps, four with 50 sections, and a seventh
    // that removes it.
    for (int step = 0; step < life - 4; ++step)
    {
        rig.tick();
        ASSERT_EQ(rig.list[0].sections.size(), 1u);
    }
    int flickers = 0;
    while (!rig.list.empty())
    {
        rig.tick();
        flickers += rig.list.empty() ? 0 : 1;
        if (!rig.list.empty())
        {
            EXPECT_EQ(rig.list[0].sections.size(), 50u);
        }
    }
    EXPECT_EQ(flickers, 4); // five regrown steps, the last one removes it
}

TEST(MapBeams, ObjectBoltAimsFarBelowAndBesideItsStart)
{
    // Each regrown section draws its aim 2050 + R(200) to the side on x and y and 10000 down, then the turn
    // step and the two jitters.
    BeamRig rig;
    MapBeam* bolt = addObjectBolt(rig.list, Vec3{300.0f, 400.0f, 50.0f}, Vec3{}, 20.0f, rig.engine);
    ASSERT_NE(bolt, nullptr);
    // A lifetime of 4 puts the bolt at once in the steps where it regrows, and a cap of one
    // section limits that to the five draws scripted below.
    bolt->lifetime = 4;
    bolt->maxSections = 1;
    // R(200) turns 337 into 137 and leaves 58 as it is, so the aim is (2487, 2508, -9950).
    rig.engine = test::scriptedEngine({337, 58, 0, 0, 0});
    rig.tick();
    ASSERT_EQ(rig.list.size(), 1u);
    EXPECT_EQ(rig.list[0].aim, (Vec3{300.0f + 2050.0f + 137.0f, 400.0f + 2050.0f + 58.0f, 50.0f - 10000.0f}));
}

TEST(MapBeams, SpiritChainCirclesItsCreature)
{
    BeamRig rig;
    rig.creatures[2] = Vec3{1000.0f, 1000.0f, 0.0f};
    addSpiritChain(rig.list, 2, Vec3{});
    rig.tick(17);
    const MapBeam& chain = rig.list[0];
    float w = 0.0f;
    const Vec3 d = hashDirection(0, 17, &w);
    // The aim is 10 above the creature, and the head swings round that point, up to 70 away on x
    // and 140 on z.
    EXPECT_EQ(chain.aim, (Vec3{1000.0f, 1000.0f, 10.0f}));
    EXPECT_FLOAT_EQ(chain.head.x, 1000.0f + 70.0f * d.x);
    EXPECT_FLOAT_EQ(chain.head.z, 10.0f + 140.0f * d.z);
    EXPECT_FLOAT_EQ(chain.colour.z, 0.2f * w + 0.4f);
}

TEST(MapBeams, TurnTowardsTakesTheShorterWay)
{
    struct Case
    {
        float current, target, step, expected;
    };
    // From 350 to 10 the short way is up through 0, so a step of 5 gives 355; from 0 to 270 it is
    // down, giving 330. A step larger than the gap stops on the target, and results are brought
    // into 0 to 360, so -30 plus 10 becomes 340.
    for (const Case c : {Case{350, 10, 5, 355}, Case{10, 350, 30, 350}, Case{0, 90, 100, 90}, Case{0, 270, 30, 330},
                         Case{-30, 0, 10, 340}})
    {
        EXPECT_FLOAT_EQ(turnTowards(c.current, c.target, c.step), c.expected) << c.current << " " << c.target;
    }
}

TEST(MapBeams, HashDirectionIsAUnitVector)
{
    float w = 0.0f;
    const Vec3 d = hashDirection(1, 0, &w);
    // The squares add up to one: 0.653 + 0.267 + 0.080. The value w is separate from the vector's
    // length, and a caller without use for it may pass null.
    EXPECT_NEAR(d.x, 0.808f, 0.0005f);
    EXPECT_NEAR(d.y, 0.517f, 0.0005f);
    EXPECT_NEAR(d.z, 0.2825f, 0.0001f); // 0.28249
    EXPECT_NEAR(w, 0.943f, 0.0005f);
    for (int b : {0, 5, 1000})
    {
        const Vec3 e = hashDirection(2, b, nullptr);
        EXPECT_NEAR(e.x * e.x + e.y * e.y + e.z * e.z, 1.0f, 1e-4f);
    }
}

} // namespace
} // namespace zq
