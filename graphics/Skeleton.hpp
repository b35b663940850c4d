// A model's animation data in evaluation form, and the pose of any action and frame as bone matrices.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace zq
{

struct BmdModel;

/// One key of one bone: the rotation, the position, and the stored Euler angles in radians.
struct BoneKey
{
    Quaternion rotation;
    Vec3 position;
    Vec3 euler;
};

/// A point in an action; frames are counted in keys (2.5 lies halfway between keys 2 and 3).
struct ActionFrame
{
    std::int32_t action = 0;
    float frame = 0.0f;
    bool once = false; // plays once and holds its end instead of looping
};

/// What the caller adds to a pose; angles are in degrees.
struct PoseOptions
{
    Vec3 angles;               // orientation of the whole model
    bool useTransform = false; // scale and position apply
    float scale = 1.0f;
    Vec3 position;
    float adjustAngleX = 0.0f; // subtracted from the adjusted bone's X Euler angle
    float adjustAngleZ = 0.0f; // subtracted from the adjusted bone's Z Euler angle
    std::int32_t adjustBone = -1;
    float rootHeightOffset = 0.0f; // added to bone 0's height when the action locks positions
    bool smooth = false;           // Catmull-Rom between keys instead of linear and spherical-linear
    const ActionFrame* blendFrom = nullptr;
    float blendWeight = 1.0f; // 0 gives the blendFrom pose, 1 the main pose
};

struct SkeletonAction
{
    std::int32_t keyCount = 0;
    bool lockPositions = false;
};

/// One line of the skeleton in world space.
struct BoneSegment
{
    Vec3 bonePoint;
    Vec3 parentPoint;
};

/// Catmull-Rom value of p0..p3 at t (between p1 and p2).
float catmullRom(float p0, float p1, float p2, float p3, float t);
/// Cubic interpolation of four rotations along the shorter arcs, normalised.
Quaternion catmullRomQuaternion(Quaternion q0, Quaternion q1, Quaternion q2, Quaternion q3, float t);

/// Immutable after construction. Parents must precede their children; a parent index that does not lie
/// below the bone's own index counts as no parent.
class Skeleton
{
public:
    explicit Skeleton(const BmdModel& model);

    std::size_t boneCount() const { return mParents.size(); }
    std::size_t actionCount() const { return mActions.size(); }
    const std::vector<SkeletonAction>& actions() const { return mActions; }
    /// Whether a bone has animation keys (dummy bones have none); false for an index outside the bones.
    bool hasKeys(std::size_t bone) const { return bone < mBoneKeys.size() && !mBoneKeys[bone].empty(); }

    /// Writes one bone-to-model matrix per bone into out (bones beyond out's size are not evaluated). Any
    /// action number is safe: it is clamped to the model's actions. Allocates nothing.
    void evaluate(const ActionFrame& frame, const PoseOptions& options, std::span<Matrix3x4> out) const;

    /// Rotation and position of bone b at a point (the bone must have keys and the action must exist).
    void sampleBone(std::size_t bone, const ActionFrame& frame, const PoseOptions& options, Quaternion& rotation,
                    Vec3& position) const;

    /// The bone-to-parent lines of a pose, scaled and moved to origin.
    std::vector<BoneSegment> boneSegments(std::span<const Matrix3x4> pose, float scale, Vec3 origin) const;

private:
    std::vector<std::int16_t> mParents; // -1 for a dummy bone
    std::vector<SkeletonAction> mActions;
    std::vector<std::vector<BoneKey>> mBoneKeys; // per bone, the keys of every action; empty for a dummy
    std::vector<std::int32_t> mKeyOffsets;       // per action, where its keys start in each bone's array
};

} // namespace zq
