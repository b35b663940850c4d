// One step of a hero body: animation with hold and queued base action, swing trail, head movement, mount,
// wings, helper, companion, weapon animations, and the cloth on its own 0.04 s clock.
#include "graphics/Model.hpp"
#include "world/Hero.hpp"
#include "world/PlayerModels.hpp"
#include "world/StanceRules.hpp"
#include "world/WorldConstants.hpp"
#include "world/WorldHelpers.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Advances a hero body by dt, starting with the body animation because the later stages read its
// action and frame. The trail samples the frames just passed, while the mount, wings and held
// weapons choose their own action or speed from the body's current action. The cloth comes last,
// in fixed steps on its own clock. Random chances and decays are raised to the power dt times 25,
// so their outcome over a given time does not depend on the step length.
constexpr float kMountSpeed = 8.5f;
constexpr float kWingsSpeed = 6.25f;
constexpr float kWingsFlapSpeed = 25.0f;
constexpr float kHelperSpeed = 12.5f;
constexpr std::int32_t kCompanionHelper = 416;
using worldconstants::kAnimatedHelper;
constexpr std::int32_t kSkyMountHelper = 419;
constexpr std::int32_t kCapePants = 306;
constexpr float kTrailOuter = -120.0f;
constexpr float kStepsPerSecond = 25.0f;

using worldhelpers::between;

// A true result means that action 0 exists, which the fallbacks to action 0 below rely on.
bool hasActions(const Model* model)
{
    return model != nullptr && model->skeleton.actionCount() > 0;
}

} // namespace

// The speed 104.99999 is the float just below 105.
void weaponAction(std::int32_t bodyAction, std::int32_t type, float bodySpeed, std::int32_t& action, float& speed)
{
    action = 0;
    // This range is tested before the item types, so in body actions 46 to 49 even type 66 plays
    // action 0 at the body's speed.
    if (between(bodyAction, 46, 49))
    {
        speed = bodySpeed;
    }
    else if (type == 66)
    {
        // Body actions 35 and 36 play action 2 in time with the body; otherwise the item plays
        // action 1 at 7.
        const bool swing = bodyAction == 35 || bodyAction == 36;
        action = swing ? 2 : 1;
        speed = swing ? bodySpeed : 7.0f;
    }
    else if (type == 69)
    {
        speed = 14.0f;
    }
    else if (type == 166)
    {
        speed = std::nextafter(105.0f, 0.0f);
    }
    else
    {
        // A speed of 0 tells tickHeldItem to reset the item rather than animate it.
        speed = type >= 32 ? 0.0f : 7.0f;
    }
}

void tickHeldItem(PlayerModels& models, std::int32_t type, std::int32_t bodyAction, float bodySpeed, float dt,
                  AnimationState& animation)
{
    if (type < 0)
    {
        return;
    }
    const Model* model = models.itemModel(type);
    if (!hasActions(model))
    {
        return;
    }
    std::int32_t action = 0;
    float speed = 0.0f;
    weaponAction(bodyAction, type, bodySpeed, action, speed);
    // A model may have fewer actions than weaponAction asks for; action 0 is sure to exist after
    // hasActions.
    if (static_cast<std::size_t>(action) >= model->skeleton.actionCount())
    {
        action = 0;
    }
    if (speed <= 0.0f)
    {
        animation.reset(0);
        return;
    }
    // Play only on a change, since starting the action anew on each step would keep it from
    // progressing.
    if (animation.current.action != action)
    {
        animation.play(model->skeleton, action, false);
    }
    animation.advance(model->skeleton, dt, speed);
}

void Hero::adoptQueuedBaseAction()
{
    const std::int32_t queued = queuedBaseAction;
    // -1 marks the queue as empty. The queued speed is taken even when the action equals the
    // current base, so queuing the same action changes just its speed.
    queuedBaseAction = -1;
    mBaseSpeed = queuedBaseSpeed;
    if (queued == mBaseAction)
    {
        return;
    }
    mBaseAction = queued;
    const std::int32_t playing = mAnimation.current.action;
    // The new base is recorded but not started here, so a stationary action playing at a timed
    // speed is not cut off.
    if (isStationaryAction(queued) && mTimedSpeed > 0.0f && playing != queued && isStationaryAction(playing))
    {
        return;
    }
    // The body model is used without a null test; tick has returned before this point when there
    // is none, and any other caller needs the same check.
    mAnimation.play(bodyModel()->skeleton, queued, false);
}

