// Model particles: the same clock gives the same sprites, the caps per emitter and per model, the cycle of a
// particle's life, and where tracks, axes, cells and placement put a sprite.
#include "world/ModelParticles.hpp"

#include "graphics/Model.hpp"
#include "tests/world/DummyGraphics.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using zq::ParticleEmitterDef;
using zq::Sprite;
using zq::Vec3;

// A plain emitter for tests to alter. Each track has a single key at 0, so colour, alpha, scale
// and cell stay constant through a life. The number of particles alive is rate times lifespan: 10
// a second for 1 second gives 10.
ParticleEmitterDef emitter(float rate, float lifespan)
{
    ParticleEmitterDef def;
    def.texture = "spark.jpg";
    def.rate = rate;
    def.lifespan = lifespan;
    def.color = {{0, {1, 1, 1}}};
    def.alpha = {{0, 1}};
    def.scale = {{0, {5, 5}}};
    def.cell = {{0, 0}};
    return def;
}

/// Sprites equal within a tolerance (0: exactly).
bool sameSprites(const std::vector<Sprite>& a, const std::vector<Sprite>& b, float tolerance = 0.0f)
{
    // This also keeps the loop below from reading past the end of b.
    if (a.size() != b.size())
    {
        return false;
    }
    const auto near = [tolerance](float x, float y) { return std::fabs(x - y) <= tolerance; };
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        // Sprites are compared index by index, so the same set in another order counts as
        // different. Green, blue, size along the stretch, rotation and blend are not compared;
        // tests that care about them check them directly.
        if (!near(a[i].position.x, b[i].position.x) || !near(a[i].position.y, b[i].position.y) ||
            !near(a[i].position.z, b[i].position.z) || !near(a[i].size, b[i].size) || !near(a[i].r, b[i].r) ||
            !near(a[i].alpha, b[i].alpha) || a[i].uvRect != b[i].uvRect || a[i].texture != b[i].texture)
        {
            return false;
        }
    }
    return true;
}

class ModelParticlesTest : public ::testing::Test
{
protected:
    /// A model whose emitters take the given definitions, emitter i with texture i.
    std::unique_ptr<zq::Model> withEmitters(const std::vector<ParticleEmitterDef>& defs)
    {
        std::unique_ptr<zq::Model> model = g.model(1, nullptr, "Item/Sparkler.bmd");
        for (std::size_t i = 0; i < defs.size(); ++i)
        {
            // The texture index wraps after four, so emitter 4 shares texture 0 with emitter 0.
            // The pointers refer to the fixture's array, which outlives the models made inside a
            // test.
            model->emitters.push_back({defs[i], &textures[i % textures.size()]});
        }
        return model;
    }

    // Collects the sprites of one moment in a new vector. addModelParticles adds to the vector it
    // is given, so reusing one would mix two moments.
    std::vector<Sprite> at(const zq::Model& model, float timeMs, zq::Placement placement = {})
    {
        std::vector<Sprite> sprites;
        zq::addModelParticles(&model, pose, placement, timeMs, sprites);
        return sprites;
    }

    zq::test::DummyGraphics g;
    std::array<zq::Texture, 4> textures{zq::test::plainTexture("a"), zq::test::plainTexture("b"),
                                        zq::test::plainTexture("c"), zq::test::plainTexture("d")};
    std::vector<zq::Matrix3x4> pose{zq::Matrix3x4{}};
};

TEST_F(ModelParticlesTest, equalClocksGiveEqualSprites)
{
    ParticleEmitterDef def = emitter(10, 1);
    // Speed, range and area spread the particles out, so a change of clock or of model path shows
    // in their positions.
    def.speed = 50;
    def.horizontalRange = 1.0f;
    def.areaLength = 20;
    const std::unique_ptr<zq::Model> model = withEmitters({def});
    const std::vector<Sprite> first = at(*model, 1234.5f);
    ASSERT_EQ(first.size(), 10u);
    EXPECT_TRUE(sameSprites(first, at(*model, 1234.5f)));
    EXPECT_FALSE(sameSprites(first, at(*model, 1284.5f)));
    // A second model of another path draws its particles elsewhere.
    std::unique_ptr<zq::Model> other = g.model(1, nullptr, "Item/Other.bmd");
    // The emitters are the same, so only the path can make the two models differ.
    other->emitters = model->emitters;
    EXPECT_FALSE(sameSprites(first, at(*other, 1234.5f)));
}

