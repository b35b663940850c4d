// Item glow rules: grades, level colours and tints, the per-mesh glow record, pulses and sparkles.
#include "world/ItemGlow.hpp"

#include "data/ClientInfo.hpp"
#include "graphics/BodyRenderer.hpp"
#include "world/WorldHelpers.hpp"

#include <cmath>

namespace zq
{

namespace
{

// Turns an item's type, level and a clock into the numbers the drawing code uses: a grade, layer
// colours, pulse values and a per-mesh glow record. The functions keep no state, so equal
// arguments give equal results. The type tables are tested from top to bottom and the first match
// wins, so single types must stay above the ranges that contain them. Time enters through sine
// waves, or through glowTick and glowMix, which turn the 40 ms tick into jumping offsets.
// itemGlowColourAt gathers these values, and applyItemGlow moves them into the draw options before
// a pass is drawn.
bool in(std::int32_t value, std::int32_t first, std::int32_t last)
{
    return value >= first && value <= last;
}

using worldhelpers::oneOf;

using worldhelpers::wholeMs;

/// One tenth per step of a hash's value mod `steps`.
float tenths(std::uint32_t hash, std::uint32_t steps)
{
    // Ten steps give 0.0 to 0.9, and eleven steps also reach 1.0.
    return static_cast<float>(glowMix(hash) % steps) * 0.1f;
}

} // namespace

std::uint32_t glowTick(float timeMs)
{
    const float ticks = timeMs / 40.0f;
    // Converting a float that does not fit the integer type is undefined, so NaN, infinities and
    // huge clocks leave here, before the cast.
    if (!std::isfinite(ticks) || std::fabs(ticks) > 9.0e15f)
    {
        return 0;
    }
    // The signed 64-bit step gives negative clocks a defined result: -80 ms is tick -2, which
    // wraps to 4294967294. A direct cast of a negative float to unsigned would be undefined.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(ticks));
}

// Each xor-shift and the odd multiplier can be undone, so different inputs give different outputs.
// Zero maps to zero.
std::uint32_t glowMix(std::uint32_t x)
{
    const std::uint32_t y = (x ^ (x >> 15)) * 0x85EBCA77u;
    return y ^ (y >> 13);
}

// drawItemModel picks its tier from this value. A result below 3 gives no level layers, and
// negative results are possible.
std::int32_t itemGlowGrade(std::int32_t type, std::int32_t level, const ClientInfo* info)
{
    if (type < 0)
    {
        return level;
    }
    // Tested before the type tables, so a listed custom wing gets grade 0 even if its number has a
    // fixed grade below.
    if (isCustomWing(type, info))
    {
        return 0;
    }
    if (oneOf(type, {468, 1005, 1006}))
    {
        return 9;
    }
    if (oneOf(type, {470, 473, 474, 1000, 1001, 1009}))
    {
        return 8;
    }
    if (oneOf(type, {1004, 1007, 1008, 1011}))
    {
        return 0;
    }
    if (type == 1010)
    {
        // Level 7 gives -1, level 8 gives 1 and level 13 gives 11.
        return level * 2 - 15;
    }
    // Takes the types from 468 up that the lists above did not pick. Moved higher, it would
    // swallow those exceptions.
    if (type >= 468)
    {
        return level;
    }
    if (in(type, 465, 467))
    {
        return level * 2;
    }
    if (in(type, 400, 403))
    {
        return 9;
    }
    if (oneOf(type, {419, 426, 460, 461, 462, 464}))
    {
        return 8;
    }
    // Types 400 to 403 and the six listed types have already returned, so the rest of the range
    // follows its level.
    if (in(type, 400, 464))
    {
        return level;
    }
    if (type == 399)
    {
        return 8;
    }
    if (in(type, 396, 398))
    {
        return 9;
    }
    if (type == 395)
    {
        return 0;
    }
    if (in(type, 392, 394))
    {
        return level;
    }
    if (type == 391)
    {
        return 9;
    }
    if (in(type, 384, 390))
    {
        return 0;
    }
    if (type == 135 || type == 143)
    {
        // Level 0 stays plain instead of becoming 1; level 3 gives 7 and level 5 gives 11.
        return level == 0 ? 0 : level * 2 + 1;
    }
    // Reached by types 0 to 383 other than 135 and 143.
    return level;
}

Vec3 itemLevelGlowColour(std::int32_t type, float strength, const ClientInfo* info)
{
    // The type is compared as unsigned below, so a negative one is kept out before it could wrap
    // to a large number.
    if (info != nullptr && type >= 0)
    {
        for (const CustomItemGlow& glow : info->itemGlows)
        {
            // If a type is listed twice, the first entry wins.
            if (glow.itemType == static_cast<std::uint32_t>(type))
            {
                return {static_cast<float>(glow.red) / 255.0f, static_cast<float>(glow.green) / 255.0f,
                        static_cast<float>(glow.blue) / 255.0f};
            }
        }
    }
    const float s = strength;
    if (oneOf(type, {14, 165, 398, 473, 474}))
    {
        return {0.0f, 0.5f * s, s};
    }
    if (type == 31 || type == 146)
    {
        return {0.75f * s, 0.65f * s, 0.5f * s};
    }
    if (type == 105)
    {
        return {s, 0.2f * s, 0.0f};
    }
    if (type == 106 || type == 145)
    {
        return {0.5f * s, 0.5f * s, 0.8f * s};
    }
    if (oneOf(type, {133, 141, 169}))
    {
        return {s, s, s};
    }
    if (type == 208)
    {
        return {0.6f * s, 0.8f * s, 0.4f * s};
    }
    if (in(type, 224, 383))
    {
        // The low five bits drop the group, so one index shares its colour across all the groups
        // in this range: 233 and 265 both have index 9.
        const std::int32_t index = type & 31;
        if (index == 1)
        {
            return {s, 0.2f * s, 0.0f};
        }
        if (oneOf(index, {3, 9, 12}))
        {
            return {0.0f, 0.5f * s, s};
        }
        if (oneOf(index, {4, 14, 18}))
        {
            return {s, s, s};
        }
        if (index == 6)
        {
            return {0.6f * s, 0.8f * s, 0.4f * s};
        }
        if (index == 13)
        {
            return {0.0f, 0.8f * s, 0.4f * s};
        }
        if (index == 15)
        {
            return {0.9f * s, 0.8f * s, s};
        }
        if (index == 16)
        {
            return {0.75f * s, 0.65f * s, 0.5f * s};
        }
        if (oneOf(index, {17, 19, 20}))
        {
            return {0.5f * s, 0.5f * s, 0.8f * s};
        }
    }
    // Also the colour of indices the block above does not list, such as type 229 with index 5.
    return {s, 0.5f * s, 0.0f};
}

// Scales the caller's colour channel by channel, where itemLevelGlowColour makes a colour of its
// own. Index 18 with strength 1 and colour (0.9, 0.9, 0.9) gives (0, 0.45, 0.9).
Vec3 itemGlowTint(std::int32_t type, float strength, Vec3 colour)
{
    const float s = strength;
    const Vec3 c = colour;
    if (oneOf(type, {14, 133, 141, 165}))
    {
        return {0.0f, 0.5f * s * c.y, s * c.z};
    }
    if (type == 20)
    {
        return {s * c.x, 0.5f * s * c.y, 0.0f};
    }
    if (in(type, 224, 383))
    {
        const std::int32_t index = type & 31;
        if (oneOf(index, {4, 14, 15, 17}))
        {
            return {s * c.x, 0.5f * s * c.y, 0.0f};
        }
        if (index == 18)
        {
            return {0.0f, 0.5f * s * c.y, s * c.z};
        }
    }
    return c * s;
}

// Swings between 0.45 and 0.75 about every 1.57 seconds; drawItemModel multiplies the base colour
// of grades 3 to 6 by it.
float itemPulse(float timeMs)
{
    return std::sin(timeMs * 0.004f) * 0.15f + 0.6f;
}

std::optional<PulseParams> itemPulseParams(std::int32_t type, float timeMs)
{
    if (type != 465)
    {
        return std::nullopt;
    }
    PulseParams pulse;
    // The size runs from 5.65 to 25.65 and back in about 3.14 seconds.
    pulse.size = std::sin(timeMs * 0.002f) * 10.0f + 15.65f;
    pulse.phase = static_cast<float>(wholeMs(timeMs) % 2000) * 0.0005f;
    pulse.scale = 2.0f;
    pulse.secondSize = 0.2f * pulse.size;
    return pulse;
}

std::int32_t itemGlowHiddenMesh(std::int32_t type)
{
    if (oneOf(type, {10, 70, 96, 1009}))
    {
        return 1;
    }
    if (type == 166)
    {
        return 2;
    }
    return -1;
}

// Readers must go by count: entries past it hold defaults, and other types return a count of 0.
SparkleParams itemSparkleParams(std::int32_t type, float timeMs)
{
    SparkleParams params;
    if (type == 466 || type == 467)
    {
        const float b = std::sin(timeMs * 0.002f) * 0.35f + 0.65f;
        // Item 466 uses bones 1 and 2, and item 467 uses bones 9 and 10.
        const std::int32_t first = type == 466 ? 1 : 9;
        for (std::int32_t i = 0; i < 2; ++i)
        {
            params.sparkles[static_cast<std::size_t>(i)] = {first + i, 0.8f * b, {2.0f * b, 0.32f * b, 0.32f * b}};
        }
        params.count = 2;
    }
    else if (type == 469)
    {
        const float b = std::sin(timeMs * 0.002f) * 0.25f + 0.75f;
        // The size is fixed here and only the colour pulses, with b between 0.5 and 1.0.
        params.sparkles[0] = {-1, 2.5f, {b, 0.5f * b, 0.0f}};
        params.count = 1;
    }
    return params;
}

ItemGlow itemGlowColourAt(std::int32_t type, float lightTimeMs, float frameTimeMs)
{
    ItemGlow glow;
    const float d = std::sin(frameTimeMs * 0.004f);
    // f swings from 0.4 to 1.0, while e below adds at most 0.2 either way to a fixed base.
    const float f = 0.3f * d + 0.7f;
    const float e = 0.2f * d;
    // The tick holds for 40 ms, so hashed offsets jump from step to step instead of sliding.
    const std::uint32_t F = glowTick(frameTimeMs) * 0x9E3779B1u;
    const std::uint32_t H = static_cast<std::uint32_t>(type) * 40503u;
    if (oneOf(type, {5, 13, 169, 416}))
    {
        glow.glowMesh = 1;
        glow.brightness = 1.0f;
    }
    else if (oneOf(type, {10, 70, 96, 203, 204, 205}))
    {
        glow.glowMesh = 1;
        glow.brightness = f;
    }
    else if (type == 14)
    {
        glow.glowMesh = 1;
        glow.brightness = f;
        glow.uOffset = tenths(H ^ F, 10);
    }
    else if (oneOf(type, {31, 71, 208}))
    {
        glow.hiddenMesh = 2;
    }
    else if (type == 68)
    {
        glow.glowMesh = 1;
        glow.brightness = e + 0.8f;
    }
    else if (oneOf(type, {69, 384, 387}) || in(type, 392, 395))
    {
        glow.glowMesh = 0;
    }
    else if (type == 105)
    {
        // Slides from 0 towards -1 over two seconds and starts again; glowMesh keeps its default
        // of -1.
        glow.vOffset = static_cast<float>(wholeMs(frameTimeMs) % 2000) * -0.0005f;
    }
    else if (type == 106)
    {
        glow.hiddenMesh = 1;
    }
    else if (oneOf(type, {134, 141, 142, 166}))
    {
        glow.glowMesh = -2;
        glow.brightness = f;
    }
    else if (type == 144 || type == 168)
    {
        glow.glowMesh = -2;
        glow.brightness = e + 0.9f;
    }
    else if (type == 160)
    {
        glow.glowMesh = 2;
    }
    else if (type == 165)
    {
        glow.glowMesh = 2;
        // The different numbers added to H give u and v separate hashes, so the two offsets do not
        // move in step.
        glow.uOffset = tenths(F ^ (H + 977u), 10);
        glow.vOffset = tenths(F ^ (H + 1954u), 10);
    }
    else if (type == 167)
    {
        glow.glowMesh = 1;
        // Eleven steps let the brightness jump anywhere from 0.0 to 1.0.
        glow.brightness = tenths(F ^ (H + 2931u), 11);
    }
    else if (type == 206)
    {
        glow.glowMesh = 1;
        glow.uOffset = tenths(F ^ (H + 3908u), 10);
        glow.vOffset = tenths(F ^ (H + 4885u), 10);
    }
    else if (type == 388)
    {
        // Follows the light clock and swings from 0.1 to 2.1; item 389 below stays between 0 and
        // 0.5.
        glow.brightness = std::sin(lightTimeMs * 0.001f) + 1.1f;
    }
    else if (type == 389)
    {
        glow.brightness = (std::sin(lightTimeMs * 0.001f) + 1.0f) * 0.25f;
    }
    else if (const std::optional<PulseParams> pulse = itemPulseParams(type, lightTimeMs))
    {
        glow.glowMesh = 1;
        // The pulse size serves as the brightness here, so it goes far above 1, up to 25.65.
        glow.brightness = pulse->size;
        glow.vOffset = pulse->phase;
    }
    return glow;
}

ItemGlow itemGlowColour(std::int32_t type, float timeMs)
{
    return itemGlowColourAt(type, timeMs, timeMs);
}

// Touches these four options and leaves flags, alpha and texture alone. A default record therefore
// clears an earlier highlight, scroll and hidden mesh.
void applyItemGlow(ModelDrawOptions& options, const ItemGlow& glow)
{
    options.highlightMesh = glow.glowMesh;
    options.highlightBrightness = glow.brightness;
    options.uvScroll = {glow.uOffset, glow.vOffset};
    options.excludedMesh = glow.hiddenMesh;
}

} // namespace zq
