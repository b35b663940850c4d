// Camera-facing glow sprites at monsters' bones (flares, eyes, sparks, lightning), the magic circle that turns
// on the ground under two types, and the ribbons of the monsters' effect trails.
#pragma once

#include "core/Math.hpp"
#include "graphics/Sprite.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace zq
{

class Skeleton;
class SpriteBatch;
class Texture;
class World;
struct MonsterDrawContext;
struct MonsterEffectTextures;
struct ObjectGlow;

/// Where a monster's glow sprites go and how its bones are placed: a point p of a bone's frame lies at
/// scale x (bone applied to p) + position; a bone outside the pose gives the position itself.
struct MonsterSpriteTarget
{
    std::span<const Matrix3x4> pose;
    float scale = 1.0f;
    Vec3 position;
    float timeMs = 0.0f;
    const MonsterEffectTextures& textures;
    std::vector<Sprite>& sprites;
};

/// Two glowing eyes pulsing with pulse08: bone a with offset (5, 0, 0), bone b with offset (-5, 0, 0).
void addMonsterEyeSprites(MonsterSpriteTarget& target, std::int32_t boneA, std::int32_t boneB, float sizeFactor);

/// One warm sprite pulsing with pulse07 at a bone point.
void addMonsterBoneGlow(MonsterSpriteTarget& target, const Texture* texture, float sizeFactor, std::int32_t bone,
                        Vec3 offset);

/// The glow sprites of a monster by type and model kind. `skeleton` may be null (then model kind 28 lights
/// no bone); `colourKind` is the model record's.
void addMonsterGlowSprites(const MonsterDrawContext& context, std::span<const Matrix3x4> pose, const Skeleton* skeleton,
                           float scale, Vec3 position, std::int32_t colourKind, const MonsterEffectTextures& textures,
                           std::vector<Sprite>& sprites);

/// The magic circle under a monster: one quad per cell of the 7 x 7 cells around it whose indices lie in
/// 0..254, on the terrain one unit up, its texture turning with the heading.
void addMonsterGroundCircle(SpriteBatch& batch, const World& world, Vec3 position, float heading, float timeMs,
                            const MonsterEffectTextures& textures);

/// The ribbons and head sprites of the active effect trails of at least two samples; each sample is drawn
/// between the one `samplesAdded` places older (factor 0) and itself (factor 1).
void drawMonsterTrails(const ObjectGlow& state, float factor, const MonsterEffectTextures& textures, SpriteBatch& batch,
                       std::vector<Sprite>& sprites);

} // namespace zq
