// The move list: the destinations the "/move" command accepts, with their level range, cost and VIP mark;
// destinations the hero may not use are greyed out, and a click on another picks it for the command.
#pragma once

#include "net/ViewMessages.hpp"
#include "windows/ListOverlay.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq
{

class Audio;
class Inventory;
class UiCanvas;
struct UiMouse;

/// What the destinations ask of the hero, rebuilt by the world scene every frame.
struct MoveRequirements
{
    std::int32_t level = 0;
    std::int32_t resets = 0;
    std::int32_t money = 0;
    std::int32_t statusLevel = 0; ///< the hero's status level (above 4: an outlaw)
    bool mount418 = false;        ///< equipment slot 8 holds item 418
    bool mount419 = false;        ///< equipment slot 8 holds item 419
    bool wings = false;           ///< equipment slot 7 is not empty

    friend bool operator==(const MoveRequirements&, const MoveRequirements&) = default;
};

/// The mount and wing flags read from the equipment, the rest as given.
MoveRequirements moveRequirementsOf(std::int32_t level, std::int32_t resets, std::int32_t money,
                                    std::int32_t statusLevel, const Inventory& inventory);

/// Whether the hero may use the destination. The entry's values are minLevel, maxLevel, minResets, maxResets
/// and vip (-1: no bound), its amount the cost and its flag whether outlaws may move. Map 7 takes no mount;
/// map 10 needs wings or mount 419 and refuses mount 418.
bool moveEntryAllows(const MoveListEntry& entry, const MoveRequirements& requirements);

/// Owned by value by the world scene. `enabled` mirrors the client information's move-list flag.
class TeleportWindow
{
public:
    /// The backdrop's width; it stands at (5, 5).
    static constexpr float kWidth = 150.0f;

    /// Dropped while not enabled; otherwise replaces the list and resizes the window. `open` stays.
    void setEntries(std::vector<MoveListEntry>&& list);
    void prepare(UiCanvas& canvas, const UiMouse& mouse, const MoveRequirements& requirements) const;
    /// True when the window took the mouse; destination receives the picked name (Windows-1252).
    bool handleMouse(UiMouse& mouse, bool forceClose, const MoveRequirements& requirements,
                     std::optional<std::string>& destination);
    /// The toggle; true when toggled.
    bool handleClick(bool blocked, bool forceClose, Audio& audio);

    bool enabled = false;
    bool open = false;
    /// The empty list's until the server sends one: the frame and its "Close" bar show from the first opening.
    float height = listOverlayHeight(0);
    std::vector<MoveListEntry> entries;
};

/// The chat line that moves to a picked destination: "/move " and the name's bytes as they are.
std::string moveCommand(const std::string& destination);

} // namespace zq
