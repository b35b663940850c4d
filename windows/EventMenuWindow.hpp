// The event NPC's menu (level brackets and the ticket), the event schedule that holds the brackets, and the
// bag look-ups and text helpers the event windows share.
#pragma once

#include "ui/WindowFrame.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace zq
{

class GameData;
class Inventory;
class Texture;
class TextureCache;
class UiCanvas;
struct EventNotice;
struct UiMouse;

/// A level range, both ends included; a maximum of 10001 or more is shown as open-ended.
struct LevelBracket
{
    std::int32_t min = 0;
    std::int32_t max = 0;

    friend bool operator==(const LevelBracket&, const LevelBracket&) = default;
};

/// The brackets of both event kinds, with the values the game starts with; the server may replace them.
struct EventSchedule
{
    /// Schedule messages replace brackets from row 0: four for the first kind, twelve for the second; rows not
    /// sent keep their values, other messages change nothing.
    void update(const EventNotice& notice);
    /// Whether the level lies in the second kind's row (rows 6..11 for class 3).
    bool fits(int row, int level, bool classThree) const;
    const LevelBracket& classBracket(int row, bool classThree) const;
    /// First kind: 1 above the row's maximum, 2 below its minimum, 0 inside.
    int compare(int row, int level) const;

    std::array<LevelBracket, 4> brackets{{{10, 99}, {100, 179}, {180, 249}, {250, 99999}}};
    std::array<LevelBracket, 12> classBrackets{{{15, 80},
                                                {81, 130},
                                                {131, 180},
                                                {181, 230},
                                                {231, 280},
                                                {281, 99999},
                                                {10, 60},
                                                {61, 110},
                                                {111, 160},
                                                {161, 210},
                                                {211, 260},
                                                {261, 99999}}};
};

/// What the world scene knows of the hero, rebuilt every frame.
struct EventMenuContext
{
    std::int32_t level = 0;
    bool classThree = false;  ///< the class code & 7 is 3
    bool holdingItem = false; ///< the inventory window holds an item in the hand
    const Inventory* inventory = nullptr;
};

/// The choice for the world scene. Kinds: 0 none, 1 close the window and show a text, 2 show a text, 3 enter.
struct EventMenuAction
{
    std::int32_t kind = 0;
    std::int32_t textId = -1;
    std::int32_t bracket = 0; ///< the bracket to enter: 0-based in mode 1, 1-based in mode 2
    std::int32_t slot = 0;    ///< the ticket's inventory slot

    friend bool operator==(const EventMenuAction&, const EventMenuAction&) = default;
};

/// The left-hand panel of the event NPCs. Mode 0 closed, 1 first kind (four brackets, ticket 467), 2 second
/// kind (six brackets, ticket 434 of the bracket's level); the world scene sets and clears it.
class EventMenuWindow
{
public:
    static constexpr int kFirstTicket = 467;
    static constexpr int kSecondTicket = 434;

    explicit EventMenuWindow(TextureCache& textures);

    void prepare(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData, const EventSchedule& schedule,
                 const EventMenuContext& context) const;
    /// Any click inside the panel is used up (consumed = true), whatever it did.
    EventMenuAction handleMouse(UiMouse& mouse, const EventSchedule& schedule, const EventMenuContext& context,
                                bool& consumed) const;

    WindowFrame frame;
    const Texture* rowArt = nullptr;
    int mode = 0;
};

/// The first bag slot holding that item (and level, unless it is -1), searched by columns from the right and
/// in each column from the bottom row up.
std::optional<int> findBagItem(const Inventory& inventory, int itemIndex, int level);
/// Over bag slots 12..75, the items of that index (and level, unless -1): the quantity of those that stack,
/// else 1 each.
int countBagItems(const Inventory& inventory, int itemIndex, int level,
                  const std::function<int(int index, int level)>& stacks);

/// Answer codes 1..5 of the entry requests to game texts; -1 for any other code.
int eventEntryTextA(int code);
int eventEntryTextB(int code);
/// The level byte of the entry requests: the second kind sends its 1-based bracket as it is, the first kind
/// its 0-based bracket + 12.
std::uint8_t eventTicketLevel(int bracket);
std::uint8_t eventTicketLevelAlt(int bracket);

/// Each value in turn replaces the next "%d" after the digits last written; stops when the values run out or
/// no "%d" follows.
std::string fillDecimalPlaceholders(std::string text, std::span<const std::int32_t> values);

} // namespace zq
