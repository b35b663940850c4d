// The position state of one moving character: where it stands and faces, the path it follows and the short
// slide it may be making; with the facing rule many callers share and the own hero's footsteps.
#pragma once

#include "core/Math.hpp"
#include "world/PathFinder.hpp"

#include <array>
#include <cstdint>

namespace zq
{

class World;

/// Heights at arbitrary (x, y): a non-owning view of a world or of any callable that outlives it.
class Ground
{
public:
    template <typename F>
    Ground(const F& heightOf) // NOLINT: converting on purpose, like a function reference
        : mObject(&heightOf), mCall([](const void* object, float x, float y)
                                    { return static_cast<float>((*static_cast<const F*>(object))(x, y)); })
    {
    }

    Ground(const void* object, float (*call)(const void*, float, float)) : mObject(object), mCall(call) {}

    float operator()(float x, float y) const { return mCall(mObject, x, y); }

private:
    const void* mObject;
    float (*mCall)(const void*, float, float);
};

/// Headings are degrees: 0 faces -y, 90 faces +x, 180 faces +y, 270 faces -x. 100 world units per cell.
struct CharacterMovement
{
    std::array<std::uint8_t, Path::kMaxCells> pathX{};
    std::array<std::uint8_t, Path::kMaxCells> pathY{};
    std::int32_t pathCount = 0;
    std::int32_t pathStep = 0;
    std::int32_t subStep = 0; ///< quarter of the way from the passed cell to the next, 0..3
    bool following = false;
    std::int32_t targetCellX = 0;
    std::int32_t targetCellY = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float previousX = 0.0f;
    float previousY = 0.0f;
    float previousZ = 0.0f;
    float heading = 0.0f;
    float previousHeading = 0.0f;
    std::int32_t slideSteps = 0;
    float slideFactor = 0.2f;

    /// The ground of a world (its heightAt); the world must outlive the result's use.
    static Ground groundOf(const World& world);

    /// Stands on the cell's centre facing `heading`, with no path following and no slide; the path is kept.
    void place(Ground ground, std::int32_t cellX, std::int32_t cellY, float heading);
    /// Start of every tick: the current position and heading become the previous ones.
    void savePrevious();
    std::int32_t cellX() const;
    std::int32_t cellY() const;
    Vec3 positionAt(float t) const;
    /// Interpolated heading along the shorter arc.
    float angleAt(float t) const;
    /// Adopts a found path; following needs at least two cells.
    void setPath(const Path& path);
    /// One tick along the path at `speed` units; true on the tick it arrives (then it does not move).
    bool followPath(Ground ground, float speed);
    /// Slides toward the cell's centre over 16 ticks, covering `factor` of what is left each tick.
    void slideTo(std::int32_t cellX, std::int32_t cellY, float factor);
    /// One slide tick; true on the tick the slide ends, false (and nothing changed) without a slide.
    bool stepSlide(Ground ground);
    void moveForward(Ground ground, float distance);
};

/// Heading from (x0, y0) towards (x1, y1) in [0, 360); exact cardinals when one difference is tiny.
float facingAngle(float x0, float y0, float x1, float y1);

/// The sound of one footstep, or null for none.
const char* footstepSound(std::int32_t mapNumber, std::int32_t tile, bool inWater, std::int32_t action);

/// The own hero's footstep state: two steps per walk cycle, at frames 1.5 and 4.5.
struct FootstepTimer
{
    std::int32_t lastAction = -1;
    float lastFrame = 0.0f;
    bool firstPlayed = false;
    bool secondPlayed = false;

    /// How many footsteps (0..2) to play this tick.
    std::int32_t update(std::int32_t action, float frame);
};

} // namespace zq
