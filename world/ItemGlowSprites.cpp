// Item glow sprites: per-frame seeds, glow sprites, and the weapon glow and bone sparkle recipes.
#include "world/ItemGlowSprites.hpp"

#include "graphics/Texture.hpp"
#include "world/ItemGlow.hpp"
#include "world/PlayerModels.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Builds glow sprites for held and attached items and appends them to the caller's sink. A body
// takes a state from frameSeed, and the recipes draw from it through this xorshift step, so the
// same seed and the same order of draws repeat the same flicker within a 40 ms tick. Adding,
// removing or reordering a draw changes the random values that follow. addWeaponGlowSprites places
// points along the hand bone or on item bones, addItemBoneSparkles works on item bones, and both
// end in addGlowSprite, which sizes the sprite and drops missing textures.
std::uint32_t advance(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

/// Sprites at points carried by one bone, in one colour.
struct BoneSprites
{
    // These references borrow the caller's objects, so a BoneSprites must not outlive the call
    // that made it.
    SpriteSink& sink;
    const GlowTextures& textures;
    const Placement& placement;
    const Matrix3x4& bone;
    // Held by value and read at each add, so a recipe can change it between sprites without
    // touching those already added.
    Vec3 colour;

    // The bone is applied first, then scale and position. With scale 0.5 and position (100, 0, 0),
    // a carried point (0, -110, 5) lands at (100, -55, 2.5).
    Vec3 at(Vec3 offset) const { return transformPoint(bone, offset) * placement.scale + placement.position; }
    /// A sprite at the point (0, y, z).
    void add(GlowTexture texture, float y, float z, float size) const { add(texture, {0.0f, y, z}, size); }
    void add(GlowTexture texture, Vec3 offset, float size) const
    {
        addGlowSprite(sink, textures[texture], at(offset), size, colour, 0.0f);
    }
};

/// Three chances in four of a small flare at (0, y, 0).
void flicker(const BoneSprites& sprites, std::uint32_t& state, float y)
{
    // One number is drawn whether or not the flare shows, so each call moves the state by the same
    // amount.
    const std::int32_t r = nextRandom(state, 0x7FFFFFFF);
    // The low two bits are 0 to 3, and only 3 hides the flare.
    if ((r & 3) < 3)
    {
        sprites.add(GlowFlare, y, 0.0f, 1.0f);
    }
}

} // namespace

GlowTextures glowTextures(const PlayerModels& models)
{
    // The array is filled by position, so this order must match the GlowTexture values that index
    // it.
    return {models.effectTexture(EffectFlare), models.effectTexture(EffectShiny),
            models.effectTexture(EffectShinyBright), models.effectTexture(EffectSpark),
            models.effectTexture(EffectLightning)};
}

std::uint32_t frameSeed(float timeMs, std::int32_t key)
{
    // Working in unsigned makes the multiplications wrap in a defined way, for negative keys too.
    // The added constant keeps key 0 from giving 0 at tick 0; that seed is 0x9E3779B9.
    return (static_cast<std::uint32_t>(key) * 0x85EBCA77u + 0x9E3779B9u) ^ (glowTick(timeMs) * 0x9E3779B1u);
}

std::int32_t nextRandom(std::uint32_t& state, std::int32_t n)
{
    const std::uint32_t value = advance(state);
    // Keeps out a division by zero and a negative n, which would turn into a huge unsigned
    // divisor. The state has already moved, so later draws do not depend on n.
    if (n < 1)
    {
        return 0;
    }
    return static_cast<std::int32_t>(value % static_cast<std::uint32_t>(n));
}

