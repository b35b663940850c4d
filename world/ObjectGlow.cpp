#include "world/ObjectGlow.hpp"

#include "data/CharacterModels.hpp"
#include "world/CharacterTypes.hpp"

namespace zq
{

ObjectGlow::ObjectGlow(const CharacterModelInfo& model) : glowKind(model.option1), glowScale(model.option2) {}

AppearEffect monsterAppearEffect(std::int32_t type, const CharacterModelInfo& model)
{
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

} // namespace zq
