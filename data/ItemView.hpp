// How an item's 3D model is shown inside a window cell or on the ground: view type, anchor, scale, angles.
#pragma once

#include "core/Math.hpp"
#include "data/ClientInfo.hpp"

#include <optional>
#include <string>

namespace zq
{

/// The view of one item. A `viewType` of 1000..1011 is a special display model (`itemViewModel`).
struct ItemView
{
    int viewType = -1; ///< -1 shows nothing
    Vec3 angles;       ///< degrees (x, y, z)
    float scale = 0.0025f;
    bool usesPlayerSkeleton = false; ///< armour parts are posed on the player body's skeleton
    float verticalOffset = 0.0f;
    int level = 0; ///< for the glow
    bool hasAnchor = true;
    Vec2 anchor{0.5f, 0.6f}; ///< model centre as fractions of the cell rectangle
    Vec2 offset;             ///< extra screen offset, only from an override

    friend bool operator==(const ItemView&, const ItemView&) = default;
};

/// The view of an item from its type, option byte (byte 1 of the item bytes) and definition flag.
ItemView itemView(int type, int optionByte, bool definitionFlag, const ClientInfo* info);
/// The item type or special display model shown for a type and option byte; -1 for nothing.
int itemViewType(int type, int optionByte);
/// `itemViewType` with the option byte cut to 8 bits.
int itemViewTypeOf(int type, int optionByte);
/// The model file of a special display model (loaded with the texture folder "Item/"), else none.
std::optional<std::string> itemViewModel(int viewType);
/// The anchor of the item's model inside the cell, or none when the item has no anchor of its own.
std::optional<Vec2> itemViewAnchor(int type, int optionByte, const ClientInfo* info);
/// Rotation in degrees for a view type, the item level and the definition flag.
Vec3 itemViewAngles(int viewType, int level, bool definitionFlag, const ClientInfo* info);

} // namespace zq
