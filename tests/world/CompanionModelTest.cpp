// The companion creature with seeded engines: ticks and steps, steering near and far, bouncing sparks, the
// draw factor, and its body, glow and spark draws on the recording backend.
#include "world/CompanionModel.hpp"

#include "graphics/BmdModel.hpp"
#include "graphics/Model.hpp"
#include "graphics/Sprite.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "world/CharacterTypes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{

using zq::CompanionModel;
using zq::Vec3;

// Serves both as the centre the companion starts around and as the point it steers to, so the
// distances and bearings in the tests below are measured from here.
constexpr Vec3 kTarget{400, 50, 250};

class CompanionModelTest : public ::testing::Test
{
protected:
    CompanionModelTest()
    {
        std::optional<zq::BmdModel> parsed =
            zq::readBmd(zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitCompanion()), 10));
        // GoogleTest's ASSERT macros return from the enclosing function and so cannot be used in a
        // constructor. A failed parse is recorded here, and value_or then supplies an empty model
        // so that construction can finish.
        EXPECT_TRUE(parsed.has_value());
        model = std::make_unique<zq::Model>("Player/Helper01.bmd", parsed.value_or(zq::BmdModel{}));
        model->textures.assign(model->bmd.meshes.size(), &meshTexture);
        model->textureKinds.assign(model->bmd.meshes.size(), zq::MeshTextureKind::Normal);
    }

    // The engine lives only for this call, so the seed decides the starting state alone; tick and
    // step draw from whichever engine the test passes them.
    CompanionModel make(unsigned seed = 3)
    {
        std::mt19937 engine(seed);
        return CompanionModel(model.get(), glow, spark, kTarget, {0, 0, 180}, engine);
    }

    // Members are constructed in declaration order and destroyed in reverse, so the graphics
    // backend exists before the textures below and outlives them.
    zq::test::DummyGraphics g;
    zq::Texture meshTexture = zq::test::plainTexture("companion");
    zq::Texture glowTexture = zq::test::plainTexture("glow", 64, 64);
    zq::Texture sparkTexture = zq::test::plainTexture("spark", 30, 30);
    const zq::Texture* glow = &glowTexture;
    const zq::Texture* spark = &sparkTexture;
    std::unique_ptr<zq::Model> model;
};

TEST_F(CompanionModelTest, itStartsAtARandomPointAroundTheCentreAndInvisible)
{
    std::mt19937 engine(11);
    // A twin engine with the same seed replays the draws the constructor makes. It must be read in
    // the same order, x then y then z, with one draw for each.
    std::mt19937 copy(11);
    const CompanionModel companion(model.get(), glow, spark, kTarget, {0, 0, 180}, engine);
    // Nine random bits shifted down by 256 give -256 to 255; low bits of 300, for example, give
    // 44.
    const float x = static_cast<float>(static_cast<int>(copy() & 511u) - 256);
    const float y = static_cast<float>(static_cast<int>(copy() & 511u) - 256);
    // Seven random bits with bit 128 forced on give 128 to 255, so the start is at least 128 above
    // the centre; low bits of 5 give 133.
    const auto z = static_cast<float>((copy() & 127u) | 128u);
    EXPECT_EQ(companion.position(), (kTarget + Vec3{x, y, z}));
    EXPECT_EQ(companion.previousPosition(), companion.position());
    EXPECT_FLOAT_EQ(companion.heading(), 180.0f);
    EXPECT_FLOAT_EQ(companion.alpha(), 0.0f);
    EXPECT_FLOAT_EQ(companion.brightness(), 1.0f);
    EXPECT_EQ(companion.animation().current.action, 0);
}

