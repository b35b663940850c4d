// Model particles: each particle's random numbers come from a hash of the model path, emitter and particle
// index, and its age from the clock, so nothing is kept between frames.
#include "world/ModelParticles.hpp"

#include "core/DataFolder.hpp"
#include "graphics/Model.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zq
{

namespace
{

// Computes the sprites of a model's particle emitters for one moment directly from the clock,
// without simulating steps. For each emitter, addModelParticles settles a particle count, draws
// repeatable random numbers for each particle through lowbias32, and derives lifetime, age and
// position from them in closed form. trackAt then samples the emitter's tracks at the age as a
// fraction of the lifetime, giving opacity, size, colour and picture cell. Finished sprites are
// appended to the caller's list.
std::uint32_t lowbias32(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// The overloads share one name so that trackAt can be written once for float, Vec2 and Vec3 keys.
float lerpValue(float a, float b, float f)
{
    return a + (b - a) * f;
}
Vec2 lerpValue(Vec2 a, Vec2 b, float f)
{
    return a + (b - a) * f;
}
Vec3 lerpValue(Vec3 a, Vec3 b, float f)
{
    return lerp(a, b, f);
}

/// The value of a track at x: keys are sorted by time; past the last key the last value holds.
template <typename Key> auto trackAt(const std::vector<Key>& keys, float x) -> decltype(Key{}.value)
{
    // A float track without keys yields 0, so an emitter with no alpha keys shows nothing.
    if (keys.empty())
    {
        return {};
    }
    for (std::size_t k = 1; k < keys.size(); ++k)
    {
        // Finds the first segment ending at or after x. With keys 1 at 0.2 and 3 at 0.6, x = 0.3
        // gives f = 0.25 and the value 1.5; before the first key the clamp holds its value.
        if (keys[k].time >= x)
        {
            const Key& previous = keys[k - 1];
            const float span = keys[k].time - previous.time;
            // Two keys at the same time would divide by zero; the later one wins.
            const float f = span == 0.0f ? 1.0f : std::clamp((x - previous.time) / span, 0.0f, 1.0f);
            return lerpValue(previous.value, keys[k].value, f);
        }
    }
    return keys.back().value;
}

} // namespace

void addModelParticles(const Model* model, std::span<const Matrix3x4> pose, const Placement& placement, float timeMs,
                       std::vector<Sprite>& sprites)
{
    if (model == nullptr || pose.empty() || model->emitters.empty())
    {
        return;
    }
    // Only the path enters the hash, so instances of the same model share their random numbers and
    // differ by pose and placement.
    const auto h = static_cast<std::uint32_t>(Fnv1aHash{}(model->path));
    // Ages are summed in double so that particles do not jitter after hours of play.
    const double t = static_cast<double>(timeMs) * 0.001;
    std::int32_t b = 0;
    for (std::size_t i = 0; i < model->emitters.size() && b < kMaxModelParticles; ++i)
    {
        const ModelEmitter& emitter = model->emitters[i];
        const ParticleEmitterDef& def = emitter.definition;
        // Written as negated comparisons so that NaN is skipped too; rate is a divisor below.
        if (emitter.texture == nullptr || !(def.rate > 0.0f) || !(def.lifespan > 0.0f))
        {
            continue;
        }
        // Lifespan times rate is the number alive at once: 2 s at 10 a second wants 20. The limits
        // are applied in double, before the cast, so a huge product cannot overflow the integer.
        const double wanted = std::ceil(static_cast<double>(def.lifespan) * def.rate);
        const auto n = static_cast<std::int32_t>(
            std::min({static_cast<double>(kMaxEmitterParticles), static_cast<double>(kMaxModelParticles - b), wanted}));
        // Counts below 1 are raised to 1, as they serve as divisors further down.
        const std::int32_t cells = std::max(def.columns, 1) * std::max(def.rows, 1);
        const float columns = static_cast<float>(std::max(def.columns, 1));
        const float rows = static_cast<float>(std::max(def.rows, 1));
        for (std::int32_t j = 0; j < n; ++j)
        {
            // Time is not part of the seed, so a particle keeps its numbers from frame to frame.
            const std::uint32_t seed =
                (static_cast<std::uint32_t>(j) * 0x85EBCA6Bu) ^ (static_cast<std::uint32_t>(i) * 0x9E3779B9u) ^ h;
            std::array<float, 9> u{};
            for (std::uint32_t k = 1; k <= 8; ++k)
            {
                // 24 random bits fit a float exactly and give 0 up to, but not including, 1. Slot
                // 0 stays unused.
                u[k] = static_cast<float>(lowbias32(seed + k) & 0xFFFFFFu) * 0x1p-24f;
            }
            // A lifespan of 2 with variation 0.5 spreads over 1 to 3 seconds; the lower clamp
            // keeps the divisor below positive.
            const float life =
                std::clamp(((2.0f * u[1] - 1.0f) * def.lifespanVariation + 1.0f) * def.lifespan, 0.05f, 30.0f);
            // Starts are staggered: at rate 10, particle 3 is offset by 0.3 to 0.4 s. fmod then
            // restarts each particle when its life runs out.
            const double start = static_cast<double>(u[2]) / def.rate + static_cast<double>(j) / def.rate;
            const auto age = static_cast<float>(std::fmod(start + t, static_cast<double>(life)));
            const float x = age / life;
            const float alpha = std::clamp(trackAt(def.alpha, x), 0.0f, 1.0f);
            const Vec2 scale = trackAt(def.scale, x);
            // Particles skipped here do not count towards b, which leaves room for later emitters.
            if (!(alpha > 0.001f && scale.x > 0.0f))
            {
                continue;
            }
            const float v = ((2.0f * u[3] - 1.0f) * def.speedVariation + 1.0f) * def.speed;
            const float azimuth = u[4] * 2.0f * std::numbers::pi_v<float>;
            const float horizontal = std::sin((2.0f * u[5] - 1.0f) * def.horizontalRange) * v;
            // Upward travel minus half of gravity times age squared: upward speed 10, gravity 4
            // and age 2 give 20 - 8 = 12.
            const float up =
                std::cos((2.0f * u[6] - 1.0f) * def.verticalRange) * v * age - def.gravity * age * age * 0.5f;
            // Subtracting 0.5 centres the spawn area on the emitter's position.
            const float across = std::cos(azimuth) * horizontal * age + (u[7] - 0.5f) * def.areaLength;
            const float along = std::sin(azimuth) * horizontal * age + (u[8] - 0.5f) * def.areaWidth;
            const Vec3 local =
                def.upAxis == 1 ? Vec3{across, up, along} + def.position : Vec3{across, along, up} + def.position;

            Sprite sprite;
            sprite.texture = emitter.texture;
            // Only the first matrix of the pose moves the particles; scale and position of the
            // placement follow, in that order.
            sprite.position = transformPoint(pose[0], local) * placement.scale + placement.position;
            sprite.size = std::max(2.0f * scale.x * placement.scale, 0.001f);
            // The visibility test covers only scale.x, so this floor also catches a zero or
            // negative scale.y.
            sprite.stretch = std::max(2.0f * scale.y * placement.scale, 0.001f);
            const Vec3 colour = trackAt(def.color, x);
            sprite.r = colour.x;
            sprite.g = colour.y;
            sprite.b = colour.z;
            sprite.rotation = 0.0f;
            sprite.blend = def.blending > 2 ? 7 : 6;
            sprite.alpha = alpha;
            const float cellValue = trackAt(def.cell, x);
            const std::int32_t cell =
                cellValue >= 0.0f ? static_cast<std::int32_t>(std::min(cellValue, static_cast<float>(cells - 1))) : 0;
            // With 4 columns and 2 rows, a cell value of 5.7 becomes cell 5: column 1, row 1, so
            // left is 0.25 and top 0.5.
            const float left = static_cast<float>(cell % std::max(def.columns, 1)) / columns;
            const float top = static_cast<float>(cell / std::max(def.columns, 1)) / rows;
            sprite.uvRect = {left, top, left + 1.0f / columns, top + 1.0f / rows};
            sprites.push_back(sprite);
            ++b;
        }
    }
}

} // namespace zq
