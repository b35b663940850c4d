#include "scenes/world/SkillRules.hpp"

#include "net/ActionRequests.hpp"
#include "scenes/SceneHelpers.hpp"

#include <algorithm>

namespace zq
{

namespace
{

using scenes::between;

constexpr int kMaxHitSteps = 14;

} // namespace

int skillCastKind(int skill)
{
    if (between(skill, 1, 4) || skill == 7 || skill == 11 || skill == 17)
    {
        return 1;
    }
    if (between(skill, 19, 23) || skill == 43)
    {
        return 10;
    }
    if (between(skill, 26, 28))
    {
        return 20;
    }
    if (between(skill, 30, 36))
    {
        return 21;
    }
    switch (skill)
    {
    case 5:
        return 3;
    case 6:
        return 7;
    case 8:
    case 9:
        return 4;
    case 10:
    case 14:
    case 54:
        return 6;
    case 12:
        return 5;
    case 13:
        return 2;
    case 15:
        return 8;
    case 16:
        return 9;
    case 18:
        return 11;
    case 24:
        return 17;
    case 41:
        return 12;
    case 42:
        return 13;
    case 48:
        return 14;
    case 51:
        return 19;
    case 52:
        return 18;
    case 55:
        return 15;
    case 56:
        return 16;
    default:
        return 0;
    }
}

SkillActionSpeed skillAction(int skill, bool classIs2, int attackSpeed, int magicSpeed, int randomBit, bool flyingMap)
{
    const float a = static_cast<float>(attackSpeed) * 0.004f;
    const float m = static_cast<float>(magicSpeed) * 0.002f;
    switch (skill)
    {
    case 6:
        return {87, m + 0.3f};
    case 10:
        return {90, m + 0.5f};
    case 12:
        return {88, m + 0.4f};
    case 14:
        return {89, m + 0.6f};
    case 18:
        return {92, 0.32f};
    case 19:
    case 20:
    case 22:
        return {skill + 37, a + 0.3f};
    case 21:
        return {58, a + 0.27f};
    case 23:
        return {60, a + 0.24f};
    case 24:
    case 51:
    case 52:
        return {46, a + 0.3f};
    case 41:
    case 55:
        return {61, a + 0.24f};
    case 42:
        return {62, 0.38f};
    case 43:
        return {67, a + 0.25f};
    case 47:
        return {66, a + 0.3f};
    case 48:
        return {63, 0.34f};
    case 49:
        return {flyingMap ? 65 : 64, a + 0.3f};
    case 54:
        return {82, m + 0.29f};
    case 56:
        return {81, a + 0.25f};
    default:
        if (classIs2)
        {
            return {86, static_cast<float>(magicSpeed) * 0.004f + 0.25f};
        }
        return {82 + (randomBit & 1), m + 0.29f};
    }
}

int skillHitDelay(int skill, float frame, float speed)
{
    if (between(skill, 1, 5) || between(skill, 7, 9) || between(skill, 11, 14) || skill == 17 || skill == 52 ||
        skill == 54 || skill == 56)
    {
        return 1;
    }
    if (skill == 43 || skill == 47)
    {
        return kMaxHitSteps;
    }
    if (skill == 48)
    {
        return 10;
    }
    const float threshold = skill == 42 ? 1.0f : skill == 55 ? 3.0f : 5.0f;
    int steps = 0;
    do
    {
        frame += speed;
        ++steps;
    } while (frame < threshold && steps < kMaxHitSteps);
    return steps;
}

std::uint8_t angleToByte(float degrees)
{
    return headingByte(degrees);
}

std::uint8_t angleToByteFrom180(float degrees)
{
    return headingByte(degrees + 180.0f);
}

std::uint8_t packTileOffset(int x0, int y0, int x1, int y1)
{
    const int dx = std::clamp(x1 - x0, -8, 7) + 8;
    const int dy = std::clamp(y1 - y0, -8, 7) + 8;
    return static_cast<std::uint8_t>((dx << 4) | dy);
}

bool skillInCastSet(int skill)
{
    return between(skill, 1, 4) || skill == 7 || skill == 11 || skill == 16 || skill == 17 || between(skill, 19, 24) ||
           between(skill, 26, 28) || between(skill, 30, 36) || skill == 43 || between(skill, 47, 49) || skill == 51 ||
           skill == 52 || skill == 56;
}

bool skillHasHitEffect(int skill)
{
    return !(skill == 16 || between(skill, 26, 28) || between(skill, 30, 36) || skill == 43 || skill == 47 ||
             skill == 48);
}

bool skillInSet24_51_52(int skill)
{
    return skill == 24 || skill == 51 || skill == 52;
}

bool skillInSet18to23_55_56(int skill)
{
    return between(skill, 18, 23) || skill == 55 || skill == 56;
}

} // namespace zq