TEST_F(CompanionModelTest, aShortTickOnlyAnimatesAndALongOneRunsSeveralSteps)
{
    CompanionModel companion = make();
    std::mt19937 engine(5);
    const Vec3 start = companion.position();
    companion.tick(0.03f, kTarget, engine);
    // Time is counted at 600000 units a second and a step costs 24000, which is 0.04 s. Here 0.03
    // s gives 18000, too little for a step.
    EXPECT_EQ(companion.timeAccumulator(), 18000);
    EXPECT_EQ(companion.position(), start);
    EXPECT_TRUE(companion.sparks().empty());
    EXPECT_FLOAT_EQ(companion.alpha(), 0.0f);
    // The animation advances with the elapsed time rather than with steps: 0.03 s at 12.5 frames a
    // second is frame 0.375.
    EXPECT_NEAR(companion.animation().current.frame, 0.03f * 12.5f, 1e-5f);
    EXPECT_EQ(engine, std::mt19937(5)) << "no step drew from the engine";

    companion.tick(0.13f, kTarget, engine); // 18000 + 78000 units: four steps and 0 left
    EXPECT_EQ(companion.timeAccumulator(), 0);
    EXPECT_EQ(companion.sparks().size(), 16u) << "four sparks a step, none burnt out yet";
    // Each step closes a tenth of the gap between alpha and 1, so four steps give 1 - 0.6561 =
    // 0.3439.
    EXPECT_NEAR(companion.alpha(), 1.0f - std::pow(0.9f, 4.0f), 1e-5f);
    // Alpha is 0.1 after the first step and rises from there, while the brightness stays at that
    // first value.
    EXPECT_NEAR(companion.brightness(), 0.1f, 1e-6f) << "the brightness follows the lowest alpha";
    EXPECT_GE(companion.glowSize(), 0.7f);
    EXPECT_LE(companion.glowSize(), 0.99f);

    // The accumulator is 0 before each of these calls, so any contribution from a negative, NaN or
    // infinite time would show.
    for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        companion.tick(bad, kTarget, engine);
        EXPECT_EQ(companion.timeAccumulator(), 0) << bad;
    }
}

TEST_F(CompanionModelTest, nearTheTargetTheHeadingChangesOnlyWithANewSpeed)
{
    for (unsigned seed : {1u, 2u, 3u})
    {
        CompanionModel companion = make(seed);
        // The offset (60, -40) has a squared length of 5200, inside the near limit of 22500 (150
        // squared), so the walk starts near the target.
        companion.placeAt(kTarget + Vec3{60, -40, 150}, 77.0f);
        std::mt19937 engine(seed * 13);
        int nearTurns = 0;
        int nearSteps = 0;
        for (int s = 0; s < 600; ++s)
        {
            // Position, heading and velocity are read before the step, because near or far is
            // judged from where the step begins.
            const Vec3 p = companion.position();
            const float dx = kTarget.x - p.x;
            const float dy = kTarget.y - p.y;
            const bool near = dx * dx + dy * dy < 22500.0f;
            const float heading = companion.heading();
            const Vec3 velocity = companion.velocity();
            companion.step(kTarget, engine);
            const bool newSpeed = companion.velocity().x != velocity.x || companion.velocity().y != velocity.y;
            if (near)
            {
                ++nearSteps;
                if (companion.heading() != heading)
                {
                    ++nearTurns;
                    EXPECT_TRUE(newSpeed) << "seed " << seed << " step " << s;
                    // The y speed is negative whichever heading was picked, so velocity is
                    // relative to the facing, with forward as -y.
                    EXPECT_LE(companion.velocity().y, -1.6f);
                    EXPECT_GE(companion.velocity().y, -7.9f) << "a slow wandering speed";
                }
            }
            else if (!newSpeed)
            {
                // The difference is wrapped first so that crossing 0 counts as a small turn: from
                // 350 to 10 is 20, not 340.
                const float turn = std::fabs(zq::wrapAngle(companion.heading() - heading));
                EXPECT_LE(turn, 20.0001f) << "seed " << seed << " step " << s << ": far, it turns at most 20";
            }
            EXPECT_GE(companion.heading(), 0.0f);
            EXPECT_LT(companion.heading(), 360.0f);
        }
        // Without these two counts the checks inside the loop could pass by never being reached.
        EXPECT_GT(nearSteps, 50) << "seed " << seed;
        EXPECT_GT(nearTurns, 0) << "seed " << seed << ": a new speed near the target picks a heading";
    }
}

