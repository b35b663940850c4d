// A character's movement: placement on the ground, paths, slides, facing angles and the hero's footsteps.
#include "world/CharacterMovement.hpp"

#include "world/World.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// World units along one side of a cell; the centre of cell 3 lies at 350.
constexpr float kCell = 100.0f;
constexpr float kArriveDistance = 20.0f;
constexpr std::int32_t kSlideTicks = 16;

float cellCentre(std::int32_t cell)
{
    return (static_cast<float>(cell) + 0.5f) * kCell;
}

// fmod keeps the sign of its input, so -90 comes back as -90 and is lifted to 270. The last test
// catches a tiny negative angle whose sum with 360 rounds to exactly 360, which would break the
// [0, 360) range.
float normalised(float degrees)
{
    float angle = std::fmod(degrees, 360.0f);
    if (angle < 0.0f)
    {
        angle += 360.0f;
    }
    return angle >= 360.0f ? 0.0f : angle;
}

// The facing rule of facingAngle with a given radian factor: the path turn uses the exact one, facingAngle a
// rounded one, and each keeps the headings its factor gives.
float facingAngleWith(float degreesPerRadian, float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    // Testing dx first also keeps the division below away from zero. Two coinciding points end up
    // here and give 180.
    if (std::fabs(dx) < 0.0001f)
    {
        return dy < 0.0f ? 0.0f : 180.0f;
    }
    if (std::fabs(dy) < 0.0001f)
    {
        return dx < 0.0f ? 270.0f : 90.0f;
    }
    // atan alone covers only the half with dx > 0, so the other half is turned by 180. For (1, -1)
    // it gives -45 + 90 = 45; for (-1, -1) it gives 45 + 90 + 180 = 315.
    float angle = std::atan(dy / dx) * degreesPerRadian + 90.0f;
    if (dx < 0.0f)
    {
        angle += 180.0f;
    }
    return normalised(angle);
}

float facingAngleExact(float x0, float y0, float x1, float y1)
{
    return facingAngleWith(180.0f / 3.14159265358979f, x0, y0, x1, y1);
}

} // namespace

Ground CharacterMovement::groundOf(const World& world)
{
    // The lambda captures nothing and becomes a plain function pointer, so the result refers only
    // to the world and not to a temporary callable.
    return Ground(&world, [](const void* object, float atX, float atY)
                  { return static_cast<const World*>(object)->heightAt(atX, atY); });
}

void CharacterMovement::place(Ground ground, std::int32_t cellX, std::int32_t cellY, float newHeading)
{
    targetCellX = cellX;
    targetCellY = cellY;
    x = cellCentre(cellX);
    y = cellCentre(cellY);
    z = ground(x, y);
    // The previous values are overwritten too, so that interpolation does not sweep the character
    // across the map from its old place.
    previousX = x;
    previousY = y;
    previousZ = z;
    heading = newHeading;
    previousHeading = newHeading;
    following = false;
    slideSteps = 0;
}

void CharacterMovement::savePrevious()
{
    previousX = x;
    previousY = y;
    previousZ = z;
    previousHeading = heading;
}

std::int32_t CharacterMovement::cellX() const
{
    return static_cast<std::int32_t>(x / kCell);
}

std::int32_t CharacterMovement::cellY() const
{
    return static_cast<std::int32_t>(y / kCell);
}

Vec3 CharacterMovement::positionAt(float t) const
{
    return {previousX + (x - previousX) * t, previousY + (y - previousY) * t, previousZ + (z - previousZ) * t};
}

float CharacterMovement::angleAt(float t) const
{
    return lerpDegrees(previousHeading, heading, t);
}

void CharacterMovement::setPath(const Path& path)
{
    pathX = path.x;
    pathY = path.y;
    pathCount = std::clamp(path.count, 0, Path::kMaxCells);
    pathStep = 0;
    subStep = 0;
    // A path of one cell has no segment to walk. It still replaces the stored one.
    following = pathCount >= 2;
}

