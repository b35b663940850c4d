// The trade window, the request boxes and the trade flow over the inventory fixture.
#pragma once

#include "data/GuildRegistry.hpp"
#include "tests/windows/InventoryFixture.hpp"
#include "ui/GuildMarkCache.hpp"
#include "ui/UiMouse.hpp"
#include "windows/LevelBracket.hpp"
#include "windows/SocialBoxes.hpp"
#include "windows/TradeFlow.hpp"
#include "windows/TradeWindow.hpp"

#include <string>
#include <vector>

namespace zq::test
{

using Frame = std::vector<std::uint8_t>;

// Giving and withdrawing the accept are the same frame and differ in the last byte alone.
inline const Frame kAcceptGiven{0xC1, 0x04, 0x3C, 0x01};
inline const Frame kAcceptWithdrawn{0xC1, 0x04, 0x3C, 0x00};
inline const Frame kTradeCancel{0xC1, 0x03, 0x3D};

// The amount goes low byte first: 1,000,000,000 is 0x3B9ACA00 and is written as 00 CA 9A 3B.
inline Frame moneyFrame(std::uint32_t amount)
{
    return {0xC1,
            0x08,
            0x3A,
            0x00,
            static_cast<std::uint8_t>(amount),
            static_cast<std::uint8_t>(amount >> 8),
            static_cast<std::uint8_t>(amount >> 16),
            static_cast<std::uint8_t>(amount >> 24)};
}

// Covers moves into the trade box only: the 0x01 before the target slot is fixed. The length 0x0B
// counts eleven bytes, four of them the item's own.
inline Frame tradeMoveFrame(int srcKind, int srcSlot, const ItemBytes& b, int dstSlot)
{
    return {0xC1, 0x0B, 0x24, static_cast<std::uint8_t>(srcKind), static_cast<std::uint8_t>(srcSlot), b[0], b[1],
            b[2], b[3], 0x01, static_cast<std::uint8_t>(dstSlot)};
}

inline UiMouse mouseAt(float x, float y, bool clicked)
{
    UiMouse mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.clicked = clicked;
    return mouse;
}

class TradeTest : public InventoryTest
{
protected:
    // Each text becomes "T" and its id, so a test can name the line it expects. Ids 369 and 418
    // get a placeholder to show that values are filled in; 369 must come after the loop, which
    // sets it as well.
    TradeTest()
    {
        for (const int id : {224, 226, 227, 228, 229, 365, 366, 367, 368, 369, 370, 371,
                             372, 373, 374, 419, 422, 423, 424, 492, 493, 494, 495, 496})
        {
            tables.text(id, "T" + std::to_string(id));
        }
        tables.text(369, "from %d up");
        tables.text(418, "%s asks");
    }

    /// A click (or a plain move) at the point through the trade window's mouse step.
    bool press(float x, float y, bool clicked = true)
    {
        // Kept in a member so that a test can look at the click after the window has handled it.
        mouse = mouseAt(x, y, clicked);
        return trade.handleMouse(mouse, window, session, audio, requests);
    }

    // Opens both windows directly, without an event through the flow.
    void openTrade(std::string name = "Partner")
    {
        trade.open(std::move(name), 120, 77);
        window.open(audio, false);
        window.trading = true;
    }

    TradeWindow trade{textures, tables.gameData()};
    TradeWindow::Requests requests;
    SocialBoxes boxes{textures};
    TradeFlow flow;
    // Declared after the trade window and the boxes it is built from.
    TradeContext context{trade, boxes, window, session, audio, tables.gameData()};
    UiMouse mouse;
};

} // namespace zq::test
