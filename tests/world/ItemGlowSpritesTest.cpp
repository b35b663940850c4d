// Item glow sprites: the per-frame seed and random steps, glow sprite sizes, and the weapon glow and bone
// sparkle recipes.
#include "world/ItemGlowSprites.hpp"

#include "graphics/GraphicsContext.hpp"
#include "graphics/Texture.hpp"
#include "tests/world/DummyGraphics.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using zq::Placement;
using zq::Sprite;
using zq::SpriteSink;
using zq::Vec3;

// The checks are non-fatal and a failure is reported on a line in this helper, so the text in what
// is how a reader finds the caller. The default tolerance of 1e-3 suits positions in the hundreds;
// the colour checks pass 1e-6 instead.
void expectNear(Vec3 got, Vec3 want, const std::string& what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Writes only column 3, so it relies on a default-constructed Matrix3x4 being the identity. The
// placed points below depend on that: bone 2 must take (0, 1, 0) to (2, 1, 0).
zq::Matrix3x4 translation(Vec3 t)
{
    zq::Matrix3x4 m;
    m.at(0, 3) = t.x;
    m.at(1, 3) = t.y;
    m.at(2, 3) = t.z;
    return m;
}

/// Bone n sits at (n, 0, 0).
std::vector<zq::Matrix3x4> chainPose(int bones)
{
    std::vector<zq::Matrix3x4> pose;
    for (int n = 0; n < bones; ++n)
    {
        // Spacing the bones one unit apart on x makes a bone's index readable from a sprite's
        // position: a first sprite at (27, 0, 0) can only come from bone 27.
        pose.push_back(translation({static_cast<float>(n), 0, 0}));
    }
    return pose;
}

// Members are built in declaration order and destroyed in reverse. The context therefore outlives
// the textures, the texture table can take their addresses, and the sink can bind to a sprite list
// that already exists.
class ItemGlowSpritesTest : public ::testing::Test
{
protected:
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    // Each texture has its own width, so a wrong choice shows up in the sprite size as well as in
    // the pointer. The lightning texture is the one that is not square, which is what gives its
    // sprites a stretch.
    zq::Texture flare = zq::test::plainTexture("flare", 32, 32);
    zq::Texture shiny = zq::test::plainTexture("shiny", 64, 64);
    zq::Texture shinyBright = zq::test::plainTexture("shiny bright", 16, 16);
    zq::Texture spark = zq::test::plainTexture("spark", 8, 8);
    zq::Texture lightning = zq::test::plainTexture("lightning", 128, 32);
    zq::GlowTextures textures{&flare, &shiny, &shinyBright, &spark, &lightning};
    std::vector<Sprite> sprites;
    // Full size is on, so the sizes expected through this sink carry no 0.9 factor. It appends to
    // sprites, which is why the tests clear that list before each new call.
    SpriteSink sink{sprites, true};
};

TEST_F(ItemGlowSpritesTest, seedHoldsFor40MsAndRandomStepsAreXorshift)
{
    // The seed follows the 40 ms window of the time: 1000 / 40 is 25 and 1039.5 / 40 is 25.99,
    // both window 25, while 1040 opens window 26. The second argument changes the seed within one
    // window too.
    EXPECT_EQ(zq::frameSeed(1000.0f, 7), zq::frameSeed(1039.5f, 7));
    EXPECT_NE(zq::frameSeed(1000.0f, 7), zq::frameSeed(1040.0f, 7));
    EXPECT_NE(zq::frameSeed(1000.0f, 7), zq::frameSeed(1000.0f, 8));

    std::uint32_t state = 1;
    // From 1, the shift left by 13 gives 8193, the shift right by 17 adds nothing, and the shift
    // left by 5 gives 8193 ^ 262176 = 270369. The limit of 1000000 is above that, so the returned
    // value equals the new state.
    EXPECT_EQ(zq::nextRandom(state, 1000000), 270369); // the first xorshift32 value from 1
    EXPECT_EQ(state, 270369u);

    std::uint32_t a = 0x12345678u;
    std::uint32_t b = a;
    EXPECT_EQ(zq::nextRandom(a, 0), 0);
    EXPECT_EQ(zq::nextRandom(b, -3), 0);
    EXPECT_NE(a, 0x12345678u) << "n of 0 still advances";
    // A draw with limit 5 must leave the same state as the draws with 0 and -3. The step does not
    // depend on the limit, so an empty range cannot shift the draws that follow it.
    std::uint32_t c = 0x12345678u;
    zq::nextRandom(c, 5);
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, c);
}

