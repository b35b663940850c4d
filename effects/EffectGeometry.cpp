#include "effects/EffectGeometry.hpp"

#include <cmath>

namespace zq
{

Vec3 pointAhead(Vec3 origin, float heading, float distance)
{
    return origin + rotate(rotationFromAngles(Vec3{0.0f, 0.0f, heading}), Vec3{0.0f, distance, 0.0f});
}

Vec3 arrowPathPoint(Vec3 a, float headingA, Vec3 b, float headingB, float distance, float progress)
{
    const Vec3 start = a - (pointAhead(Vec3{}, headingA, distance));
    const Vec3 end = b - (pointAhead(Vec3{}, headingB, distance));
    // The turn between the two headings, the short way round.
    float turn = std::fmod(headingB - headingA, 360.0f);
    if (turn > 180.0f)
        turn -= 360.0f;
    else if (turn < -180.0f)
        turn += 360.0f;
    return pointAhead(lerp(start, end, progress), headingA + progress * turn, distance);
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

} // namespace zq
