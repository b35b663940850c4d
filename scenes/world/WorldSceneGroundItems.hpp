// The world scene's ground items as the scene keeps them beside the container: the random angles the coins draw
// from, the tick's sparkle points, the pick-up waiting for its answer, the hovered item and the Alt keys that show
// every label. Only the ground items' files, the construction and the tests that reach them include this header,
// so a change here rebuilds those alone.
#pragma once

#include "scenes/world/GroundItems.hpp"
#include "scenes/world/WorldSceneState.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zq
{

struct WorldSceneState::GroundItemState
{
    static constexpr int kAngles = 100; ///< random angles the ground items draw from
    std::array<std::int32_t, kAngles> angles{};
    std::vector<SparklePoint> sparkles;
    std::optional<std::uint16_t> pickUpRequest; ///< the item whose pick-up answer is awaited
    std::uint16_t hoveredItemId = 0;            ///< the hovered item while groundItemHovered is set
    bool altToggle = false;
    bool altAlone = false; ///< an Alt is down and no other key or click has joined it: its release flips altToggle
    bool altHeld = false;  ///< Alt held for the ground items (set by the ground-item input)
};

} // namespace zq