// The size is the texture width, raised to a power of two and divided by the texture scale, times
// the size factor, and times 0.9 when the sink is not full size. The stretch does the same with
// the height, but stays 0 for a square texture.
TEST_F(ItemGlowSpritesTest, glowSpriteSizeAndStretch)
{
    zq::Texture scaled = zq::test::plainTexture("scaled", 64, 32);
    scaled.scale = 2;
    zq::Texture odd = zq::test::plainTexture("odd", 60, 30);
    struct Case
    {
        const zq::Texture* texture;
        bool fullSize;
        float size;
        float stretch;
    };
    const Case cases[] = {
        {&flare, true, 32 * 1.5f, 0},
        {&flare, false, 32 * 1.5f * 0.9f, 0},
        {&lightning, true, 128 * 1.5f, 32 * 1.5f}, // height power / width power
        {&lightning, false, 128 * 1.35f, 32 * 1.35f},
        {&scaled, true, 32 * 1.5f, 16 * 1.5f}, // sizes divided by the texture scale
        {&odd, true, 64 * 1.5f, 32 * 1.5f},    // raised to powers of two
    };
    for (const Case& c : cases)
    {
        sprites.clear();
        // Each case needs its own sink because the full-size flag differs, but it still writes to
        // the fixture's list.
        SpriteSink s{sprites, c.fullSize};
        zq::addGlowSprite(s, c.texture, {1, 2, 3}, 1.5f, {0.1f, 0.2f, 0.3f}, 45.0f);
        // A fatal check, so that sprites[0] is not read from an empty list.
        ASSERT_EQ(sprites.size(), 1u);
        const Sprite& sprite = sprites[0];
        EXPECT_FLOAT_EQ(sprite.size, c.size) << c.texture->width;
        EXPECT_FLOAT_EQ(sprite.stretch, c.stretch) << c.texture->width;
        EXPECT_EQ(sprite.texture, c.texture);
        EXPECT_EQ(sprite.position, (Vec3{1, 2, 3}));
        EXPECT_EQ(sprite.blend, 2);
        EXPECT_EQ(sprite.rotation, 45.0f);
        EXPECT_EQ(sprite.alpha, -1.0f);
        EXPECT_EQ(sprite.uvRect, (std::array<float, 4>{0, 0, 1, 1}));
        EXPECT_EQ(sprite.r, 0.1f);
        EXPECT_EQ(sprite.b, 0.3f);
    }
    sprites.clear();
    // A null texture adds no sprite and is not an error, so a recipe may name a texture that was
    // not loaded.
    zq::addGlowSprite(sink, nullptr, {}, 1.0f, {1, 1, 1}, 0.0f);
    EXPECT_TRUE(sprites.empty());
}

TEST_F(ItemGlowSpritesTest, placedBonePoints)
{
    const std::vector<zq::Matrix3x4> pose = chainPose(3);
    const Placement placement{2.0f, {100, 0, 0}};
    // The bone moves the offset first, then the placement scales and shifts it: (0, 1, 0) becomes
    // (2, 1, 0), doubled (4, 2, 0), then (104, 2, 0).
    EXPECT_EQ(zq::placedBonePoint(pose, 2, {0, 1, 0}, placement), (Vec3{104, 2, 0}));
    // With three bones, index 3 is one past the end. Like -1, it gives the bare placement
    // position: the offset is dropped as well, otherwise y would be 2.
    EXPECT_EQ(zq::placedBonePoint(pose, 3, {0, 1, 0}, placement), (Vec3{100, 0, 0}));
    EXPECT_EQ(zq::placedBonePoint(pose, -1, {0, 1, 0}, placement), (Vec3{100, 0, 0}));
}

