// Glowing sprites at the bones of some world objects.
#include "world/ObjectGlowSprites.hpp"

#include "graphics/Texture.hpp"
#include "graphics/TextureCache.hpp"
#include "world/TimeWaves.hpp"

#include <cmath>

namespace zq
{

namespace
{

// The translation of a bone, or the world origin for a bone the model lacks.
Vec3 bonePoint(std::span<const Matrix3x4> bones, std::int32_t bone)
{
    // The two tests admit 0 to bones.size() - 1, so an empty span sends every bone to the origin
    // instead of reading out of range.
    if (bone < 0 || static_cast<std::size_t>(bone) >= bones.size())
    {
        return {};
    }
    const Matrix3x4& m = bones[static_cast<std::size_t>(bone)];
    return {m.at(0, 3), m.at(1, 3), m.at(2, 3)};
}

// A point carried by a bone, or the world origin for a bone the model lacks.
Vec3 bonePoint(std::span<const Matrix3x4> bones, std::int32_t bone, Vec3 offset)
{
    if (bone < 0 || static_cast<std::size_t>(bone) >= bones.size())
    {
        return {};
    }
    // The offset is in the bone's own space, so it turns with the bone: {0, 0, 150} is up only
    // while the bone's z axis points up.
    return transformPoint(bones[static_cast<std::size_t>(bone)], offset);
}

void addMapFourRings(std::vector<Sprite>& sprites, const Texture* texture, std::span<const Matrix3x4> bones,
                     Vec3 colour, float clockMs)
{
    // Each call adds a pair, so an object gets six sprites; the pair at bone 21 is five times the
    // size of the other two. Texture and colour are the caller's, which is all that separates
    // types 19 and 20.
    addSpinningGlowPair(sprites, texture, bonePoint(bones, 15), 0.3f, colour, clockMs);
    addSpinningGlowPair(sprites, texture, bonePoint(bones, 19), 0.3f, colour, clockMs);
    addSpinningGlowPair(sprites, texture, bonePoint(bones, 21), 1.5f, colour, clockMs);
}

void addMapThreeGlows(const WorldObject& object, std::span<const Matrix3x4> bones, float f, float clockMs,
                      const ObjectGlowTextures& textures, std::vector<Sprite>& sprites)
{
    switch (object.type)
    {
    case 1:
        addBoneGlows(sprites, textures, bones, {2, 4, 6}, 0.5f, f);
        break;
    case 9:
        addBoneGlows(sprites, textures, bones, {1}, 1.5f, f);
        break;
    case 17:
        addBoneGlows(sprites, textures, bones, {4, 7, 10, 13}, 1.0f, f);
        break;
    case 35:
        addBoneGlows(sprites, textures, bones, {3}, 1.5f, f);
        break;
    case 39:
        // This type yields seven sprites, a pair here and five from the loop, which reaches the
        // most that one object may add.
        addSpinningGlowPair(sprites, textures.lightning, bonePoint(bones, 57), 1.0f, {0.4f * f, 0.8f * f, f}, clockMs);
        for (std::int32_t bone = 61; bone <= 65; ++bone)
        {
            // Plain white at a fixed size: unlike the pair above, these five ignore the flicker.
            addObjectGlowSprite(sprites, textures.flare, bonePoint(bones, bone), 1.0f, {1, 1, 1}, 0.0f);
        }
        break;
    default:
        break;
    }
}

void addMapEightGlows(const WorldObject& object, std::span<const Matrix3x4> bones, float clockMs,
                      const ObjectGlowTextures& textures, std::vector<Sprite>& sprites)
{
    if (object.type == 0)
    {
        // Runs from 0.4 to 1.0 on the clock alone, not on the object's flicker. It scales both
        // size and colour, so the spark's size factor swings between 2.0 and 5.0.
        const float s = std::sin(clockMs * 0.002f) * 0.3f + 0.7f;
        addObjectGlowSprite(sprites, textures.spark, bonePoint(bones, 6), 5.0f * s, {0.5882353f * s, s, s}, 0.0f);
    }
    else if (object.type == 63 || object.type == 64)
    {
        // The z angle shifts the phase: 90 degrees act like 450 ms on the clock, so objects with
        // different headings pulse out of step.
        const float s = std::sin((object.angles.z * 5.0f + clockMs) * 0.002f) * 0.3f + 0.7f;
        const Vec3 colour = object.type == 63 ? Vec3{0.5882353f * s, s, s} : Vec3{s, 0.32f * s, 0.32f * s};
        addObjectGlowSprite(sprites, textures.impact, bonePoint(bones, 2), 1.5f * s, colour, 0.0f);
    }
}

} // namespace

// Fetches the pictures once, so drawing needs no cache lookups. A default-constructed set holds
// only null pointers, and every sprite asked of it is then dropped.
ObjectGlowTextures::ObjectGlowTextures(TextureCache& cache)
    : flare(cache.get("Effect/flare01.jpg", true)), lightning(cache.get("Effect/lightning2.jpg", true)),
      groundRing(cache.get("Effect/Magic_Ground2.jpg", true)), spark(cache.get("Effect/Spark03.jpg", true)),
      impact(cache.get("Object9/Impack03.jpg", true)), bigFlare(cache.get("Effect/Flare.jpg", true))
{
}

bool objectHasGlow(std::int32_t mapNumber, std::int32_t type)
{
    // These pairs mirror the branches of addObjectGlowSprites and the two helpers it calls for
    // maps 3 and 8, so a new glow has to be entered in both places. Map 2 answers true even when
    // the flag later suppresses its glow.
    switch (mapNumber)
    {
    case 0:
        return type == 56;
    case 2:
        return type == 100;
    case 3:
        return type == 1 || type == 9 || type == 17 || type == 35 || type == 39;
    case 4:
        return type == 9 || type == 19 || type == 20 || type == 40;
    case 6:
        return type == 9;
    case 8:
        return type == 0 || type == 63 || type == 64;
    default:
        return mapNumber >= 11 && mapNumber <= 16 && (type == 11 || type == 13);
    }
}

void addObjectGlowSprite(std::vector<Sprite>& sprites, const Texture* texture, Vec3 position, float sizeFactor,
                         Vec3 colour, float rotation)
{
    // Every sprite here passes through this function, so this one test lets the callers hand over
    // texture pointers unchecked.
    if (texture == nullptr)
    {
        return;
    }
    sprites.push_back(textureSprite(texture, position, sizeFactor, colour, rotation));
}

void addSpinningGlowPair(std::vector<Sprite>& sprites, const Texture* texture, Vec3 position, float sizeFactor,
                         Vec3 colour, float clockMs)
{
    // At 4000 ms the scaled clock is 400, which leaves 40 degrees; a full turn takes 3600 ms. The
    // remainder is taken on whole numbers, so the turn advances in steps of one degree.
    const auto turn = static_cast<float>(clockMillis(clockMs * 0.1f) % 360);
    addObjectGlowSprite(sprites, texture, position, sizeFactor, colour, turn);
    addObjectGlowSprite(sprites, texture, position, sizeFactor, colour, -turn);
}

void addBoneGlows(std::vector<Sprite>& sprites, const ObjectGlowTextures& textures, std::span<const Matrix3x4> bones,
                  std::initializer_list<std::int32_t> boneList, float sizeFactor, float flicker)
{
    for (const std::int32_t bone : boneList)
    {
        // Only the colour flickers, the size does not: a flicker of 0.5 gives {0.2, 0.35, 0.5}.
        addObjectGlowSprite(sprites, textures.flare, bonePoint(bones, bone), sizeFactor,
                            {0.4f * flicker, 0.7f * flicker, flicker}, 0.0f);
    }
}

void addObjectGlowSprites(std::int32_t mapNumber, const WorldObject& object, std::span<const Matrix3x4> bones,
                          float alpha, float clockMs, bool flag, const ObjectGlowTextures& textures,
                          std::vector<Sprite>& sprites)
{
    // Blends the flicker of the last two steps so that the light changes smoothly between them:
    // from 0.4 to 0.8 at alpha 0.25 it is 0.5.
    const float f = object.previousFlicker + (object.flicker - object.previousFlicker) * alpha;
    const Vec3 fire{0.6f * f, 0.3f * f, 0.1f * f};
    const std::int32_t type = object.type;
    // No two branches accept the same map and type, so an object takes at most one, and their
    // order does not matter.
    if (mapNumber == 0 && type == 56)
    {
        addObjectGlowSprite(sprites, textures.flare, bonePoint(bones, 48), 5.0f * f, fire, 0.0f);
        addObjectGlowSprite(sprites, textures.flare, bonePoint(bones, 57), 5.0f * f, fire, 0.0f);
    }
    else if (mapNumber == 2 && type == 100)
    {
        // Without the test for bones, an object with no skeleton would put its glow at the world
        // origin.
        if (flag && !bones.empty())
        {
            addSpinningGlowPair(sprites, textures.lightning, bonePoint(bones, 0, {0, 0, 150}), 2.5f, {f, f, f},
                                clockMs);
        }
    }
    else if ((mapNumber == 4 || mapNumber == 6) && type == 9)
    {
        addObjectGlowSprite(sprites, textures.flare, bonePoint(bones, 1), 5.0f * f, fire, 0.0f);
    }
    else if (mapNumber == 4 && type == 19)
    {
        addMapFourRings(sprites, textures.groundRing, bones, {f, 0.2f * f, 0.0f}, clockMs);
    }
    else if (mapNumber == 4 && type == 20)
    {
        addMapFourRings(sprites, textures.lightning, bones, {0.4f * f, 0.8f * f, f}, clockMs);
    }
    else if (mapNumber == 4 && type == 40)
    {
        // Hangs on the object, not on a bone: 260 units above the position interpolated for this
        // frame, so it works with an empty bone span and moves smoothly with the object.
        const Vec3 at = lerp(object.previousPosition, object.position, alpha) + Vec3{0, 0, 260};
        addSpinningGlowPair(sprites, textures.lightning, at, 2.5f, {f, f, f}, clockMs);
    }
    else if (mapNumber == 8)
    {
        addMapEightGlows(object, bones, clockMs, textures, sprites);
    }
    else if (mapNumber >= 11 && mapNumber <= 16 && type == 11)
    {
        // The brightness comes from the clock and the object's z angle; the flicker f plays no
        // part.
        const float p = pulse01(object.angles.z, clockMs);
        for (const std::int32_t bone : {1, 2, 4, 6, 9, 10, 11})
        {
            // The 2 units are measured along each bone's own z axis. Seven listed bones make seven
            // sprites.
            addObjectGlowSprite(sprites, textures.flare, bonePoint(bones, bone, {0, 0, 2}), 0.5f, {p, 0.5f * p, 0.0f},
                                0.0f);
        }
    }
    else if (mapNumber >= 11 && mapNumber <= 16 && type == 13)
    {
        // Runs from 0.4 to 1.0 over about 6283 ms, half the speed of the map 8 pulses. The added
        // 0.5 keeps the size factor between 0.9 and 1.5, so the flare dims more than it shrinks.
        const float s = std::sin(clockMs * 0.001f) * 0.3f + 0.7f;
        addObjectGlowSprite(sprites, textures.bigFlare, bonePoint(bones, 3), s + 0.5f, {s, s, s}, 0.0f);
    }
    else if (mapNumber == 3)
    {
        // Hands over every type on this map; those without a glow fall through the helper's switch
        // and add nothing.
        addMapThreeGlows(object, bones, f, clockMs, textures, sprites);
    }
}

} // namespace zq
