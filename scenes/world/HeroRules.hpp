// The hero control's pure rules: which gate the hero's cell enters and what is said when it may not, and the
// number put into a game text.
#pragma once

#include "data/DataTables.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// What the gate check looks at, gathered by the scene each tick.
struct GateCheckInput
{
    std::int32_t map = 0;
    std::int32_t cellX = 0; ///< the hero movement's target cell
    std::int32_t cellY = 0;
    std::int32_t level = 0;
    bool bodyKind3 = false;
    bool sliding = false;
    std::int32_t petType = -1;
    std::int32_t wingsType = -1;
    bool customWing = false;
    std::int32_t heldType = -1; ///< the item in the mouse hand
    std::int32_t counter = 0;
    bool enteredGateZero = false;
    bool standingInGate = false;
    bool recentTeleport = false; ///< a teleport answer came less than 3 s ago
};

/// A game text for the chat and the number to put in it (-1: none).
struct GateMessage
{
    std::int32_t textId = 0;
    std::int32_t value = -1;

    friend bool operator==(const GateMessage&, const GateMessage&) = default;
};

struct GateCheckResult
{
    std::vector<GateMessage> messages;
    std::int32_t counter = 0;
    bool enteredGateZero = false;
    bool standingInGate = false;
    std::int32_t gate = -1;
    bool request = false; ///< ask the server to pass through `gate`
};

/// The counter a gate request leaves: it freezes the hero step until the teleport answer or the map change.
inline constexpr std::int32_t kGateWaitCounter = 9999999;
/// The counter after a refused entry: the refusal comes again every this many ticks.
inline constexpr std::int32_t kGateRefusalCounter = 50;

/// Walks the gate table in order: entrances of the map whose cell rectangle holds the hero cell.
GateCheckResult evaluateGates(std::span<const GateDefinition> gates, const GateCheckInput& input);

/// The text with its first "%d" (else "%s", else "%u") replaced by the value text; unchanged without one.
std::string fillFirstPlaceholder(std::string_view text, std::string_view value);

} // namespace zq
