// How ground items are shown: the name label's text and colour by the item's kind, level and options, where a
// label may sit on the screen, the coin count of a money pile and the drop of body parts posed on the body.
#pragma once

#include "scenes/world/GroundItems.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace zq
{

struct GameTables;

/// A name label: UTF-8 text, colour bytes (red, green, blue) and whether it is drawn in the bold face.
struct ItemLabel
{
    std::string text;
    std::array<std::uint8_t, 3> colour{255, 255, 255};
    bool bold = false;

    friend bool operator==(const ItemLabel&, const ItemLabel&) = default;
};

/// The label of a ground item; the tables give the item and skill names, the texts and the NPC names (the
/// custom wings come from their game data's client information, when they have one). Empty text: no label.
ItemLabel buildItemLabel(const GroundItem& item, const GameTables& tables);

/// The box's top-left corner kept inside the screen above the interface bar: left >= 0, left + width <= 640,
/// top >= 0, top + height <= 444.75.
Vec2 clampLabel(float left, float top, float width, float height);

/// The coin models of a money pile: floor(sqrt(amount)) / 2, at least 3 and at most 80.
int coinCount(std::int64_t amount);

/// Body parts (groups 7 to 11) are posed on the player body's skeleton.
constexpr bool isBodyPartView(int viewType)
{
    return viewType >= 224 && viewType <= 383;
}

/// How far a body part posed on the body's skeleton is lowered so that it lies on the ground.
float bodyPartDrop(int viewType);

/// The label's translucent dark background.
inline constexpr std::uint32_t kItemLabelBackground = 0x93000000u;
/// The lowest point a label may reach: the top of the interface bar.
inline constexpr float kLabelFloor = 444.75f;

} // namespace zq
