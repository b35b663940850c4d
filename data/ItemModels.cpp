// Item type to model path: custom items, then the fixed naming of each item group.
#include "data/ItemModels.hpp"

#include <array>
#include <cstdio>

namespace zq
{

namespace
{

// Turns an item type number into a model path and a texture folder. A type splits into a group
// (type / 32) and an index (type % 32); a custom item with the same type is taken before the group
// is looked at. After that the group picks a name stem and the index picks the number, with single
// indices answered ahead of the ranges that contain them. A default ModelPath stands for "no
// model", so callers have to test `valid`, which says that a path was formed and not that the file
// exists.
ModelPath modelIn(std::string_view folder, std::string_view name, int number)
{
    std::string path(folder);
    path += numberedModelName(name, number);
    return {std::move(path), std::string(folder), true};
}

// Groups 7 to 11 are keyed by index, so parts of one set share a folder: types 231 and 263 both
// have index 7 and use "Player/Custom/7/". Other groups use the full type.
ModelPath customModel(int type, const CustomItem& custom)
{
    const int group = type / 32;
    std::string folder = group >= 7 && group <= 11 ? "Player/Custom/" + std::to_string(type % 32) + "/"
                                                   : "Item/Custom/" + std::to_string(type) + "/";
    // The extension is added here, so `modelName` has to come without it. The path takes its own
    // copy of the folder, which may then be moved.
    std::string path = folder + custom.modelName + ".bmd";
    return {std::move(path), std::move(folder), true};
}

ModelPath groupFourteen(int index)
{
    struct Named
    {
        const char* name;
        int number;
    };
    if (index <= 6)
    {
        return itemModelNamed("Potion", index + 1);
    }
    // Has to come before the table, whose entries 23 to 26 are null. Index 23 gives Quest00.bmd.
    if (index >= 23 && index <= 26)
    {
        return itemModelNamed("Quest", index - 23);
    }
    // Indices 8..22, 27 and 28; null names have no model.
    static constexpr std::array<Named, 29> kTable{{
        {nullptr, 0}, {nullptr, 0}, {nullptr, 0},    {nullptr, 0},   {nullptr, 0},  {nullptr, 0},
        {nullptr, 0}, {nullptr, 0}, {"Antidote", 1}, {"Beer", 1},    {"Scroll", 1}, {"MagicBox", 1},
        {"Event", 1}, {"Jewel", 1}, {"Jewel", 2},    {"Gold", 1},    {"Jewel", 3},  {"Devil", 0},
        {"Devil", 1}, {"Devil", 2}, {"Drink", 0},    {"ConChip", 0}, {"Jewel", 22}, {nullptr, 0},
        {nullptr, 0}, {nullptr, 0}, {nullptr, 0},    {"Jewel", 27},  {"Jewel", 28},
    }};
    // The table ends at 28, so the size test must come first to keep indices 29 to 31 from reading
    // past it. Index 7 is inside but null and has no model.
    if (index < static_cast<int>(kTable.size()) && kTable[static_cast<std::size_t>(index)].name)
    {
        const Named& named = kTable[static_cast<std::size_t>(index)];
        return itemModelNamed(named.name, named.number);
    }
    return {};
}

} // namespace

std::string numberedModelName(std::string_view text, int number)
{
    char digits[16];
    // The width pads but does not cut: 7 becomes "07" and 100 stays "100".
    std::snprintf(digits, sizeof digits, "%02d", number);
    std::string name(text);
    name += digits;
    name += ".bmd";
    return name;
}

ModelPath itemModelNamed(std::string_view name, int number)
{
    return modelIn("Item/", name, number);
}

ModelPath itemModel(int type, const ClientInfo* info)
{
    // Without this, type -1 would divide to group 0 with index -1 and be named Sword00.bmd.
    if (type < 0)
    {
        return {};
    }
    if (info)
    {
        for (const CustomItem& custom : info->customItems)
        {
            if (custom.type == type)
            {
                return customModel(type, custom);
            }
        }
    }
    const int group = type / 32;
    const int index = type % 32;
    switch (group)
    {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    {
        // Entry 4 holds the place of group 4, which has its own case, so that the group can index
        // the words directly. Type 70 is group 2, index 6: Mace07.bmd.
        static constexpr std::array<const char*, 7> kWords{"Sword", "Axe", "Mace", "Spear", "", "Staff", "Shield"};
        return modelIn("Item/", kWords[static_cast<std::size_t>(group)], index + 1);
    }
    case 4:
        if (index == 7)
        {
            return {"Item/Arrows01.bmd", "Item/", true};
        }
        if (index >= 8 && index <= 14)
        {
            return modelIn("Item/", "CrossBow", index - 7);
        }
        if (index == 15)
        {
            return {"Item/Arrows02.bmd", "Item/", true};
        }
        if (index == 16)
        {
            return {"Item/CrossBow17.bmd", "Item/", true};
        }
        return modelIn("Item/", "Bow", index + 1);
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    {
        static constexpr std::array<const char*, 5> kParts{"Helm", "Armor", "Pant", "Glove", "Boot"};
        std::string name = kParts[static_cast<std::size_t>(group - 7)];
        // Indices 10 to 14 restart at 1 under the other suffix: type 234 is HelmElf01.bmd, while
        // type 233 is HelmMale10.bmd.
        const bool elf = index >= 10 && index <= 14;
        name += elf ? "Elf" : "Male";
        return modelIn("Player/", name, elf ? index - 9 : index + 1);
    }
    case 12:
        if (index <= 6)
        {
            return modelIn("Item/", "Wing", index + 1);
        }
        // Tested before the range below, which would otherwise turn index 15 into Gem09.bmd.
        if (index == 15)
        {
            return itemModelNamed("Jewel", 15);
        }
        if (index <= 19)
        {
            return itemModelNamed("Gem", index - 6);
        }
        return {};
    case 13:
        if (index <= 3)
        {
            ModelPath helper = modelIn("Player/", "Helper", index + 1);
            // These models lie in the player folder but take their textures from elsewhere, so the
            // folder set by modelIn is replaced.
            helper.textureFolder = index == 3 ? "Skill/" : "Item/";
            return helper;
        }
        if (index == 8 || index == 9)
        {
            return itemModelNamed("Ring", index - 7);
        }
        if (index == 10)
        {
            return itemModelNamed("Ring", 1);
        }
        if (index == 12 || index == 13)
        {
            return itemModelNamed("Necklace", index - 11);
        }
        if (index == 14 || index == 15)
        {
            return itemModelNamed("Quest", index - 10);
        }
        if (index >= 16 && index <= 18)
        {
            return itemModelNamed("EventDuskhold", index - 16);
        }
        return {};
    case 14:
        return groupFourteen(index);
    case 15:
        if (index <= 15)
        {
            return itemModelNamed("Book", index + 1);
        }
        // Shares the model of index 13.
        if (index == 29)
        {
            return itemModelNamed("Book", 14);
        }
        return {};
    default:
        return {};
    }
}

} // namespace zq