TEST_F(CompanionModelTest, farAwayItTurnsTowardsTheTarget)
{
    CompanionModel companion = make();
    // The target lies straight along +x (heading 90); the companion faces -y (heading 0).
    companion.placeAt(kTarget - Vec3{1000, 0, 0}, 0.0f);
    std::mt19937 engine(9);
    companion.step(kTarget, engine);
    EXPECT_FLOAT_EQ(companion.heading(), 20.0f);
    for (int s = 0; s < 4; ++s)
    {
        companion.step(kTarget, engine);
    }
    // The turn goes 20, 40, 60, 80 and then only the last 10 or so. The tolerance allows for the
    // bearing shifting as the companion itself moves.
    EXPECT_NEAR(companion.heading(), 90.0f, 2.0f);
}

TEST_F(CompanionModelTest, aSparkBelowTheGroundBouncesOnceWithMostOfItsSpeed)
{
    CompanionModel companion = make();
    // The fields are position, previous position, vertical speed, life and size. The spark falls
    // from 1 to -2 in one step, which takes it below the ground.
    companion.addSpark({{5, 5, 1}, {5, 5, 1}, -3.0f, 12, 0.5f});
    std::mt19937 engine(4);
    companion.step(kTarget, engine);
    const zq::CompanionSpark& bounced = companion.sparks().front();
    EXPECT_FLOAT_EQ(bounced.position.z, 0.0f);
    EXPECT_FLOAT_EQ(bounced.previousPosition.z, 1.0f);
    // The step first lowers the speed by 2, from -3 to -5, and the bounce then reverses it and
    // keeps 0.6 of it, giving 3.
    EXPECT_FLOAT_EQ(bounced.verticalSpeed, 0.6f * 5.0f);
    EXPECT_EQ(bounced.life, 7) << "five life lost in all";

    companion.step(kTarget, engine);
    // Fetched again because a step adds and removes sparks. The position moves by the old speed, 0
    // + 3, before the speed drops from 3 to 1.
    const zq::CompanionSpark& rising = companion.sparks().front();
    EXPECT_FLOAT_EQ(rising.position.z, 3.0f);
    EXPECT_FLOAT_EQ(rising.verticalSpeed, 1.0f);
    EXPECT_EQ(rising.life, 6);

    // Burnt-out sparks go; the new ones sit around the companion, far from (5, 5).
    for (int s = 0; s < 6; ++s)
    {
        // The bounced spark has 6 life left and loses at least one a step, so six steps are enough
        // to burn it out.
        companion.step(kTarget, engine);
    }
    for (const zq::CompanionSpark& s : companion.sparks())
    {
        EXPECT_GT(s.life, 0);
        EXPECT_FALSE(s.position.x == 5.0f && s.position.y == 5.0f) << "the bounced spark is gone";
    }
}

