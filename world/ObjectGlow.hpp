// The per-character state of the monster effect step, the effect a monster makes when it appears, and the
// small per-type rules that the character code and the monster drawing consult.
#pragma once

#include "core/Math.hpp"
#include "world/TailQuad.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zq
{

struct CharacterModelInfo;

/// The skill effect step a monster runs after a skill or attack order; step 0 means nothing pending.
struct PendingEffect
{
    std::int32_t step = 0;
    std::int32_t skill = 0;
    std::optional<std::uint16_t> target;

    /// Restarts at step 1 with the target (none clears it); without a skill the previous one stays.
    void set(std::optional<std::int32_t> newSkill, std::optional<std::uint16_t> newTarget);
};

/// A glowing ribbon that follows one bone of some monsters; the monster drawing draws it.
struct EmitterTrail
{
    static constexpr std::size_t kMaxSamples = 20;

    std::vector<TailQuad> samples; ///< newest first
    /// Samples the last step added; the drawing blends each sample towards the one this many places older.
    std::int32_t samplesAdded = 0;
    float brightness = 0.0f; ///< pulse08 of the clock at the last step
    bool active = false;     ///< set by the first step, never cleared
};

/// One per character, built anew whenever the character gets its model info.
struct ObjectGlow
{
    ObjectGlow() = default;
    explicit ObjectGlow(const CharacterModelInfo& model);

    std::int32_t glowKind = -1; ///< glow mesh of the body renderer, -1 none
    float glowScale = 1.0f;     ///< glow brightness limit
    float flicker = 0.5f;
    float shimmer = 0.85f;
    std::int32_t appearTimer = 0; ///< ticks of appear smoke left; the character does not walk meanwhile
    std::int32_t age = 0;         ///< ticks since the character was added
    float trailHeading = 0.0f;    ///< taken at the first trail step and kept
    std::array<EmitterTrail, 2> trails;
    PendingEffect pending;
};

/// What a character does when it appears in view for the first time.
struct AppearEffect
{
    std::int32_t action = -1; ///< played at once, -1 none
    bool fadeIn = false;      ///< starts at alpha 0
    const char* sound = nullptr;
    std::int32_t appearTimer = 0;
};

/// Castle gates and their statues: numbered monster models 60 and 61.
bool isGateMonster(const CharacterModelInfo& model);
/// What the drawing and the gate's points add to y: 60 for model 61, 120 for model 60, else 0.
float gateMonsterOffset(const CharacterModelInfo& model);

AppearEffect monsterAppearEffect(std::int32_t type, const CharacterModelInfo& model);

/// The body pass's texture offset (u, v) at the clock in milliseconds, for the scrolling monster models.
Vec2 bodyTextureScroll(const CharacterModelInfo& model, float timeMs);

/// Which overlay passes the monster drawing adds for a type.
struct BodyBlendFlags
{
    bool chrome = false;
    bool overlay = false;
    bool extra = false;
    float factor = 1.0f;

    friend bool operator==(const BodyBlendFlags&, const BodyBlendFlags&) = default;
};
BodyBlendFlags bodyBlendFlags(std::int32_t type, bool flag);

/// The overlay pass's colour for a model kind at strength x alpha.
Vec3 overlayColour(std::int32_t modelKind, float strength, float alpha, bool flag);
/// The mesh the shadow pass leaves out.
std::int32_t shadowSkipMesh(std::int32_t type, const CharacterModelInfo& model);
bool isGlowType(std::int32_t type);
bool isKindEight(std::int32_t value);
/// The types whose use of skill 17 the world scene treats apart.
bool isListedEffectType(std::int32_t type);
/// 0.3 sin(0.002 t) + 0.8, t in milliseconds.
float pulse08(float timeMs);
/// 0.3 sin(0.002 t) + 0.7, t in milliseconds.
float pulse07(float timeMs);

} // namespace zq
