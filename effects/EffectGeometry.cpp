// Points ahead and along arrow paths, stage factors, beam starts and the centre of a posed model's bounds.
#include "effects/EffectGeometry.hpp"

#include "graphics/Model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zq
{

// Computes points for swung and flying things from headings in degrees about z, where heading 0
// looks along +y, and finds the middle of a posed model. The functions keep no state;
// arrowPathPoint is built from pointAhead, using it first to find the pivots and then to step out
// from the blended pivot.
Vec3 pointAhead(Vec3 origin, float heading, float distance)
{
    return origin + rotate(rotationFromAngles(Vec3{0.0f, 0.0f, heading}), Vec3{0.0f, distance, 0.0f});
}

// Blending pivot and heading apart makes the point swing in an arc instead of cutting straight
// across. With a = (0, 0, 0), b = (100, 0, 0), both headings 0, distance -150 and progress 0.5,
// the pivots are (0, 150, 0) and (100, 150, 0), their blend (50, 150, 0) and the result (50, 0,
// 0).
Vec3 arrowPathPoint(Vec3 a, float headingA, Vec3 b, float headingB, float distance, float progress)
{
    const Vec3 start = a - (pointAhead(Vec3{}, headingA, distance));
    const Vec3 end = b - (pointAhead(Vec3{}, headingB, distance));
    // The turn between the two headings, the short way round.
    return pointAhead(lerp(start, end, progress), lerpDegrees(headingA, headingB, progress), distance);
}

float arrowStartOffset(std::int32_t itemType)
{
    return itemType >= 96 && itemType <= 127 ? -180.0f : -150.0f;
}

float stageFactor(std::int32_t stage)
{
    switch (stage)
    {
    case 1:
        return 0.6f;
    case 2:
        return 0.5f;
    case 3:
        return 0.4f;
    case 4:
        return 0.3f;
    default:
        return 1.0f;
    }
}

Vec3 beamStart(Vec3 origin, Vec3 offset, float heading, float distance)
{
    const Vec3 turned = rotate(rotationFromAngles(Vec3{0.0f, 0.0f, heading}), offset);
    return origin + Vec3{0.0f, 0.0f, 100.0f} - turned * distance;
}

Vec3 posedBoundsCenter(const Model& model, std::span<const Matrix3x4> pose, std::int32_t excludedMesh)
{
    constexpr float kHuge = std::numeric_limits<float>::max();
    Vec3 low{kHuge, kHuge, kHuge};
    // The box starts inside out, so the first vertex accepted sets both corners.
    Vec3 high{-kHuge, -kHuge, -kHuge};
    bool any = false;
    const std::vector<BmdMesh>& meshes = model.bmd.meshes;
    for (std::size_t m = 0; m < meshes.size(); ++m)
    {
        const BmdMesh& mesh = meshes[m];
        // Meshes count from 0, so a negative excludedMesh leaves none out.
        if (static_cast<std::int32_t>(m) == excludedMesh)
            continue;
        if (mesh.textureName.size() > 2 && mesh.textureName.starts_with("hid"))
            continue;
        if (mesh.flagsValid && mesh.flagH)
            continue;
        for (const BmdVertex& vertex : mesh.vertices)
        {
            // This check must come before the index below; a pose shorter than the skeleton merely
            // drops vertices.
            if (vertex.bone < 0 || static_cast<std::size_t>(vertex.bone) >= pose.size())
                continue;
            const Vec3 p = transformPoint(pose[static_cast<std::size_t>(vertex.bone)], vertex.position);
            low = Vec3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = Vec3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
            any = true;
        }
    }
    // The middle of the box, not the mean of the vertices: x values 0, 0 and 10 give 5.
    return any ? (low + high) * 0.5f : Vec3{};
}

} // namespace zq
