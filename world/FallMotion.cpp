// Edge falls: where a dying body is thrown and the arc it flies along.
#include "world/FallMotion.hpp"

#include "world/CellAttributes.hpp"

#include <cmath>

namespace zq
{

namespace
{

// Cell coordinate of a world coordinate; empty for values no cell can hold (not a number, huge).
bool toCell(float value, std::int64_t& cell)
{
    const float scaled = value / 100.0f;
    if (!(std::fabs(scaled) < 1.0e9f))
    {
        return false;
    }
    cell = static_cast<std::int64_t>(scaled);
    return true;
}

} // namespace

FallMotion edgeFallMotion(std::span<const std::uint8_t> attributes, Vec3 position, std::mt19937& engine)
{
    FallMotion fall;
    std::int64_t cellX = 0;
    std::int64_t cellY = 0;
    if (!toCell(position.x, cellX) || !toCell(position.y, cellY))
    {
        return fall;
    }
    // The index is kept to 16 bits, as the grid is 256 x 256: a row off the map wraps onto the grid.
    const std::size_t index = static_cast<std::uint16_t>(cellY * 256 + (cellX & 255));
    if (index >= attributes.size() || (attributes[index] & kCellSeeThrough) == 0)
    {
        return fall;
    }

    const float height = static_cast<float>(engine() % 10 + 10);
    const float verticalSpeed = static_cast<float>(engine() % 20 + 20);
    const float side = static_cast<float>(engine() % 10 + 85);
    float angle = 0.0f;
    if (index + 1 < attributes.size() && (attributes[index + 1] & kCellNoGround) != 0)
    {
        angle = -side;
    }
    else if (index >= 1 && (attributes[index - 1] & kCellNoGround) != 0)
    {
        angle = side;
    }
    const float step = static_cast<float>(engine() % 6 + 8);
    const float distance = static_cast<float>(13 - (engine() & 1));

    fall.originX = position.x;
    fall.originY = position.y;
    fall.originZ = position.z;
    fall.angle = angle;
    fall.distance = distance;
    fall.distanceStep = step;
    fall.height = height;
    fall.verticalSpeed = verticalSpeed;
    fall.valid = true;
    return fall;
}

Vec3 advanceArc(FallMotion& fall)
{
    const Vec3 offset = rotate(rotationFromAngles({0.0f, 0.0f, fall.angle}), {0.0f, fall.distance, 0.0f});
    fall.distance += fall.distanceStep;
    fall.previousTilt = fall.tilt;
    fall.height += fall.verticalSpeed;
    fall.verticalSpeed -= 5.0f;
    fall.tilt -= 5.0f;
    return {fall.originX + offset.x, fall.originY + offset.y, fall.originZ + fall.height};
}

} // namespace zq