TEST_F(CompanionModelTest, theDrawFactorStaysWithinZeroAndOne)
{
    CompanionModel companion = make();
    std::mt19937 engine(1);
    companion.tick(0.03f, kTarget, engine);
    // The 18000 units left over are 0.75 of a step.
    EXPECT_NEAR(companion.drawFactor(0.0f, 0.04f), 0.75f, 1e-5f);
    // Half of a 0.02 s frame adds 6000 units to the 18000, exactly one full step.
    EXPECT_NEAR(companion.drawFactor(0.5f, 0.02f), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(companion.drawFactor(1.0f, 0.04f), 1.0f) << "a late frame";
    EXPECT_FLOAT_EQ(companion.drawFactor(1.0f, 100.0f), 1.0f);
    EXPECT_FLOAT_EQ(companion.drawFactor(-50.0f, 0.04f), 0.0f);
    EXPECT_FLOAT_EQ(companion.drawFactor(std::numeric_limits<float>::quiet_NaN(), 0.04f), 0.0f);
}

TEST_F(CompanionModelTest, itsBodyIsUnlitInTintThreeWithAnAdditiveHighlightAndItsGlowAndSparksFollow)
{
    CompanionModel companion = make();
    std::mt19937 engine(8);
    companion.tick(0.2f, kTarget, engine); // five steps
    g.renderer->beginFrame();
    std::vector<zq::Sprite> sprites;
    std::vector<zq::Matrix3x4> pose;
    // Five steps leave nothing in the accumulator, so half of a 0.04 s frame gives a draw factor
    // of 0.5.
    companion.draw(*g.renderer, *g.body, sprites, 0.5f, 0.04f, 1000.0f, false, pose);
    EXPECT_EQ(pose.size(), 1u);

    const auto& items = g.renderer->items();
    ASSERT_EQ(items.size(), 2u);
    const zq::MeshDraw& body = items[0].draw;
    EXPECT_EQ(body.meshIndex, 0);
    EXPECT_FALSE(body.lit);
    EXPECT_EQ(body.texture, &meshTexture);
    EXPECT_EQ(body.shading, 0);
    // The fade-in is not complete: blended with the alpha test.
    // Drawn halfway between the fourth and the fifth step.
    const float alpha = 0.5f * ((1.0f - std::pow(0.9f, 4.0f)) + (1.0f - std::pow(0.9f, 5.0f)));
    EXPECT_EQ(body.blend, 1);
    EXPECT_FLOAT_EQ(body.colour[0], 3.0f);
    EXPECT_FLOAT_EQ(body.colour[1], 3.0f);
    EXPECT_FLOAT_EQ(body.colour[2], 3.0f);
    // Halfway between 0.3439 and 0.4095 is about 0.3767.
    EXPECT_NEAR(body.colour[3], alpha, 1e-4f);
    EXPECT_EQ(body.position, Vec3{});
    EXPECT_FLOAT_EQ(body.scale, 1.0f);

    const zq::MeshDraw& wings = items[1].draw;
    EXPECT_EQ(wings.meshIndex, 1);
    EXPECT_EQ(wings.blend, 2) << "the mesh of texture number 1 is additive";
    // The highlight is dimmed through its colour by the brightness, still 0.1 after five steps,
    // and its own alpha stays 1 during the fade-in.
    EXPECT_NEAR(wings.colour[0], 0.1f * 3.0f, 1e-5f);
    EXPECT_NEAR(wings.colour[2], 0.1f * 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(wings.colour[3], 1.0f);

    // The glow comes first, followed by one sprite for each spark in the order of sparks().
    ASSERT_EQ(sprites.size(), 1 + companion.sparks().size());
    const zq::Sprite& glowSprite = sprites[0];
    EXPECT_EQ(glowSprite.texture, glow);
    EXPECT_EQ(glowSprite.position, zq::lerp(companion.previousPosition(), companion.position(), 0.5f));
    // The varying glow size scales only the colour below; the sprite itself stays at 57.6.
    EXPECT_FLOAT_EQ(glowSprite.size, 0.9f * 64.0f);
    EXPECT_FLOAT_EQ(glowSprite.r, 0.5f * companion.glowSize());
    EXPECT_FLOAT_EQ(glowSprite.g, 0.8f * companion.glowSize());
    EXPECT_FLOAT_EQ(glowSprite.b, 0.6f * companion.glowSize());
    EXPECT_EQ(glowSprite.blend, 2);
    const zq::CompanionSpark& first = companion.sparks().front();
    const zq::Sprite& sparkSprite = sprites[1];
    EXPECT_EQ(sparkSprite.texture, spark);
    EXPECT_FLOAT_EQ(sparkSprite.size, 32.0f * first.size);
    // Sparks darken as they burn down: a life of 8 gives 0.5.
    EXPECT_FLOAT_EQ(sparkSprite.r, static_cast<float>(first.life) / 16.0f);
    EXPECT_EQ(sparkSprite.position, zq::lerp(first.previousPosition, first.position, 0.5f));
}

TEST_F(CompanionModelTest, nothingIsDrawnWithoutAModel)
{
    std::mt19937 engine(2);
    CompanionModel companion(nullptr, glow, spark, kTarget, {0, 0, 180}, engine);
    // 0.1 s is 60000 units: two steps of four sparks each, with 12000 units left over.
    companion.tick(0.1f, kTarget, engine);
    g.renderer->beginFrame();
    std::vector<zq::Sprite> sprites;
    std::vector<zq::Matrix3x4> pose;
    companion.draw(*g.renderer, *g.body, sprites, 0.5f, 0.04f, 0.0f, true, pose);
    EXPECT_TRUE(g.renderer->items().empty());
    // A missing model also suppresses the glow and the sparks, although their textures are
    // present.
    EXPECT_TRUE(sprites.empty());
    EXPECT_EQ(companion.sparks().size(), 8u) << "it still steps";
}

} // namespace
