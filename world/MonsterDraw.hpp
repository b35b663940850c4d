// The passes a monster's body is drawn in: its tinted and sometimes re-textured body, the extra chrome, glow
// and aura passes of some models and types, and the overlay layers drawn over it.
#pragma once

#include "core/Math.hpp"

#include <cstddef>
#include <cstdint>

namespace zq
{

class BodyRenderer;
class Texture;
struct CharacterModelInfo;
struct ModelDraw;
struct MonsterEffectTextures;
struct ObjectGlow;

/// Slots of MonsterEffectTextures::textures.
enum MonsterEffectTexture : std::size_t
{
    MonsterTextureBab = 0,          ///< "Effect/bab2.jpg"
    MonsterTextureShiny = 1,        ///< "Effect/Shiny02.jpg"
    MonsterTextureIui = 2,          ///< "Monster/iui03.jpg"
    MonsterTextureBv01 = 3,         ///< "Monster/bv01_2.jpg"
    MonsterTextureBv02 = 4,         ///< "Monster/bv02_2.jpg"
    MonsterTextureEye = 5,          ///< "Effect/eye01.jpg"
    MonsterTextureFlare = 6,        ///< "Effect/flare01.jpg"
    MonsterTextureLightning = 7,    ///< "Effect/lightning2.jpg"
    MonsterTextureSpark = 8,        ///< "Effect/Spark02.jpg"
    MonsterTextureShinyBright = 9,  ///< "Effect/Shiny03.jpg"
    MonsterTextureMagicGround = 10, ///< "Effect/Magic_Ground2.jpg"
    MonsterTextureLaser = 11,       ///< "Effect/JointLaser01.jpg"
};

/// What one monster's drawing reads, built by the caller per monster and frame.
struct MonsterDrawContext
{
    std::int32_t type = 0;
    const CharacterModelInfo* typeRecord = nullptr; ///< must be set
    const ObjectGlow* effect = nullptr;             ///< must be set
    std::int32_t map = 0;
    float time = 0.0f; ///< clock in milliseconds
    float alpha = 1.0f;
    Vec3 light;
    Vec3 stateTint;
    bool hasStateTint = false;
    bool brightAll = false; ///< state bit 0x2
    std::int32_t action = 0;
    bool kindFlag = false; ///< the record's flag for category 5, else false

    /// The numbered monster model's kind, -1 for other categories.
    std::int32_t modelKind() const;
};

/// The body passes. `instance` is the monster model's (or its cloth model copy's) posed instance; it is not
/// changed: every pass draws a copy.
void drawMonsterModel(BodyRenderer& body, const ModelDraw& instance, const MonsterDrawContext& context,
                      const MonsterEffectTextures& textures);

/// The overlay passes over the monster model's own instance; `extra` is the cloth's extra model with its
/// pose, or null.
void drawMonsterOverlays(BodyRenderer& body, const ModelDraw& instance, const ModelDraw* extra,
                         const MonsterDrawContext& context, const MonsterEffectTextures& textures);

/// One overlay pass: the instance in `colour` with the base options' flags and texture replaced; model kind
/// 54 draws mesh by mesh and leaves out meshes 0, 3 and 4.
void drawMonsterOverlayPass(BodyRenderer& body, const ModelDraw& instance, const MonsterDrawContext& context,
                            std::int32_t flags, Vec3 colour, const Texture* texture);

} // namespace zq
