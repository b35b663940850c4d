// The visible ground area and its containment tests.
#include "scenes/world/GroundArea.hpp"

namespace zq
{

GroundArea visibleGroundArea(Vec2 centre, float viewWidth, float extraDistance)
{
    const float k = viewWidth / 640.0f;
    const float e = extraDistance;
    const std::array<Vec3, 4> offsets{{
        {-(e + 4190.0f) * k, e + 2272.0f, 0.0f},
        {(e + 4190.0f) * k, e + 2272.0f, 0.0f},
        {540.0f * k, -3672.0f - e, 0.0f},
        {-540.0f * k, -3672.0f - e, 0.0f},
    }};
    const Matrix3x4 turn = rotationFromAngles({0.0f, 0.0f, 45.0f});
    GroundArea area;
    for (std::size_t i = 0; i < 4; ++i)
    {
        const Vec3 turned = rotate(turn, offsets[i]);
        area.x[i] = (centre.x + turned.x) / 100.0f;
        area.y[i] = (centre.y + turned.y) / 100.0f;
    }
    return area;
}

bool GroundArea::contains(float px, float py, float margin) const
{
    // The corners run clockwise, so a point inside sees each edge (the corner before, then the corner) turn
    // clockwise: the cross product is negative, and more so the deeper inside the point lies.
    for (std::size_t i = 0; i < 4; ++i)
    {
        const std::size_t j = (i + 3) % 4;
        const float crossed = (x[j] - px) * (y[i] - py) - (y[j] - py) * (x[i] - px);
        if (!(crossed < margin))
        {
            return false;
        }
    }
    return true;
}

bool GroundArea::objectVisible(std::int32_t mapNumber, std::int32_t type, Vec3 position) const
{
    const float cx = position.x / 100.0f;
    const float cy = position.y / 100.0f;
    const float blockX = static_cast<float>((static_cast<std::int32_t>(cx) / 16) * 16 + 8);
    const float blockY = static_cast<float>((static_cast<std::int32_t>(cy) / 16) * 16 + 8);
    if (!contains(blockX, blockY, -180.0f))
    {
        return false;
    }
    float margin = -30.0f;
    if (mapNumber == 0 && type == 80)
    {
        margin = -50.0f;
    }
    else if (mapNumber == 10)
    {
        margin = -40.0f;
    }
    return contains(cx, cy, margin);
}

} // namespace zq
