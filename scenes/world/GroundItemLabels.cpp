// Ground item labels: text and colour by kind, level and options; the label's place; coins and body parts.
#include "scenes/world/GroundItemLabels.hpp"

#include "data/GameData.hpp"
#include "data/GameTables.hpp"
#include "data/ItemRules.hpp"
#include "data/ItemStats.hpp"
#include "data/TextIds.hpp"
#include "scenes/SceneHelpers.hpp"
#include "windows/WindowTexts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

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

// Item numbers with labels of their own.
/// Wings from here to the last take the option byte's bits as options of their own: no excellent colour.
constexpr int kFirstOptionWingType = 387;
constexpr int kLastWingType = 390;
/// Labelled with their name alone, bold in gold.
constexpr std::array<int, 6> kGoldNameTypes{399, 430, 461, 462, 464, 470};
/// Labelled with their name and level, bold in gold.
constexpr std::array<int, 3> kGoldLevelledTypes{465, 466, 467};
/// The scroll whose level picks the town, the castle or the old map, and the two event models labelled alike.
constexpr int kTownScrollType = 460;
constexpr int kEventView02 = 1000;
constexpr int kEventView03 = 1001;
/// Its level picks the word before its name.
constexpr int kLockedScrollType = 431;
/// Its level plus kScrollSkillBase is the skill it teaches.
constexpr int kSkillScrollType = 395;
constexpr int kScrollSkillBase = 30;
/// Its level picks the monster it shows.
constexpr int kFigureType = 426;
constexpr std::array<int, 6> kFigureMonsters{2, 7, 14, 8, 9, 41};
/// At its top level (kGoldenTicketLevel) the golden ticket; its lower levels show as the ticket views.
constexpr int kTicketType = 459;
constexpr int kGoldenTicketLevel = 7;
constexpr int kFirstTicketView = 1004;
constexpr int kLastTicketView = 1009;
constexpr int kValourMarkView = 1010;
constexpr int kRealmHornView = 1011;
/// Besides the pet, the items whose labels take the special colour.
constexpr std::array<int, 3> kSpecialColourTypes{19, 146, 170};
/// View types from here on are display models, not items of the table.
constexpr int kFirstModelView = 1000;

// Game text ids that only the labels read.
constexpr int kOldMapText = 104;
constexpr int kSkillSuffixText = 176;
constexpr int kOptionSuffixText = 177;
constexpr int kLuckSuffixText = 178;

using scenes::between;

bool isOneOf(int type, std::span<const int> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

ItemLabel label(std::string text, Colour colour, bool bold = false)
{
    return {std::move(text), colour, bold};
}

// The colour of an ordinary item: excellent first, then the level and the options.
Colour generalColour(const GroundItem& item, int level, const ClientInfo* info)
{
    const bool wings = between(item.viewType, kFirstOptionWingType, kLastWingType) || isCustomWing(item.viewType, info);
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
            text += tables.text(kTextSkillWord);
        }
        else
        {
            text += tables.text(kSkillSuffixText);
        }
    }
    if ((item.value & kOptionBits) != 0 || (item.optionByte & kHighOptionBit) != 0)
    {
        text += tables.text(kOptionSuffixText);
    }
    if ((item.value & kLuckBit) != 0)
    {
        text += tables.text(kLuckSuffixText);
    }
    return text;
}

} // namespace

ItemLabel buildItemLabel(const GroundItem& item, const GameTables& tables)
{
    const int view = item.viewType;
    const int level = static_cast<int>((item.value >> 3) & 15);
    const ItemDefinition* definition = view < kFirstModelView ? tables.items.find(view) : nullptr;
    const std::string name = definition != nullptr ? definition->name : std::string();
    const auto text = [&tables](int id) { return tables.text(id); };

    if (isOneOf(view, kGoldNameTypes))
    {
        return label(name, kGold, true);
    }
    if (isOneOf(view, kGoldLevelledTypes))
    {
        return label(levelledName(name, level), kGold, true);
    }
    switch (view)
    {
    case kMoneyType:
        // As the chat counts it when picked up: "1,500 Coins".
        return label(moneyText(item.value, tables.text(kTextMoneyName)), kGold);
    case kTownScrollType:
    case kEventView02:
    case kEventView03:
        return label(level == 0   ? text(kTextTownScroll)
                     : level == 1 ? text(kTextCastleScroll)
                     : level == 2 ? text(kOldMapText)
                                  : std::string(),
                     kLabelWhite);
    case kLockedScrollType:
        return label(level < static_cast<int>(kTextLevelWords.size())
                         ? text(kTextLevelWords[static_cast<std::size_t>(level)]) + " " + name
                         : std::string(),
                     kGold);
    case kSkillScrollType:
    {
        const SkillDefinition* skill = tables.skill(level + kScrollSkillBase);
        return label((skill != nullptr ? skill->name : std::string()) + " " + text(kTextSkillScroll), kLabelWhite);
    }
    case kFigureType:
    {
        if (level >= static_cast<int>(kFigureMonsters.size()))
        {
            return label({}, kLabelWhite);
        }
        const std::string monster =
            tables.npcName ? tables.npcName(kFigureMonsters[static_cast<std::size_t>(level)]) : "";
        return label(monster + " " + text(kTextFigure), kLabelWhite);
    }
    case kValourMarkView:
        return label(text(kTextValourMark) + " +" + std::to_string(level - 7), kLabelWhite);
    case kRealmHornView:
        return label(text(kTextRealmHorn), kGold);
    default:
        break;
    }
    if (view == kTicketType && level == kGoldenTicketLevel)
    {
        return label(text(kTextGoldenTicket), kGold);
    }
    if (between(view, kFirstTicketView, kLastTicketView))
    {
        return label(text(kTextFirstTicket + view - kFirstTicketView), kLabelWhite);
    }
    if (view >= kFirstModelView)
    {
        return label({}, kLabelWhite);
    }

    const ClientInfo* info = tables.gameData != nullptr ? &tables.gameData->clientInfo : nullptr;
    const bool special = isOneOf(view, kSpecialColourTypes) || view == kPetType;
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
