// Particle emitters attached to a model by its ".zqeffects.json" file: the format, defaults and limits.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq
{

/// Largest effects file read; anything longer is refused before parsing.
inline constexpr std::size_t kMaxParticleEffectsFileBytes = 524288;
/// Most emitters a file may declare; more refuses the file.
inline constexpr std::size_t kMaxParticleEmitters = 256;
/// Most keys read per track; later keys are ignored.
inline constexpr std::size_t kMaxParticleTrackKeys = 32;

struct ParticleColorKey
{
    float time = 0.0f;
    Vec3 value;
};

struct ParticleFloatKey
{
    float time = 0.0f;
    float value = 0.0f;
};

struct ParticleScaleKey
{
    float time = 0.0f;
    Vec2 value;
};

/// One emitter with every number inside its range; tracks hold at least one key, sorted by time.
struct ParticleEmitterDef
{
    std::string texture;
    Vec3 position;
    std::int32_t upAxis = 2;
    std::int32_t bone = 0;
    std::int32_t emitterType = 1;
    std::int32_t particleType = 0;
    std::int32_t blending = 4;
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    float rate = 0.0f;
    float rateVariation = 0.0f;
    float lifespan = 1.0f;
    float lifespanVariation = 0.0f;
    float speed = 0.0f;
    float speedVariation = 0.0f;
    float horizontalRange = 0.0f; ///< radians
    float verticalRange = 0.0f;   ///< radians
    float gravity = 0.0f;
    float areaLength = 0.0f;
    float areaWidth = 0.0f;
    std::vector<ParticleColorKey> color;
    std::vector<ParticleFloatKey> alpha;
    std::vector<ParticleScaleKey> scale;
    std::vector<ParticleFloatKey> cell;
};

/// True for a picture name an emitter may use: 1 to 31 characters, no folder or drive separators, ending in
/// ".tga", ".TGA", ".jpg" or ".JPG".
bool isParticleTextureName(std::string_view name);

/// The emitters of an effects file; empty when the file is refused (too large or empty, not JSON, wrong
/// version, too many emitters, or one emitter without a usable texture or position). Emitters whose rate is
/// not above 0 are dropped, so an accepted file may give no emitter.
std::optional<std::vector<ParticleEmitterDef>> readParticleEffects(std::span<const std::uint8_t> bytes);

} // namespace zq
