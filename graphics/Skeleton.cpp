// Skeleton construction from a parsed model, key sampling and pose evaluation.
#include "graphics/Skeleton.hpp"

#include "graphics/BmdModel.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Turns a model's key frames into bone matrices. The constructor flattens the keys of all actions
// into one array per bone, with mKeyOffsets giving the start of an action in it. evaluate() clamps
// the action numbers, samples a bone's keys through sampleBone(), blends with a second action if
// asked, and multiplies the result onto the parent's matrix, so parents have to come before their
// children. boneSegments() then reads joint positions from a finished pose.
constexpr float kDegreesToRadians = 0.017453292f;
// Bones above this index are never drawn as skeleton lines.
constexpr int kMaxSegmentParent = 199;

float dot(Quaternion a, Quaternion b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// All four signs flipped give the same rotation, which lets interpolation choose the nearer of the
// two forms.
Quaternion negate(Quaternion q)
{
    return {-q.x, -q.y, -q.z, -q.w};
}

// Period of a looping action: the last key of a position-locked action repeats the first.
std::int32_t skeletonLoopPeriod(const SkeletonAction& action)
{
    const std::int32_t n = action.keyCount;
    // With 5 keys a locked action loops over 4, as key 4 would show the first pose twice; an
    // unlocked one loops over all 5. The result is at least 1 because wrap() divides by it.
    const std::int32_t period = (action.lockPositions && n > 1) ? n - 1 : n;
    return std::max(period, 1);
}

// Whole key index below t, kept inside 0..limit (t is finite and not negative).
std::int32_t keyBelow(float t, std::int32_t limit)
{
    // The comparison comes first because converting a float too large for the integer type is
    // undefined.
    return t >= static_cast<float>(limit) ? limit : static_cast<std::int32_t>(t);
}

std::int32_t wrap(std::int32_t k, std::int32_t period)
{
    // The remainder keeps the sign of k in C++: -1 with period 4 gives -1, which becomes 3.
    const std::int32_t r = k % period;
    return r < 0 ? r + period : r;
}

} // namespace

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the slopes there.
// Evenly spaced values stay linear: 0, 1, 2, 3 at t = 0.5 give 1.5.
float catmullRom(float p0, float p1, float p2, float p3, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

Quaternion catmullRomQuaternion(Quaternion q0, Quaternion q1, Quaternion q2, Quaternion q3, float t)
{
    // Brings the four keys into one hemisphere, since mixing components of opposite sign would
    // swing the long way round. q1 is the reference, and q3 is tested last because it must match
    // q2 after its possible flip.
    if (dot(q0, q1) < 0.0f)
    {
        q0 = negate(q0);
    }
    if (dot(q1, q2) < 0.0f)
    {
        q2 = negate(q2);
    }
    if (dot(q2, q3) < 0.0f)
    {
        q3 = negate(q3);
    }
    return normalize(Quaternion{catmullRom(q0.x, q1.x, q2.x, q3.x, t), catmullRom(q0.y, q1.y, q2.y, q3.y, t),
                                catmullRom(q0.z, q1.z, q2.z, q3.z, t), catmullRom(q0.w, q1.w, q2.w, q3.w, t)});
}

Skeleton::Skeleton(const BmdModel& model)
{
    std::int32_t totalKeys = 0;
    mActions.reserve(model.actions.size());
    mKeyOffsets.reserve(model.actions.size());
    for (const BmdAction& action : model.actions)
    {
        mActions.push_back({action.keyCount, action.lockPositions});
        mKeyOffsets.push_back(totalKeys);
        // An action without keys still takes one slot, so sampling it reads a default key instead
        // of its neighbour's. Key counts 5, 0, 3 give offsets 0, 5, 6 and 9 slots.
        totalKeys += std::max(action.keyCount, 1);
    }

    mParents.reserve(model.bones.size());
    mBoneKeys.resize(model.bones.size());
    for (std::size_t b = 0; b < model.bones.size(); ++b)
    {
        const BmdBone& bone = model.bones[b];
        if (bone.dummy)
        {
            // A dummy bone keeps an empty key list, by which evaluate() recognises it, and with
            // parent -1 it takes the root matrix.
            mParents.push_back(-1);
            continue;
        }
        mParents.push_back(bone.parent);
        std::vector<BoneKey>& keys = mBoneKeys[b];
        keys.assign(static_cast<std::size_t>(totalKeys), BoneKey{});
        for (std::size_t a = 0; a < mActions.size() && a < bone.actions.size(); ++a)
        {
            const BmdBoneAction& stored = bone.actions[a];
            // Takes the shortest of the three lengths; slots beyond it keep the default key.
            const std::size_t count = std::min(
                {static_cast<std::size_t>(mActions[a].keyCount), stored.positions.size(), stored.rotations.size()});
            for (std::size_t k = 0; k < count; ++k)
            {
                BoneKey& key = keys[static_cast<std::size_t>(mKeyOffsets[a]) + k];
                key.rotation = eulerToQuaternion(stored.rotations[k]);
                key.position = stored.positions[k];
                // The angles are kept beside the quaternion because sampleBone() adjusts them
                // before converting.
                key.euler = stored.rotations[k];
            }
        }
    }
}

void Skeleton::sampleBone(std::size_t bone, const ActionFrame& frame, const PoseOptions& options, Quaternion& rotation,
                          Vec3& position) const
{
    const SkeletonAction& action = mActions[static_cast<std::size_t>(frame.action)];
    const std::int32_t n = action.keyCount;
    const std::int32_t period = skeletonLoopPeriod(action);
    const std::int32_t last = std::max(n - 1, 0);
    // Frames before the start (a delayed action) and frames that are not numbers sample the first key.
    const float t0 = frame.frame >= 0.0f ? frame.frame : 0.0f;

    std::int32_t k0 = 0;
    std::int32_t k1 = 0;
    std::int32_t k2 = 0;
    std::int32_t k3 = 0;
    if (frame.once)
    {
        // A one-shot action stops at its end. With 5 keys, frame 3.25 uses keys 2, 3, 4, 4 with t
        // = 0.25, and any frame from 4 on holds key 4.
        k1 = keyBelow(t0, last);
        k0 = std::max(k1 - 1, 0);
        k2 = std::min(k1 + 1, last);
        k3 = std::min(k1 + 2, last);
    }
    else
    {
        // A looping action runs from its last key into its first: with period 4, frame 3.25 uses
        // keys 2, 3, 0, 1. The frame itself is not wrapped, so from frame 4 on t stays at 1 and
        // the pose rests on key 0.
        k1 = keyBelow(t0, period - 1);
        k0 = wrap(k1 - 1, period);
        k2 = wrap(k1 + 1, period);
        k3 = wrap(k1 + 2, period);
    }
    const float t = std::clamp(t0 - static_cast<float>(k1), 0.0f, 1.0f);

    const BoneKey* keys = mBoneKeys[bone].data() + mKeyOffsets[static_cast<std::size_t>(frame.action)];
    const BoneKey& key0 = keys[k0];
    const BoneKey& key1 = keys[k1];
    const BoneKey& key2 = keys[k2];
    const BoneKey& key3 = keys[k3];

    // The adjusted bone uses slerp even when smoothing is on; its position below still follows
    // options.smooth.
    if (static_cast<std::int64_t>(bone) == options.adjustBone)
    {
        const auto adjusted = [&](const BoneKey& key)
        {
            return eulerToQuaternion(Vec3{key.euler.x - options.adjustAngleX * kDegreesToRadians, key.euler.y,
                                          key.euler.z - options.adjustAngleZ * kDegreesToRadians});
        };
        rotation = slerp(adjusted(key1), adjusted(key2), t);
    }
    else if (options.smooth)
    {
        rotation = catmullRomQuaternion(key0.rotation, key1.rotation, key2.rotation, key3.rotation, t);
    }
    else
    {
        rotation = slerp(key1.rotation, key2.rotation, t);
    }

    if (options.smooth)
    {
        position = Vec3{catmullRom(key0.position.x, key1.position.x, key2.position.x, key3.position.x, t),
                        catmullRom(key0.position.y, key1.position.y, key2.position.y, key3.position.y, t),
                        catmullRom(key0.position.z, key1.position.z, key2.position.z, key3.position.z, t)};
    }
    else
    {
        position = lerp(key1.position, key2.position, t);
    }
}

void Skeleton::evaluate(const ActionFrame& frame, const PoseOptions& options, std::span<Matrix3x4> out) const
{
    if (mActions.empty())
    {
        std::fill(out.begin(), out.end(), Matrix3x4{});
        return;
    }
    const auto lastAction = static_cast<std::int32_t>(mActions.size()) - 1;
    ActionFrame main = frame;
    main.action = std::clamp(main.action, 0, lastAction);
    // Without a second action this equals the main one, so the lockRoot test below can read both.
    ActionFrame from = options.blendFrom ? *options.blendFrom : frame;
    from.action = std::clamp(from.action, 0, lastAction);
    // At full weight the second action would not show, so its sampling is skipped.
    const bool blending = options.blendFrom != nullptr && options.blendWeight < 1.0f;

    Matrix3x4 root = rotationFromAngles(options.angles);
    if (options.useTransform)
    {
        root.at(0, 0) *= options.scale;
        root.at(1, 1) *= options.scale;
        root.at(2, 2) *= options.scale;
        root.at(0, 3) = options.position.x;
        root.at(1, 3) = options.position.y;
        root.at(2, 3) = options.position.z;
    }

    const bool lockRoot = mActions[static_cast<std::size_t>(main.action)].lockPositions ||
                          mActions[static_cast<std::size_t>(from.action)].lockPositions;
    // Bones beyond the end of out are not computed, and surplus entries in out are left as they
    // were.
    const std::size_t count = std::min(mParents.size(), out.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::int32_t parent = mParents[i];
        const Matrix3x4& parentMatrix =
            (parent >= 0 && static_cast<std::size_t>(parent) < i) ? out[static_cast<std::size_t>(parent)] : root;
        if (mBoneKeys[i].empty())
        {
            out[i] = parentMatrix;
            continue;
        }
        Quaternion rotation;
        Vec3 position;
        sampleBone(i, main, options, rotation, position);
        if (blending)
        {
            Quaternion fromRotation;
            Vec3 fromPosition;
            sampleBone(i, from, options, fromRotation, fromPosition);
            // The weight counts towards the main action: 0.25 is a quarter of the way from
            // blendFrom to it.
            rotation = slerp(fromRotation, rotation, options.blendWeight);
            position = lerp(fromPosition, position, options.blendWeight);
        }
        Matrix3x4 local = toMatrix3x4(rotation);
        if (i == 0 && lockRoot)
        {
            // Position-locked actions keep the model on its spot: the root's ground position is the action's
            // first key, only its height moves.
            const Vec3 first =
                mBoneKeys[0][static_cast<std::size_t>(mKeyOffsets[static_cast<std::size_t>(main.action)])].position;
            local.at(0, 3) = first.x;
            local.at(1, 3) = first.y;
            local.at(2, 3) = position.z + options.rootHeightOffset;
        }
        else
        {
            local.at(0, 3) = position.x;
            local.at(1, 3) = position.y;
            local.at(2, 3) = position.z;
        }
        out[i] = multiply(parentMatrix, local);
    }
}

std::vector<BoneSegment> Skeleton::boneSegments(std::span<const Matrix3x4> pose, float scale, Vec3 origin) const
{
    std::vector<BoneSegment> segments;
    const std::size_t count = std::min(mParents.size(), pose.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::int32_t parent = mParents[i];
        // Bones without a parent, or whose parent lies outside the pose, give no segment, so the
        // result can be shorter than the pose and its indices are not bone indices.
        if (parent < 0 || parent > kMaxSegmentParent || static_cast<std::size_t>(parent) >= pose.size())
        {
            continue;
        }
        const Matrix3x4& bone = pose[i];
        const Matrix3x4& up = pose[static_cast<std::size_t>(parent)];
        // Scaling is about the pose's own origin and comes before the shift by origin.
        segments.push_back({origin + Vec3{bone.at(0, 3), bone.at(1, 3), bone.at(2, 3)} * scale,
                            origin + Vec3{up.at(0, 3), up.at(1, 3), up.at(2, 3)} * scale});
    }
    return segments;
}

} // namespace zq
