// Game texts that the windows and the scenes both show, and the few lines the windows word themselves where the
// text table has none (English, filled with formatStrings).
#pragma once

#include "data/TextFormat.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace zq
{

/// The text id of the message that an action cannot be done now.
inline constexpr std::int32_t kTextNotNow = 474;
/// The text id of the money's name after an amount ("1,500 Coins").
inline constexpr std::int32_t kTextMoneyName = 224;
/// The text ids of the two words that no chosen name may contain (the guild's and the character's).
inline constexpr std::int32_t kTextNameWord1 = 457;
inline constexpr std::int32_t kTextNameWord2 = 458;

/// An amount of money as every line shows it, on the ground and in the chat: "1,500 Coins" (the amount with
/// thousands separators, a space, text kTextMoneyName).
inline std::string moneyText(std::int64_t amount, std::string_view moneyName)
{
    return withThousands(amount) + " " + std::string(moneyName);
}

/// A jewel dropped on a worn item goes back: only bag items take one (the jewel's name fills it).
inline constexpr std::string_view kJewelOnBagItem = "Drop the %s on an item in the bag.";
/// A jewel from another box dropped on a bag item goes back: only one from the bag is used.
inline constexpr std::string_view kJewelFromBag = "Take the %s into the bag first.";
/// A jewel dropped on an item it cannot go on goes back: with the level its target must stay below, and for a
/// jewel that takes any level. Short enough for one row of the chat.
inline constexpr std::string_view kJewelBelowLevel = "%s: weapons and armour below +%d only.";
inline constexpr std::string_view kJewelOnGear = "%s: weapons and armour only.";
/// What an item sold to the shop fetched: its name and the amount with the money's name; the second for an item
/// without a name.
inline constexpr std::string_view kItemSold = "%s sold for %s.";
inline constexpr std::string_view kSoldFor = "Sold for %s.";
/// The other ways money comes or goes, worded as a sale is: a purchase (with the item's name), a repair, and a
/// change the money update alone tells.
inline constexpr std::string_view kItemBought = "%s bought for %s.";
inline constexpr std::string_view kRepairedFor = "Repaired for %s.";
inline constexpr std::string_view kMoneyReceived = "Received %s.";
inline constexpr std::string_view kMoneyPaid = "Paid %s.";

} // namespace zq
