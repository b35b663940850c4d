// The body of one player character: the player skeleton with its equipment, its action playback (base,
// timed, hold, death), weapon animations, cloth, swing trail, mount, companion and head movement.
#pragma once

#include "core/Math.hpp"
#include "data/EquipmentLook.hpp"
#include "graphics/AnimationState.hpp"
#include "graphics/Sprite.hpp"
#include "world/Cloth.hpp"
#include "world/CompanionModel.hpp"
#include "world/HeroDrawing.hpp"
#include "world/MotionTrail.hpp"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace zq
{

class PlayerModels;
class ModelRenderer;
class BodyRenderer;
struct JointChain;
struct Model;
struct EffectRequests;
struct ParticleRequest;

/// The body animation's point taken at the start of a step.
struct FrameBefore
{
    std::int32_t action = 0;
    float frame = 0.0f;
};

/// The action and speed of a weapon model for what the body carrying it plays.
void weaponAction(std::int32_t bodyAction, std::int32_t type, float bodySpeed, std::int32_t& action, float& speed);

/// Advances the own animation of a held item of `type` as weaponAction picks it for the body's action; nothing for
/// no item (below 0) or a model without actions.
void tickHeldItem(PlayerModels& models, std::int32_t type, std::int32_t bodyAction, float bodySpeed, float dt,
                  AnimationState& animation);

/// One per player body on screen, owned by its scene or character. Main thread only, except
/// computeDrawPose, which a worker may run for this body while the main thread waits.
class Hero
{
public:
    /// Cloth time units a second and per cloth step of 0.04 s.
    static constexpr std::int64_t kClothUnitsPerSecond = 600000;
    static constexpr std::int64_t kClothStepUnits = 24000;
    /// Bone turned by the head movement.
    static constexpr std::int32_t kHeadBone = 20;
    /// Bones that carry the weapons of the right and left hand.
    static constexpr std::int32_t kRightHandBone = 33;
    static constexpr std::int32_t kLeftHandBone = 42;
    /// The death action, played once.
    static constexpr std::int32_t kDeathAction = 131;

    /// Empty equipment, colour 0.3 on each channel, the idle action at frame 0 without a fade.
    Hero(PlayerModels& models, std::int32_t kind, Vec3 startPosition, Vec3 startAngles, float bodyScale,
         std::int32_t evolvedForm);

    // Placement, appearance and stance: the owner writes these directly.
    EquipmentLook equipment;
    Vec3 position;
    Vec3 angles; ///< x tilt, y 0, z heading, in degrees
    Vec3 tickPosition;
    Vec3 tickAngles;
    bool hasTickPlacement = false;
    Vec3 colour{0.3f, 0.3f, 0.3f};
    float alpha = 1.0f;
    bool inWorld = false;
    bool inSafeZone = false;
    bool inDuskhold = false;
    bool onSwimmingMap = false;
    bool onSkyMap = false;
    bool redTint = false;
    bool castsShadow = true;
    float groundHeight = 0.0f;
    bool hasGroundHeight = false;
    bool useLightColour = false;
    Vec3 lightColour;
    bool highlighted = false;
    std::uint16_t stateEffects = 0;
    bool wearsCape = false;
    std::int32_t carriedQuestWeapon = 0;
    std::int32_t skill = 0;
    bool longHold = false;
    std::int32_t queuedBaseAction = -1;
    float queuedBaseSpeed = 0.0f;
    Vec3 headTarget; ///< yaw, pitch, third value (never chosen) in degrees
    bool headTargetFixed = false;

    /// 2 for body kind 2, 1 otherwise.
    std::int32_t idleAction() const;
    /// The stored base action when it is 0 or more, else the idle action.
    std::int32_t baseAction() const;

    // Actions; each is ignored without a body model unless said otherwise.
    /// Sets the base speed; a new base action plays unless it is stationary and would cut a running
    /// stationary timed action.
    void setBaseAction(std::int32_t action, float speed);
    /// Ends any timed action (also without a body model) and plays the action looping.
    void startAction(std::int32_t action);
    /// A one-shot action at `speed` keys a second whose first key shows `delay` seconds later. Refused
    /// while dead.
    void playTimedAction(std::int32_t action, float speed, float delay);
    /// Back to the base action unless dead or already there.
    void returnToBaseAction();
    /// Leaves death: the base action from frame 0 without a fade.
    void resetToBaseAction();
    /// The death action once; nothing when already dead.
    void startDeath();

    /// Whether the playing timed action reaches its end within dt seconds.
    bool actionFinishing(float dt) const;
    /// The frame after dt seconds at the current speed.
    float frameAfter(float dt) const;
    /// The frame a timed action stops on, -1 when it does not stop.
    float holdFrame(std::int32_t action) const;
    /// The speed of the playing action in keys a second (ignoring a hold).
    float currentSpeed() const;

    /// Height of the rider above the feet: helper 419 only.
    float mountHeight() const;
    Vec3 mountedPosition() const;
    /// The placement of the last step (or the draw placement) raised by the mount height.
    Vec3 tickOrigin() const;

    /// The pose of the last step into tickPose; false without a body model or bones.
    bool computeTickPose();
    /// The current point with the draw angles, into `out`; empty without a body model.
    void computeEffectPose(std::vector<Matrix3x4>& out) const;
    /// The pose to draw at interpolation factor `factor` of a step of `step` seconds, with head turn and fade.
    /// Writes only drawPose and drawPoseReady: safe on a worker thread, one body per call.
    void computeDrawPose(float factor, float step, bool smooth);

    /// Pairs of world points (bone, parent) of the tick pose; empty when it cannot be computed.
    std::vector<Vec3> bones();
    /// A point in a bone's frame of the tick pose; the tick origin for a bone outside the pose.
    Vec3 bonePoint(std::int32_t bone, Vec3 offset);
    /// `count` points on bones drawn from the engine; empty when the tick pose cannot be computed.
    std::vector<Vec3> randomBodyPoints(std::int32_t count, Vec3 offset, std::mt19937& engine);

    /// One simulation step of dt seconds; nothing without a body model. The engine is the owner's.
    void tick(float dt, std::mt19937& engine);

    /// The body's models, sprites and chains for this frame. alpha and step place the frame between steps;
    /// poseBuffer receives the body pose; sprites and chains may be null (their effects are skipped).
    void draw(ModelRenderer& renderer, BodyRenderer& body, float alpha, float step, float timeMs, std::int32_t smooth,
              std::vector<Matrix3x4>& poseBuffer, std::vector<Sprite>* sprites, std::vector<JointChain>* chains);
    /// One item model fixed to the body by `attachment`, posed from `animation` when given.
    void drawAttachedItem(ModelRenderer& renderer, BodyRenderer& body, const EquipmentLook::Part& item,
                          const Matrix3x4& attachment, const AnimationState* animation, float factor, float timeMs,
                          std::int32_t smooth, std::vector<Sprite>* sprites, std::uint32_t& state);

    /// The cape, then the second cloth while the body is not faded out, from the points of the last draw.
    void drawCloth(SpriteBatch& batch) const;
    /// The weapon trail at blend factor `factor`.
    void drawTrail(SpriteBatch& batch, float factor, const TrailTextures& textures) const;

    /// Whether hand items below 224 hang on the back (safe zones, sitting and similar actions, swimming).
    bool holstered() const;
    /// One step's sparks of the hand items and the sparkle of a full set, appended to `out`; map -1 outside
    /// the world.
    void emitItemEffects(std::int32_t map, std::mt19937& engine, EffectRequests& out) const;
    /// The dust of a moving mount, appended to `out`; returns the mount model (null without one).
    const Model* mountEffect(std::int32_t map, std::mt19937& engine, std::vector<ParticleRequest>& out) const;

    PlayerModels& models() const { return *mModels; }
    std::int32_t bodyKind() const { return mBodyKind; }
    std::int32_t evolved() const { return mEvolved; }
    float scale() const { return mScale; }
    const AnimationState& animation() const { return mAnimation; }
    std::int32_t storedBaseAction() const { return mBaseAction; }
    float baseSpeed() const { return mBaseSpeed; }
    float timedSpeed() const { return mTimedSpeed; }
    float holdRemaining() const { return mHoldRemaining; }
    bool repeated() const { return mRepeated; }
    bool locked() const { return mLocked; }
    bool riding() const { return mRiding; }
    bool smoothKeys() const { return mSmoothKeys; }
    const std::vector<Matrix3x4>& tickPose() const { return mTickPose; }
    const std::vector<Matrix3x4>& drawPose() const { return mDrawPose; }
    bool drawPoseReady() const { return mDrawPoseReady; }
    const AnimationState& rightWeaponAnimation() const { return mRightWeaponAnimation; }
    const AnimationState& leftWeaponAnimation() const { return mLeftWeaponAnimation; }
    const AnimationState& wingsAnimation() const { return mWingsAnimation; }
    const AnimationState& helperAnimation() const { return mHelperAnimation; }
    const AnimationState& mountAnimation() const { return mMountAnimation; }
    const MotionTrail& trail() const { return mTrail; }
    float trailCarry() const { return mTrailCarry; }
    const std::vector<TrailSample>& trailSegments() const { return mTrailSegments; }
    const Cloth* cape() const { return mCape.get(); }
    /// Lets go of both cloth pieces (a fading dead body); they are rebuilt when wanted again.
    void dropCloth()
    {
        mCape.reset();
        mSecondCloth.reset();
    }
    const Cloth* secondCloth() const { return mSecondCloth.get(); }
    std::int64_t clothClock() const { return mClothClock; }
    const CompanionModel* companion() const { return mCompanion.get(); }
    Vec3 headPrevious() const { return mHeadPrevious; }
    Vec3 headCurrent() const { return mHeadCurrent; }
    std::vector<Sprite>& sprites() { return mSprites; }
    std::vector<Vec3>& capePoints() { return mCapePoints; }
    std::vector<Vec3>& secondClothPoints() { return mSecondClothPoints; }
    std::vector<Matrix3x4>& itemPose() { return mItemPose; }

private:
    Model* bodyModel() const;
    /// The frame clamps of every pose: not past the hold frame, and not below 1 on a repeated action.
    ActionFrame clampFrame(ActionFrame frame) const;
    void playBase();
    void adoptQueuedBaseAction();
    void tickHeadMovement(float dt, std::mt19937& engine);
    void tickMount(float dt);
    void tickWings(float dt);
    void tickCompanion(float dt, std::mt19937& engine);
    void tickWeapon(float dt, float bodySpeed, std::int32_t type, std::int32_t& last, AnimationState& animation);
    void sampleTrail(float dt, FrameBefore before, const Model& body);
    void tickCloth();

    PlayerModels* mModels;
    std::int32_t mBodyKind;
    std::int32_t mEvolved;
    std::vector<Matrix3x4> mTickPose;
    float mScale;
    AnimationState mAnimation;
    std::int32_t mBaseAction = -1;
    float mBaseSpeed = 0.0f;
    float mTimedSpeed = 0.0f;
    float mHoldRemaining = 0.0f;
    float mHoldElapsed = 0.0f;
    bool mRepeated = false;
    bool mLocked = false;
    AnimationState mRightWeaponAnimation;
    AnimationState mLeftWeaponAnimation;
    MotionTrail mTrail;
    float mTrailCarry = 0.0f;
    std::unique_ptr<Cloth> mCape;
    std::unique_ptr<Cloth> mSecondCloth;
    std::int64_t mClothClock = 0;
    std::vector<Matrix3x4> mClothPose;
    std::vector<Vec3> mCapePoints;
    std::vector<Vec3> mSecondClothPoints;
    std::vector<TrailSample> mTrailSegments;
    std::vector<Matrix3x4> mTrailPose;
    bool mSmoothKeys = true;
    std::int32_t mLastRightWeapon = -1;
    std::int32_t mLastLeftWeapon = -1;
    std::vector<Matrix3x4> mItemPose;
    // The poses of the item effects' step, kept so that a step allocates nothing.
    mutable std::vector<Matrix3x4> mEffectPose;
    mutable std::vector<Matrix3x4> mEffectItemPose;
    std::vector<Matrix3x4> mDrawPose;
    bool mDrawPoseReady = false;
    std::vector<Sprite> mSprites;
    AnimationState mWingsAnimation;
    AnimationState mHelperAnimation;
    AnimationState mMountAnimation;
    bool mRiding = false;
    std::unique_ptr<CompanionModel> mCompanion;
    Vec3 mHeadPrevious;
    Vec3 mHeadCurrent;
    std::uint32_t mIdentity = nextIdentity(); ///< seeds the per-frame sparkles; differs between bodies

    static std::uint32_t nextIdentity();
};

} // namespace zq