void addGlowSprite(SpriteSink& sink, const Texture* texture, Vec3 position, float sizeFactor, Vec3 colour,
                   float rotation)
{
    if (texture == nullptr)
    {
        return;
    }
    Sprite sprite = makeSprite(texture, position,
                               sink.fullSize ? textureSpriteSize(*texture, sizeFactor)
                                             : textureSpriteSizeReduced(*texture, sizeFactor),
                               colour, rotation);
    // A texture scale below 1 counts as 1, so the divisions below never divide by zero.
    const std::int32_t scale = std::max(texture->scale, 1);
    const int widthPower = nextPowerOfTwo(texture->width / scale);
    const int heightPower = nextPowerOfTwo(texture->height / scale);
    if (widthPower != heightPower)
    {
        // Only the ratio of the two powers matters: a texture 64 wide and 128 high gets a stretch
        // of twice its size. Equal powers leave the stretch as makeSprite set it.
        sprite.stretch = sprite.size * static_cast<float>(heightPower) / static_cast<float>(widthPower);
    }
    sink.sprites.push_back(sprite);
}

Vec3 placedBonePoint(std::span<const Matrix3x4> pose, std::int32_t bone, Vec3 offset, const Placement& placement)
{
    // The sign is tested before the cast, since -1 as an unsigned index would be a huge number.
    if (bone < 0 || static_cast<std::size_t>(bone) >= pose.size())
    {
        return placement.position;
    }
    return transformPoint(pose[static_cast<std::size_t>(bone)], offset) * placement.scale + placement.position;
}