void Hero::tick(float dt, std::mt19937& engine)
{
    const Model* body = bodyModel();
    if (body == nullptr)
    {
        return;
    }
    const Skeleton& skeleton = body->skeleton;

    // 1-2: advance the body.
    const FrameBefore before{mAnimation.current.action, mAnimation.current.frame};
    // A hold freezes the body through a speed of 0. The same value goes to tickWeapon, so an item
    // that follows the body's speed is reset during the hold.
    const float speed = mHoldRemaining > 0.0f ? 0.0f : currentSpeed();
    const bool ended = !mAnimation.advance(skeleton, dt, speed);

    // 3: hold after a timed action, and the queued base action.
    const float holdTime = actionHoldTime(longHold);
    if (mHoldRemaining > 0.0f)
    {
        mHoldElapsed += dt;
        // The remainder is worked out from the elapsed time on each step, so a change of longHold
        // takes effect in the middle of a hold. With a hold time of 1 and steps of 0.4 it runs
        // 0.6, 0.2, -0.2, and the third step returns to the base action.
        mHoldRemaining = holdTime - mHoldElapsed;
        if (mHoldRemaining <= 0.0f)
        {
            mTimedSpeed = 0.0f;
            mHoldRemaining = 0.0f;
            mRepeated = false;
            playBase();
        }
    }
    else if (ended && !mLocked)
    {
        const std::int32_t playing = mAnimation.current.action;
        // A queued base action waits until the playing base action reports its end, so the switch
        // does not cut into it.
        if (queuedBaseAction >= 0 && playing == baseAction())
        {
            adoptQueuedBaseAction();
        }
        else if (playing != baseAction() && isStationaryAction(playing))
        {
            // A stationary action that is not the base keeps its pose for holdTime; the branch
            // above counts this down from the next step.
            mHoldRemaining = holdTime;
            mHoldElapsed = 0.0f;
            const float hold = holdFrame(playing);
            // A negative hold frame means that the action stays where it ended. Otherwise the
            // previous state is set as well, so that both describe the same pose.
            if (hold >= 0.0f)
            {
                mAnimation.current.frame = hold;
                mAnimation.prev = mAnimation.current;
            }
        }
    }

    sampleTrail(dt, before, *body);
    tickHeadMovement(dt, engine);
    tickMount(dt);
    tickWings(dt);
    if (equipment.helperType == kAnimatedHelper)
    {
        const Model* helper = mModels->itemModel(kAnimatedHelper);
        if (hasActions(helper))
        {
            mHelperAnimation.advance(helper->skeleton, dt, kHelperSpeed);
        }
    }
    tickCompanion(dt, engine);
    tickWeapon(dt, speed, equipment.rightHand.type, mLastRightWeapon, mRightWeaponAnimation);
    tickWeapon(dt, speed, equipment.leftHand.type, mLastLeftWeapon, mLeftWeaponAnimation);

    // 11: the cloth steps at 25 a second whatever the step length.
    mClothClock += std::llrint(static_cast<double>(dt) * static_cast<double>(kClothUnitsPerSecond));
    int clothSteps = 0;
    while (mClothClock >= kClothStepUnits)
    {
        mClothClock -= kClothStepUnits;
        ++clothSteps;
    }
    for (int i = 0; i < clothSteps; ++i)
    {
        tickCloth();
    }
}

