#include "world/ObjectGlow.hpp"

#include "data/CharacterModels.hpp"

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

} // namespace zq