// The level sets a starting colour, then the type picks the points. Many cases replace that
// colour, so for those the level has no effect.
void addWeaponGlowSprites(std::int32_t itemType, std::int32_t level, const Matrix3x4& handBone,
                          std::span<const Matrix3x4> itemPose, const Placement& placement, float brightness,
                          float timeMs, const GlowTextures& textures, std::uint32_t& state, SpriteSink& sink)
{
    const float b = brightness;
    Vec3 c{0.3f * b, 0.3f * b, 0.3f * b};
    // Tested from the highest level down: 7 and up is warm, 5 and 6 bluish, 3 and 4 reddish, and
    // lower levels grey.
    if (level >= 7)
    {
        c = {0.5f * b, 0.4f * b, 0.3f * b};
    }
    else if (level >= 5)
    {
        c = {0.3f * b, 0.3f * b, 0.5f * b};
    }
    else if (level >= 3)
    {
        c = {0.5f * b, 0.3f * b, 0.3f * b};
    }
    BoneSprites at{sink, textures, placement, handBone, c};
    // Places sprites by the item's own bones instead of the hand bone. It reads at.colour when
    // called, so the colour must be set first.
    const auto onItemBone = [&](std::int32_t bone, GlowTexture texture, float size)
    { addGlowSprite(sink, textures[texture], placedBonePoint(itemPose, bone, {}, placement), size, at.colour, 0.0f); };

    switch (itemType)
    {
    case 4:
    case 5:
    case 13:
        // The blades up to item 10 share y and size here and differ only in z, which is 5, 0 or
        // -5.
        at.add(GlowFlare, -110.0f, 5.0f, 1.4f);
        break;
    case 7:
    case 10:
        at.add(GlowFlare, -110.0f, 0.0f, 1.4f);
        break;
    case 8:
    case 9:
        at.add(GlowFlare, -110.0f, -5.0f, 1.4f);
        break;
    case 11:
    case 14:
        at.add(GlowFlare, -150.0f, 0.0f, 1.4f);
        break;
    case 12:
        at.colour = {b, b, b};
        at.add(GlowFlare, -160.0f, 0.0f, 1.4f);
        break;
    case 18:
    {
        // Runs from 0 to 0.6 with the clock, so the colour and size of this glow ignore the
        // brightness argument.
        const float q = (std::sin(timeMs * 0.004f) + 1.0f) * 0.3f;
        at.colour = {0.2f * q, 0.2f * q, q};
        at.add(GlowShiny, -20.0f, 15.0f, q + 1.0f);
        break;
    }
    case 69:
        at.colour = {b, 0.6f * b, 0.4f * b};
        for (int i = 0; i < 8; ++i)
        {
            // Eight points from y -30 to -170, each taking one number from the state.
            flicker(at, state, -30.0f - 20.0f * static_cast<float>(i));
        }
        break;
    case 70:
    {
        const float q = 0.3f * std::sin(timeMs * 0.004f) + 0.7f;
        at.colour = {q, 0.2f * q, 0.1f * q};
        at.add(GlowShiny, -84.0f, 0.0f, q + 1.5f);
        for (const float y : {-10.0f, -30.0f, -50.0f, -70.0f, -90.0f})
        {
            at.add(GlowShiny, y, 0.0f, 1.0f);
        }
        // Bone 6 needs seven bones. Without this test placedBonePoint would fall back to the
        // placement position and put stray glows there.
        if (itemPose.size() >= 7)
        {
            at.colour = {0.5f * q, 0.1f * q, 0.05f * q};
            onItemBone(2, GlowShiny, 1.0f);
            onItemBone(6, GlowShiny, 1.0f);
        }
        break;
    }
    case 141:
    case 142:
    case 144:
    {
        at.colour = itemType == 141   ? Vec3{0.2f * b, 0.4f * b, 0.6f * b}
                    : itemType == 142 ? Vec3{0.6f * b, 0.4f * b, 0.2f * b}
                                      : Vec3{0.4f * b, 0.6f * b, b};
        const float y = itemType == 144 ? -10.0f : -20.0f;
        for (int i = 0; i < 6; ++i)
        {
            // Here y stays fixed and the six flares run along z, from 0 to -100.
            at.add(GlowFlare, y, -20.0f * static_cast<float>(i), 2.0f);
        }
        break;
    }
    case 164:
        at.colour = {0.4f * b, 0.8f * b, 0.6f * b};
        at.add(GlowShiny, -90.0f, 0.0f, 2.0f);
        break;
    case 165:
        at.colour = {0.4f * b, 0.6f * b, b};
        at.add(GlowShiny, -145.0f, 0.0f, 1.5f);
        at.add(GlowLightning, -145.0f, 0.0f, 0.3f);
        break;
    case 166:
        at.colour = {b, 0.6f * b, 0.4f * b};
        at.add(GlowSpark, -145.0f, 0.0f, 3.0f);
        at.add(GlowShinyBright, -145.0f, 0.0f, 1.5f);
        // Affects only the flickers below; the two sprites above already hold the first colour.
        at.colour = {b, 0.2f * b, 0.1f * b};
        for (int i = 0; i < 10; ++i)
        {
            // Ten points from y 60 down to -120.
            flicker(at, state, 60.0f - 20.0f * static_cast<float>(i));
        }
        break;
    case 167:
        // The highest bone used is 37, so the pose must hold at least 38.
        if (itemPose.size() >= 38)
        {
            at.colour = {0.4f * b, 0.6f * b, b};
            onItemBone(27, GlowShiny, 2.0f);
            for (std::int32_t bone = 28; bone <= 37; ++bone)
            {
                onItemBone(bone, GlowFlare, 1.5f);
            }
        }
        break;
    case 169:
        at.colour = {0.6f * b, 0.6f * b, 2.0f * b};
        at.add(GlowShiny, -120.0f, 5.0f, 1.5f);
        // Both flares grow with the brightness, while the shiny sprite keeps its size.
        at.add(GlowFlare, -120.0f, 5.0f, b + 1.0f);
        at.add(GlowFlare, 100.0f, 10.0f, b + 1.0f);
        break;
    case 206:
        at.colour = {0.4f * b, 0.6f * b, 1.5f * b};
        // Uses the overload with a full offset because the shorter one fixes x at 0.
        at.add(GlowShiny, {20.0f, 0.0f, 0.0f}, 1.5f);
        break;
    default:
        break;
    }
}