bool CharacterMovement::followPath(Ground ground, float speed)
{
    // A count outside the arrays (written from outside) never walks off them.
    pathCount = std::clamp(pathCount, 0, Path::kMaxCells);
    if (!following || pathStep >= pathCount || pathCount < 1)
    {
        return false;
    }
    const std::int32_t last = pathCount - 1;
    // Indices beyond either end repeat the end cell, so the curve below has four points even on
    // the first and last segments.
    const auto clampIndex = [last](std::int32_t i) { return static_cast<std::size_t>(std::min(last, std::max(0, i))); };
    // The target cell moves on as a segment begins, before the character has reached that cell.
    if (subStep == 0)
    {
        const std::size_t next = clampIndex(pathStep + 1);
        targetCellX = pathX[next];
        targetCellY = pathY[next];
    }
    Vec2 points[4];
    for (std::int32_t i = 0; i < 4; ++i)
    {
        const std::size_t index = clampIndex(pathStep - 1 + i);
        points[i] = {cellCentre(pathX[index]), cellCentre(pathY[index])};
    }
    // Weights of the cells before, at, after and two after the passed one, for a quarter, half,
    // three quarters and the whole of the segment. Each row sums to 1. With centres at -100, 0,
    // 100 and 200 the first row aims at (900 + 2900 - 600) / 128 = 25.
    static constexpr float kWeights[4][4] = {
        {-9.0f / 128.0f, 111.0f / 128.0f, 29.0f / 128.0f, -3.0f / 128.0f},
        {-1.0f / 16.0f, 9.0f / 16.0f, 9.0f / 16.0f, -1.0f / 16.0f},
        {-3.0f / 128.0f, 29.0f / 128.0f, 111.0f / 128.0f, -9.0f / 128.0f},
        {0.0f, 0.0f, 1.0f, 0.0f},
    };
    const float* weights = kWeights[std::clamp(subStep, 0, 3)];
    float aimX = 0.0f;
    float aimY = 0.0f;
    for (std::size_t i = 0; i < 4; ++i)
    {
        aimX += weights[i] * points[i].x;
        aimY += weights[i] * points[i].y;
    }

    const float dx = aimX - x;
    const float dy = aimY - y;
    // At most one quarter is completed per tick, and the rest of this tick still steers by the old
    // aim.
    if (std::sqrt(dx * dx + dy * dy) <= kArriveDistance)
    {
        subStep += 1;
        if (subStep > 3)
        {
            subStep = 0;
            pathStep += 1;
            // Three cells make two segments, so the walk ends when pathStep reaches 2. The last
            // row of weights has then put the aim exactly on the final cell's centre.
            if (pathStep >= last)
            {
                pathStep = last;
                const std::size_t end = static_cast<std::size_t>(last);
                targetCellX = pathX[end];
                targetCellY = pathY[end];
                x = aimX;
                y = aimY;
                following = false;
                return true;
            }
        }
    }

    const float desired = facingAngleExact(x, y, aimX, aimY);
    const float current = normalised(heading);
    const float difference = wrapDegrees(desired - current);
    // Small turns are halved each tick and larger ones taken at once: from 90 towards 110 gives
    // 100, from 90 towards 180 gives 180. The step then follows this heading, not the straight
    // line to the aim.
    heading = std::fabs(difference) < 45.0f ? normalised(current + difference * 0.5f) : desired;
    moveForward(ground, speed);
    return false;
}

void CharacterMovement::slideTo(std::int32_t cellX, std::int32_t cellY, float factor)
{
    targetCellX = cellX;
    targetCellY = cellY;
    slideFactor = factor;
    // Calling this during a slide starts the full count again from the present position.
    slideSteps = kSlideTicks;
}

bool CharacterMovement::stepSlide(Ground ground)
{
    if (slideSteps <= 0)
    {
        return false;
    }
    slideSteps -= 1;
    // With a factor of 0.2, 0.8 of the gap remains after each tick, so 16 ticks shrink 100 units
    // to about 2.8. The last tick does not snap to the centre.
    x += (cellCentre(targetCellX) - x) * slideFactor;
    y += (cellCentre(targetCellY) - y) * slideFactor;
    z = ground(x, y);
    return slideSteps == 0;
}

void CharacterMovement::moveForward(Ground ground, float distance)
{
    const float radians = heading * (3.14159265358979f / 180.0f);
    // Heading 0 gives sin 0 and cos 1, hence the minus on y: the character moves towards -y.
    x += distance * std::sin(radians);
    y -= distance * std::cos(radians);
    z = ground(x, y);
}

float facingAngle(float x0, float y0, float x1, float y1)
{
    return facingAngleWith(57.2958f, x0, y0, x1, y1);
}

const char* footstepSound(std::int32_t mapNumber, std::int32_t tile, bool inWater, std::int32_t action)
{
    // These two actions are silent on every map, so they are tested first. The water flag counts
    // only on maps other than 0, 2 and 3.
    if (action == 30 || action == 31)
    {
        return nullptr;
    }
    if (mapNumber == 0 || mapNumber == 3)
    {
        return tile == 0 ? "Sound/pWalk(Grass).wav" : "Sound/pWalk(Soil).wav";
    }
    if (mapNumber == 2)
    {
        return tile == 3 || tile > 9 ? "Sound/pWalk(Soil).wav" : "Sound/pWalk(Snow).wav";
    }
    return inWater ? "Sound/pSwim.wav" : "Sound/pWalk(Soil).wav";
}

std::int32_t FootstepTimer::update(std::int32_t action, float frame)
{
    // A frame that runs backwards within one action means the animation has wrapped, which re-arms
    // both steps. A change of action alone leaves the flags as they are.
    if (action == lastAction && frame < lastFrame)
    {
        firstPlayed = false;
        secondPlayed = false;
    }
    // Stored before the early return, so that wraps are also noticed during actions without
    // footsteps.
    lastAction = action;
    lastFrame = frame;
    const bool walking = (action >= 13 && action <= 33) || (action >= 79 && action <= 80);
    if (!walking)
    {
        return 0;
    }
    std::int32_t steps = 0;
    if (frame >= 1.5f && !firstPlayed)
    {
        firstPlayed = true;
        ++steps;
    }
    // Tested independently of the first step, so a jump from frame 1 to 5 yields both at once.
    if (frame >= 4.5f && !secondPlayed)
    {
        secondPlayed = true;
        ++steps;
    }
    return steps;
}

} // namespace zq
