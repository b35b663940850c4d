// The per-character state of the monster effect step, and the effect a monster makes when it appears.
#pragma once

#include <cstdint>

namespace zq
{

struct CharacterModelInfo;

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
};

/// What a character does when it appears in view for the first time.
struct AppearEffect
{
    std::int32_t action = -1; ///< played at once, -1 none
    bool fadeIn = false;      ///< starts at alpha 0
    const char* sound = nullptr;
    std::int32_t appearTimer = 0;
};

AppearEffect monsterAppearEffect(std::int32_t type, const CharacterModelInfo& model);

} // namespace zq
