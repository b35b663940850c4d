// The world scene's side of a trade: the trade events of the server, the money and confirmation boxes and
// the end of a trade that waits for an item move's answer. The scene calls it; it owns none of the windows.
#pragma once

#include "windows/SocialBoxes.hpp"
#include "windows/TradeWindow.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zq
{

class Audio;
class GameData;
class InventoryWindow;
class ServerSession;
struct SocialEvent;

/// The windows and services a trade step works on, all owned by the world scene.
struct TradeContext
{
    TradeWindow& trade;
    SocialBoxes& boxes;
    InventoryWindow& inventory;
    ServerSession& session;
    Audio& audio;
    const GameData& data;
};

/// The leading decimal digits of the text, saturating at 4,294,967,295; 0 without digits.
std::uint32_t parseTradeAmount(std::string_view text);
/// 1 above 2,000,000,000, 2 above the money plus the amount already offered (summed in 64 bits), else 0.
int checkTradeMoney(std::uint32_t amount, std::uint32_t money, std::uint32_t offered);

/// A plain member of the world scene. Main thread only.
class TradeFlow
{
public:
    /// Trade events (kinds 0 to 7); other kinds are ignored.
    void onSocialEvent(const SocialEvent& event, TradeContext& context);
    /// After the trade window's mouse step: opens the money or confirmation box it asked for and clears the
    /// requests.
    void onRequests(TradeWindow::Requests& requests, TradeContext& context);
    /// A request box's answer; true when it belonged to a trade (kinds 3, 4 and 6).
    bool onAnswer(const SocialBoxes::Answer& answer, TradeContext& context);
    /// An item move's answer (session event 38): the inventory takes it first; an item that entered or went
    /// back to the trade box lands there; a trade end that waited for it runs now.
    void onItemMoved(int destKind, int destSlot, const ItemBytes& bytes, TradeContext& context);
    /// Ends the trade with the result's message, at once: the hand's trade-box item goes with it, a bag item back
    /// where it came from; the inventory window closes and a money box is dropped. Also for a trade that the
    /// connection it ran on took with it.
    void end(std::uint8_t result, TradeContext& context);

    /// Game texts the scene shows as messages, drained by it.
    std::vector<std::int32_t> takeMessages();
    /// Set when a trade opened: the scene closes its party, guild and quest-list windows.
    bool takeCloseSocialWindows();

    std::vector<std::int32_t> messages;
    bool closeSocialWindows = false;
    std::optional<std::uint8_t> deferredEnd; ///< the result of a trade end waiting for a move's answer
    std::uint32_t confirmOffer = 0;          ///< the trade window's offer serial the confirmation asks about
};

} // namespace zq
