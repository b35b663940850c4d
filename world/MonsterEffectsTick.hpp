// The monster effects tick's small rules: the light of glowing weapons and the turning of a character's head.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <optional>
#include <random>

namespace zq
{

struct LookState;

/// A dynamic light that an item in a hand casts around its holder.
struct ItemLight
{
    Vec3 colour;
    std::int32_t radius = 0; ///< in cells

    friend bool operator==(const ItemLight&, const ItemLight&) = default;
};

/// The light of the glowing weapons; none for every other item.
std::optional<ItemLight> itemLight(std::int32_t itemType);

/// Where a head may look: a point, or nothing.
struct LookTarget
{
    Vec3 position;
    bool present = false;
};

/// Chooses the head turn by the action: a dying head keeps its targets, a standing one looks around at random,
/// a walking one looks at a target lying less than 90 degrees off its heading; any other action looks ahead.
void lookToward(LookState& look, std::int32_t action, Vec3 position, float heading, LookTarget target,
                std::mt19937& engine);

/// The head's drift: a living head now and then picks new random targets; then the turn moves a fifth of the
/// way towards them, keeping the last turn as the previous one.
void lookWobble(LookState& look, bool alive, std::mt19937& engine);

} // namespace zq
