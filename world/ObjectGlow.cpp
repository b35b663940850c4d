// The monster effect step's per-character state, the appear effects, and the small per-type drawing rules.
#include "world/ObjectGlow.hpp"

#include "data/CharacterModels.hpp"
#include "world/CharacterTypes.hpp"
#include "world/WorldHelpers.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zq
{

// Answers small lookup questions about a character from its type number, its model info and the
// clock: how it appears, how its texture scrolls, which overlay passes it gets and in what colour.
// Apart from this constructor and PendingEffect::set, the functions keep and change no state, so
// they can be called in any order. Some rules go by the character type, others by the model number
// from modelKindOf, which the gate and scroll rules accept only while model.kind is 0. Here the
// glow mesh and its limit come from the model's first two options, and the other fields keep their
// defaults.
ObjectGlow::ObjectGlow(const CharacterModelInfo& model) : glowKind(model.option1), glowScale(model.option2) {}

AppearEffect monsterAppearEffect(std::int32_t type, const CharacterModelInfo& model)
{
    // Listed types are settled before the category is looked at, so type 53 gets action 1 and 60
    // ticks of smoke whatever its model.kind.
    switch (type)
    {
    case 21:
        return {1, false, "Sound/mAssassin1.wav", 0};
    case 44:
        return {1, false, "Sound/mBullAttack1.wav", 0};
    case 53:
    case 54:
        return {1, false, nullptr, 60};
    case 85:
    case 91:
    case 97:
    case 114:
    case 120:
    case 126:
        return {-1, false, "Sound/mOrcCapAttack1.wav", 0};
    default:
        break;
    }
    // The catalog's kind is the character's category.
    if (model.kind == 2 || model.kind == 3)
    {
        return {129, false, nullptr, 0};
    }
    // The one result that fades in; the cases above all start at full alpha, with an action, a
    // sound or both.
    return {-1, true, nullptr, 0};
}

void PendingEffect::set(std::optional<std::int32_t> newSkill, std::optional<std::uint16_t> newTarget)
{
    step = 1;
    target = newTarget;
    if (newSkill)
    {
        skill = *newSkill;
    }
}

bool isGateMonster(const CharacterModelInfo& model)
{
    const int kind = modelKindOf(model);
    // Model numbers count only within category 0, so a model numbered 60 in another category is no
    // gate.
    return model.kind == 0 && (kind == 60 || kind == 61);
}

float gateMonsterOffset(const CharacterModelInfo& model)
{
    if (model.kind != 0)
    {
        return 0.0f;
    }
    const int kind = modelKindOf(model);
    return kind == 61 ? 60.0f : kind == 60 ? 120.0f : 0.0f;
}

namespace
{

using worldhelpers::oneOf;

// The clock truncated to whole milliseconds, modulo m with the sign of the clock; exact for every float.
float clockModulo(float timeMs, float m)
{
    return std::fmod(std::trunc(timeMs), m);
}

} // namespace

Vec2 bodyTextureScroll(const CharacterModelInfo& model, float timeMs)
{
    if (model.kind != 0)
    {
        return {};
    }
    switch (modelKindOf(model))
    {
    case 15:
        // The factor is one over the period, so v runs from 0 to just short of -1 and the jump
        // back spans one whole texture: 500 ms gives -0.25. A changed period needs a matching
        // factor, or the wrap shows.
        return {0.0f, clockModulo(timeMs, 2000.0f) * -0.0005f};
    case 26:
        return {clockModulo(timeMs, 10000.0f) * -0.0001f, 0.0f};
    case 27:
    case 29:
        return {0.0f, clockModulo(timeMs, 1000.0f) * -0.001f};
    case 52:
        // Four whole textures pass in one 10-second period: 2500 ms gives u = -1, and the wrap
        // still falls on a whole number.
        return {clockModulo(timeMs, 10000.0f) * -0.0004f, 0.0f};
    case 55:
        return {0.0f, clockModulo(timeMs, 10000.0f) * 0.0001f};
    default:
        return {};
    }
}

BodyBlendFlags bodyBlendFlags(std::int32_t type, bool flag)
{
    BodyBlendFlags flags;
    flags.chrome = flag || type == 43 || (type >= 78 && type <= 83);
    // Built on the chrome flag, so that one must be set first: every chrome type also gets the
    // overlay, and the four listed types get it without needing chrome.
    flags.overlay = flags.chrome || oneOf(type, {38, 52, 59, 67});
    flags.extra = type == 53 || type == 54;
    // Type 59 is halved only while the flag is off; with the flag on it has chrome and the full
    // factor.
    flags.factor = type == 59 && !flag ? 0.5f : 1.0f;
    return flags;
}

Vec3 overlayColour(std::int32_t modelKind, float strength, float alpha, bool flag)
{
    const float v = strength * alpha;
    if (modelKind == 27)
    {
        // At strength 0.5 and alpha 0.5, v is 0.25: without the flag this gives {0.25, 0.05, 0},
        // with it {0.2, 0.2, 0.25}.
        return flag ? Vec3{0.8f * v, 0.8f * v, v} : Vec3{v, 0.2f * v, 0.0f};
    }
    if (modelKind == 35)
    {
        return {v, v, v};
    }
    return {v, 0.5f * v, 0.0f};
}

std::int32_t shadowSkipMesh(std::int32_t type, const CharacterModelInfo& model)
{
    return type == 232 || type == 233 ? 2 : model.option3;
}

bool isGlowType(std::int32_t type)
{
    return oneOf(type, {67, 74, 75});
}

bool isKindEight(std::int32_t value)
{
    return value == 8;
}

bool isListedEffectType(std::int32_t type)
{
    return oneOf(type,
                 {37, 46, 61, 66, 69, 70, 73, 75, 77, 87, 89, 93, 95, 99, 112, 116, 118, 122, 124, 128, 130, 134, 136});
}

float pulse08(float timeMs)
{
    // Swings between 0.5 and 1.1, so it can exceed 1, with a period of about 3142 ms.
    return 0.3f * std::sin(0.002f * timeMs) + 0.8f;
}

float pulse07(float timeMs)
{
    // Same rhythm as pulse08 but 0.1 lower, from 0.4 to 1.0, so it stays within 1.
    return 0.3f * std::sin(0.002f * timeMs) + 0.7f;
}

} // namespace zq
