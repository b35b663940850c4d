// Ground item labels: text and colour by kind, level and options; the label's place; coins and body parts.
#include "scenes/world/GroundItemLabels.hpp"

#include "data/GameData.hpp"
#include "data/GameTables.hpp"
#include "data/ItemRules.hpp"
#include "data/ItemStats.hpp"
#include "scenes/SceneHelpers.hpp"
#include "windows/WindowTexts.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

using Colour = std::array<std::uint8_t, 3>;

constexpr Colour kLabelWhite{255, 255, 255};
constexpr Colour kGold{255, 204, 25};
constexpr Colour kExcellent{25, 255, 127};
constexpr Colour kOptioned{102, 178, 255};
constexpr Colour kGrey{178, 178, 178};
constexpr Colour kOrange{255, 127, 51};
constexpr Colour kLight{229, 229, 229};
constexpr Colour kSpecial{255, 25, 255};

constexpr std::uint32_t kSkillBit = 0x80;
constexpr std::uint32_t kLuckBit = 0x04;
constexpr std::uint32_t kOptionBits = 0x03;
constexpr std::uint8_t kHighOptionBit = 0x40;
constexpr int kPetType = 419;

using scenes::between;

ItemLabel label(std::string text, Colour colour, bool bold = false)
{
    return {std::move(text), colour, bold};
}

// The colour of an ordinary item: excellent first, then the level and the options.
Colour generalColour(const GroundItem& item, int level, const ClientInfo* info)
{
    const bool wings = between(item.viewType, 387, 390) || isCustomWing(item.viewType, info);
    if ((item.optionByte & 0x3F) != 0 && !wings)
    {
        return kExcellent;
    }
    if (level >= 7)
    {
        return kGold;
    }
    if ((item.value & kSkillBit) != 0 || (item.value & 0x07) != 0 || level > 4)
    {
        return kOptioned;
    }
    if (level == 0)
    {
        return kGrey;
    }
    return level >= 3 ? kOrange : kLight;
}

// The name with its level and the skill, option and luck suffixes.
std::string generalText(const GroundItem& item, const std::string& name, int level, const GameTables& tables)
{
    std::string text = levelledName(name, level);
    if ((item.value & kSkillBit) != 0)
    {
        if (item.viewType == kPetType)
        {
            text += " +";
            text += tables.text(179);
        }
        else
        {
            text += tables.text(176);
        }
    }
    if ((item.value & kOptionBits) != 0 || (item.optionByte & kHighOptionBit) != 0)
    {
        text += tables.text(177);
    }
    if ((item.value & kLuckBit) != 0)
    {
        text += tables.text(178);
    }
    return text;
}

} // namespace

ItemLabel buildItemLabel(const GroundItem& item, const GameTables& tables)
{
    const int view = item.viewType;
    const int level = static_cast<int>((item.value >> 3) & 15);
    const ItemDefinition* definition = view < 1000 ? tables.items.find(view) : nullptr;
    const std::string name = definition != nullptr ? definition->name : std::string();
    const auto text = [&tables](int id) { return tables.text(id); };

    switch (view)
    {
    case kMoneyType:
        // As the chat counts it when picked up: "1,500 Coins".
        return label(moneyText(item.value, tables.text(kTextMoneyName)), kGold);
    case 399:
    case 430:
    case 461:
    case 462:
    case 464:
    case 470:
        return label(name, kGold, true);
    case 465:
    case 466:
    case 467:
        return label(levelledName(name, level), kGold, true);
    case 460:
    case 1000:
    case 1001:
        return label(level == 0   ? text(100)
                     : level == 1 ? text(101)
                     : level == 2 ? text(104)
                                  : std::string(),
                     kLabelWhite);
    case 431:
    {
        static constexpr std::array<int, 4> kTexts{168, 169, 167, 166};
        return label(level <= 3 ? text(kTexts[static_cast<std::size_t>(level)]) + " " + name : std::string(), kGold);
    }
    case 395:
    {
        const SkillDefinition* skill = tables.skill(level + 30);
        return label((skill != nullptr ? skill->name : std::string()) + " " + text(102), kLabelWhite);
    }
    case 426:
    {
        static constexpr std::array<int, 6> kMonsters{2, 7, 14, 8, 9, 41};
        if (level > 5)
        {
            return label({}, kLabelWhite);
        }
        const std::string monster = tables.npcName ? tables.npcName(kMonsters[static_cast<std::size_t>(level)]) : "";
        return label(monster + " " + text(103), kLabelWhite);
    }
    case 1010:
        return label(text(115) + " +" + std::to_string(level - 7), kLabelWhite);
    case 1011:
        return label(text(810), kGold);
    default:
        break;
    }
    if (view == 459 && level == 7)
    {
        return label(text(111), kGold);
    }
    if (between(view, 1004, 1009))
    {
        return label(text(105 + view - 1004), kLabelWhite);
    }
    if (view >= 1000)
    {
        return label({}, kLabelWhite);
    }

    const ClientInfo* info = tables.gameData != nullptr ? &tables.gameData->clientInfo : nullptr;
    const bool special = view == 19 || view == 146 || view == 170 || view == kPetType;
    return label(generalText(item, name, level, tables), special ? kSpecial : generalColour(item, level, info));
}

Vec2 clampLabel(float left, float top, float width, float height)
{
    left = std::max(left, 0.0f);
    if (left + width > 640.0f)
    {
        left = 640.0f - width;
    }
    top = std::max(top, 0.0f);
    if (top + height > kLabelFloor)
    {
        top = kLabelFloor - height;
    }
    return {left, top};
}

int coinCount(std::int64_t amount)
{
    const auto root =
        static_cast<std::int64_t>(std::floor(std::sqrt(static_cast<double>(std::max<std::int64_t>(amount, 0)))));
    return static_cast<int>(std::clamp<std::int64_t>(root / 2, 3, 80));
}

float bodyPartDrop(int viewType)
{
    if (viewType < 0 || viewType >= 1000)
    {
        return 0.0f;
    }
    switch (viewType / 32)
    {
    case 7:
        return -160.0f;
    case 8:
        return -100.0f;
    case 9:
        return -50.0f;
    case 10:
        return -70.0f;
    default:
        return 0.0f;
    }
}

} // namespace zq