TEST_F(ItemGlowSpritesTest, swordOfLevelSevenShowsOneFlare)
{
    // The brightness scales the colour but not the size. At 0.8 the flare is (0.4, 0.32, 0.24),
    // while its size stays 32 x 1.4.
    const float b = 0.8f;
    std::uint32_t state = zq::frameSeed(1000.0f, 1);
    const std::uint32_t before = state;
    zq::addWeaponGlowSprites(5, 7, zq::Matrix3x4{}, {}, Placement{}, b, 1000.0f, textures, state, sink);
    ASSERT_EQ(sprites.size(), 1u);
    expectNear(sprites[0].position, {0, -110, 5}, "flare point");
    expectNear({sprites[0].r, sprites[0].g, sprites[0].b}, {0.5f * b, 0.4f * b, 0.3f * b}, "flare colour", 1e-6f);
    EXPECT_EQ(sprites[0].texture, &flare);
    EXPECT_FLOAT_EQ(sprites[0].size, 32 * 1.4f);
    EXPECT_EQ(state, before) << "no flicker, no draw";

    // The hand bone carries the point, the placement scales and moves it.
    sprites.clear();
    // The hand bone turns (0, -110, 5) into (10, -110, 5); scale 2 and the shift of 100 on x give
    // (120, -220, 10).
    zq::addWeaponGlowSprites(5, 7, translation({10, 0, 0}), {}, Placement{2.0f, {100, 0, 0}}, b, 0.0f, textures, state,
                             sink);
    ASSERT_EQ(sprites.size(), 1u);
    expectNear(sprites[0].position, {120, -220, 10}, "placed flare");

    // One level from each colour tier. Level 12 gives the same colour as level 7 above, so the top
    // tier has no further step there. Brightness 1 leaves the table colours unscaled.
    const struct
    {
        int level;
        Vec3 colour;
    } levels[] = {{0, {0.3f, 0.3f, 0.3f}}, {3, {0.5f, 0.3f, 0.3f}}, {5, {0.3f, 0.3f, 0.5f}}, {12, {0.5f, 0.4f, 0.3f}}};
    for (const auto& l : levels)
    {
        sprites.clear();
        zq::addWeaponGlowSprites(4, l.level, zq::Matrix3x4{}, {}, Placement{}, 1.0f, 0.0f, textures, state, sink);
        ASSERT_EQ(sprites.size(), 1u);
        expectNear({sprites[0].r, sprites[0].g, sprites[0].b}, l.colour, "level " + std::to_string(l.level), 1e-6f);
    }
}