TEST_F(ModelParticlesTest, oneSecondLivesAtRateTenShowTenCycling)
{
    const std::unique_ptr<zq::Model> model = withEmitters({[]
                                                           {
                                                               ParticleEmitterDef def = emitter(10, 1);
                                                               def.speed = 100; // straight up
                                                               return def;
                                                           }()});
    const std::vector<Sprite> now = at(*model, 5000.0f);
    ASSERT_EQ(now.size(), 10u);
    EXPECT_TRUE(sameSprites(now, at(*model, 6000.0f), 1e-3f)) << "one lifespan later the cycle repeats";
    // Half a life later each particle has another age. Because the comparison goes by index, it
    // fails even if the heights taken together look alike.
    EXPECT_FALSE(sameSprites(now, at(*model, 5500.0f), 1e-3f));
    // Each particle rises at 100 units a second for its age; ages spread over the whole life.
    float lowest = 1e9f;
    float highest = -1e9f;
    for (const Sprite& s : now)
    {
        // Height is speed times age, and age stays below the lifespan of 1 second, so z lies in 0
        // up to but not including 100.
        EXPECT_GE(s.position.z, 0.0f);
        EXPECT_LT(s.position.z, 100.0f);
        lowest = std::min(lowest, s.position.z);
        highest = std::max(highest, s.position.z);
    }
    // Without this, ten particles that all had the same age would pass the range checks above.
    EXPECT_GT(highest - lowest, 50.0f);
}

TEST_F(ModelParticlesTest, capsPerEmitterAndPerModel)
{
    ParticleEmitterDef none = emitter(0, 1);
    ParticleEmitterDef many = emitter(100, 2); // wants 200
    std::unique_ptr<zq::Model> model = withEmitters({none, many, many, many, many});
    // Each of the four busy emitters wants 100 * 2 = 200 but may have 64. Three of them reach 3 *
    // 64 = 192, the limit for the model, so nothing is left for the last.
    const std::vector<Sprite> sprites = at(*model, 100.0f);
    ASSERT_EQ(sprites.size(), 192u) << "the 193rd is never drawn";
    std::array<int, 4> perTexture{};
    for (const Sprite& s : sprites)
    {
        for (std::size_t t = 0; t < textures.size(); ++t)
        {
            perTexture[t] += s.texture == &textures[t] ? 1 : 0;
        }
    }
    // Emitter 0 (texture a) has rate 0; emitters 1 to 3 take 64 each and emitter 4 (texture a again) none.
    EXPECT_EQ(perTexture, (std::array<int, 4>{0, 64, 64, 64}));

    model = withEmitters({none});
    EXPECT_TRUE(at(*model, 100.0f).empty()) << "rate 0 gives none";
    model = withEmitters({emitter(10, 1)});
    model->emitters[0].texture = nullptr;
    EXPECT_TRUE(at(*model, 100.0f).empty()) << "no texture gives none";
    model = withEmitters({emitter(10, 1)});
    std::vector<Sprite> sprites2;
    // An empty pose and then a null model, both into the same vector: neither call may add a
    // sprite or read through what is missing.
    zq::addModelParticles(model.get(), {}, {}, 100.0f, sprites2);
    zq::addModelParticles(nullptr, pose, {}, 100.0f, sprites2);
    EXPECT_TRUE(sprites2.empty()) << "no pose or no model";

    // Invisible particles do not count towards the cap.
    ParticleEmitterDef hidden = emitter(100, 2);
    hidden.alpha = {{0, 0}};
    model = withEmitters({hidden, hidden, hidden, many});
    // If the hidden emitters counted, their 3 * 64 particles would use up the model's 192 and the
    // visible one would get none.
    EXPECT_EQ(at(*model, 100.0f).size(), 64u);
}

