// Status markers: one marker per key and kind, removal by state flags, the skull circle and the fading sparks.
#include "effects/StatusMarkers.hpp"

#include "graphics/Sprite.hpp"
#include "tests/world/DummyGraphics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace zq
{
namespace
{

// The members are built in the order they are declared, and that order matters: both textures must
// be in the cache before StatusMarkers is constructed from it. The anchor lambda captures this, so
// a copy of a rig would still look up the present map of the rig it was copied from; each test
// builds its own in place.
struct MarkerRig
{
    test::DummyGraphics g;
    const Texture* skull = g.cache->addFlat("Skill/Skull.jpg", 64, 64, 1, 0xff3030c0);
    const Texture* flame = g.cache->addFlat("Effect/Flame01.jpg", 32, 32, 1, 0xff40a0ff);
    StatusMarkers markers{*g.cache};
    std::map<std::uint16_t, MarkerAnchor> present;
    // The lookup reads the map at each call, so a test makes a character vanish by clearing
    // present. An empty optional means that the key has no anchor now.
    MarkerAnchorLookup anchor = [this](std::uint16_t key) -> std::optional<MarkerAnchor>
    {
        const auto it = present.find(key);
        if (it == present.end())
            return std::nullopt;
        return it->second;
    };
    // A fixed seed makes the random speeds and rotations repeat from run to run.
    std::mt19937 engine{7};
    std::vector<Sprite> sprites;

    void tick(float time = 0.0f) { markers.tick(anchor, time, engine); }
    // The vector is emptied first, so the result holds the sprites of one draw and none left over
    // from an earlier call.
    std::vector<Sprite> draw(float time, float alpha)
    {
        sprites.clear();
        markers.draw(anchor, time, alpha, sprites);
        return sprites;
    }
    // Markers of both kinds circle with the skull texture while the sparks use the flame texture.
    // Filtering by texture therefore leaves three sprites for each marker that has an anchor,
    // however many sparks are alive.
    std::vector<Sprite> skulls(float time, float alpha)
    {
        std::vector<Sprite> found;
        for (const Sprite& sprite : draw(time, alpha))
            if (sprite.texture == skull)
                found.push_back(sprite);
        return found;
    }
};

TEST(StatusMarkers, LoadsItsTexturesFromTheCache)
{
    MarkerRig rig;
    EXPECT_EQ(rig.markers.skull, rig.skull);
    EXPECT_EQ(rig.markers.flame, rig.flame);
}

TEST(StatusMarkers, OneMarkerPerKeyAndKindAndTwoKindsCircleAtTheirHeights)
{
    MarkerRig rig;
    // The second value scales the height above the anchor: 50 + 200 * 1.5 = 350 for the Skull kind
    // and 50 + 250 * 1.5 = 425 for the Flame kind.
    rig.present[5] = MarkerAnchor{Vec3{1000.0f, 2000.0f, 50.0f}, 1.5f};
    rig.markers.set(5, StatusMarkerKind::Skull, 10.0f);
    // Two steps take the timer from 1000 to 998, so reading 1000 below proves that the second
    // set() restarted it and did not just keep the old marker.
    rig.tick();
    rig.tick();
    rig.markers.set(5, StatusMarkerKind::Skull, 20.0f); // restarts the timer with the new heading
    ASSERT_EQ(rig.markers.markers.size(), 1u);
    EXPECT_EQ(rig.markers.markers[0].timer, 1000);
    EXPECT_FLOAT_EQ(rig.markers.markers[0].heading, 20.0f);

    rig.markers.set(5, StatusMarkerKind::Flame, 0.0f);
    ASSERT_EQ(rig.markers.markers.size(), 2u);
    const std::vector<Sprite> skulls = rig.skulls(0.0f, 1.0f);
    ASSERT_EQ(skulls.size(), 6u);
    for (int i = 0; i < 3; ++i)
    {
        // Sprites follow the order in which the markers were set: the first three belong to the
        // Skull kind, the next three to the Flame kind.
        EXPECT_FLOAT_EQ(skulls[static_cast<std::size_t>(i)].position.z, 50.0f + 200.0f * 1.5f);
        EXPECT_FLOAT_EQ(skulls[static_cast<std::size_t>(i + 3)].position.z, 50.0f + 250.0f * 1.5f);
    }
    for (const Sprite& sprite : skulls)
    {
        EXPECT_FLOAT_EQ(sprite.size, 64.0f);
        EXPECT_EQ(sprite.blend, 2);
        EXPECT_FLOAT_EQ(sprite.r, 1.0f);
        EXPECT_LT(sprite.alpha, 0.0f);
        EXPECT_FLOAT_EQ(sprite.rotation, 0.0f);
    }
}

TEST(StatusMarkers, RemoveByFlagsDropsTheFlaggedKindsOfThatKeyOnly)
{
    constexpr StatusMarkerKind kSkull = StatusMarkerKind::Skull;
    constexpr StatusMarkerKind kFlame = StatusMarkerKind::Flame;
    struct Case
    {
        std::uint32_t flags;
        std::vector<std::pair<std::uint16_t, StatusMarkerKind>> left;
    };
    // Bit 0x40 drops the Skull kind and bit 0x80 the Flame kind; the six lower bits, 0x3F, drop
    // nothing. The lists are compared in order, so removal must also keep the remaining markers in
    // the order they were set.
    const Case cases[] = {
        {0xC0, {{6, kSkull}, {6, kFlame}}},
        {0x00, {{5, kSkull}, {6, kSkull}, {5, kFlame}, {6, kFlame}}},
        {0x40, {{6, kSkull}, {5, kFlame}, {6, kFlame}}},
        {0x80, {{5, kSkull}, {6, kSkull}, {6, kFlame}}},
        {0x3F, {{5, kSkull}, {6, kSkull}, {5, kFlame}, {6, kFlame}}},
    };
    for (const Case& c : cases)
    {
        MarkerRig rig;
        rig.markers.set(5, StatusMarkerKind::Skull, 0.0f);
        rig.markers.set(6, StatusMarkerKind::Skull, 0.0f);
        rig.markers.set(5, StatusMarkerKind::Flame, 0.0f);
        rig.markers.set(6, StatusMarkerKind::Flame, 0.0f);
        rig.markers.removeByFlags(5, c.flags);
        std::vector<std::pair<std::uint16_t, StatusMarkerKind>> left;
        for (const StatusMarker& m : rig.markers.markers)
            left.emplace_back(m.key, m.kind);
        EXPECT_EQ(left, c.left) << std::hex << c.flags;
    }
}

TEST(StatusMarkers, ADyingCharactersMarkerDrawsNothingAndGoesAtTheNextTick)
{
    MarkerRig rig;
    rig.present[5] = MarkerAnchor{Vec3{}, 1.0f};
    rig.markers.set(5, StatusMarkerKind::Skull, 0.0f);
    // Without an anchor this marker adds no sprites, which is why the count below is 3 and not 6.
    rig.markers.set(9, StatusMarkerKind::Flame, 0.0f); // never present
    EXPECT_EQ(rig.skulls(0.0f, 1.0f).size(), 3u);

    // Losing the anchor takes effect in two stages: draw() shows nothing at once, and the next
    // tick() erases the marker without shedding sparks for it.
    rig.present.clear();
    EXPECT_TRUE(rig.skulls(0.0f, 1.0f).empty());
    rig.tick();
    EXPECT_TRUE(rig.markers.markers.empty());
    EXPECT_TRUE(rig.markers.sparks.empty()) << "no sparks from a character that is gone";
}

TEST(StatusMarkers, SparksFlyAlongTheHeadingFadeAndVanishAfterFourSteps)
{
    for (const StatusMarkerKind kind : {StatusMarkerKind::Skull, StatusMarkerKind::Flame})
    {
        MarkerRig rig;
        rig.present[5] = MarkerAnchor{Vec3{100.0f, 100.0f, 0.0f}, 1.0f};
        rig.markers.set(5, kind, 90.0f);
        // The tick that sheds the three sparks also moves and fades them once, so at step 1 their
        // life is already 3 and a red of 0.65 has become 0.6.
        rig.tick();
        rig.present.clear(); // sheds no more; the marker goes in the next tick
        const Vec3 start = kind == StatusMarkerKind::Skull ? Vec3{0.65f, 0.65f, 0.65f} : Vec3{0.1f, 1.0f, 1.0f};
        ASSERT_EQ(rig.markers.sparks.size(), 3u);
        for (int step = 1; step <= 3; ++step)
        {
            ASSERT_EQ(rig.markers.sparks.size(), 3u) << step;
            for (const MarkerSpark& spark : rig.markers.sparks)
            {
                EXPECT_EQ(spark.life, 4 - step);
                // The fade does not stop at zero: the Flame kind's red starts at 0.1 and is
                // expected to be -0.05 at step 3.
                EXPECT_NEAR(spark.colour.x, start.x - 0.05f * static_cast<float>(step), 1e-5f);
                EXPECT_NEAR(spark.colour.y, start.y - 0.05f * static_cast<float>(step), 1e-5f);
                // The previous colour trails by one step, so at step 1 it is still the start
                // colour. Drawing interpolates between the two.
                EXPECT_NEAR(spark.previousColour.z, start.z - 0.05f * static_cast<float>(step - 1), 1e-5f);
                // Heading 90 turns the forward axis +y to -x; the speed is 0.6, 0.75, 0.9 or 1.05 a step.
                EXPECT_NEAR(spark.velocity.y, 0.0f, 1e-5f);
                EXPECT_NEAR(spark.velocity.z, 0.0f, 1e-5f);
                const float speed = -spark.velocity.x;
                // Undoes speed = 0.15 * (4 + n) to recover the random n: 0.6 gives 0 and 1.05
                // gives 3. A speed between the four allowed ones would fail the whole-number
                // check.
                const float steps = (speed / 0.15f) - 4.0f;
                EXPECT_NEAR(steps, std::round(steps), 1e-3f);
                EXPECT_GE(std::round(steps), 0.0f);
                EXPECT_LE(std::round(steps), 3.0f);
                EXPECT_GE(spark.rotation, 0.0f);
                EXPECT_LT(spark.rotation, 360.0f);
            }
            rig.tick();
        }
        EXPECT_TRUE(rig.markers.sparks.empty());
    }
}

TEST(StatusMarkers, SparksDrawInterpolatedAtTheFlameSize)
{
    MarkerRig rig;
    rig.present[5] = MarkerAnchor{Vec3{}, 1.0f};
    rig.markers.set(5, StatusMarkerKind::Skull, 0.0f);
    rig.tick();
    rig.present.clear();
    const MarkerSpark spark = rig.markers.sparks[0];
    // With the anchor gone the marker adds no skulls, so the sprites are exactly the three sparks.
    const std::vector<Sprite> sprites = rig.draw(0.0f, 0.5f);
    ASSERT_EQ(sprites.size(), 3u);
    const Sprite& drawn = sprites[0];
    EXPECT_EQ(drawn.texture, rig.flame);
    EXPECT_FLOAT_EQ(drawn.size, 32.0f * 0.4f);
    const Vec3 mid = lerp(spark.previousPosition, spark.position, 0.5f);
    // Heading 0 moves a spark along +y, so y is the coordinate in which the interpolation shows.
    EXPECT_FLOAT_EQ(drawn.position.y, mid.y);
    // Halfway between the previous red of 0.65 and the current 0.6.
    EXPECT_FLOAT_EQ(drawn.r, 0.625f);
    EXPECT_FLOAT_EQ(drawn.rotation, spark.rotation);
    EXPECT_EQ(drawn.blend, 2);
}

TEST(StatusMarkers, AMarkerLastsAThousandSteps)
{
    MarkerRig rig;
    rig.present[5] = MarkerAnchor{Vec3{}, 1.0f};
    rig.markers.set(5, StatusMarkerKind::Skull, 0.0f);
    for (int i = 0; i < 999; ++i)
        rig.tick(static_cast<float>(i) * 40.0f);
    ASSERT_EQ(rig.markers.markers.size(), 1u);
    EXPECT_EQ(rig.markers.markers[0].timer, 1);
    EXPECT_EQ(rig.markers.sparks.size(), 9u) << "three sparks a step, each living three more";
    // The thousandth step ends the marker, but sparks from the steps before it are still alive, so
    // clear() below has both lists to empty.
    rig.tick();
    EXPECT_TRUE(rig.markers.markers.empty());
    rig.markers.set(5, StatusMarkerKind::Flame, 0.0f);
    rig.markers.clear();
    EXPECT_TRUE(rig.markers.markers.empty());
    EXPECT_TRUE(rig.markers.sparks.empty());
}

TEST(StatusMarkers, PointsCircleTheCentreAndTheFlameTurnsTheOtherWay)
{
    const Vec3 centre{500.0f, -300.0f, 20.0f};
    StatusMarker grey{1, StatusMarkerKind::Skull, 0.0f, 1000};
    StatusMarker cyan{1, StatusMarkerKind::Flame, 0.0f, 1000};
    const float time = 1234.0f;
    for (float phase : {0.0f, 3.0f, 999.0f})
    {
        const auto a = markerPoints(grey, centre, 2.0f, phase, time);
        const auto b = markerPoints(cyan, centre, 2.0f, phase, time);
        for (int i = 0; i < 3; ++i)
        {
            const auto k = static_cast<std::size_t>(i);
            // The radius swings between 30 and 70 with the clock, each point at its own offset.
            // The scale of 2 is absent here because it affects the height alone.
            const float radius = 50.0f + 20.0f * std::sin(15.37f * static_cast<float>(i) + 0.0031f * time);
            // The points stand a third of a turn apart, and each unit of phase turns them by 0.17
            // radians.
            const float angle = static_cast<float>(i) * 2.0943952f + 0.17f * phase;
            EXPECT_NEAR(a[k].x, centre.x + radius * std::sin(angle), 1e-2f);
            EXPECT_NEAR(a[k].y, centre.y + radius * std::cos(angle), 1e-2f);
            EXPECT_FLOAT_EQ(a[k].z, 20.0f + 400.0f);
            // Mirrored across the centre's y line: the other direction of turn.
            EXPECT_NEAR(b[k].x - centre.x, -(a[k].x - centre.x), 1e-2f);
            EXPECT_NEAR(b[k].y, a[k].y, 1e-2f);
            EXPECT_FLOAT_EQ(b[k].z, 20.0f + 500.0f);
        }
    }
    // Phase 0 at clock 0: the first skull straight ahead at radius 50.
    const auto start = markerPoints(grey, Vec3{}, 1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(start[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(start[0].y, 50.0f, 1e-4f);
}

TEST(StatusMarkers, DrawTurnsTheSkullsBackByOneStepAtAlphaZero)
{
    MarkerRig rig;
    const Vec3 centre{100.0f, 200.0f, 0.0f};
    rig.present[5] = MarkerAnchor{centre, 1.0f};
    rig.markers.set(5, StatusMarkerKind::Skull, 0.0f);
    rig.tick(40.0f);
    const StatusMarker marker = rig.markers.markers[0];
    ASSERT_EQ(marker.timer, 999);
    for (float alpha : {0.0f, 0.25f, 1.0f})
    {
        // The timer counts down, so the phase of the previous step is one higher. With the timer
        // at 999, alpha 0 gives 1000, 0.25 gives 999.75 and 1 gives 999. The clock is the one
        // passed to draw, 80, not the 40 of the tick.
        const auto points = markerPoints(marker, centre, 1.0f, static_cast<float>(marker.timer) + 1.0f - alpha, 80.0f);
        const std::vector<Sprite> skulls = rig.skulls(80.0f, alpha);
        ASSERT_EQ(skulls.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(skulls[i].position.x, points[i].x) << alpha;
            EXPECT_FLOAT_EQ(skulls[i].position.y, points[i].y) << alpha;
        }
    }
}

} // namespace
} // namespace zq
