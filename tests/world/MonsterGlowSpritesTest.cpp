// Monster glow sprites, ground circles and effect trails: the sprites and batch quads they record, on
// synthetic skeletons and textures of known sizes.
#include "world/MonsterGlowSprites.hpp"

#include "data/CharacterModels.hpp"
#include "graphics/BmdModel.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/Skeleton.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/world/FakeTextures.hpp"
#include "world/MonsterDraw.hpp"
#include "world/MonsterEffectTextures.hpp"
#include "world/ObjectGlow.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace zq::test
{
namespace
{

constexpr float kTextureWidth = 32.0f; // every fake texture: sprite size = factor x 32

// Compares by component, so a failure names the axis as well as the case in `what`.
void expectNear(Vec3 a, Vec3 b, const std::string& what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

/// A skeleton of `count` root bones, bone i at (10 i, 0, 0) in its one key; the listed bones are dummies.
Skeleton skeletonOf(int count, const std::set<int>& dummies = {})
{
    BmdModel model;
    // One action with a single key, so the pose does not depend on time.
    model.actions.push_back(BmdAction{1, false, {}});
    for (int i = 0; i < count; ++i)
    {
        BmdBone bone;
        // Without a parent, a bone's key is its position in the model; chained bones would add up
        // their offsets.
        bone.parent = -1;
        if (dummies.count(i) != 0)
        {
            // A dummy gets no keys of its own. Its parent is bone 0, so bone 0 itself should not
            // be listed as a dummy.
            bone.dummy = true;
            bone.parent = 0;
        }
        else
        {
            bone.name = "bone";
            // The rotation is zero, so an offset given in bone space points the same way in the
            // model.
            bone.actions.push_back({{Vec3{10.0f * static_cast<float>(i), 0.0f, 0.0f}}, {Vec3{}}});
        }
        model.bones.push_back(bone);
    }
    return Skeleton(model);
}

// Evaluates the default frame with default options; the result holds one matrix per bone, so the
// skeleton's size sets the pose's length.
std::vector<Matrix3x4> poseOf(const Skeleton& skeleton)
{
    std::vector<Matrix3x4> pose(skeleton.boneCount());
    skeleton.evaluate(ActionFrame{}, PoseOptions{}, pose);
    return pose;
}

// Fixture that owns the textures, the model row and the glow state the draw calls point to. It
// draws at scale 2 and away from the origin, so a missing scale or position shows up in the
// expected points.
class MonsterGlowSpritesTest : public ::testing::Test
{
protected:
    MonsterGlowSpritesTest()
    {
        // Fills every slot of the texture table, which the tests then compare by pointer through
        // slot().
        for (const Texture*& texture : textures.textures)
        {
            texture = fake.make(32, 32);
        }
        info.kind = 0;
    }

    // The context points into the fixture, and `info` is shared: a second call changes the monster
    // index seen through an earlier context. The time of 1500 makes the pulses below come out as
    // sin(3.0), a rate of 0.002 per unit.
    MonsterDrawContext context(int m, int type)
    {
        info.monsterIndex = m;
        MonsterDrawContext c;
        c.type = type;
        c.typeRecord = &info;
        c.effect = &glow;
        c.time = 1500.0f;
        return c;
    }

    // Poses the skeleton and collects the sprites in a fresh vector, so the counts in the tests
    // belong to one call. With m at -1 the cases are picked out by type instead of model kind.
    std::vector<Sprite> glowSprites(int m, int type, const Skeleton& skeleton, int colourKind = 0)
    {
        std::vector<Sprite> sprites;
        const std::vector<Matrix3x4> pose = poseOf(skeleton);
        addMonsterGlowSprites(context(m, type), pose, &skeleton, scale, position, colourKind, textures, sprites);
        return sprites;
    }

    /// Where bone i of skeletonOf lies with an offset.
    Vec3 bonePoint(int bone, Vec3 offset = {}) const
    {
        // The offset is scaled together with the bone's position: bone 22 with offset 5 along x
        // lies at 1000 + (220 + 5) * 2 = 1450.
        return position + (Vec3{10.0f * static_cast<float>(bone), 0.0f, 0.0f} + offset) * scale;
    }

    const Texture* slot(MonsterEffectTexture which) const { return textures.textures[which]; }

    FakeTextures fake;
    MonsterEffectTextures textures;
    CharacterModelInfo info;
    ObjectGlow glow;
    float scale = 2.0f;
    Vec3 position{1000.0f, 2000.0f, 50.0f};
};

TEST_F(MonsterGlowSpritesTest, APoseShortOfAListedBonePutsTheSpriteAtTheDrawnPosition)
{
    struct Case
    {
        int m;
        int type;
        int bone;
        const char* what;
    };
    const Case cases[] = {
        {-1, 70, 20, "type 70"},
        {20, 1, 7, "model kind 20"},
        {-1, 238, 32, "type 238"},
    };
    for (const Case& c : cases)
    {
        // A skeleton of c.bone bones ends one short of the listed bone, and the one with c.bone +
        // 1 just contains it, so the pair pins the bounds check exactly.
        const std::vector<Sprite> shortPose = glowSprites(c.m, c.type, skeletonOf(c.bone));
        ASSERT_EQ(shortPose.size(), 1u) << c.what;
        // Falling back to the drawn position keeps the sprite count at one and avoids reading past
        // the end of the pose.
        expectNear(shortPose[0].position, position, c.what);
        const std::vector<Sprite> longPose = glowSprites(c.m, c.type, skeletonOf(c.bone + 1));
        ASSERT_EQ(longPose.size(), 1u) << c.what;
        expectNear(longPose[0].position, bonePoint(c.bone), c.what);
        EXPECT_EQ(longPose[0].texture, slot(MonsterTextureFlare)) << c.what;
        EXPECT_EQ(longPose[0].blend, 2) << c.what;
        EXPECT_LT(longPose[0].alpha, 0.0f) << c.what;
    }

    // Type 237's two crossed bolts sit at bone 20's offset point, or at the position on 20 bones.
    const std::vector<Sprite> bolts = glowSprites(-1, 237, skeletonOf(21));
    ASSERT_EQ(bolts.size(), 2u);
    // With scale 2 this is x 1000 + (200 + 3.5) * 2 = 1407, y 2000 - 24 = 1976 and z 50 + 20 = 70.
    expectNear(bolts[0].position, bonePoint(20, {3.5f, -12.0f, 10.0f}), "type 237");
    EXPECT_FLOAT_EQ(bolts[0].rotation, 30.0f);
    EXPECT_FLOAT_EQ(bolts[1].rotation, -30.0f);
    EXPECT_FLOAT_EQ(bolts[0].size, 0.3f * kTextureWidth);
    // sin(3.0) is about 0.141, so the brightness is about 0.699.
    const float l = 0.35f * std::sin(3.0f) + 0.65f;
    EXPECT_NEAR(bolts[1].r, l, 1e-5f);
    expectNear(glowSprites(-1, 237, skeletonOf(20))[1].position, position, "type 237 on 20 bones");
}

TEST_F(MonsterGlowSpritesTest, KindTwentyEightLightsOnlyKeyedBonesOutsideTheTwoRanges)
{
    // Bones 3 and 35 are dummies outside both skipped ranges, so their absence tests the dummy
    // rule and not the ranges.
    const Skeleton skeleton = skeletonOf(40, {3, 35});
    // The colour kind changes the texture and the blend, but must not change which bones are lit.
    for (const int colourKind : {0, 2})
    {
        const std::vector<Sprite> sprites = glowSprites(28, 1, skeleton, colourKind);
        std::set<int> lit;
        for (const Sprite& sprite : sprites)
        {
            // Undoes bonePoint to recover the bone's number: x 1100 gives 100 / 2 / 10 = 5.
            // Rounding absorbs float error.
            lit.insert(static_cast<int>(std::lround((sprite.position.x - position.x) / scale / 10.0f)));
            EXPECT_EQ(sprite.texture, colourKind == 0 ? slot(MonsterTextureShiny) : slot(MonsterTextureMagicGround));
            EXPECT_EQ(sprite.blend, colourKind == 0 ? 3 : 2);
        }
        std::set<int> expected;
        for (int bone = 0; bone < 40; ++bone)
        {
            // Leaves out 6 + 6 + 2 bones, so 26 of the 40 are expected.
            const bool skipped = (bone >= 15 && bone <= 20) || (bone >= 27 && bone <= 32) || bone == 3 || bone == 35;
            if (!skipped)
            {
                expected.insert(bone);
            }
        }
        EXPECT_EQ(lit, expected) << "colour kind " << colourKind;
        // The set hides duplicates, so comparing the raw count shows that no bone was lit twice.
        EXPECT_EQ(sprites.size(), expected.size());
    }
    // The pose's bone count limits it too.
    std::vector<Sprite> sprites;
    const std::vector<Matrix3x4> pose = poseOf(skeletonOf(10));
    // The pose has 10 bones and the skeleton 40. Looping over the skeleton alone would read past
    // the pose; bones 0 to 9 without dummy 3 leave 9.
    addMonsterGlowSprites(context(28, 1), pose, &skeleton, scale, position, 0, textures, sprites);
    EXPECT_EQ(sprites.size(), 9u);
}

TEST_F(MonsterGlowSpritesTest, EyesPulseAtTheirBoneOffsets)
{
    // Fifty bones cover the highest bone checked here, 41, so no sprite falls back to the drawn
    // position.
    const Skeleton skeleton = skeletonOf(50);
    EXPECT_TRUE(glowSprites(0, 1, skeleton, 0).empty()) << "kind 0 has eyes only with colour kind 1";
    const std::vector<Sprite> eyes = glowSprites(0, 1, skeleton, 1);
    ASSERT_EQ(eyes.size(), 2u);
    expectNear(eyes[0].position, bonePoint(22, {5.0f, 0.0f, 0.0f}), "left eye");
    expectNear(eyes[1].position, bonePoint(23, {-5.0f, 0.0f, 0.0f}), "right eye");
    // About 0.842 at this time; red and blue follow the same pulse.
    const float p = 0.3f * std::sin(3.0f) + 0.8f;
    EXPECT_NEAR(eyes[0].r, p, 1e-5f);
    EXPECT_NEAR(eyes[0].b, p, 1e-5f);
    EXPECT_EQ(eyes[0].texture, slot(MonsterTextureEye));

    const std::vector<Sprite> big = glowSprites(52, 1, skeleton);
    ASSERT_EQ(big.size(), 2u);
    EXPECT_FLOAT_EQ(big[0].size, 2.0f * kTextureWidth);
    // Bone 27 with offset -5 lies at x 1000 + (270 - 5) * 2 = 1530.
    expectNear(big[1].position, bonePoint(27, {-5.0f, 0.0f, 0.0f}), "kind 52");

    // Kind 36: eyes, then sparks and then bright shines at four bones, all warm pulses.
    const std::vector<Sprite> kind36 = glowSprites(36, 1, skeleton);
    // The order is fixed: eyes at 0 and 1, four sparks at 2 to 5, four shines at 6 to 9. The index
    // checks below depend on it.
    ASSERT_EQ(kind36.size(), 10u);
    EXPECT_EQ(kind36[2].texture, slot(MonsterTextureSpark));
    EXPECT_EQ(kind36[6].texture, slot(MonsterTextureShinyBright));
    const float q = 0.3f * std::sin(3.0f) + 0.7f;
    // Green is 0.6 of the pulse: q is about 0.742, so about 0.445.
    EXPECT_NEAR(kind36[9].g, 0.6f * q, 1e-5f);
    expectNear(kind36[9].position, bonePoint(41), "kind 36");
}

TEST_F(MonsterGlowSpritesTest, GroundCircleCoversTheCellsAroundWithinTheGrid)
{
    World world;
    world.heights.assign(65536, 0.0f);
    for (std::size_t i = 0; i < world.heights.size(); ++i)
    {
        // The index modulo 256 is the column, so the ground climbs 2 units per cell in x and is
        // level in y. Swapping the axes would give wrong heights.
        world.heights[i] = static_cast<float>(i % 256) * 2.0f; // rises along x
    }
    SpriteBatch batch(1000, true, "test");
    struct Case
    {
        Vec3 at;
        int quads;
    };
    const Case cases[] = {
        {{12550.0f, 13050.0f, 0.0f}, 49},
        {{150.0f, 120.0f, 0.0f}, 25},     // cells below 0 are skipped
        {{25450.0f, 25480.0f, 0.0f}, 16}, // cells at 255 and beyond are skipped
        {{-50.0f, 12000.0f, 0.0f}, 28},   // truncated toward zero: column 0 is the centre
    };
    for (const Case& c : cases)
    {
        // Quads pile up in the batch, so it is emptied before each case.
        batch.clear();
        addMonsterGroundCircle(batch, world, c.at, 0.0f, 1000.0f, textures);
        EXPECT_EQ(batch.quadCount(), c.quads) << c.at.x << "," << c.at.y;
    }

    batch.clear();
    const Vec3 at{12550.0f, 13050.0f, 0.0f};
    addMonsterGroundCircle(batch, world, at, 90.0f, 1000.0f, textures);
    // A single run means that all the quads share texture, blend and sampler.
    ASSERT_EQ(batch.runs().size(), 1u);
    EXPECT_EQ(batch.runs()[0].texture, slot(MonsterTextureMagicGround));
    EXPECT_EQ(batch.runs()[0].blend, 1);
    EXPECT_EQ(batch.runs()[0].samplerKind, 2);
    // The time of 1000 gives sin(1.5), and b comes to about 1.099, so blue enters colourByte above
    // one while red and green enter at about 0.55.
    const float b = 0.3f * std::sin(1.5f) + 0.8f;
    const std::uint32_t colour = packColour(colourByte(0.5f * b), colourByte(0.5f * b), colourByte(b), 255);
    // The first quad is cell (122, 127): corner (X, Y), (X+1, Y), (X+1, Y+1), (X, Y+1), one unit above the ground.
    const std::vector<SpriteVertex>& v = batch.vertices();
    const float corners[4][2] = {{122, 127}, {123, 127}, {123, 128}, {122, 128}};
    for (int k = 0; k < 4; ++k)
    {
        const float x = corners[k][0] * 100.0f;
        const float y = corners[k][1] * 100.0f;
        EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(k)].x, x);
        EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(k)].y, y);
        // The one-unit lift is added to the height at each corner, so the quads follow the slope;
        // the grid height in column 122 is 244.
        EXPECT_NEAR(v[static_cast<std::size_t>(k)].z, world.heightAt(x, y) + 1.0f, 1e-3f);
        EXPECT_EQ(v[static_cast<std::size_t>(k)].colour, colour);
        // Turned by -90 degrees: (dx, dy) becomes (dy, -dx).
        const float dx = (x - at.x) / 270.0f;
        // The texture spans 270 units around the centre. Here dx and dy are both -350 / 270, about
        // -1.296, so u is about -0.796 and v about 1.796: the outer cells lie well outside the 0
        // to 1 range.
        const float dy = (y - at.y) / 270.0f;
        EXPECT_NEAR(v[static_cast<std::size_t>(k)].u, dy + 0.5f, 1e-4f) << k;
        EXPECT_NEAR(v[static_cast<std::size_t>(k)].v, -dx + 0.5f, 1e-4f) << k;
    }
}

