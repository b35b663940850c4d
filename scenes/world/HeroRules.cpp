// The gate check and the placeholder fill of the hero control.
#include "scenes/world/HeroRules.hpp"

#include "scenes/SceneHelpers.hpp"
#include "scenes/world/WorldSceneConstants.hpp"

namespace zq
{

namespace
{

// Decides from a snapshot of the hero whether a gate lets him through, and fills a number into a
// text. The gate check keeps no state of its own: the counter and the two gate flags come in with
// the input, change during the walk and go back in the result, so the caller must store them for
// the next call. Refusals leave as text ids with an optional number, which the placeholder fill
// can put into the text.
constexpr std::int32_t kTextNoMount = 261;
constexpr std::int32_t kTextNeedWings = 263;
constexpr std::int32_t kTextLevel = 350;
constexpr std::int32_t kTextNoDarkHorse = 569;

using scenes::within;

bool isMount(std::int32_t type)
{
    return type == kMount418 || type == kMount419;
}

} // namespace

GateCheckResult evaluateGates(std::span<const GateDefinition> gates, const GateCheckInput& input)
{
    GateCheckResult result;
    result.counter = input.counter;
    result.enteredGateZero = input.enteredGateZero;
    result.standingInGate = input.standingInGate;
    for (std::size_t index = 0; index < gates.size(); ++index)
    {
        const GateDefinition& gate = gates[index];
        const auto number = static_cast<std::int32_t>(index);
        if (gate.kind != 1 || gate.map != input.map || !within(input.cellX, gate.x1, gate.x2) ||
            !within(input.cellY, gate.y1, gate.y2))
        {
            continue;
        }
        // A counter set by an earlier gate of this same walk also stops here, so one walk makes at
        // most one request.
        if (result.counter != 0 || input.sliding)
        {
            continue;
        }
        std::int32_t required = gate.minLevel;
        if (input.bodyKind3)
        {
            // Integer division rounds down: a gate of level 50 asks 50 * 2 / 3 = 33.
            required = required * 2 / 3;
        }
        const bool tooLow = input.level < required;
        // Gate 28 turns a low level away silently and leaves the counter alone.
        if (number == 28 && tooLow)
        {
            continue;
        }
        if ((within(number, 45, 49) || within(number, 55, 56)) && (isMount(input.petType) || isMount(input.heldType)))
        {
            result.messages.push_back({kTextNoMount, -1});
            continue;
        }
        if (within(number, 62, 65))
        {
            if (!within(input.wingsType, 384, 390) && !input.customWing && input.petType != kMount419)
            {
                result.messages.push_back({kTextNeedWings, -1});
                if (tooLow)
                {
                    result.messages.push_back({kTextLevel, required});
                }
                continue;
            }
            if (input.petType == kMount418)
            {
                result.messages.push_back({kTextNoDarkHorse, -1});
                continue;
            }
        }
        if (tooLow)
        {
            result.counter = kGateRefusalCounter;
            result.messages.push_back({kTextLevel, required});
            continue;
        }
        result.counter = kGateWaitCounter;
        // Either flag or a recent teleport cancels the wait just set. The standing flag is used up
        // by this, so it holds back one matching gate, while enteredGateZero is not cleared here
        // and goes on blocking.
        if (result.enteredGateZero || result.standingInGate || input.recentTeleport)
        {
            result.standingInGate = false;
            result.counter = 0;
            continue;
        }
        if (number == 0)
        {
            result.enteredGateZero = true;
        }
        result.gate = number;
        result.request = true;
        result.standingInGate = true;
    }
    return result;
}

std::string fillFirstPlaceholder(std::string_view text, std::string_view value)
{
    // The kind of placeholder decides, not its position: "%s has %d" filled with "5" gives "%s has
    // 5".
    for (const std::string_view placeholder : {std::string_view("%d"), std::string_view("%s"), std::string_view("%u")})
    {
        const std::size_t at = text.find(placeholder);
        if (at != std::string_view::npos)
        {
            std::string filled(text.substr(0, at));
            filled += value;
            filled += text.substr(at + placeholder.size());
            return filled;
        }
    }
    return std::string(text);
}

} // namespace zq