TEST_F(ModelParticlesTest, tracksAxesCellsAndPlacement)
{
    ParticleEmitterDef def = emitter(0.5f, 2); // one particle living 2 s
    def.speed = 10;
    def.color = {{0, {1, 0, 0}}, {1, {0, 0, 1}}};
    def.scale = {{0, {4, 8}}};
    def.columns = 2;
    def.rows = 2;
    // Cells are counted along the rows from 0, so cell 3 of a 2 by 2 sheet is the right column of
    // the lower row, with texture coordinates from 0.5 to 1 both ways.
    def.cell = {{0, 3}};
    def.blending = 4;
    def.position = {0, 0, 7};
    const std::unique_ptr<zq::Model> model = withEmitters({def});
    // Steps of 97 ms reach 1843 ms, which samples most of the 2 second life at different ages.
    for (int step = 0; step < 20; ++step)
    {
        const std::vector<Sprite> sprites = at(*model, 97.0f * static_cast<float>(step));
        ASSERT_EQ(sprites.size(), 1u);
        const Sprite& s = sprites[0];
        // Colour follows the age that also lifts the particle: red + blue = 1 and blue = age / life.
        const float age = (s.position.z - 7.0f) / 10.0f;
        // Colour keys are placed by fraction of the life, not by seconds. At z = 17 the age is (17
        // - 7) / 10 = 1 second, half of the life, so blue and red are both 0.5.
        EXPECT_NEAR(s.b, age / 2.0f, 1e-3f) << step;
        EXPECT_NEAR(s.r + s.b, 1.0f, 1e-5f);
        // The scale key {4, 8} comes out doubled, as size 8 and stretch 16.
        EXPECT_EQ(s.size, 8.0f);
        EXPECT_EQ(s.stretch, 16.0f);
        EXPECT_EQ(s.blend, 7);
        EXPECT_EQ(s.alpha, 1.0f);
        EXPECT_EQ(s.uvRect, (std::array<float, 4>{0.5f, 0.5f, 1.0f, 1.0f}));
        EXPECT_EQ(s.rotation, 0.0f);
    }

    ParticleEmitterDef sideways = def;
    sideways.upAxis = 1;
    sideways.blending = 2;
    sideways.cell = {{0, 99}}; // clamped to the last cell
    const std::unique_ptr<zq::Model> turned = withEmitters({sideways});
    const Sprite s = at(*turned, 500.0f).at(0);
    EXPECT_GT(s.position.y, 0.0f) << "up is y for up axis 1";
    // With the lift now along y, z stays at the emitter's own 7.
    EXPECT_EQ(s.position.z, 7.0f);
    EXPECT_EQ(s.blend, 6);
    EXPECT_EQ(s.uvRect, (std::array<float, 4>{0.5f, 0.5f, 1.0f, 1.0f}));

    // Carried by pose[0], then scaled and moved.
    const Sprite plain = at(*model, 500.0f).at(0);
    // Moves the bone up by 100. The plain sprite has to be taken before this line, as it is the
    // reference without the bone's movement.
    pose[0].at(2, 3) = 100.0f;
    const Sprite placed = at(*model, 500.0f, zq::Placement{2.0f, {0, 0, 1000}}).at(0);
    // The order is bone, then scale, then placement position. A plain height of 12 would become
    // 1000 + 2 * (100 + 12) = 1224; moving before scaling would double the 1000 as well.
    EXPECT_FLOAT_EQ(placed.position.z, 1000.0f + 2.0f * (100.0f + plain.position.z));
    EXPECT_EQ(placed.size, 16.0f);
}

TEST_F(ModelParticlesTest, trackKeysInterpolateAndHoldTheLastValue)
{
    ParticleEmitterDef def = emitter(1, 1);
    def.speed = 1;
    // Two keys share the place 0.5: the first ends the rise from 0.5 to 1 and the second starts
    // the value that is held to the end, as no key follows it.
    def.alpha = {{0, 0.5f}, {0.5f, 1.0f}, {0.5f, 0.25f}}; // a jump at the middle
    const std::unique_ptr<zq::Model> model = withEmitters({def});
    for (int step = 0; step < 25; ++step)
    {
        const Sprite s = at(*model, 41.0f * static_cast<float>(step)).at(0);
        const float x = s.position.z; // age / life with speed 1 and life 1
        // At x = 0.3 the alpha is 0.8, and at x = 0.7 it is 0.25.
        const float expected = x <= 0.5f ? 0.5f + x : 0.25f;
        EXPECT_NEAR(s.alpha, expected, 2e-3f) << "x " << x;
    }
}

} // namespace