TEST_F(MonsterGlowSpritesTest, TrailsBlendTowardsOlderSamplesAndNeedTwo)
{
    // A quad of size 30 reaches 15 to each side of its centre, which is where z 85 and x -15 below
    // come from.
    const auto sample = [](float x) { return makeTailQuad({x, 0.0f, 100.0f}, {}, 30.0f); };
    ObjectGlow state;
    EmitterTrail& trail = state.trails[1];
    trail.active = true;
    trail.brightness = 0.4f;
    trail.samples = {sample(0.0f)};
    SpriteBatch batch(100, true, "test");
    std::vector<Sprite> sprites;
    // A ribbon piece joins two neighbouring samples, so a lone sample yields neither quads nor a
    // head sprite.
    drawMonsterTrails(state, 0.5f, textures, batch, sprites);
    EXPECT_EQ(batch.quadCount(), 0) << "one sample draws nothing";
    EXPECT_TRUE(sprites.empty());

    trail.samples = {sample(0.0f), sample(10.0f), sample(20.0f), sample(30.0f)};
    // samplesAdded is the lag: how many samples further back the blend starts. Zero makes each
    // sample blend with itself, whatever the factor.
    trail.samplesAdded = 0;
    drawMonsterTrails(state, 0.5f, textures, batch, sprites);
    // Four samples make three pieces, and each piece is drawn as two quads.
    ASSERT_EQ(batch.quadCount(), 6);
    ASSERT_EQ(sprites.size(), 1u);
    expectNear(sprites[0].position, {0.0f, 0.0f, 100.0f}, "head");
    EXPECT_FLOAT_EQ(sprites[0].size, 0.15f * kTextureWidth);
    EXPECT_NEAR(sprites[0].r, 0.7f, 1e-5f);
    EXPECT_NEAR(sprites[0].g, 0.54f, 1e-5f);
    EXPECT_NEAR(sprites[0].b, 0.9f, 1e-5f);
    const std::vector<SpriteVertex>& v = batch.vertices();
    // Lag 0: the samples unblended; the upright ribbon first, then the flat one.
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[0].z, 85.0f);
    // u counts down towards the tail: the head of four samples has 3 / 19, the next 2 / 19.
    EXPECT_FLOAT_EQ(v[0].u, 3.0f / 19.0f);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f);
    EXPECT_FLOAT_EQ(v[2].x, 10.0f);
    EXPECT_FLOAT_EQ(v[2].u, 2.0f / 19.0f);
    // The two quads of a piece are stored together: vertices 0 to 3 are upright, 4 to 7 flat, and
    // the next piece starts at 8.
    EXPECT_FLOAT_EQ(v[4].x, -15.0f);
    EXPECT_FLOAT_EQ(v[4].v, 0.0f);
    EXPECT_EQ(v[0].colour, packColour(128, 26, 255, 255));
    EXPECT_EQ(batch.runs()[0].texture, slot(MonsterTextureLaser));
    EXPECT_EQ(batch.runs()[0].blend, 1);
    EXPECT_EQ(batch.runs()[0].samplerKind, 2);

    // Lag 2 at factor 0.25: sample k lies a quarter of the way from sample min(3, k + 2) back to itself.
    trail.samplesAdded = 2;
    // The batch and the sprite list are both appended to, so both must be emptied before the
    // indices below can start from 0 again.
    batch.clear();
    sprites.clear();
    drawMonsterTrails(state, 0.25f, textures, batch, sprites);
    ASSERT_EQ(batch.quadCount(), 6);
    // The head blends from sample 2 at 20 a quarter of the way back to 0: 20 - 5 = 15. The sprite
    // must follow the ribbon's blended start.
    expectNear(sprites[0].position, {15.0f, 0.0f, 100.0f}, "blended head");
    EXPECT_FLOAT_EQ(batch.vertices()[0].x, 15.0f);
    // Sample 1 blends from sample 3: 30 - 0.25 * 20 = 25. Vertex 8 opens the next piece at the
    // same point, so the ribbon has no gap.
    EXPECT_FLOAT_EQ(batch.vertices()[2].x, 25.0f);
    EXPECT_FLOAT_EQ(batch.vertices()[8].x, 25.0f);
    // Sample 2 would need sample 4; the index stops at 3, giving 30 - 0.25 * 10 = 27.5.
    EXPECT_FLOAT_EQ(batch.vertices()[10].x, 27.5f);
    EXPECT_FLOAT_EQ(batch.vertices()[18].x, 30.0f) << "the oldest sample stays";

    // The samples are still there, so it is the flag alone that stops the drawing.
    trail.active = false;
    batch.clear();
    drawMonsterTrails(state, 0.25f, textures, batch, sprites);
    EXPECT_EQ(batch.quadCount(), 0) << "inactive";
}

} // namespace
} // namespace zq::test