void Hero::tickHeadMovement(float dt, std::mt19937& engine)
{
    if (!headTargetFixed && !mLocked)
    {
        // Dropping 8 of the 32 random bits leaves 24, which a float holds exactly, so u stays
        // below 1. The chance of a new target is 1/32 for a step of 0.04 s and about 0.0615 for
        // one of 0.08 s.
        const float u = static_cast<float>(engine() >> 8) * 0x1p-24f;
        if (u < 1.0f - std::pow(0.96875f, dt * kStepsPerSecond))
        {
            // The new target lies between -64 and 63 in x and between -16 and 15 in y.
            headTarget.x = static_cast<float>(static_cast<int>(engine() & 0x7Fu) - 64);
            headTarget.y = static_cast<float>(static_cast<int>(engine() & 0x1Fu) - 16);
        }
    }
    // The owner of a fixed target still wants the head to turn towards it.
    mHeadPrevious = mHeadCurrent;
    // The gap to the target shrinks by a fifth every 0.04 s. From 0 towards 10, the head reaches 2
    // after 0.04 s and 3.6 after 0.08 s, whether in one step or two.
    const float k = std::pow(0.8f, dt * kStepsPerSecond);
    mHeadCurrent = (mHeadCurrent - headTarget) * k + headTarget;
}

void Hero::tickMount(float dt)
{
    const std::int32_t helper = equipment.helperType;
    const Model* mount = mModels->riderModel(helper);
    // Set before the return below, so a mount model without actions still counts as ridden. The
    // safe zone ends riding only for a body in the world.
    mRiding = mount != nullptr && !(inWorld && inSafeZone);
    if (!hasActions(mount))
    {
        return;
    }
    const int flying = inWorld && onSkyMap ? 1 : 0;
    const int soaring = flying != 0 && helper == kSkyMountHelper ? 1 : 0;
    const std::int32_t b = mAnimation.current.action;
    // The sky variant of a mount action is the one numbered directly above it. Body action 20
    // gives mount action 2, or 3 for the sky mount on the sky map; body action 64 gives 6, or 7
    // for any mount there.
    std::int32_t action = soaring;
    if (between(b, 13, 33) || b == 76 || b == 77)
    {
        action = 2 + soaring;
    }
    else if (b == 64 || b == 65)
    {
        action = 6 + flying;
    }
    else if (between(b, 34, 55))
    {
        action = helper == kSkyMountHelper ? 4 + flying : 3;
    }
    if (static_cast<std::size_t>(action) >= mount->skeleton.actionCount())
    {
        action = 0;
    }
    if (mMountAnimation.current.action != action)
    {
        mMountAnimation.play(mount->skeleton, action, false);
    }
    mMountAnimation.advance(mount->skeleton, dt, kMountSpeed);
}

void Hero::tickWings(float dt)
{
    const std::int32_t wings = equipment.wingsType;
    if (wings < 0)
    {
        return;
    }
    const Model* model = mModels->itemModel(wings);
    if (!hasActions(model))
    {
        return;
    }
    // Type 390 uses its second action in the safe zone, provided that the model has one.
    const std::int32_t action = wings == 390 && inSafeZone && model->skeleton.actionCount() > 1 ? 1 : 0;
    if (mWingsAnimation.current.action != action)
    {
        mWingsAnimation.play(model->skeleton, action, false);
    }
    const std::int32_t b = mAnimation.current.action;
    mWingsAnimation.advance(model->skeleton, dt, b == 30 || b == 31 ? kWingsFlapSpeed : kWingsSpeed);
}

void Hero::tickCompanion(float dt, std::mt19937& engine)
{
    if (equipment.helperType != kCompanionHelper)
    {
        // The companion lives only as long as its helper is equipped; equipping it again builds a
        // new one at the body's current position.
        mCompanion.reset();
        return;
    }
    if (mCompanion == nullptr)
    {
        mCompanion =
            std::make_unique<CompanionModel>(mModels->itemModel(kCompanionHelper), mModels->effectTexture(EffectFlare),
                                             mModels->effectTexture(EffectSpark), position, angles, engine);
    }
    mCompanion->tick(dt, position, engine);
}

void Hero::tickWeapon(float dt, float bodySpeed, std::int32_t type, std::int32_t& last, AnimationState& animation)
{
    // Each hand has its own last type. The reset keeps a new item from continuing at a frame that
    // belonged to the old item's skeleton.
    if (type != last)
    {
        last = type;
        animation.reset(0);
    }
    tickHeldItem(*mModels, type, mAnimation.current.action, bodySpeed, dt, animation);
}

