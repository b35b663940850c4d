// A character's visible equipment, filled from appearance bytes, change records or the hero's own slots.
#pragma once

#include "data/ClientInfo.hpp"
#include "data/ItemStats.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace zq
{

/// The ten appearance bytes that follow the class byte in character records.
using AppearanceBytes = std::array<std::uint8_t, 10>;

/// Level of a 3-bit appearance level code: 0, 3, 5, 7, 8, 9, 10, 11.
int appearanceLevel(int code);

/// Five armour parts, two hand items, wings and helper; a type of -1 means none.
struct EquipmentLook
{
    struct Part
    {
        int type = -1;
        int level = 0;
        int excellent = 0; ///< the excellent bits, or 1/0 when the look came from appearance bytes

        friend bool operator==(const Part&, const Part&) = default;
    };

    Part helm;
    Part armor;
    Part pants;
    Part gloves;
    Part boots;
    Part rightHand;
    Part leftHand;
    int wingsType = -1;
    int helperType = -1;

    /// Applies one four-byte equipment-change record (byte 2 is not read); slot codes 9..15 change nothing.
    void applyChange(const ItemBytes& record);
    /// The lowest level of the parts from `startPart` (0 = helm) to the boots when all are present, at level
    /// 9 or more and of the boots' type mod 16; else 0. A start part of 5 or more gives 9.
    int fullSetLevel(int startPart) const;

    friend bool operator==(const EquipmentLook&, const EquipmentLook&) = default;
};

/// The look carried by the appearance bytes; custom wings need `info` (may be null).
EquipmentLook decodeEquipmentLook(const AppearanceBytes& bytes, const ClientInfo* info);
/// The look of the hero's equipment slots 0..8 (slot 0 right hand ... 7 wings, 8 helper); later slots and
/// slots past the span are not read.
EquipmentLook equipmentLookFromSlots(std::span<const ItemSlot> slots);

} // namespace zq
