// The demo world's NPC and companion values.
#include "tools/testserver/NpcRules.hpp"

#include "data/ItemRules.hpp"
#include "data/ItemStats.hpp"
#include "tools/demodata/DemoData.hpp"

#include <algorithm>
#include <limits>

namespace zq::testserver::rules
{

NpcRole npcRole(std::uint8_t type)
{
    switch (type)
    {
    case kMerchant:
        return NpcRole::Shop;
    case kVaultKeeper:
        return NpcRole::Vault;
    case kAlchemist:
        return NpcRole::ChaosMix;
    case kQuestGiver:
        return NpcRole::Quests;
    case kHerald:
        return NpcRole::Events;
    case kArcher:
        return NpcRole::Archer;
    case kGatekeeper:
        return NpcRole::Teleport;
    case kGuildMaster:
        return NpcRole::GuildMaster;
    default:
        return NpcRole::None;
    }
}

std::span<const MonsterSpawn> townNpcSpawns()
{
    using demodata::kDemoTownNpcs;
    // The loop below skips index 0 on the assumption that it is the merchant. Should the demo data
    // be reordered, the build stops here instead of another NPC silently going missing.
    static_assert(kDemoTownNpcs[0].type == kMerchant && kDemoTownNpcs[1].type == kVaultKeeper &&
                  kDemoTownNpcs[2].type == kAlchemist && kDemoTownNpcs[3].type == kQuestGiver &&
                  kDemoTownNpcs[4].type == kHerald && kDemoTownNpcs[5].type == kArcher &&
                  kDemoTownNpcs[6].type == kGatekeeper && kDemoTownNpcs[7].type == kGuildMaster);
    // The smith is among the world's spawns.
    static const std::vector<MonsterSpawn> kNpcs = []
    {
        std::vector<MonsterSpawn> list;
        for (std::size_t i = 1; i < kDemoTownNpcs.size(); ++i)
        {
            const demodata::DemoNpcPlace& place = kDemoTownNpcs[i];
            list.push_back({place.type, 0, place.x, place.y, place.direction});
        }
        return list;
    }();
    // The list is built once and lives until the program ends, so the returned span stays valid
    // after the call.
    return kNpcs;
}

std::vector<BoxEntry> shopGoods()
{
    // Row 0: the small goods; below them a cap, a shield and a sword.
    return {
        {0, itemCode(kHealingPotion, 0, 0, 1)}, {1, itemCode(kManaPotion, 0, 0, 1)},
        {2, itemCode(kChaosStone, 0, 0, 1)},    {3, itemCode(kSpiritShard, 0, 0, 1)},
        {4, itemCode(kEventTicket, 0, 0, 1)},   {5, itemCode(kArcherToken, 0, 0, 1)},
        {8, itemCode(kLeatherCap, 0, 0, 20)},   {10, itemCode(kRoundShield, 0, 0, 20)},
        {12, itemCode(kShortSword, 0, 0, 20)},
    };
}

namespace
{

// The shop's price list as the client keeps it: the client's price rules read it.
const ItemPrices& clientPrices()
{
    // Built on the first call from shopPrices, which must therefore never ask for a price through
    // this function: entering a static's initialisation again while it runs is undefined
    // behaviour.
    static const ItemPrices prices{shopPrices(), {}};
    return prices;
}

std::uint32_t shopPrice(const ItemCode& item, int mode)
{
    const ItemDefinition* definition = itemDefinition(itemType(item));
    // An unknown item, or one with neither money nor value, costs 0 and never reaches the price
    // rules. Mode 0 asks for the buying price and mode 1 for the selling price.
    if (definition == nullptr || (definition->money == 0 && definition->value == 0))
    {
        return 0;
    }
    return itemPrice(decodeItem(item, *definition, nullptr), *definition, mode, clientPrices(), nullptr);
}

} // namespace

std::uint32_t buyPrice(const ItemCode& item)
{
    return shopPrice(item, 0);
}

std::uint32_t sellPrice(const ItemCode& item)
{
    return shopPrice(item, 1);
}

std::vector<PriceEntry> shopPrices()
{
    std::vector<PriceEntry> prices;
    for (const BoxEntry& good : shopGoods())
    {
        const int type = itemType(good.item);
        const ItemDefinition* definition = itemDefinition(type);
        if (definition != nullptr && definition->money != 0)
        {
            // The last figure is a third of the money in whole numbers, so 100 gives 33. Goods
            // whose definition has no money get no entry.
            prices.push_back({type, -1, definition->money, definition->money / 3});
        }
    }
    return prices;
}

std::uint32_t repairCost(const ItemCode& item, bool selfRepair)
{
    const int type = itemType(item);
    const ItemDefinition* definition = itemDefinition(type);
    // Items that show no durability have nothing to repair, so they cost 0 like unknown ones.
    if (definition == nullptr || !showsDurability(type))
    {
        return 0;
    }
    const std::int64_t cost =
        decodeItem(item, *definition, nullptr).repairCost(*definition, clientPrices(), nullptr, selfRepair);
    // The cost is signed and 64 bits wide, so it is clamped before narrowing. A bare cast would
    // turn -1 into 4294967295 and wrap a larger cost round to a small one.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(cost, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t vaultFee(std::uint32_t level, bool locked)
{
    // The level is capped at 65535 before it becomes an int, so a huge unsigned level cannot turn
    // negative on the way into the fee rule.
    const std::int64_t fee = storageFee(static_cast<int>(std::min<std::uint32_t>(level, 0xFFFF)), locked);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(fee, 0, std::numeric_limits<std::uint32_t>::max()));
}

Vault startingVault()
{
    Vault vault;
    vault.items[0] = itemCode(kLeatherCap, 3, 0, 20);
    vault.money = 1000;
    return vault;
}

std::vector<TimerRow> eventTimers(Millis now)
{
    // The third name fills the whole 32 bytes of its field, with no zero after it.
    return {{kEventName, 1, secondsToEvent(now)}, {"Vale Race", 3, 0}, {"Night Market of the Old Harbours", 0, 0}};
}

std::uint32_t secondsToEvent(Millis now)
{
    const auto seconds = static_cast<std::uint32_t>(now / 1000 % kEventEverySeconds);
    // The result runs from 1 to kEventEverySeconds and is never 0: at the very second an event
    // opens, the remainder is 0 and the full wait to the next one is given.
    return kEventEverySeconds - seconds;
}

std::uint32_t minutesToEvent(Millis now)
{
    // Rounds up, so 1 and 60 seconds both give 1 minute and 61 gives 2. Since the seconds are
    // never 0, neither are the minutes.
    return (secondsToEvent(now) + 59) / 60;
}

std::uint32_t eventRound(Millis now)
{
    // The quotient of the division whose remainder secondsToEvent uses, so the round number goes
    // up exactly when the countdown starts over.
    return static_cast<std::uint32_t>(now / 1000 / kEventEverySeconds);
}

std::array<std::uint32_t, 11> archerValues()
{
    return {1, 3, 5, 10, 2, 4, 6, 8, 86400, 86400, 86400};
}

std::vector<MoveRow> moveList()
{
    std::vector<MoveRow> rows;
    for (const MapName& m : mapNames())
    {
        rows.push_back({m.map, m.name, -1, -1, 0});
    }
    return rows;
}

std::array<std::uint8_t, 32> companionGuildMark()
{
    // A grey cross on yellow, two colour indices a byte (the first in the high half).
    constexpr std::uint8_t kYellow = 6;
    constexpr std::uint8_t kGrey = 2;
    // The mark must start at zero because the colours are ORed in, half a byte at a time.
    std::array<std::uint8_t, 32> mark{};
    for (int row = 0; row < 8; ++row)
    {
        for (int column = 0; column < 8; ++column)
        {
            const std::uint8_t colour = row == 3 || row == 4 || column == 3 || column == 4 ? kGrey : kYellow;
            const int cell = row * 8 + column;
            // 64 cells go into 32 bytes, even cells in the high half. In row 0, cell 2 is yellow
            // (6) and cell 3 grey (2), so byte 1 becomes 0x62.
            mark[static_cast<std::size_t>(cell / 2)] |= static_cast<std::uint8_t>(cell % 2 == 0 ? colour << 4 : colour);
        }
    }
    return mark;
}

std::vector<std::pair<int, ItemCode>> companionItems()
{
    constexpr int kBag = 12;
    constexpr int kRow = 8;
    // Keys below kBag are worn items and the bag starts at 12, eight cells to a row. The second
    // shield lies at 12 + 16 = 28, the start of the third bag row.
    return {
        {0, itemCode(kShortSword, 5, 0, 20)},
        {1, itemCode(kRoundShield, 3, 0, 20)},
        {2, itemCode(kLeatherCap, 2, 0, 20)},
        // What it trades: a cap, and a fine shield with a worse copy for the switch.
        {kBag, itemCode(kLeatherCap, 4, 0, 20)},
        {kBag + 2, itemCode(kRoundShield, 9, 0, 20)},
        {kBag + 2 * kRow, itemCode(kRoundShield, 1, 0, 20)},
    };
}

bool validGuildName(const std::string& name)
{
    constexpr std::size_t kShortest = 2;
    constexpr std::size_t kLongest = 8;
    // The character ranges are spelled out so that the locale has no say in what counts as a
    // letter. "Vale1" passes; "A" is too short and "my guild" fails on its space.
    return name.size() >= kShortest && name.size() <= kLongest &&
           std::all_of(name.begin(), name.end(),
                       [](char c)
                       { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

std::string companionWhisper(const std::string& to)
{
    return "Well met, " + to + "! See you in the vale.";
}

} // namespace zq::testserver::rules