TEST_F(ItemGlowSpritesTest, weaponGlowTable)
{
    struct Case
    {
        int type;
        int bones;
        // The bounds are equal for recipes with a fixed sprite count and differ where random draws
        // decide which sprites appear, as with 69 (0 to 8) and 166 (2 to 12).
        std::size_t least;
        std::size_t most;
        // Null means the first sprite is not checked, either because none is expected or because a
        // draw decides which one comes first.
        const zq::Texture* first;
        Vec3 firstPoint;
    };
    // The bone counts sit on the edges of the recipes: 167 draws nothing with 37 bones and 11
    // sprites with 38, and 70 gains two sprites when a seventh bone exists. The hand matrix and
    // placement are identities, so hand-bone points appear as the plain offsets.
    const Case cases[] = {
        {7, 0, 1, 1, &flare, {0, -110, 0}},   {8, 0, 1, 1, &flare, {0, -110, -5}},
        {11, 0, 1, 1, &flare, {0, -150, 0}},  {12, 0, 1, 1, &flare, {0, -160, 0}},
        {18, 0, 1, 1, &shiny, {0, -20, 15}},  {69, 0, 0, 8, nullptr, {}},
        {70, 6, 6, 6, &shiny, {0, -84, 0}},   {70, 7, 8, 8, &shiny, {0, -84, 0}},
        {141, 0, 6, 6, &flare, {0, -20, 0}},  {142, 0, 6, 6, &flare, {0, -20, 0}},
        {144, 0, 6, 6, &flare, {0, -10, 0}},  {164, 0, 1, 1, &shiny, {0, -90, 0}},
        {165, 0, 2, 2, &shiny, {0, -145, 0}}, {166, 0, 2, 12, &spark, {0, -145, 0}},
        {167, 37, 0, 0, nullptr, {}},         {167, 38, 11, 11, &shiny, {27, 0, 0}},
        {169, 0, 3, 3, &shiny, {0, -120, 5}}, {206, 0, 1, 1, &shiny, {20, 0, 0}},
        {0, 40, 0, 0, nullptr, {}},           {13, 0, 1, 1, &flare, {0, -110, 5}},
    };
    for (const Case& c : cases)
    {
        sprites.clear();
        const std::vector<zq::Matrix3x4> pose = chainPose(c.bones);
        // Restarting from the same state in each case keeps its draws independent of the order of
        // the table.
        std::uint32_t state = 99;
        zq::addWeaponGlowSprites(c.type, 0, zq::Matrix3x4{}, pose, Placement{}, 1.0f, 0.0f, textures, state, sink);
        EXPECT_GE(sprites.size(), c.least) << c.type << " with " << c.bones << " bones";
        EXPECT_LE(sprites.size(), c.most) << c.type << " with " << c.bones << " bones";
        // The count checks above do not stop the test, so the list may still be empty here.
        if (c.first != nullptr && !sprites.empty())
        {
            EXPECT_EQ(sprites[0].texture, c.first) << c.type;
            expectNear(sprites[0].position, c.firstPoint, "first sprite of " + std::to_string(c.type));
        }
    }
    sprites.clear();
    std::uint32_t state = 5;
    zq::addWeaponGlowSprites(165, 0, zq::Matrix3x4{}, {}, Placement{}, 1.0f, 0.0f, textures, state, sink);
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[1].texture, &lightning);
    EXPECT_FLOAT_EQ(sprites[1].stretch, sprites[1].size * 32 / 128) << "a non-square texture stretches";
}

TEST_F(ItemGlowSpritesTest, flickersShowThreeTimesInFourAndRepeatWithTheSeed)
{
    std::size_t total = 0;
    const int frames = 400;
    for (int frame = 0; frame < frames; ++frame)
    {
        sprites.clear();
        // Steps of 40 ms put each frame in a new seed window; shorter steps would repeat seeds and
        // count the same flicker several times.
        std::uint32_t state = zq::frameSeed(40.0f * static_cast<float>(frame), 3);
        zq::addWeaponGlowSprites(69, 0, zq::Matrix3x4{}, {}, Placement{}, 1.0f, 0.0f, textures, state, sink);
        total += sprites.size();
        for (const Sprite& s : sprites)
        {
            EXPECT_EQ(s.texture, &flare);
            EXPECT_EQ(s.position.x, 0.0f);
            EXPECT_EQ(s.position.z, 0.0f);
        }
    }
    const double mean = static_cast<double>(total) / frames;
    // Up to eight flares, each shown three times in four, average 8 x 0.75 = 6. The seeds are
    // fixed, so the mean is the same on every run.
    EXPECT_NEAR(mean, 6.0, 0.4);

    // Returns the y positions in drawing order, so two results differ when a flicker moves and
    // also when one is missing.
    const auto flickerAt = [&](float timeMs)
    {
        sprites.clear();
        std::uint32_t state = zq::frameSeed(timeMs, 3);
        zq::addWeaponGlowSprites(166, 0, zq::Matrix3x4{}, {}, Placement{}, 1.0f, timeMs, textures, state, sink);
        std::vector<float> ys;
        for (const Sprite& s : sprites)
        {
            ys.push_back(s.position.y);
        }
        return ys;
    };
    EXPECT_EQ(flickerAt(4000.0f), flickerAt(4039.0f)) << "the same 40 ms show the same flicker";
    bool changes = false;
    // One later window may match the first by chance, so up to 19 are tried and the loop ends at
    // the first difference.
    for (int window = 1; window < 20 && !changes; ++window)
    {
        changes = flickerAt(4000.0f + 40.0f * static_cast<float>(window)) != flickerAt(4000.0f);
    }
    EXPECT_TRUE(changes);
}