void addItemBoneSparkles(std::int32_t itemType, std::span<const Matrix3x4> itemPose, const Placement& placement,
                         float timeMs, const GlowTextures& textures, std::uint32_t& state, SpriteSink& sink)
{
    // Gives 0.35 to 0.495. It is drawn before the switch, so the state moves even for items
    // without a recipe.
    const float C = static_cast<float>(advance(state) % 30 + 70) * 0.005f;
    const auto bones = static_cast<std::int32_t>(itemPose.size());
    const auto sprite = [&](GlowTexture texture, Vec3 at, float size, Vec3 colour)
    { addGlowSprite(sink, textures[texture], at, size, colour, 0.0f); };
    // One chance in three of a small turned sparkle.
    const auto sparkle = [&](Vec3 at)
    {
        // A miss takes one number and a hit takes a second for the rotation, so the state moves by
        // a varying amount.
        if (advance(state) % 3 == 0)
        {
            const std::uint32_t turn = advance(state);
            addGlowSprite(sink, textures[GlowShiny], at, 0.6f, {0.4f, 0.4f, 0.4f}, static_cast<float>(turn % 360));
        }
    };
    const auto origin = [&](std::int32_t bone) { return placedBonePoint(itemPose, bone, {}, placement); };
    const auto eachBone = [&](std::int32_t first, std::int32_t last, auto&& step)
    {
        // Stops at the end of the pose, so bones a short pose lacks are skipped instead of drawn
        // at the placement position.
        for (std::int32_t bone = first; bone <= last && bone < bones; ++bone)
        {
            step(origin(bone));
        }
    };

    switch (itemType)
    {
    case 19:
        eachBone(2, 8,
                 [&](Vec3 at)
                 {
                     sparkle(at);
                     sprite(GlowFlare, at, 2.0f, {C, 0.3f * C, 0.1f * C});
                 });
        break;
    case 71:
    {
        // There is no bone count test in this case, so a pose without bone 1 puts both flares at
        // the placement position.
        const Vec3 at = origin(1);
        sprite(GlowFlare, at, 2.0f, {C, 0.9f * C, 0.0f});
        sprite(GlowFlare, at, std::sin(timeMs * 0.002f) + 0.5f, {0.5f, 0.5f, 0.5f});
        break;
    }
    case 106:
        eachBone(1, 8, [&](Vec3 at) { sprite(GlowFlare, at, 1.3f, {0.2f * C, 0.1f * C, 0.8f * C}); });
        break;
    case 132:
    case 133:
        if (bones >= 7)
        {
            for (const std::int32_t bone : {2, 6})
            {
                sprite(GlowShiny, origin(bone), 1.0f, {C, 0.6f * C, 0.2f * C});
            }
        }
        break;
    case 134:
        eachBone(13, 18, [&](Vec3 at) { sprite(GlowShiny, at, 1.0f, {0.6f * C, C, 0.8f * C}); });
        break;
    case 145:
    {
        const auto step = [&](Vec3 at) { sprite(GlowShiny, at, 1.0f, {0.5f * C, 0.5f * C, 0.8f * C}); };
        eachBone(13, 18, step);
        eachBone(5, 8, step);
        break;
    }
    case 174:
        if (bones >= 1)
        {
            for (int i = 0; i < 10; ++i)
            {
                // Ten points fixed to bone 0, from x -180 to 90 in steps of 30.
                const Vec3 at =
                    placedBonePoint(itemPose, 0, {30.0f * static_cast<float>(i) - 180.0f, -40.0f, 0.0f}, placement);
                sparkle(at);
                sprite(GlowFlare, at, 2.0f, {C, 0.3f * C, 0.1f * C});
            }
        }
        break;
    case 207:
        if (bones >= 2)
        {
            const Vec3 at = placedBonePoint(itemPose, 1, {15.0f, -15.0f, 0.0f}, placement);
            const Vec3 colour{0.6f * C, 0.6f * C, 2.0f * C};
            sprite(GlowShiny, at, 1.5f, colour);
            // With C between 0.35 and 0.495 the flare is about 1.85 to 2.0 in size, a little
            // larger than the shiny sprite.
            sprite(GlowFlare, at, C + 1.5f, colour);
        }
        break;
    default:
        break;
    }
}

} // namespace zq
