// The companion's steps (fade-in, sparks, steering, wandering speed) and its interpolated drawing.
#include "world/CompanionModel.hpp"

#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/Texture.hpp"
#include "world/CharacterTypes.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Keeps a small creature wandering around a target in fixed 0.04 s steps and draws it smoothly at
// any frame rate. tick moves the animation on by the frame's own time and banks that time until
// whole steps can run. step saves the current state as the previous one before it fades, steers,
// moves and sheds sparks. draw leaves the creature unchanged and blends the two states by the
// banked time.
constexpr float kAnimationSpeed = 12.5f;
// Equals kStepUnits / kUnitsPerSecond, 24000 / 600000; drawFactor divides by it, so the three must
// change together.
constexpr float kStepSeconds = 0.04f;
constexpr float kFarSquared = 22500.0f; // 150 units
constexpr float kDegreesPerRadian = 57.2958f;

/// (r & mask) - offset of the next draw, as a float.
float drawOffset(std::mt19937& engine, std::uint32_t mask, int offset)
{
    // The cast to int comes before the subtraction, as unsigned arithmetic would wrap instead of
    // going negative; mask 15 with offset 8 gives -8..7.
    return static_cast<float>(static_cast<int>(engine() & mask) - offset);
}

/// The heading that faces along d (0 faces -y, 90 faces +x).
float headingTowards(float dx, float dy)
{
    if (std::fabs(dx) < 0.0001f)
    {
        return dy < 0.0f ? 0.0f : 180.0f;
    }
    if (std::fabs(dy) < 0.0001f)
    {
        return dx < 0.0f ? 270.0f : 90.0f;
    }
    // atan covers only -90..90 degrees, so the left half needs another 180: d = (100, 100) gives
    // 45 + 90 = 135, (-100, 100) gives -45 + 90 + 180 = 225.
    float angle = kDegreesPerRadian * std::atan(dy / dx) + 90.0f;
    if (dx < 0.0f)
    {
        angle += 180.0f;
    }
    return angle;
}

} // namespace

CompanionModel::CompanionModel(const Model* model, const Texture* glowTexture, const Texture* sparkTexture, Vec3 centre,
                               Vec3 angles, std::mt19937& engine)
    : mModel(model), mGlowTexture(glowTexture), mSparkTexture(sparkTexture)
{
    const float x = drawOffset(engine, 511, 256);
    const float y = drawOffset(engine, 511, 256);
    // The OR sets a bit the mask leaves clear, giving 128..255, so the creature starts above the
    // centre.
    const auto z = static_cast<float>((engine() & 127u) | 128u);
    mPosition = centre + Vec3{x, y, z};
    mPreviousPosition = mPosition;
    mTilt = {angles.x, angles.y, 0.0f};
    mPreviousTilt = mTilt;
    mHeading = angles.z;
    mPreviousHeading = mHeading;
    mAnimation.reset(0);
}

void CompanionModel::tick(float dt, Vec3 target, std::mt19937& engine)
{
    if (!std::isfinite(dt) || dt <= 0.0f)
    {
        return;
    }
    if (mModel != nullptr)
    {
        mAnimation.advance(mModel->skeleton, dt, kAnimationSpeed);
    }
    // Integer units make taking off a step exact: frames of 0.016 s add 9600 each, so the third
    // reaches 28800, runs one step and leaves 4800.
    mTimeAccumulator += std::llround(static_cast<double>(dt) * static_cast<double>(kUnitsPerSecond));
    while (mTimeAccumulator >= kStepUnits)
    {
        step(target, engine);
        mTimeAccumulator -= kStepUnits;
    }
}

void CompanionModel::step(Vec3 target, std::mt19937& engine)
{
    mPreviousPosition = mPosition;
    mPreviousTilt = mTilt;
    mPreviousHeading = mHeading;
    mPreviousAlpha = mAlpha;
    mPreviousBrightness = mBrightness;

    mAlpha += 0.1f * (1.0f - mAlpha);
    mBrightness = std::min(mBrightness, mAlpha);

    for (int i = 0; i < 4; ++i)
    {
        CompanionSpark spark;
        const float x = drawOffset(engine, 15, 8);
        const float y = drawOffset(engine, 15, 8);
        const float z = drawOffset(engine, 15, 8);
        spark.position = mPosition + Vec3{x, y, z};
        spark.previousPosition = spark.position;
        spark.size = static_cast<float>((engine() & 3u) | 4u) * 0.1f;
        // Life starts at 8..15, but the spark loop below also ages new sparks, so this step
        // already takes one off.
        spark.life = static_cast<std::int32_t>((engine() & 7u) | 8u);
        mSparks.push_back(spark);
    }

    const float dx = target.x - mPosition.x;
    const float dy = target.y - mPosition.y;
    const bool far = dx * dx + dy * dy >= kFarSquared;
    if (far)
    {
        // At most 20 degrees a step, so a difference of 90 takes five steps; nearer than 150 units
        // the heading is left alone here.
        const float turn = std::clamp(wrapAngle(headingTowards(dx, dy) - mHeading), -20.0f, 20.0f);
        mHeading = std::fmod(mHeading + turn, 360.0f);
        if (mHeading < 0.0f)
        {
            mHeading += 360.0f;
        }
    }

    // The velocity is in the creature's own frame, so a turn made above already bends this step's
    // path.
    mPosition = mPosition + rotate(rotationFromAngles({mTilt.x, mTilt.y, mHeading}), mVelocity);
    mPosition.z += drawOffset(engine, 15, 8);

    // One step in 32 on average picks a new velocity; until the first pick only the height rules
    // below and the jitter move the creature.
    if ((engine() & 31u) == 0)
    {
        float speed = 0.0f;
        if (far)
        {
            // Far away the speed is 128..191, or 12.8..19.1 units a step after the 0.1 below; near
            // the target it is 1.6..7.9 with a random heading.
            speed = static_cast<float>((engine() & 63u) | 128u);
        }
        else
        {
            speed = static_cast<float>((engine() & 63u) + 16u);
            mHeading = static_cast<float>(engine() % 360u);
        }
        mVelocity = {0.0f, -0.1f * speed, drawOffset(engine, 63, 32) * 0.1f};
    }

    // Holds a band 100 to 200 units above the target by changing the speed, not the height, so the
    // creature can overshoot it.
    if (mPosition.z < target.z + 100.0f)
    {
        mVelocity.z += 1.5f;
    }
    else if (mPosition.z > target.z + 200.0f)
    {
        mVelocity.z -= 1.5f;
    }

    mGlowSize = static_cast<float>(engine() % 30u + 70u) * 0.01f;

    for (CompanionSpark& spark : mSparks)
    {
        spark.life -= 1;
        spark.previousPosition = spark.position;
        spark.position.z += spark.verticalSpeed;
        spark.verticalSpeed -= 2.0f;
        if (spark.position.z < 0.0f)
        {
            // A bounce off the ground keeps 0.6 of the speed and costs four more steps of life.
            spark.position.z = 0.0f;
            // The speed was already lowered by 2: a spark at z = 3 with speed -10 reaches -7, is
            // set to 0 and leaves with 0.6 x 12 = 7.2.
            spark.verticalSpeed = -0.6f * spark.verticalSpeed;
            spark.life -= 4;
        }
    }
    std::erase_if(mSparks, [](const CompanionSpark& spark) { return spark.life <= 0; });
}

