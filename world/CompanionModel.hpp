// A small animated creature that hovers near a target point, turning towards it when it strays, trailing
// falling sparks and a soft glow.
#pragma once

#include "core/Math.hpp"
#include "graphics/AnimationState.hpp"

#include <cstdint>
#include <random>
#include <vector>

namespace zq
{

class BodyRenderer;
class ModelRenderer;
class Texture;
struct Model;
struct Sprite;

/// One falling spark; its life is counted in steps.
struct CompanionSpark
{
    Vec3 position;
    Vec3 previousPosition;
    float verticalSpeed = 0.0f;
    std::int32_t life = 0;
    float size = 0.0f;
};

/// Owned by the login scene or by a player body; main thread only. The model and textures are not owned
/// and may be null (nothing of theirs is drawn then).
class CompanionModel
{
public:
    /// Time units a second; the owner's time is counted in these.
    static constexpr std::int64_t kUnitsPerSecond = 600000;
    /// One step of 0.04 s.
    static constexpr std::int64_t kStepUnits = 24000;

    /// Placed at a random point around `centre`; angles are {tilt x, tilt y, heading} in degrees. Starts
    /// invisible and fades in.
    CompanionModel(const Model* model, const Texture* glowTexture, const Texture* sparkTexture, Vec3 centre,
                   Vec3 angles, std::mt19937& engine);

    /// Advances the animation by dt seconds and runs one step for every whole 0.04 s gathered so far.
    /// A negative or non-finite dt counts as 0.
    void tick(float dt, Vec3 target, std::mt19937& engine);
    /// One 0.04 s step towards the target.
    void step(Vec3 target, std::mt19937& engine);

    /// Poses the model at the frame's point between two steps and submits it, its glow and its sparks.
    /// `alpha` and `stepSeconds` are the frame's interpolation factor and step length; `pose` is the
    /// owner's scratch vector, resized to the bone count.
    void draw(ModelRenderer& renderer, BodyRenderer& body, std::vector<Sprite>& sprites, float alpha, float stepSeconds,
              float clockMs, bool smooth, std::vector<Matrix3x4>& pose) const;

    /// How far the next step has come at the frame's point, within 0..1.
    float drawFactor(float alpha, float stepSeconds) const;

    Vec3 position() const { return mPosition; }
    Vec3 previousPosition() const { return mPreviousPosition; }
    float heading() const { return mHeading; }
    Vec3 velocity() const { return mVelocity; }
    float alpha() const { return mAlpha; }
    float brightness() const { return mBrightness; }
    float glowSize() const { return mGlowSize; }
    std::int64_t timeAccumulator() const { return mTimeAccumulator; }
    const AnimationState& animation() const { return mAnimation; }
    const std::vector<CompanionSpark>& sparks() const { return mSparks; }
    /// Puts the creature somewhere, as if it had flown there; for tests and tools.
    void placeAt(Vec3 position, float heading);
    /// Adds a spark, as a step does; for tests and tools.
    void addSpark(const CompanionSpark& spark) { mSparks.push_back(spark); }

private:
    const Model* mModel;
    const Texture* mGlowTexture;
    const Texture* mSparkTexture;
    std::int64_t mTimeAccumulator = 0;
    AnimationState mAnimation;
    Vec3 mPosition;
    Vec3 mPreviousPosition;
    Vec3 mTilt; ///< x and y used
    Vec3 mPreviousTilt;
    float mHeading = 0.0f;
    float mPreviousHeading = 0.0f;
    Vec3 mVelocity; ///< in the creature's own frame
    float mAlpha = 0.0f;
    float mPreviousAlpha = 0.0f;
    float mBrightness = 1.0f;
    float mPreviousBrightness = 1.0f;
    float mGlowSize = 1.0f;
    std::vector<CompanionSpark> mSparks;
};

} // namespace zq
