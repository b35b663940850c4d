// Camera-facing glow sprites of items: the per-frame random helpers, placing points of posed bones, and the
// two per-item recipes (weapon glow along a held blade, sparkles on an item's bones).
#pragma once

#include "core/Math.hpp"
#include "graphics/Sprite.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zq
{

class PlayerModels;
class Texture;

/// Where the sprites go; fullSize is the body's in-world flag (reduced sizes otherwise).
struct SpriteSink
{
    std::vector<Sprite>& sprites;
    bool fullSize = true;
};

/// A model-space point p is placed at scale x p + position.
struct Placement
{
    float scale = 1.0f;
    Vec3 position;
};

/// Indices into GlowTextures.
enum GlowTexture : std::size_t
{
    GlowFlare = 0,       ///< "Effect/flare01.jpg"
    GlowShiny = 1,       ///< "Effect/Shiny02.jpg"
    GlowShinyBright = 2, ///< "Effect/Shiny03.jpg"
    GlowSpark = 3,       ///< "Effect/Spark02.jpg"
    GlowLightning = 4,   ///< "Effect/lightning2.jpg"
};

using GlowTextures = std::array<const Texture*, 5>;

/// The glow textures out of the player models' effect textures.
GlowTextures glowTextures(const PlayerModels& models);

/// A body's random state for one frame; it changes every 40 ms and is equal within those 40 ms.
std::uint32_t frameSeed(float timeMs, std::int32_t key);
/// Advances the state one xorshift32 step and returns the new state mod n; 0 (still advancing) when n < 1.
std::int32_t nextRandom(std::uint32_t& state, std::int32_t n);

/// Appends one additive glow sprite of the texture's sprite size at the factor; a texture whose nominal
/// height differs from its nominal width is stretched to keep its shape. Nothing for a null texture.
void addGlowSprite(SpriteSink& sink, const Texture* texture, Vec3 position, float sizeFactor, Vec3 colour,
                   float rotation);

/// The placed point of an offset carried by pose[bone]; the placement position for a bone outside the pose.
Vec3 placedBonePoint(std::span<const Matrix3x4> pose, std::int32_t bone, Vec3 offset, const Placement& placement);

/// The glow sprites along a weapon held in a hand: `handBone` carries the weapon's points, `itemPose` holds
/// the item's bones already carried by the hand, b is the brightness. Draws from `state`.
void addWeaponGlowSprites(std::int32_t itemType, std::int32_t level, const Matrix3x4& handBone,
                          std::span<const Matrix3x4> itemPose, const Placement& placement, float brightness,
                          float timeMs, const GlowTextures& textures, std::uint32_t& state, SpriteSink& sink);

/// The sparkles on the bones of an attached item. Advances `state` at least once.
void addItemBoneSparkles(std::int32_t itemType, std::span<const Matrix3x4> itemPose, const Placement& placement,
                         float timeMs, const GlowTextures& textures, std::uint32_t& state, SpriteSink& sink);

} // namespace zq
