// Appearance bytes, equipment-change records and hero slots into an EquipmentLook; the full-set level.
#include "data/EquipmentLook.hpp"

#include <algorithm>

namespace zq
{

namespace
{

// The armour parts in the order of their appearance fields, helm first.
std::array<EquipmentLook::Part*, 5> armourParts(EquipmentLook& look)
{
    return {&look.helm, &look.armor, &look.pants, &look.gloves, &look.boots};
}

std::array<const EquipmentLook::Part*, 5> armourParts(const EquipmentLook& look)
{
    return {&look.helm, &look.armor, &look.pants, &look.gloves, &look.boots};
}

// The first helm type. Each later part starts 32 higher, so gloves (part 3) with index 5 have type
// 224 + 96 + 5 = 325.
constexpr int kArmourBase = 224;

} // namespace

int appearanceLevel(int code)
{
    static constexpr std::array<int, 8> kLevels{0, 3, 5, 7, 8, 9, 10, 11};
    // The mask makes every int a valid argument: 9 reads entry 1 and gives level 3.
    return kLevels[static_cast<std::size_t>(code & 7)];
}

EquipmentLook decodeEquipmentLook(const AppearanceBytes& e, const ClientInfo* info)
{
    EquipmentLook look;
    // Holds 3-bit level codes, lowest first: field 0 is the right hand, 1 the left hand, 2 to 6
    // helm to boots. If e[7] is 0x0A, its low six bits are 001 010, so the right hand has code 2
    // (level 5) and the left hand code 1 (level 3).
    const std::uint32_t levels = (std::uint32_t{e[5]} << 16) | (std::uint32_t{e[6]} << 8) | e[7];
    auto levelOf = [levels](int field) { return appearanceLevel(static_cast<int>(levels >> (3 * field)) & 7); };

    auto hand = [&](EquipmentLook::Part& part, std::uint8_t type, int field, int excellentBit)
    {
        // 255 means an empty hand: type and level keep their defaults, but the excellent flag is
        // still read.
        if (type != 255)
        {
            part.type = type;
            part.level = levelOf(field);
        }
        part.excellent = (e[9] >> excellentBit) & 1;
    };
    hand(look.rightHand, e[0], 0, 2);
    hand(look.leftHand, e[1], 1, 1);

    const std::array<int, 5> lowNibbles{e[2] >> 4, e[2] & 15, e[3] >> 4, e[3] & 15, e[4] >> 4};
    auto parts = armourParts(look);
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const int shift = 7 - static_cast<int>(i);
        // The fifth index bit comes from e[8], bit 7 for the helm down to bit 3 for the boots.
        // Boots with nibble 2 and that bit set have index 18 and type 224 + 128 + 18 = 370; index
        // 31 means no part.
        const int index = (((e[8] >> shift) & 1) << 4) | lowNibbles[i];
        if (index != 31)
        {
            parts[i]->type = kArmourBase + 32 * static_cast<int>(i) + index;
        }
        // Level and flag are stored for an absent part too, so only the type tells whether a part
        // is worn.
        parts[i]->level = levelOf(2 + static_cast<int>(i));
        parts[i]->excellent = (e[9] >> shift) & 1;
    }

    // Code and number are read together. Code 3 gives 387 to 393 for numbers 1 to 7 and no wings
    // for 0; codes 0 to 2 give 384 to 386 when the number is 0, and otherwise the number picks a
    // custom wing, counted from 1.
    const int wingsCode = (e[4] >> 2) & 3;
    const int wingNumber = e[8] & 7;
    if (wingsCode == 3)
    {
        look.wingsType = wingNumber == 0 ? -1 : 386 + wingNumber;
    }
    else if (wingNumber == 0)
    {
        look.wingsType = 384 + wingsCode;
    }
    else if (info && info->customWings.size() >= static_cast<std::size_t>(wingNumber))
    {
        look.wingsType = static_cast<int>(info->customWings[static_cast<std::size_t>(wingNumber - 1)].type);
    }

