// Glowing sprites at the bones of some world objects: lamp flames, crystal glows, spinning lightning flares,
// sparks and pulsing lights, appended as camera-facing sprites while the objects are drawn.
#pragma once

#include "core/Math.hpp"
#include "graphics/Sprite.hpp"
#include "world/WorldObject.hpp"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace zq
{

class Texture;
class TextureCache;

/// Loaded once per scene; the pointers are owned by the texture cache.
struct ObjectGlowTextures
{
    ObjectGlowTextures() = default;
    /// Takes the six pictures from the cache, with mipmaps.
    explicit ObjectGlowTextures(TextureCache& cache);

    const Texture* flare = nullptr;      ///< "Effect/flare01.jpg"
    const Texture* lightning = nullptr;  ///< "Effect/lightning2.jpg"
    const Texture* groundRing = nullptr; ///< "Effect/Magic_Ground2.jpg"
    const Texture* spark = nullptr;      ///< "Effect/Spark03.jpg"
    const Texture* impact = nullptr;     ///< "Object9/Impack03.jpg"
    const Texture* bigFlare = nullptr;   ///< "Effect/Flare.jpg"
};

/// Whether objects of this map and type carry glow sprites.
bool objectHasGlow(std::int32_t mapNumber, std::int32_t type);

/// Appends the glow sprites of one object (at most 7). `bones` are its bone matrices in world space for the
/// frame; alpha is the frame's interpolation factor and clockMs the scene clock; `flag` switches the one
/// glow that depends on the player's progress. Missing bones place their sprites at the world origin.
void addObjectGlowSprites(std::int32_t mapNumber, const WorldObject& object, std::span<const Matrix3x4> bones,
                          float alpha, float clockMs, bool flag, const ObjectGlowTextures& textures,
                          std::vector<Sprite>& sprites);

/// One additive square sprite of the texture's sprite size at the factor; nothing for a null texture.
void addObjectGlowSprite(std::vector<Sprite>& sprites, const Texture* texture, Vec3 position, float sizeFactor,
                         Vec3 colour, float rotation);

/// Two sprites turning in opposite directions by (trunc(clock x 0.1)) mod 360 degrees.
void addSpinningGlowPair(std::vector<Sprite>& sprites, const Texture* texture, Vec3 position, float sizeFactor,
                         Vec3 colour, float clockMs);

/// A bluish flare at each listed bone, its colour scaled by the flicker f.
void addBoneGlows(std::vector<Sprite>& sprites, const ObjectGlowTextures& textures, std::span<const Matrix3x4> bones,
                  std::initializer_list<std::int32_t> boneList, float sizeFactor, float flicker);

} // namespace zq
