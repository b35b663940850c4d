// The character window's texts: the sheet built from the hero's record with the text table, and its cache.
#include "scenes/world/CharacterInfoText.hpp"

#include "data/GameData.hpp"
#include "data/TextFormat.hpp"
#include "data/TextIds.hpp"

#include <initializer_list>
#include <string>
#include <string_view>

namespace zq
{

namespace
{

// Turns the hero's record into the finished lines of the character window. buildCharacterInfoText
// picks a text id and its values for each line and asks the two highlight checks, which read the
// raw equipment bytes, whether a line stands out. CharacterInfoTextCache sits in front of it and
// builds again only when its key differs. The constants are equipment slots and masks for the item
// bytes.
constexpr int kRightHand = 0;
constexpr int kLeftHand = 1;
constexpr int kHelm = 2;
constexpr int kArmour = 3;
constexpr int kBoots = 6;
// The item level sits in bits 3 to 6 of the second byte. It is compared in place, unshifted, so
// level 1 is 0x08 and level 10 is 0x50.
constexpr int kLevelBits = 0x78;
constexpr int kLevelOne = 0x08;
constexpr int kLevelTen = 0x50;
constexpr int kSetPieces = 5;

std::string text(std::span<const std::string> texts, int id, std::initializer_list<int> values)
{
    return formatGameText(texts, id, std::span<const int>(values.begin(), values.size()));
}

// Values above 2147483647 turn negative, so 4294967295 is shown as -1.
int asInt(std::uint32_t value)
{
    return static_cast<int>(value);
}

// For example 0x5B leaves 0x58, which is level 11.
int levelBits(const ItemBytes& bytes)
{
    return bytes[1] & kLevelBits;
}

// The index is not checked and must be 0 to 6. The reference points into the record and lives no
// longer than it.
const std::optional<ItemBytes>& slot(const CharacterInfo& info, int index)
{
    return info.equipment[static_cast<std::size_t>(index)];
}

} // namespace

std::string formatGameText(std::span<const std::string> texts, int id, std::span<const int> values)
{
    return formatNumbersSigned(copyGameText(texts, id), values);
}

bool weaponPairHighlighted(const CharacterInfo& info)
{
    const std::optional<ItemBytes>& right = slot(info, kRightHand);
    const std::optional<ItemBytes>& left = slot(info, kLeftHand);
    if (!right || !left)
    {
        return false;
    }
    const int rightType = itemTypeOf(*right);
    const int leftType = itemTypeOf(*left);
    if (info.heroClass == 1 || info.heroClass == 3)
    {
        return rightType < 128 && leftType < 128;
    }
    if (info.heroClass == 2)
    {
        const auto bow = [](int type) { return type >= 128 && type <= 159; };
        if (!bow(rightType) || !bow(leftType))
        {
            return false;
        }
        // A bow pair counts only if type 135 is in the left hand or type 143 in the right, and
        // that very item has level 1 or more. Left 135 at level 1 with right 130 passes; 135 and
        // 143 both at level 0 do not.
        return (leftType == 135 && levelBits(*left) >= kLevelOne) ||
               (rightType == 143 && levelBits(*right) >= kLevelOne);
    }
    return false;
}

bool setHighlighted(const CharacterInfo& info)
{
    const std::optional<ItemBytes>& armour = slot(info, kArmour);
    if (!armour)
    {
        return false;
    }
    // The armour sets the reference: the low five bits of the first byte name the set, so 0x65 and
    // 0x85 both belong to set 5.
    const int setIndex = (*armour)[0] & 0x1F;
    int pieces = 0;
    for (int i = kHelm; i <= kBoots; ++i)
    {
        if (i == kHelm && info.heroClass == 3)
        {
            // This class wears no helm: the missing piece counts as a matching one at full level.
            ++pieces;
            continue;
        }
        const std::optional<ItemBytes>& piece = slot(info, i);
        // A missing or foreign piece, or one whose third byte is 0, ends the check at once; a
        // piece of too low a level is merely not counted below.
        if (!piece || (*piece)[2] == 0 || ((*piece)[0] & 0x1F) != setIndex)
        {
            return false;
        }
        if (levelBits(*piece) >= kLevelTen)
        {
            ++pieces;
        }
    }
    // There are just five slots from helm to boots, so every one must count: a single piece at
    // level 9 leaves four and fails.
    return pieces >= kSetPieces;
}

CharacterSheet buildCharacterInfoText(std::span<const std::string> texts, const CharacterInfo& info)
{
    // Missing blocks become zeros, so the sheet can be built before the stats have arrived.
    const CharacterStatsA a = info.statsA.value_or(CharacterStatsA{});
    const CharacterStatsB b = info.statsB.value_or(CharacterStatsB{});
    const CharacterStatsC statsC = info.statsC.value_or(CharacterStatsC{});
    const auto c = [&statsC](std::size_t i) { return asInt(statsC.c[i]); };

    CharacterSheet sheet;
    sheet.name = info.name;
    sheet.classText = "(" + copyGameText(texts, classNameText(info.heroClass, info.classStage)) + ")";
    sheet.subtitle = info.serverName;
    sheet.levelText = text(texts, 200, {info.level, info.heroValue});
    if (info.resetsShown)
    {
        const int count[] = {asInt(a.resetCount)};
        sheet.resetText = formatNumbersSigned("Resets: %d", count);
    }
    if (a.a[2] != 0)
    {
        sheet.pointsText = text(texts, 217, {asInt(a.a[2])});
    }
    sheet.infoLine1 = text(texts, kTextExperience, {asInt(a.a[0]), asInt(a.a[1])});
    // Up to level 5 the line shows zeros whatever the record holds; from level 6 it shows a7 and
    // a8.
    sheet.infoLine2 = info.level > 5 ? text(texts, 199, {a.a7, a.a8}) : text(texts, 199, {0, 0});

    CharacterSheet::Stat& strength = sheet.stats[0];
    strength.label = text(texts, 202, {asInt(a.a[3])});
    // A zero c(13) selects the shorter text with two values instead of showing an empty bonus. The
    // lines with c(16) and c(12) work the same way.
    strength.lines.push_back({c(13) != 0 ? text(texts, 203, {c(8), c(9), c(13)}) : text(texts, 204, {c(8), c(9)}),
                              weaponPairHighlighted(info)});

    CharacterSheet::Stat& dexterity = sheet.stats[1];
    dexterity.label = text(texts, 205, {asInt(a.a[4])});
    dexterity.lines.push_back(
        {c(16) != 0 ? text(texts, 208, {c(15), c(16)}) : text(texts, 209, {c(15)}), setHighlighted(info)});
    // Class 0 reads its speed from c(7), the other classes from c(6).
    dexterity.lines.push_back({text(texts, kTextAttackSpeed, {info.heroClass != 0 ? c(6) : c(7)}), false});

    CharacterSheet::Stat& vitality = sheet.stats[2];
    vitality.label = text(texts, 210, {asInt(a.a[5])});
    vitality.lines.push_back({text(texts, 211, {asInt(b.b[0]), asInt(b.b[1])}), false});

    CharacterSheet::Stat& energy = sheet.stats[3];
    energy.label = text(texts, 212, {asInt(a.a[6])});
    energy.lines.push_back({text(texts, 213, {asInt(b.b[2]), asInt(b.b[3])}), false});
    // Class 3 passes this test and the next, so it gets both extra lines in this order; class 2
    // gets neither.
    if (info.heroClass == 0 || info.heroClass == 3)
    {
        energy.lines.push_back(
            {c(12) != 0 ? text(texts, 215, {c(10), c(11), c(12)}) : text(texts, 216, {c(10), c(11)}), false});
    }
    if (info.heroClass == 1 || info.heroClass == 3)
    {
        energy.lines.push_back({text(texts, 582, {c(14)}), false});
    }
    return sheet;
}

// The returned reference is to the stored sheet, so the next rebuild changes what it shows.
const CharacterSheet& CharacterInfoTextCache::update(std::span<const std::string> texts, const CharacterInfo& info)
{
    // The built flag is needed because an empty table and a default record would equal the initial
    // key before any sheet was made. Texts are compared by address and length only, not by
    // content.
    if (built && tableData == texts.data() && tableSize == texts.size() && input == info)
    {
        return output;
    }
    // The sheet is made before the key is stored, so if building throws, the old sheet and its key
    // still match.
    output = buildCharacterInfoText(texts, info);
    tableData = texts.data();
    tableSize = texts.size();
    input = info;
    built = true;
    ++buildCount;
    return output;
}

} // namespace zq