void Hero::sampleTrail(float dt, FrameBefore before, const Model& body)
{
    const ActionFrame current = mAnimation.current;
    const TrailStyle style = swingTrailStyle(current.action, {equipment.rightHand.type, equipment.leftHand.type},
                                             {equipment.rightHand.level, equipment.leftHand.level});
    // Cleared on every step because update is called below even without a swing, and it must not
    // receive old segments again.
    mTrailSegments.clear();
    if (style.enabled && (current.frame >= 3.0f || current.action == 81))
    {
        // There are 25 samples a second, or 250 for a dense style, and the fraction is carried
        // over. A plain style with a dt of 0.05 s and no carry gives 1.25: one sample now, 0.25
        // kept.
        const float samples = dt * kStepsPerSecond * (style.dense ? 10.0f : 1.0f) + mTrailCarry;
        const auto count = static_cast<int>(samples);
        mTrailCarry = samples - static_cast<float>(count);
        // Frames can be filled in only within one action that has not wrapped round; otherwise all
        // samples use the current frame.
        const bool interpolate = style.dense && before.action == current.action && current.frame >= before.frame;
        const std::size_t hand = style.secondHand != 0 ? kLeftHandBone : kRightHandBone;
        const float hold = holdFrame(current.action);
        const Vec3 origin = mountedPosition();
        mTrailPose.resize(body.skeleton.boneCount());
        PoseOptions options;
        options.angles = angles;
        options.smooth = mSmoothKeys;
        for (int i = 0; i < count && hand < mTrailPose.size(); ++i)
        {
            float frame = current.frame;
            if (interpolate)
            {
                // Using i + 1 puts the last sample on the current frame and does not repeat the
                // old one. From frame 4 to 6 with four samples this gives 4.5, 5, 5.5 and 6.
                frame = before.frame +
                        (current.frame - before.frame) * static_cast<float>(i + 1) / static_cast<float>(count);
            }
            if (hold >= 0.0f)
            {
                frame = std::min(frame, hold);
            }
            body.skeleton.evaluate({current.action, frame, current.once}, options, mTrailPose);
            const Matrix3x4& bone = mTrailPose[hand];
            // The pose already includes the body's angles, so only scale and origin remain to be
            // applied. The two points lie on the hand bone's y axis and span the width of the
            // trail.
            const Vec3 outer = origin + mScale * transformPoint(bone, {0.0f, kTrailOuter, 0.0f});
            const Vec3 inner = origin + mScale * transformPoint(bone, {0.0f, style.offset, 0.0f});
            mTrailSegments.push_back({inner, outer});
        }
    }
    else
    {
        // Without this, a fraction left from one swing would add to the first samples of the next.
        mTrailCarry = 0.0f;
    }
    mTrail.update(dt, mTrailSegments, style);
}

void Hero::tickCloth()
{
    const bool capeWanted = mBodyKind == 3 || wearsCape;
    const bool secondWanted = equipment.pants.type == kCapePants;
    if (!capeWanted)
    {
        mCape.reset();
    }
    if (!secondWanted)
    {
        mSecondCloth.reset();
    }
    if (!capeWanted && !secondWanted)
    {
        // Leaving here saves posing the skeleton when there is no cloth to step.
        return;
    }
    computeEffectPose(mClothPose);
    // The frame points into mClothPose, so that vector must not be resized while the frame is in
    // use.
    const ClothFrame frame{mClothPose.data(), static_cast<std::int32_t>(mClothPose.size()), mScale, mountedPosition(),
                           angles.z};
    const auto dropBoth = [this]
    {
        mCape.reset();
        mSecondCloth.reset();
    };
    if (mLocked && alpha < 1.0f)
    {
        dropBoth(); // the dead body is fading
    }
    if (capeWanted)
    {
        if (mCape == nullptr)
        {
            mCape = makeHeroCape(frame);
        }
        if (!mCape->simulate(frame, clothWind()))
        {
            dropBoth(); // rebuilt from the preset on a later step
        }
    }
    if (secondWanted)
    {
        if (mSecondCloth == nullptr)
        {
            mSecondCloth = makeHeroSecondCloth(frame);
        }
        if (!mSecondCloth->simulate(frame, clothWind()))
        {
            dropBoth();
        }
    }
}

} // namespace zq