    const int helperCode = e[4] & 3;
    if (helperCode == 3)
    {
        look.helperType = (e[9] & 1) != 0 ? 419 : -1;
    }
    else
    {
        look.helperType = 416 + helperCode;
    }
    return look;
}

void EquipmentLook::applyChange(const ItemBytes& record)
{
    const bool remove = record[0] == 255;
    // Bit 7 of byte 3 becomes bit 8 of the type: a first byte of 0x80 with that bit set gives 128
    // + 256 = 384.
    const int type = record[0] | ((record[3] & 0x80) << 1);
    const int slotCode = record[1] >> 4;
    const int levelCode = record[1] & 15;
    // Without this test appearanceLevel would mask code 9 down to 1 and give level 3 instead of 0.
    const int level = levelCode >= 8 ? 0 : appearanceLevel(levelCode);
    const int excellent = record[3] & 0x3F;

    // An emptied hand keeps its old level, so two looks with empty hands can still compare
    // unequal.
    auto setPart = [&](Part& part, bool keepLevelOnRemove)
    {
        if (remove)
        {
            part.type = -1;
            part.excellent = 0;
            if (!keepLevelOnRemove)
            {
                part.level = 0;
            }
            return;
        }
        part.type = type;
        part.level = level;
        part.excellent = excellent;
    };
    switch (slotCode)
    {
    case 0:
        setPart(rightHand, true);
        break;
    case 1:
        setPart(leftHand, true);
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        // Slot codes 2 to 6 become indexes 0 to 4 of the helm-to-boots order.
        setPart(*armourParts(*this)[static_cast<std::size_t>(slotCode - 2)], false);
        break;
    case 7:
        wingsType = remove ? -1 : type;
        break;
    case 8:
        helperType = remove ? -1 : type;
        break;
    default:
        break;
    }
}

int EquipmentLook::fullSetLevel(int startPart) const
{
    if (startPart >= 5)
    {
        return 9;
    }
    const auto parts = armourParts(*this);
    // The parts' first types lie 32 apart, so the remainder compares set indexes: helm 229 and
    // boots 357 both give 5. Indexes 16 apart, such as 5 and 21, count as the same set.
    const int bootsKind = boots.type % 16;
    int lowest = 0;
    bool first = true;
    for (std::size_t i = static_cast<std::size_t>(std::max(startPart, 0)); i < parts.size(); ++i)
    {
        const Part& part = *parts[i];
        if (part.type < 0 || part.level < 9 || part.type % 16 != bootsKind)
        {
            return 0;
        }
        // The first part seeds the minimum, because a plain min against the initial 0 would always
        // stay 0.
        lowest = first ? part.level : std::min(lowest, part.level);
        first = false;
    }
    return lowest;
}

EquipmentLook equipmentLookFromSlots(std::span<const ItemSlot> slots)
{
    EquipmentLook look;
    // Listed in slot order, so the slot number is the index; slots 7 and 8 lie past the end and
    // hold bare types.
    std::array<EquipmentLook::Part*, 7> parts{&look.rightHand, &look.leftHand, &look.helm, &look.armor,
                                              &look.pants,     &look.gloves,   &look.boots};
    const std::size_t count = std::min<std::size_t>(slots.size(), 9);
    for (std::size_t i = 0; i < count; ++i)
    {
        const ItemSlot& slot = slots[i];
        if (!slot.present || isNoItem(slot.bytes))
        {
            continue;
        }
        const int type = itemTypeOf(slot.bytes);
        if (i < parts.size())
        {
            *parts[i] = {type, itemLevelOf(slot.bytes), slot.bytes[3] & 0x3F};
        }
        else if (i == 7)
        {
            look.wingsType = type;
        }
        else
        {
            look.helperType = type;
        }
    }
    return look;
}

} // namespace zq
