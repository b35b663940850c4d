// The world's NPC requests: talking to an NPC and closing its window, the shop (buy, sell, repair), the vault
// (items, money, its PIN) and the chaos mix (its box, the chosen mix, the mix itself); and the item moves
// between the bag and the boxes of the vault, the mix and the trade.
#include "tools/testserver/WorldNpcs.hpp"

#include "tools/testserver/NpcRules.hpp"
#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldItemBoxes.hpp"

#include <algorithm>

namespace zq::testserver
{

namespace
{

constexpr std::uint8_t kVaultBox = 2;
constexpr std::uint8_t kMixBox = 3;
constexpr std::uint8_t kAllItems = 0xFF;
constexpr std::uint8_t kShopList = 0;
constexpr std::uint8_t kVaultList = 0;
constexpr std::uint8_t kDeposit = 0;
constexpr std::uint8_t kWithdraw = 1;
constexpr std::uint16_t kLargestPin = 9999;
constexpr std::size_t kNumberTextAt = 6;
constexpr std::size_t kNumberTextWidth = 10;
// The refusals' answers have no room for a reason: a line in the chat gives it.
constexpr const char* kTooLittleMoney = "You have too little money for that.";

std::vector<BoxEntry> entriesOf(const ItemBox& box)
{
    std::vector<BoxEntry> entries;
    for (const auto& [slot, item] : box)
    {
        entries.push_back({static_cast<std::uint8_t>(slot), item});
    }
    return entries;
}

bool vaultLocked(GameWorld& world, const WorldPlayer& player, const NpcTalk& talk)
{
    return dealingsOf(world, *player.hero).vault.pin.has_value() && !talk.vaultOpened;
}

// >> Talking
Handled talk(GameWorld& world, WorldPlayer& player, const Request& request)
{
    const Monster* npc = npcToTalkTo(world, player, request.index(3));
    if (npc == nullptr)
    {
        return Handled::Done;
    }
    // A button held on the NPC repeats the request while no shop or vault window is open (and a walk on the way
    // may close the window the last request opened): each repetition is answered as the talk before, but the
    // gatekeeper says his words once and the archer turns its page once.
    const auto last = world.npcs.lastTalks.find(player.id);
    const bool repeated = last != world.npcs.lastTalks.end() && last->second.npc == npc->id &&
                          world.now() < last->second.at + rules::kTalkRepeatMs;
    world.npcs.lastTalks[player.id] = TalkRequest{npc->id, world.now()};
    // The client keeps its mixing window open until it asks to close it, which it does with an empty box only.
    // A talk with items in the box is not answered: ending the mix would put them back into the bag behind the
    // window, where they could be neither taken out nor closed away. An empty box's window is closed first.
    if (talkWith(world, player, NpcRole::ChaosMix) != nullptr)
    {
        if (!dealingsOf(world, *player.hero).mixBox.empty())
        {
            return Handled::Done;
        }
        world.send(player, mixClosedFrame());
    }
    endNpcTalk(world, player);
    const NpcRole role = rules::npcRole(npc->kind->type);
    world.npcs.talks[player.id] = NpcTalk{npc->id, role, false};
    if (role != NpcRole::Quests)
    {
        // A talk to another NPC closed the quest dialog on the client's side.
        world.npcs.questDialogs.erase(player.id);
    }
    HeroDealings& mine = dealingsOf(world, *player.hero);
    switch (role)
    {
    case NpcRole::Shop:
    {
        world.send(player, npcWindowFrame(kShopWindow));
        world.send(player, npcItemListFrame(kShopList, rules::shopGoods()));
        std::vector<PriceRow> prices;
        for (const PriceEntry& price : rules::shopPrices())
        {
            prices.push_back({price.type, price.level, static_cast<std::int32_t>(price.buyPrice),
                              static_cast<std::int32_t>(price.sellPrice)});
        }
        world.send(player, priceListFrame(prices));
        break;
    }
    case NpcRole::Vault:
        world.send(player, npcWindowFrame(kVaultWindow));
        world.send(player, vaultStateFrame(mine.vault.pin ? VaultCode::Locked : VaultCode::Open));
        world.send(player, npcItemListFrame(kVaultList, entriesOf(mine.vault.items)));
        world.send(player, vaultMoneyFrame(true, mine.vault.money, player.hero->money));
        break;
    case NpcRole::ChaosMix:
        world.send(player, npcWindowFrame(kChaosMixWindow));
        break;
    case NpcRole::Quests:
        talkQuests(world, player);
        break;
    case NpcRole::Events:
        talkEvents(world, player);
        break;
    case NpcRole::Archer:
        talkArcher(world, player, repeated);
        break;
    case NpcRole::Teleport:
        talkGatekeeper(world, player, repeated);
        break;
    case NpcRole::GuildMaster:
        talkGuildMaster(world, player);
        break;
    case NpcRole::None:
        world.npcs.talks.erase(player.id);
        break;
    }
    world.log("game: " + player.hero->name + " talks to NPC " + std::to_string(npc->kind->type));
    return Handled::Done;
}

Handled closeTalk(GameWorld& world, WorldPlayer& player, const Request&)
{
    endNpcTalk(world, player);
    return Handled::Done;
}

// >> The shop
Handled buy(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroState& hero = *player.hero;
    const std::vector<BoxEntry> goods = rules::shopGoods();
    const auto good =
        std::find_if(goods.begin(), goods.end(), [&](const BoxEntry& e) { return e.slot == request.u8(3); });
    if (talkWith(world, player, NpcRole::Shop) == nullptr || good == goods.end())
    {
        world.send(player, buyAnswerFrame(kRefused, {}));
        return Handled::Done;
    }
    const std::uint32_t price = rules::buyPrice(good->item);
    const std::optional<int> slot = bagPlace(hero, rules::itemType(good->item));
    // Too little money or no room: refused. The answer has no room for a reason, so a line in the chat gives it.
    if (hero.money < price || !slot)
    {
        world.send(player, buyAnswerFrame(kRefused, good->item));
        world.send(player, noticeFrame(1, hero.money < price ? kTooLittleMoney : "Your bag has no room for that."));
        return Handled::Done;
    }
    hero.money -= price;
    hero.items[*slot] = good->item;
    world.send(player, buyAnswerFrame(static_cast<std::uint8_t>(*slot), good->item));
    world.send(player, moneyUpdateFrame(world, hero));
    return Handled::Done;
}

Handled sell(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroState& hero = *player.hero;
    const int slot = request.u8(3);
    const std::optional<ItemCode> item = worn(hero, slot);
    // A stack fetches the price of its units, as the client's tooltip quotes it.
    const std::uint32_t price = item ? rules::sellPrice(*item) : 0;
    // Worn items are taken off first; what the shop does not deal in stays. The item goes back to its place, and a
    // line in the chat says why.
    if (talkWith(world, player, NpcRole::Shop) == nullptr || !item)
    {
        world.send(player, sellAnswerFrame(false, hero.money));
        return Handled::Done;
    }
    if (slot < kEquipmentSlots || price == 0)
    {
        world.send(player, sellAnswerFrame(false, hero.money));
        world.send(player, noticeFrame(1, slot < kEquipmentSlots ? "Take the item off before you sell it."
                                                                 : "The shop does not buy that."));
        return Handled::Done;
    }
    hero.items.erase(slot);
    hero.money += price;
    world.send(player, sellAnswerFrame(true, hero.money));
    return Handled::Done;
}

Handled repair(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroState& hero = *player.hero;
    const int which = request.u8(3);
    const bool selfRepair = request.u8(4) != 0;
    // At the smith, or by himself from the level at which the client offers it.
    if (talkWith(world, player, NpcRole::Shop) == nullptr &&
        !(selfRepair && hero.values.level >= rules::kSelfRepairLevel))
    {
        world.send(player, repairAnswerFrame(0));
        return Handled::Done;
    }
    // The price of each worn item is what the client quoted for it, and the sum what its "repair all" showed.
    std::vector<int> worn;
    std::uint32_t cost = 0;
    for (const auto& [slot, item] : hero.items)
    {
        const std::uint32_t price = which == kAllItems || which == slot ? rules::repairCost(item, selfRepair) : 0;
        if (price != 0)
        {
            worn.push_back(slot);
            cost += price;
        }
    }
    // Nothing worn, or too little money: the answer with no money leaves everything as it was.
    if (worn.empty() || hero.money < cost)
    {
        world.send(player, repairAnswerFrame(0));
        if (!worn.empty())
        {
            world.send(player, noticeFrame(1, kTooLittleMoney));
        }
        return Handled::Done;
    }
    hero.money -= cost;
    for (const int slot : worn)
    {
        ItemCode& item = hero.items[slot];
        item[2] = rules::fullDurability(item);
        world.send(player, durabilityFrame(static_cast<std::uint8_t>(slot), item[2], false));
    }
    world.send(player, repairAnswerFrame(hero.money));
    if (hero.money == 0)
    {
        // The repair answer's 0 reads as "unchanged": the money update says that none is left.
        world.send(player, moneyUpdateFrame(world, hero));
    }
    return Handled::Done;
}

// >> The vault
Handled vaultMoney(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroState& hero = *player.hero;
    Vault& vault = dealingsOf(world, hero).vault;
    const NpcTalk* talk = talkWith(world, player, NpcRole::Vault);
    const std::uint8_t direction = request.u8(3);
    const std::uint32_t amount =
        request.u8(4) | request.u8(5) << 8 | request.u8(6) << 16 | static_cast<std::uint32_t>(request.u8(7)) << 24;
    bool done = false;
    if (talk != nullptr && direction == kDeposit && amount <= hero.money)
    {
        hero.money -= amount;
        vault.money += amount;
        done = true;
    }
    // Money leaves a locked vault only after the PIN.
    else if (talk != nullptr && direction == kWithdraw && amount <= vault.money && !vaultLocked(world, player, *talk))
    {
        vault.money -= amount;
        hero.money += amount;
        done = true;
    }
    world.send(player, vaultMoneyFrame(done, vault.money, hero.money));
    return Handled::Done;
}

Handled numberEntry(GameWorld& world, WorldPlayer& player, const Request& request)
{
    NpcTalk* talk = talkWith(world, player, NpcRole::Vault);
    if (talk == nullptr)
    {
        return Handled::Done;
    }
    Vault& vault = dealingsOf(world, *player.hero).vault;
    const std::uint8_t mode = request.u8(3);
    const auto number = static_cast<std::uint16_t>(request.u8(4) | request.u8(5) << 8);
    const std::string text = request.text(kNumberTextAt, kNumberTextWidth);
    const bool lockNumber = text.size() == rules::kLockNumberDigits &&
                            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    VaultCode answer = VaultCode::Refused;
    switch (mode)
    {
    case 0: // the PIN, to open a locked vault for this visit
        if (vault.pin)
        {
            talk->vaultOpened = *vault.pin == number;
            answer = talk->vaultOpened ? VaultCode::PinAccepted : VaultCode::WrongPin;
        }
        break;
    case 1: // a new lock: its PIN and the number that takes it off again
        if (!vault.pin && number <= kLargestPin && lockNumber)
        {
            vault.pin = number;
            vault.lockNumber = text;
            talk->vaultOpened = false;
            answer = VaultCode::Locked;
        }
        break;
    case 2: // the lock off, with its number
        if (vault.pin)
        {
            const bool matches = text == vault.lockNumber;
            if (matches)
            {
                vault.pin.reset();
                vault.lockNumber.clear();
            }
            answer = matches ? VaultCode::Open : VaultCode::WrongNumber;
        }
        break;
    default:
        return Handled::Malformed;
    }
    world.send(player, vaultStateFrame(answer));
    return Handled::Done;
}

Handled closeVault(GameWorld& world, WorldPlayer& player, const Request&)
{
    if (talkWith(world, player, NpcRole::Vault) != nullptr)
    {
        world.npcs.talks.erase(player.id);
    }
    return Handled::Done;
}

// >> The chaos mix
// The mix the box holds: the alchemist knows one, a Chaos Stone with a Spirit Shard.
bool holdsTicketMix(const ItemBox& box)
{
    const auto count = [&](int type)
    { return std::count_if(box.begin(), box.end(), [&](const auto& e) { return rules::itemType(e.second) == type; }); };
    return box.size() == 2 && count(rules::kChaosStone) == 1 && count(rules::kSpiritShard) == 1;
}

Handled selectMix(GameWorld& world, WorldPlayer& player, const Request& request)
{
    if (talkWith(world, player, NpcRole::ChaosMix) == nullptr)
    {
        return Handled::Done;
    }
    const bool known =
        request.u8(4) == rules::kTicketMix && request.u8(5) == 0 && request.u8(6) == 0 && request.u8(7) == 0;
    world.send(player, known ? mixValuesFrame(rules::kTicketMixChance, rules::kTicketMixFee) : mixValuesFrame(0, 0));
    return Handled::Done;
}

Handled startMix(GameWorld& world, WorldPlayer& player, const Request& request)
{
    if (talkWith(world, player, NpcRole::ChaosMix) == nullptr)
    {
        return Handled::Done;
    }
    ItemBox& box = dealingsOf(world, *player.hero).mixBox;
    const auto stone = std::find_if(box.begin(), box.end(),
                                    [](const auto& e) { return rules::itemType(e.second) == rules::kChaosStone; });
    if (stone == box.end())
    {
        world.send(player, mixResultFrame(kMixImpossible, {}));
        return Handled::Done;
    }
    if (request.u8(3) == rules::kTicketMix && holdsTicketMix(box) && world.mixRoll() < rules::kTicketMixChance)
    {
        const ItemCode ticket = rules::itemCode(rules::kEventTicket, 0, 0, 1);
        box = {{0, ticket}};
        world.send(player, mixResultFrame(kMixSucceeded, ticket));
        return Handled::Done;
    }
    // A failed mix, and any other: the stone is spent, the rest stays in the box.
    box.erase(stone);
    world.send(player, npcItemListFrame(kMixBoxList, entriesOf(box)));
    return Handled::Done;
}

Handled closeMix(GameWorld& world, WorldPlayer& player, const Request&)
{
    if (talkWith(world, player, NpcRole::ChaosMix) == nullptr)
    {
        return Handled::Done;
    }
    endNpcTalk(world, player);
    world.send(player, mixClosedFrame());
    return Handled::Done;
}

// >> Boxes
struct BoxPlace
{
    ItemBox* items = nullptr; ///< the box, or the hero's inventory
    int first = 0;            ///< its first slot
    int rows = 0;
};

// The box of a kind as the player may use it now; none when it is not open.
std::optional<BoxPlace> boxOf(GameWorld& world, WorldPlayer& player, std::uint8_t kind, bool taking)
{
    HeroDealings& mine = dealingsOf(world, *player.hero);
    switch (kind)
    {
    case kInventoryBox:
        return BoxPlace{&player.hero->items, kEquipmentSlots, kBagRows};
    case kTradeBox:
    {
        int side = 0;
        Trade* trade = tradeOf(world, player.id, &side);
        if (trade == nullptr || !trade->open)
        {
            return std::nullopt;
        }
        return BoxPlace{&trade->sides[static_cast<std::size_t>(side)].box, 0, rules::kTradeRows};
    }
    case kVaultBox:
    {
        const NpcTalk* talk = talkWith(world, player, NpcRole::Vault);
        // Items leave a locked vault only after the PIN.
        if (talk == nullptr || (taking && vaultLocked(world, player, *talk)))
        {
            return std::nullopt;
        }
        return BoxPlace{&mine.vault.items, 0, rules::kVaultRows};
    }
    case kMixBox:
        if (talkWith(world, player, NpcRole::ChaosMix) == nullptr)
        {
            return std::nullopt;
        }
        return BoxPlace{&mine.mixBox, 0, rules::kMixRows};
    default:
        return std::nullopt;
    }
}

} // namespace

void endNpcTalk(GameWorld& world, WorldPlayer& player)
{
    const auto found = world.npcs.talks.find(player.id);
    if (found == world.npcs.talks.end())
    {
        return;
    }
    // Whatever is left in the mixing box goes back into the bag.
    if (found->second.role == NpcRole::ChaosMix)
    {
        returnToBag(*player.hero, dealingsOf(world, *player.hero).mixBox);
    }
    world.npcs.talks.erase(found);
}

HeroDealings& dealingsOf(GameWorld& world, const HeroState& hero)
{
    auto [entry, made] = world.npcs.dealings.try_emplace(hero.name);
    if (made)
    {
        entry->second.vault = rules::startingVault();
    }
    return entry->second;
}

bool npcStands(const GameWorld& world, NpcRole role)
{
    return std::any_of(world.monsters.begin(), world.monsters.end(),
                       [&](const Monster& m) { return m.kind->npc && rules::npcRole(m.kind->type) == role; });
}

NpcTalk* talkWith(GameWorld& world, const WorldPlayer& player, NpcRole role)
{
    const auto found = world.npcs.talks.find(player.id);
    return found != world.npcs.talks.end() && found->second.role == role ? &found->second : nullptr;
}

const Monster* npcToTalkTo(GameWorld& world, const WorldPlayer& player, std::uint16_t id)
{
    const Monster* npc = world.monster(id);
    const HeroState& hero = *player.hero;
    if (npc == nullptr || !npc->kind->npc || npc->map != hero.map || hero.dead ||
        cellDistance(npc->cell, hero.cell) > rules::kTalkReach)
    {
        return nullptr;
    }
    return npc;
}

Bytes moneyUpdateFrame(GameWorld& world, const HeroState& hero)
{
    return vaultMoneyFrame(true, dealingsOf(world, hero).vault.money, hero.money);
}

std::optional<int> bagSlotOf(const HeroState& hero, int type, std::optional<int> level)
{
    for (const auto& [slot, item] : hero.items)
    {
        if (slot >= kEquipmentSlots && rules::itemType(item) == type && (!level || rules::itemLevel(item) == *level))
        {
            return slot;
        }
    }
    return std::nullopt;
}

void returnToBag(HeroState& hero, ItemBox& items)
{
    for (auto it = items.begin(); it != items.end();)
    {
        const std::optional<int> slot = bagPlace(hero, rules::itemType(it->second));
        if (!slot)
        {
            ++it;
            continue;
        }
        hero.items[*slot] = it->second;
        it = items.erase(it);
    }
}

Handled moveBoxItem(GameWorld& world, WorldPlayer& player, const Request& request)
{
    const std::uint8_t fromKind = request.u8(3);
    const int from = request.u8(4);
    const ItemCode item = itemAt(request, 5);
    const std::uint8_t toKind = request.u8(9);
    int to = request.u8(10);
    const int type = rules::itemType(item);
    const std::optional<BoxPlace> source = boxOf(world, player, fromKind, true);
    const std::optional<BoxPlace> target = boxOf(world, player, toKind, false);
    const auto refuse = [&]
    {
        world.send(player, itemMovedFrame(kRefused, kNoSlot, item));
        return Handled::Done;
    };
    // Between the bag and one box: not worn items, nor from one box into another.
    if (!source || !target || (fromKind != kInventoryBox && toKind != kInventoryBox) ||
        (fromKind == kInventoryBox && from < kEquipmentSlots))
    {
        return refuse();
    }
    const auto held = source->items->find(from);
    if (held == source->items->end() || held->second != item)
    {
        return refuse();
    }
    if (to == kNoSlot)
    {
        to = gridPlace(*target->items, target->first, target->rows, type).value_or(kNoSlot);
    }
    if (to == kNoSlot || !fitsInGrid(*target->items, target->first, target->rows, type, to, std::nullopt))
    {
        return refuse();
    }
    // An item taken out of the vault costs the fee its window shows.
    HeroState& hero = *player.hero;
    const std::uint32_t fee =
        fromKind == kVaultBox ? rules::vaultFee(hero.values.level, dealingsOf(world, hero).vault.pin.has_value()) : 0;
    if (hero.money < fee)
    {
        refuse();
        world.send(player, noticeFrame(1, "You have too little money for the vault's fee."));
        return Handled::Done;
    }
    source->items->erase(held);
    (*target->items)[to] = item;
    world.send(player, itemMovedFrame(toKind, static_cast<std::uint8_t>(to), item));
    if (fee != 0)
    {
        hero.money -= fee;
        world.send(player, moneyUpdateFrame(world, hero));
    }
    if (fromKind == kTradeBox)
    {
        tradeItemChanged(world, player, from, std::nullopt);
    }
    if (toKind == kTradeBox)
    {
        tradeItemChanged(world, player, to, item);
    }
    return Handled::Done;
}

void addTownNpcs(GameWorld& world)
{
    world.spawn(rules::townNpcSpawns());
}

void addNpcRequests(RequestTable& table)
{
    table.push_back({0x30, std::nullopt, 5, 5, talk});
    table.push_back({0x31, std::nullopt, 3, 3, closeTalk});
    table.push_back({0x32, std::nullopt, 4, 4, buy});
    table.push_back({0x33, std::nullopt, 4, 4, sell});
    table.push_back({0x34, std::nullopt, 5, 5, repair});
    table.push_back({0x81, std::nullopt, 8, 8, vaultMoney});
    table.push_back({0x82, std::nullopt, 3, 3, closeVault});
    table.push_back({0x83, std::nullopt, 16, 16, numberEntry});
    table.push_back({0x86, std::nullopt, 4, 4, startMix});
    table.push_back({0x87, std::nullopt, 3, 3, closeMix});
    table.push_back({0x88, std::nullopt, 8, 8, selectMix});
}

} // namespace zq::testserver