float CompanionModel::drawFactor(float alpha, float stepSeconds) const
{
    const double seconds = static_cast<double>(mTimeAccumulator) / static_cast<double>(kUnitsPerSecond);
    // Banked time plus the frame's share, in steps: 12000 units (0.02 s) with alpha 0.5 and
    // stepSeconds 0.02 give 0.03 / 0.04 = 0.75.
    const double e = (seconds + static_cast<double>(alpha) * static_cast<double>(stepSeconds)) / kStepSeconds;
    if (!(e > 0.0))
    {
        return 0.0f;
    }
    return static_cast<float>(std::min(e, 1.0));
}

void CompanionModel::draw(ModelRenderer& renderer, BodyRenderer& body, std::vector<Sprite>& sprites, float alpha,
                          float stepSeconds, float clockMs, bool smooth, std::vector<Matrix3x4>& pose) const
{
    if (mModel == nullptr)
    {
        return;
    }
    const float e = drawFactor(alpha, stepSeconds);
    const Vec3 position = lerp(mPreviousPosition, mPosition, e);
    // Blending the wrapped difference takes 350 to 10 degrees through 0 instead of back through
    // 180.
    const float heading = mPreviousHeading + wrapAngle(mHeading - mPreviousHeading) * e;
    const float drawAlpha = mPreviousAlpha + (mAlpha - mPreviousAlpha) * e;
    const float brightness = mPreviousBrightness + (mBrightness - mPreviousBrightness) * e;

    const Skeleton& skeleton = mModel->skeleton;
    pose.resize(skeleton.boneCount());
    PoseOptions options;
    options.angles = {mTilt.x, mTilt.y, heading};
    options.useTransform = true;
    options.scale = 0.7f;
    options.position = position;
    options.smooth = smooth;
    // Takes alpha rather than e because the animation advances with every tick, not with the 0.04
    // s steps.
    skeleton.evaluate(mAnimation.frameAt(skeleton, alpha), options, pose);

    // The pose already stands in the world; the tint is left to the renderer's carried colour (3, 3, 3),
    // which the shader saturates.
    ModelDraw instance;
    instance.model = mModel;
    instance.paletteBase = renderer.addBonePalette(pose);
    instance.colour = {3.0f, 3.0f, 3.0f};
    ModelDrawOptions pass;
    pass.flags = DrawTextured;
    pass.alpha = drawAlpha;
    pass.highlightMesh = 1;
    pass.highlightBrightness = brightness;
    body.draw(instance, pass, clockMs);

    if (mGlowTexture != nullptr)
    {
        // mGlowSize scales the colour; the sprite's size stays fixed.
        sprites.push_back(makeSprite(mGlowTexture, position, textureSpriteSizeReduced(*mGlowTexture, 1.0f),
                                     Vec3{0.5f, 0.8f, 0.6f} * mGlowSize));
    }
    if (mSparkTexture != nullptr)
    {
        const float width = textureSpriteSize(*mSparkTexture, 1.0f);
        for (const CompanionSpark& spark : mSparks)
        {
            const float l = static_cast<float>(spark.life) / 16.0f;
            sprites.push_back(makeSprite(mSparkTexture, lerp(spark.previousPosition, spark.position, e),
                                         width * spark.size, Vec3{l, l, l}));
        }
    }
}

void CompanionModel::placeAt(Vec3 position, float heading)
{
    // Setting the previous values too keeps the next draw from sweeping across from the old place;
    // velocity, banked time and sparks carry on.
    mPosition = position;
    mPreviousPosition = position;
    mHeading = heading;
    mPreviousHeading = heading;
}

} // namespace zq