TEST_F(ItemGlowSpritesTest, boneSparkleTable)
{
    const auto isSparkle = [&](const Sprite& s)
    { return s.texture == &shiny && s.size == 64 * 0.6f && s.r == 0.4f && s.g == 0.4f && s.b == 0.4f; };
    struct Case
    {
        int type;
        int bones;
        std::size_t main; // sprites that are not the random sparkles
        bool sparkles;
    };
    // Missing bones drop the sprites that need them rather than the whole recipe: 19 falls from 7
    // to 3 when the pose shrinks from 9 bones to 5. Item 5 has no recipe and must stay empty.
    const Case cases[] = {
        {19, 9, 7, true},     {19, 5, 3, true},   {71, 1, 2, false},  {71, 3, 2, false},   {106, 9, 8, false},
        {106, 4, 3, false},   {132, 6, 0, false}, {133, 7, 2, false}, {134, 19, 6, false}, {134, 15, 2, false},
        {145, 19, 10, false}, {145, 7, 2, false}, {174, 1, 10, true}, {174, 0, 0, false},  {207, 2, 2, false},
        {207, 1, 0, false},   {5, 10, 0, false},
    };
    for (const Case& c : cases)
    {
        const std::vector<zq::Matrix3x4> pose = chainPose(c.bones);
        std::size_t main = 0;
        std::size_t sparkles = 0;
        // Thirty different seeds let random sparkles show up at least once, while the other
        // sprites must add up to 30 times their count, such as 210 for item 19 with 9 bones.
        for (int frame = 0; frame < 30; ++frame)
        {
            sprites.clear();
            std::uint32_t state = zq::frameSeed(40.0f * static_cast<float>(frame), 9);
            zq::addItemBoneSparkles(c.type, pose, Placement{}, 0.0f, textures, state, sink);
            for (const Sprite& s : sprites)
            {
                if (isSparkle(s))
                {
                    ++sparkles;
                    EXPECT_TRUE(s.rotation >= 0.0f && s.rotation < 360.0f);
                }
                else
                {
                    ++main;
                }
            }
        }
        EXPECT_EQ(main, c.main * 30) << c.type << " with " << c.bones << " bones";
        EXPECT_EQ(sparkles > 0, c.sparkles) << c.type << " with " << c.bones << " bones";
    }

    // The first draw sets the strength C of 0.35 to 0.495; an item without sparkles still takes that draw.
    std::uint32_t state = 777;
    std::uint32_t copy = state;
    // The limit does not affect the step, so a draw with limit 1 is enough to predict the state
    // after the one draw expected below.
    zq::nextRandom(copy, 1);
    sprites.clear();
    zq::addItemBoneSparkles(5, chainPose(10), Placement{}, 0.0f, textures, state, sink);
    EXPECT_EQ(state, copy);
    for (int seed = 1; seed < 50; ++seed)
    {
        sprites.clear();
        // The product wraps in 32 bits and spreads the small seeds. The multiplier is odd, so no
        // seed from 1 to 49 becomes 0, a state that xorshift never leaves.
        std::uint32_t s = static_cast<std::uint32_t>(seed) * 2654435761u;
        zq::addItemBoneSparkles(106, chainPose(2), Placement{}, 0.0f, textures, s, sink);
        ASSERT_EQ(sprites.size(), 1u);
        // Two bones leave item 106 a single sprite, whose blue is 0.8 x C, so dividing by 0.8
        // recovers the strength. The margins absorb float rounding.
        const float C = sprites[0].b / 0.8f;
        EXPECT_GE(C, 0.35f - 1e-6f);
        EXPECT_LE(C, 0.495f + 1e-6f);
        expectNear(sprites[0].position, {1, 0, 0}, "bone 1 origin");
    }

    // Item 71 sits at the placement position when its model has fewer than two bones.
    sprites.clear();
    state = 3;
    zq::addItemBoneSparkles(71, chainPose(1), Placement{1.0f, {5, 6, 7}}, 0.0f, textures, state, sink);
    // Both sprites are still drawn when the bone is missing; they fall back to the placement
    // position instead of being skipped.
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0].position, (Vec3{5, 6, 7}));
}

} // namespace
