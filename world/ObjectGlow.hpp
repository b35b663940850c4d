// The per-character state of the monster effect step, and the effect a monster makes when it appears.
#pragma once

#include <cstdint>
#include <optional>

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
    float trailHeading = 0.0f;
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

} // namespace zq
