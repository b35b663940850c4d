// Monster glow sprites by type and model kind, the ground circle and the effect trail ribbons.
#include "world/MonsterGlowSprites.hpp"

#include "graphics/Skeleton.hpp"
#include "graphics/SpriteBatch.hpp"
#include "world/MonsterDraw.hpp"
#include "world/MonsterEffectTextures.hpp"
#include "world/MonsterTextureSlot.hpp"
#include "world/ObjectGlow.hpp"
#include "world/World.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace zq
{

namespace
{

// Turns a monster's posed bones into glow sprites, and adds the quads of its ground circle and
// effect trails. Sprite positions come from monsterBonePoint, and each sprite enters the output
// vector through addSprite, with a MonsterSpriteTarget carrying the pose, scale, clock and output
// along. addMonsterGlowSprites runs three switches in turn, by type, by model kind and by type
// again, so one monster can collect sprites from several of them. The circle and the ribbons go to
// the SpriteBatch as quads instead. Nothing is remembered between calls.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

using monstertextures::slot;

Vec3 monsterBonePoint(const MonsterSpriteTarget& target, std::int32_t bone, Vec3 offset)
{
    // A bone number that does not fit the pose does not drop the sprite. It is drawn at the
    // monster's position, and several such bones pile up there.
    if (bone < 0 || static_cast<std::size_t>(bone) >= target.pose.size())
    {
        return target.position;
    }
    // The scale covers the bone's place and the offset together, before the position is added: a
    // bone point at (10, 0, 0) with scale 2 and position (100, 0, 0) gives (120, 0, 0).
    return transformPoint(target.pose[static_cast<std::size_t>(bone)], offset) * target.scale + target.position;
}

void addSprite(MonsterSpriteTarget& target, const Texture* texture, Vec3 position, float sizeFactor, Vec3 colour,
               float rotation = 0.0f, std::int32_t blend = 2)
{
    // Callers hand in the result of slot unchecked, so a missing texture ends here and leaves the
    // sprite list as it was.
    if (texture == nullptr)
    {
        return;
    }
    Sprite sprite = textureSprite(texture, position, sizeFactor, colour, rotation);
    // textureSprite takes no blend mode, so it is set on the finished sprite before the copy goes
    // into the list.
    sprite.blend = blend;
    target.sprites.push_back(sprite);
}

void addAtBones(MonsterSpriteTarget& target, std::initializer_list<std::int32_t> bones, const Texture* texture,
                float sizeFactor, Vec3 colour)
{
    for (const std::int32_t bone : bones)
    {
        addSprite(target, texture, monsterBonePoint(target, bone, {}), sizeFactor, colour);
    }
}

void addBoneRange(MonsterSpriteTarget& target, std::int32_t first, std::int32_t last, const Texture* texture,
                  float sizeFactor, Vec3 colour)
{
    // Both ends are included: 13 to 26 gives fourteen sprites, and a last bone below the first
    // gives none.
    for (std::int32_t bone = first; bone <= last; ++bone)
    {
        addSprite(target, texture, monsterBonePoint(target, bone, {}), sizeFactor, colour);
    }
}

bool unlitBoneOfKind28(std::size_t bone)
{
    return (bone >= 15 && bone <= 20) || (bone >= 27 && bone <= 32);
}

} // namespace

void addMonsterEyeSprites(MonsterSpriteTarget& target, std::int32_t boneA, std::int32_t boneB, float sizeFactor)
{
    // The pulse is read once for both eyes, so they brighten and fade together.
    const float p = pulse08(target.timeMs);
    const Texture* eye = slot(target.textures, MonsterTextureEye);
    addSprite(target, eye, monsterBonePoint(target, boneA, {5.0f, 0.0f, 0.0f}), sizeFactor, {p, p, p});
    addSprite(target, eye, monsterBonePoint(target, boneB, {-5.0f, 0.0f, 0.0f}), sizeFactor, {p, p, p});
}

void addMonsterBoneGlow(MonsterSpriteTarget& target, const Texture* texture, float sizeFactor, std::int32_t bone,
                        Vec3 offset)
{
    const float p = pulse07(target.timeMs);
    // Green and blue follow the pulse at 60 and 40 percent, so the hue stays the same while the
    // brightness changes.
    addSprite(target, texture, monsterBonePoint(target, bone, offset), sizeFactor, {p, 0.6f * p, 0.4f * p});
}

void addMonsterGlowSprites(const MonsterDrawContext& context, std::span<const Matrix3x4> pose, const Skeleton* skeleton,
                           float scale, Vec3 position, std::int32_t colourKind, const MonsterEffectTextures& textures,
                           std::vector<Sprite>& sprites)
{
    // The fields are filled in declaration order. The target refers to the caller's pose, textures
    // and sprite list, so it must not outlive this call.
    MonsterSpriteTarget target{pose, scale, position, context.time, textures, sprites};
    const float t = context.time;
    // Without effect state the two factors are constant, and the glows that use them stay steady.
    const float d1 = context.effect != nullptr ? context.effect->flicker : 0.5f;
    const float d2 = context.effect != nullptr ? context.effect->shimmer : 0.85f;
    const Texture* flare = slot(textures, MonsterTextureFlare);
    const Texture* lightning = slot(textures, MonsterTextureLightning);
    const Texture* spark = slot(textures, MonsterTextureSpark);
    const Texture* shinyBright = slot(textures, MonsterTextureShinyBright);

    switch (context.type)
    {
    case 69:
        addAtBones(target, {10, 18, 37, 38, 51, 52, 58, 59, 66}, flare, 0.6f, {0.8f * d2, 0.9f * d2, d2});
        break;
    case 70:
        addAtBones(target, {20}, flare, 0.8f, {1.0f, 1.0f, 1.0f});
        break;
    case 73:
        // The two ranges add 14 and 7 sprites, 21 in all.
        addBoneRange(target, 13, 26, flare, 0.8f, {0.1f, 0.1f, 1.0f});
        addBoneRange(target, 52, 58, flare, 0.8f, {0.1f, 0.1f, 1.0f});
        break;
    default:
        break;
    }

    switch (context.modelKind())
    {
    case 0:
        if (colourKind == 1)
        {
            addMonsterEyeSprites(target, 22, 23, 1.0f);
        }
        break;
    case 20:
        addAtBones(target, {7}, flare, 1.0f, {d1, 0.4f * d1, 0.2f * d1});
        break;
    case 28:
    {
        // The smaller of the two counts keeps the loop inside both the pose and the skeleton. A
        // null skeleton gives zero rounds, which is why the loop body may use the pointer without
        // a test.
        const std::size_t bones = skeleton != nullptr ? std::min(pose.size(), skeleton->boneCount()) : 0;
        for (std::size_t bone = 0; bone < bones; ++bone)
        {
            if (unlitBoneOfKind28(bone) || !skeleton->hasKeys(bone))
            {
                continue;
            }
            const Vec3 at = monsterBonePoint(target, static_cast<std::int32_t>(bone), {});
            if (colourKind == 0)
            {
                // The white glow uses blend 3 in place of the default 2; any other colour kind
                // gets a smaller green sprite with the default.
                addSprite(target, slot(textures, MonsterTextureShiny), at, 2.5f, {1.0f, 1.0f, 1.0f}, 0.0f, 3);
            }
            else
            {
                addSprite(target, slot(textures, MonsterTextureMagicGround), at, 0.8f, {0.2f, 0.7f, 0.1f});
            }
        }
        break;
    }
    case 30:
        addMonsterEyeSprites(target, 22, 23, 1.0f);
        break;
    case 33:
        addMonsterBoneGlow(target, spark, 4.0f, 9, {0.0f, 0.0f, 5.0f});
        addMonsterBoneGlow(target, shinyBright, 3.0f, 9, {0.0f, 0.0f, 5.0f});
        break;
    case 34:
        // Three textures at two bones give six sprites, added texture by texture.
        for (const auto& [texture, size] :
             {std::pair{lightning, 0.5f}, std::pair{spark, 4.0f}, std::pair{shinyBright, 2.0f}})
        {
            for (const std::int32_t bone : {30, 39})
            {
                addMonsterBoneGlow(target, texture, size, bone, {0.0f, 0.0f, -5.0f});
            }
        }
        break;
    case 36:
        addMonsterEyeSprites(target, 42, 43, 1.0f);
        // These eight sprites, two textures at four bones, come on top of the two eyes.
        for (const auto& [texture, size] : {std::pair{spark, 2.0f}, std::pair{shinyBright, 1.0f}})
        {
            for (const std::int32_t bone : {26, 31, 36, 41})
            {
                addMonsterBoneGlow(target, texture, size, bone, {});
            }
        }
        break;
    case 37:
        addMonsterBoneGlow(target, lightning, 1.0f, 63, {0.0f, 0.0f, 20.0f});
        addMonsterBoneGlow(target, shinyBright, 4.0f, 63, {0.0f, 0.0f, 20.0f});
        break;
    case 52:
        addMonsterEyeSprites(target, 26, 27, 2.0f);
        break;
    default:
        break;
    }

    // This second switch on the type runs after the model kind, so its sprites stand behind the
    // others in the list.
    switch (context.type)
    {
    case 235:
        addMonsterBoneGlow(target, flare, 2.5f, 6, {});
        break;
    case 237:
    {
        // The brightness swings between 0.3 and 1.0, one full wave taking about 3.1 seconds.
        const float l = 0.35f * std::sin(0.002f * t) + 0.65f;
        const Vec3 at = monsterBonePoint(target, 20, {3.5f, -12.0f, 10.0f});
        // Two copies at the same point turn against each other: at 1000 ms their rotations are 20
        // and -20.
        addSprite(target, lightning, at, 0.3f, {l, l, l}, 0.02f * t);
        addSprite(target, lightning, at, 0.3f, {l, l, l}, -0.02f * t);
        break;
    }
    case 238:
        addMonsterBoneGlow(target, flare, 1.5f, 32, {});
        break;
    default:
        break;
    }
}

void addMonsterGroundCircle(SpriteBatch& batch, const World& world, Vec3 position, float heading, float timeMs,
                            const MonsterEffectTextures& textures)
{
    // The factor swings between 0.5 and 1.1 in about 4.2 seconds. Red and green take half of it,
    // which keeps the circle blue.
    const float b = 0.3f * std::sin(0.0015f * timeMs) + 0.8f;
    const std::uint32_t colour =
        packColour(colourByte(0.5f * b), colourByte(0.5f * b), colourByte(b), colourByte(1.0f));
    const auto cx = static_cast<std::int32_t>(position.x / 100.0f);
    const auto cy = static_cast<std::int32_t>(position.y / 100.0f);
    // The texture coordinates are turned back by the heading, which makes the picture itself turn
    // forward by it.
    const float angle = -heading * kDegrees;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // One texture width covers 270 units with the monster at 0.5, so at heading 0 a corner 135
    // units along x gets u = 1. Each corner takes its own terrain height, so neighbouring cells
    // meet without a step.
    const auto corner = [&](std::int32_t x, std::int32_t y)
    {
        const float wx = static_cast<float>(x) * 100.0f;
        const float wy = static_cast<float>(y) * 100.0f;
        const float dx = (wx - position.x) / 270.0f;
        const float dy = (wy - position.y) / 270.0f;
        return SpriteVertex{wx,    wy, world.heightAt(wx, wy) + 1.0f, c * dx - s * dy + 0.5f, s * dx + c * dy + 0.5f,
                            colour};
    };
    SpriteQuad quad;
    quad.texture = slot(textures, MonsterTextureMagicGround);
    quad.blend = 1;
    quad.samplerKind = 2;
    for (std::int32_t i = -3; i <= 3; ++i)
    {
        for (std::int32_t j = -3; j <= 3; ++j)
        {
            const std::int32_t x = cx + j;
            const std::int32_t y = cy + i;
            // The upper limit is 254 because the quad also uses corner x + 1 or y + 1, which then
            // reaches 255 at most.
            if (x < 0 || x > 254 || y < 0 || y > 254)
            {
                continue;
            }
            quad.vertices = {corner(x, y), corner(x + 1, y), corner(x + 1, y + 1), corner(x, y + 1)};
            batch.add(quad);
        }
    }
}

void drawMonsterTrails(const ObjectGlow& state, float factor, const MonsterEffectTextures& textures, SpriteBatch& batch,
                       std::vector<Sprite>& sprites)
{
    // Only addSprite uses this target, and it does not read the pose, so an empty one will do.
    static const std::vector<Matrix3x4> kNoPose;
    MonsterSpriteTarget target{kNoPose, 1.0f, {}, 0.0f, textures, sprites};
    const std::uint32_t colour = packColour(128, 26, 255, 255);
    SpriteQuad quad;
    quad.texture = slot(textures, MonsterTextureLaser);
    quad.blend = 1;
    quad.samplerKind = 2;
    std::array<TailQuad, EmitterTrail::kMaxSamples> samples{};
    for (const EmitterTrail& trail : state.trails)
    {
        // Samples beyond the scratch array are left out. At least two are needed, since a ribbon
        // piece joins a sample to the next one.
        const std::size_t n = std::min(trail.samples.size(), samples.size());
        if (!trail.active || n < 2)
        {
            continue;
        }
        std::copy_n(trail.samples.begin(), n, samples.begin());
        const std::int32_t lag = trail.samplesAdded;
        if (lag > 0)
        {
            for (std::size_t k = 0; k + 1 < n; ++k)
            {
                // Higher indices are older samples. With five samples and a lag of 1, sample 0
                // starts at the place of sample 1 and reaches its own as factor goes to 1. Near
                // the end the index is held at the oldest sample.
                const TailQuad& ahead = trail.samples[std::min(n - 1, k + static_cast<std::size_t>(lag))];
                const TailQuad& current = trail.samples[k];
                for (std::size_t p = 0; p < 4; ++p)
                {
                    samples[k].points[p] = ahead.points[p] + (current.points[p] - ahead.points[p]) * factor;
                }
            }
        }

        // The head is taken after the blending, so the sprite stays on the front end of the
        // ribbon.
        const TailQuad& head = samples[0];
        const Vec3 centre = (head.points[0] + head.points[1] + head.points[2] + head.points[3]) * 0.25f;
        const float c = trail.brightness;
        addSprite(target, slot(textures, MonsterTextureLightning), centre, 0.15f,
                  {0.5f * c + 0.5f, 0.1f * c + 0.5f, c + 0.5f});

        for (std::size_t k = 0; k + 1 < n; ++k)
        {
            // The coordinate counts from the tail, which is always 0: twenty samples start at 1 at
            // the head, three at 2/19. The loop bound keeps n - 2 - k from wrapping below zero.
            const auto u0 = static_cast<float>(n - 1 - k) / 19.0f;
            const auto u1 = static_cast<float>(n - 2 - k) / 19.0f;
            const TailQuad& a = samples[k];
            const TailQuad& b = samples[k + 1];
            // Each piece is two quads, one along points 2 and 3 and one along points 0 and 1, so a
            // trail is a pair of bands sharing the same samples.
            quad.vertices = {spriteVertex(a.points[2], u0, 1.0f, colour), spriteVertex(a.points[3], u0, 0.0f, colour),
                             spriteVertex(b.points[3], u1, 0.0f, colour), spriteVertex(b.points[2], u1, 1.0f, colour)};
            batch.add(quad);
            quad.vertices = {spriteVertex(a.points[0], u0, 0.0f, colour), spriteVertex(a.points[1], u0, 1.0f, colour),
                             spriteVertex(b.points[1], u1, 1.0f, colour), spriteVertex(b.points[0], u1, 0.0f, colour)};
            batch.add(quad);
        }
    }
}

} // namespace zq
