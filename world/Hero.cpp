// The hero body: construction, the action interface with its speed rule, mount heights and the poses that
// drawing and effects read.
#include "world/Hero.hpp"

#include "graphics/Model.hpp"
#include "world/PlayerModels.hpp"
#include "world/StanceRules.hpp"

#include <algorithm>

namespace zq
{

namespace
{

// Keys a second. startDeath stores it in mTimedSpeed, where currentSpeed finds it for the death
// action.
constexpr float kDeathSpeed = 11.25f;
constexpr std::int32_t kMountHelper = 419;

// Null for a missing model as well as for an index outside the skeleton's actions, so one null
// test in the caller covers both.
const SkeletonAction* actionOf(const Model* model, std::int32_t action)
{
    if (model == nullptr || action < 0 || static_cast<std::size_t>(action) >= model->skeleton.actionCount())
    {
        return nullptr;
    }
    return &model->skeleton.actions()[static_cast<std::size_t>(action)];
}

} // namespace

Hero::Hero(PlayerModels& models, std::int32_t kind, Vec3 startPosition, Vec3 startAngles, float bodyScale,
           std::int32_t evolvedForm)
    : position(startPosition), angles(startAngles), mModels(&models), mBodyKind(kind), mEvolved(evolvedForm),
      mScale(bodyScale)
{
    // idleAction reads mBodyKind, which the initializer list has already set at this point.
    mAnimation.reset(idleAction());
}

Model* Hero::bodyModel() const
{
    return mModels->body();
}

std::int32_t Hero::idleAction() const
{
    return mBodyKind == 2 ? 2 : 1;
}

std::int32_t Hero::baseAction() const
{
    return mBaseAction >= 0 ? mBaseAction : idleAction();
}

void Hero::playBase()
{
    // Needs a body model: the pointer is used without a test, so the caller checks it first, as
    // returnToBaseAction does.
    mAnimation.play(bodyModel()->skeleton, baseAction(), false);
}

void Hero::setBaseAction(std::int32_t action, float speed)
{
    const Model* body = bodyModel();
    if (body == nullptr)
    {
        return;
    }
    // Stored before the equality test, so the same action with another speed changes the pace
    // without restarting the animation.
    mBaseSpeed = speed;
    if (action == mBaseAction)
    {
        return;
    }
    // Taken before mBaseAction changes, because the test below asks whether the playing action
    // departs from the old base. With none stored, that is the idle action.
    const std::int32_t oldBase = baseAction();
    mBaseAction = action;
    const std::int32_t playing = mAnimation.current.action;
    if (isStationaryAction(action) && mTimedSpeed > 0.0f && playing != oldBase && isStationaryAction(playing))
    {
        return; // a standing timed action (an attack, an emote) runs on
    }
    mHoldRemaining = 0.0f;
    mRepeated = false;
    mAnimation.play(body->skeleton, action, false);
}

void Hero::startAction(std::int32_t action)
{
    mTimedSpeed = 0.0f;
    const Model* body = bodyModel();
    if (body == nullptr)
    {
        return;
    }
    mHoldRemaining = 0.0f;
    mRepeated = false;
    mAnimation.play(body->skeleton, action, false);
}

void Hero::playTimedAction(std::int32_t action, float speed, float delay)
{
    const Model* body = bodyModel();
    if (body == nullptr || mLocked)
    {
        return;
    }
    // Worked out before the hold is cleared and the animation switched, as it depends on both. It
    // marks an action started again out of its own hold, which clampFrame then keeps at key 1 or
    // later.
    mRepeated = mHoldRemaining > 0.0f && action == mAnimation.current.action;
    mHoldRemaining = 0.0f;
    // The fade lasts one key of the new action: speed 4 gives 0.25 s. A speed of 0 or less takes 1
    // s, which also avoids a division by zero.
    const float blend = speed > 0.0f ? 1.0f / speed : 1.0f;
    // A delay becomes a negative start frame: speed 10 and delay 0.2 give -2, which 0.2 s at 10
    // keys a second brings to 0.
    mAnimation.playBlended(body->skeleton, action, blend, -delay * speed);
    mTimedSpeed = speed;
}

void Hero::returnToBaseAction()
{
    if (bodyModel() == nullptr || mLocked || mAnimation.current.action == baseAction())
    {
        return;
    }
    mTimedSpeed = 0.0f;
    mHoldRemaining = 0.0f;
    mRepeated = false;
    playBase();
}

void Hero::resetToBaseAction()
{
    if (bodyModel() == nullptr)
    {
        return;
    }
    mLocked = false;
    mTimedSpeed = 0.0f;
    mRepeated = false;
    mAnimation.reset(baseAction());
}

void Hero::startDeath()
{
    const Model* body = bodyModel();
    if (body == nullptr || mLocked)
    {
        return;
    }
    // While this is set, playTimedAction, returnToBaseAction and a second startDeath do nothing
    // and actionFinishing stays false. resetToBaseAction releases it.
    mLocked = true;
    mHoldRemaining = 0.0f;
    mRepeated = false;
    mAnimation.play(body->skeleton, kDeathAction, true);
    mTimedSpeed = kDeathSpeed;
}

// The timed speed comes first, then the base speed, then the general speed of the action. With
// base action 5 at speed 8 and a timed speed of 12, action 40 runs at 12 but action 5 at 8, so a
// leftover timed speed does not touch the stored base action.
float Hero::currentSpeed() const
{
    const std::int32_t playing = mAnimation.current.action;
    if (mTimedSpeed > 0.0f && playing != mBaseAction)
    {
        return mTimedSpeed;
    }
    if (mBaseAction >= 0 && mBaseAction == playing)
    {
        return mBaseSpeed;
    }
    return playerActionSpeed(playing);
}

bool Hero::actionFinishing(float dt) const
{
    const std::int32_t playing = mAnimation.current.action;
    const SkeletonAction* action = actionOf(bodyModel(), playing);
    if (action == nullptr || mLocked || mHoldRemaining > 0.0f || playing == baseAction() || action->keyCount < 2)
    {
        return false;
    }
    // The skeleton carries no play-once mark; the playing action's own once flag stands for it.
    const auto keys = static_cast<float>(action->keyCount);
    // With 10 keys, a once action ends at 9.99, a repeating one with locked positions at 9 and
    // another repeating one at 10. At frame 8.6, speed 12 and dt 0.04 the next frame is 9.08,
    // which finishes the locked one but not the others.
    float last = keys;
    if (mAnimation.current.once)
    {
        last = keys - 0.01f;
    }
    else if (action->lockPositions)
    {
        last = keys - 1.0f;
    }
    return mAnimation.current.frame + currentSpeed() * dt >= last - 0.0001f;
}

float Hero::frameAfter(float dt) const
{
    return mAnimation.current.frame + currentSpeed() * dt;
}

float Hero::holdFrame(std::int32_t action) const
{
    const SkeletonAction* entry = actionOf(bodyModel(), action);
    if (entry == nullptr || action == baseAction() || !isStationaryAction(action) || entry->lockPositions ||
        entry->keyCount <= 1)
    {
        return -1.0f;
    }
    return static_cast<float>(entry->keyCount - 1);
}

ActionFrame Hero::clampFrame(ActionFrame frame) const
{
    const float hold = holdFrame(frame.action);
    // -1 means no hold and must not act as a limit. Under a hold of 9, frame 9.6 becomes 9.
    if (hold >= 0.0f && hold < frame.frame)
    {
        frame.frame = hold;
    }
    // This also lifts the negative frames of a delayed start: -2 becomes 1, so a repeated action
    // waits on key 1. The hold is at least 1 here, so the lifted frame cannot pass it.
    if (mRepeated && hold >= 1.0f && frame.frame < 1.0f)
    {
        frame.frame = 1.0f;
    }
    return frame;
}

float Hero::mountHeight() const
{
    if (equipment.helperType != kMountHelper)
    {
        return 0.0f;
    }
    // Tested before inSafeZone, so the safe zone flag has no effect outside the world.
    if (!inWorld)
    {
        return 20.0f;
    }
    if (inSafeZone)
    {
        return 0.0f;
    }
    return onSkyMap ? 90.0f : 30.0f;
}

Vec3 Hero::mountedPosition() const
{
    return position + Vec3{0.0f, 0.0f, mountHeight()};
}

Vec3 Hero::tickOrigin() const
{
    return (hasTickPlacement ? tickPosition : position) + Vec3{0.0f, 0.0f, mountHeight()};
}

bool Hero::computeTickPose()
{
    const Model* body = bodyModel();
    if (body == nullptr || body->skeleton.boneCount() == 0)
    {
        return false;
    }
    mTickPose.resize(body->skeleton.boneCount());
    PoseOptions options;
    // The same choice as in tickOrigin, so that points built from this pose and that origin belong
    // to one placement.
    options.angles = hasTickPlacement ? tickAngles : angles;
    options.smooth = true;
    body->skeleton.evaluate(clampFrame(mAnimation.current), options, mTickPose);
    return true;
}

void Hero::computeEffectPose(std::vector<Matrix3x4>& out) const
{
    const Model* body = bodyModel();
    if (body == nullptr)
    {
        out.clear();
        return;
    }
    out.resize(body->skeleton.boneCount());
    PoseOptions options;
    options.angles = angles;
    options.smooth = mSmoothKeys;
    body->skeleton.evaluate(clampFrame(mAnimation.current), options, out);
}

void Hero::computeDrawPose(float factor, float step, bool smooth)
{
    const Model* body = bodyModel();
    if (body == nullptr)
    {
        mDrawPose.clear();
        mDrawPoseReady = true;
        return;
    }
    const Skeleton& skeleton = body->skeleton;
    mDrawPose.resize(skeleton.boneCount());
    const Vec3 head = lerp(mHeadPrevious, mHeadCurrent, factor);
    PoseOptions options;
    options.angles = angles;
    options.adjustBone = kHeadBone;
    options.adjustAngleX = head.x;
    options.adjustAngleZ = head.y;
    options.smooth = smooth;
    if (mAnimation.blendDuration > 0.0f)
    {
        options.blendFrom = &mAnimation.blendFrom;
        options.blendWeight = mAnimation.blendWeight(factor, step);
    }
    // Clamped after the interpolation, so a frame between two steps cannot pass the hold frame
    // either.
    skeleton.evaluate(clampFrame(mAnimation.frameAt(skeleton, factor)), options, mDrawPose);
    mDrawPoseReady = true;
}

std::vector<Vec3> Hero::bones()
{
    std::vector<Vec3> points;
    if (!computeTickPose())
    {
        return points;
    }
    for (const BoneSegment& segment : bodyModel()->skeleton.boneSegments(mTickPose, mScale, tickOrigin()))
    {
        points.push_back(segment.bonePoint);
        points.push_back(segment.parentPoint);
    }
    return points;
}

Vec3 Hero::bonePoint(std::int32_t bone, Vec3 offset)
{
    const Vec3 origin = tickOrigin();
    if (!computeTickPose() || bone < 0 || static_cast<std::size_t>(bone) >= mTickPose.size())
    {
        return origin;
    }
    // The scale applies before the origin is added, so the mount height in the origin is not
    // scaled.
    return origin + mScale * transformPoint(mTickPose[static_cast<std::size_t>(bone)], offset);
}

std::vector<Vec3> Hero::randomBodyPoints(std::int32_t count, Vec3 offset, std::mt19937& engine)
{
    std::vector<Vec3> points;
    if (!computeTickPose() || mTickPose.empty())
    {
        return points;
    }
    const Vec3 origin = tickOrigin();
    const auto boneCount = static_cast<std::uint32_t>(mTickPose.size());
    for (std::int32_t i = 0; i < count; ++i)
    {
        // The pose has at least one bone here, so the modulo cannot divide by zero. One engine
        // draw goes into each point, and a bone may come up more than once.
        const Matrix3x4& bone = mTickPose[engine() % boneCount];
        points.push_back(origin + mScale * transformPoint(bone, offset));
    }
    return points;
}

} // namespace zq
