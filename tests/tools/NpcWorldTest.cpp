// The demo world's NPCs and its companion, read by the client's own dispatcher: requests built by the client's
// builders go in, every answer frame goes through the session's message chain, and the session events that come
// out are checked. The companion thinks on the world's clock, which is the test's; nothing waits.
#include "data/Inventory.hpp"
#include "data/ItemRules.hpp"
#include "data/QuestFiles.hpp"
#include "data/QuestLog.hpp"
#include "net/ActionRequests.hpp"
#include "net/CharacterListEntry.hpp"
#include "net/ItemRequests.hpp"
#include "net/NpcRequests.hpp"
#include "net/QuestStage.hpp"
#include "net/SocialRequests.hpp"
#include "tests/tools/WorldClient.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/QuestWriters.hpp"
#include "tools/testserver/DemoServers.hpp"
#include "tools/testserver/NpcRules.hpp"
#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldMaps.hpp"
#include "tools/testserver/WorldNpcs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace zq
{
namespace
{

using namespace testserver;
using Kind = SessionEventKind;
using test::findEvent;
using test::kindsOf;

constexpr std::uint16_t kNpcHeroId = 0x0100;
constexpr std::uint16_t kOtherId = 0x0101;
constexpr int kNpcBag = 12;

std::span<const std::uint8_t, 4> bytesOf(const ItemCode& item)
{
    return std::span<const std::uint8_t, 4>(item);
}

// The NPC records of a list of events, by kind.
std::vector<NpcEventKind> npcKinds(const std::vector<SessionEvent>& events)
{
    std::vector<NpcEventKind> kinds;
    for (const SessionEvent& e : events)
    {
        if (e.kind == Kind::NpcEvent)
        {
            kinds.push_back(e.npc.kind);
        }
    }
    return kinds;
}

const NpcEvent* npcEvent(const std::vector<SessionEvent>& events, NpcEventKind kind)
{
    for (const SessionEvent& e : events)
    {
        if (e.kind == Kind::NpcEvent && e.npc.kind == kind)
        {
            return &e.npc;
        }
    }
    return nullptr;
}

const SocialEvent* socialEvent(const std::vector<SessionEvent>& events, SocialEventKind kind)
{
    for (const SessionEvent& e : events)
    {
        if (e.kind == Kind::SocialEvent && e.social.kind == kind)
        {
            return &e.social;
        }
    }
    return nullptr;
}

// A line the server told the chat as a notice (the client writes it in the notice colour, not the error one).
bool toldInChat(const std::vector<SessionEvent>& events, const std::string& text)
{
    return std::any_of(events.begin(), events.end(),
                       [&](const SessionEvent& e)
                       { return e.kind == Kind::Notice && e.noticeType == 1 && e.noticeText == text; });
}

// The social records among the events (the world's monsters roam meanwhile).
std::vector<SocialEvent> socials(const std::vector<SessionEvent>& events)
{
    std::vector<SocialEvent> records;
    for (const SessionEvent& e : events)
    {
        if (e.kind == Kind::SocialEvent)
        {
            records.push_back(e.social);
        }
    }
    return records;
}

std::vector<SocialEventKind> socialKinds(const std::vector<SocialEvent>& records)
{
    std::vector<SocialEventKind> kinds;
    for (const SocialEvent& e : records)
    {
        kinds.push_back(e.kind);
    }
    return kinds;
}

const EventNotice* eventNotice(const std::vector<SessionEvent>& events, EventNoticeKind kind)
{
    for (const SessionEvent& e : events)
    {
        if (e.kind == Kind::EventNotice && e.notice.kind == kind)
        {
            return &e.notice;
        }
    }
    return nullptr;
}

// The item a partner put into its offer (its four bytes ride in one number).
ItemCode offered(const SocialEvent& e)
{
    const auto raw = static_cast<std::uint32_t>(e.amount2);
    return {static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw >> 16),
            static_cast<std::uint8_t>(raw >> 24)};
}

// The hero's money after a deal with an NPC or a partner. It must come as the silent money update: the client
// announces a rise in the pick-up answer's money total as money picked up from the ground.
std::uint32_t moneyOf(const std::vector<SessionEvent>& events)
{
    EXPECT_EQ(findEvent(events, Kind::ItemPickedUp), nullptr) << "money that was not picked up came as a pick-up";
    for (const SessionEvent& e : events)
    {
        if (e.kind == Kind::NpcEvent && e.npc.kind == NpcEventKind::VaultMoney && e.npc.value != 0)
        {
            return static_cast<std::uint32_t>(e.npc.amount);
        }
    }
    return 0;
}

struct NpcFixture : ::testing::Test
{
    NpcFixture()
    {
        WorldSetup setup;
        setup.maps = loadWorldMaps({});
        setup.seed = 7;
        setup.deleteCode = kDemoDeleteCode;
        // The mixes' rolls: the first works, the second fails.
        setup.mixRolls = {rules::kTicketMixChance - 1, rules::kTicketMixChance};
        world = std::make_unique<GameWorld>(std::move(setup));
        addTownNpcs(*world);
        addCompanion(*world, now);
        entered = enter();
    }

    std::vector<SessionEvent> enter()
    {
        world->enter(kNpcHeroId, test::worldCharacter("Hero"), now);
        return hero.read(*world, kNpcHeroId);
    }

    HeroState& heroState() { return *world->hero("Hero"); }
    HeroState& companionState() { return *world->hero(rules::kCompanionName); }

    void stand(Cell cell)
    {
        heroState().cell = cell;
        world->refreshViews(heroState().map);
        hero.read(*world, kNpcHeroId);
    }

    // Another player enters on the cell east of the hero; both have read what the entry told them.
    void enterOtherBesideHero(test::WorldClient& other)
    {
        world->enter(kOtherId, test::worldCharacter("Other"), now);
        world->hero("Other")->cell = {heroState().cell.x + 1, heroState().cell.y};
        world->refreshViews(0);
        other.read(*world, kOtherId);
        hero.read(*world, kNpcHeroId);
    }

    std::vector<SessionEvent> send(const OutgoingPacket& packet)
    {
        world->receive(kNpcHeroId, packet.bytes, now);
        return hero.read(*world, kNpcHeroId);
    }

    // The world runs a while, in steps shorter than the companion's thought: long enough for every reply it has
    // planned (and for the party's life to go out).
    std::vector<SessionEvent> later()
    {
        constexpr Millis kStep = rules::kCompanionThinkMs / 4;
        std::vector<SessionEvent> all;
        for (int i = 0; i < 40; ++i)
        {
            now += kStep;
            world->tick(now);
            for (SessionEvent& e : hero.read(*world, kNpcHeroId))
            {
                all.push_back(std::move(e));
            }
        }
        return all;
    }

    std::uint16_t npcOf(std::uint8_t type)
    {
        for (const Monster& m : world->monsters)
        {
            if (m.kind->type == type)
            {
                return m.id;
            }
        }
        ADD_FAILURE() << "no NPC of type " << int{type};
        return 0;
    }

    // The hero steps beside the NPC and talks to it, a click later than the last one (a held button's repeated
    // request is not answered again).
    std::vector<SessionEvent> talk(std::uint8_t type)
    {
        const Monster& npc = *world->monster(npcOf(type));
        stand({npc.cell.x + 1, npc.cell.y});
        now += rules::kTalkRepeatMs;
        return send(buildTalkToNpc(npc.id));
    }

    void give(int slot, const ItemCode& item) { heroState().items[slot] = item; }

    std::unique_ptr<GameWorld> world;
    Millis now = 1'000'000;
    test::WorldClient hero{kNpcHeroId};
    std::vector<SessionEvent> entered;
};

ItemCode item(int type, int level = 0, std::uint8_t durability = 1)
{
    return rules::itemCode(type, level, 0, durability);
}

TEST_F(NpcFixture, talkingToEachNpcOpensWhatItKeeps)
{
    struct Case
    {
        std::uint8_t type;
        std::vector<Kind> kinds;
        std::vector<NpcEventKind> npc;
    };
    const Case cases[] = {
        {rules::kMerchant,
         {Kind::NpcEvent, Kind::NpcEvent, Kind::NpcEvent},
         {NpcEventKind::WindowOpened, NpcEventKind::ItemList, NpcEventKind::PriceList}},
        {rules::kVaultKeeper,
         {Kind::NpcEvent, Kind::NpcEvent, Kind::NpcEvent, Kind::NpcEvent},
         {NpcEventKind::WindowOpened, NpcEventKind::VaultState, NpcEventKind::ItemList, NpcEventKind::VaultMoney}},
        {rules::kQuestGiver, {Kind::QuestStateChange}, {}},
        {rules::kHerald, {Kind::EventNotice, Kind::EventNotice, Kind::NpcEvent}, {NpcEventKind::WindowOpened}},
        {rules::kArcher, {Kind::EventNotice, Kind::EventNotice, Kind::Chat}, {}},
        {rules::kGatekeeper, {Kind::MoveList, Kind::Chat, Kind::Chat}, {}},
        {rules::kGuildMaster, {Kind::SocialEvent}, {}},
        // Last: a talk after it closes its mixing window first.
        {rules::kAlchemist, {Kind::NpcEvent}, {NpcEventKind::WindowOpened}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int{c.type});
        const std::vector<SessionEvent> events = talk(c.type);
        EXPECT_EQ(kindsOf(events), c.kinds);
        EXPECT_EQ(npcKinds(events), c.npc);
    }
    // The window types: a shop, the vault, the mixing window, the event menu.
    EXPECT_EQ(npcEvent(talk(rules::kMerchant), NpcEventKind::WindowOpened)->value, 0);
    EXPECT_EQ(npcEvent(talk(rules::kVaultKeeper), NpcEventKind::WindowOpened)->value, 2);
    EXPECT_EQ(npcEvent(talk(rules::kAlchemist), NpcEventKind::WindowOpened)->value, 3);
    EXPECT_EQ(npcEvent(talk(rules::kHerald), NpcEventKind::WindowOpened)->value, 4);

    // Too far away, or a monster: no answer.
    const Monster& merchant = *world->monster(npcOf(rules::kMerchant));
    stand({merchant.cell.x + rules::kTalkReach + 1, merchant.cell.y});
    EXPECT_TRUE(send(buildTalkToNpc(merchant.id)).empty());
    EXPECT_TRUE(send(buildTalkToNpc(rules::kFirstMonsterId)).empty());
}

TEST_F(NpcFixture, theShopSellsAtItsPricesAndRefusesWhatTheHeroCannotPayOrCarry)
{
    const std::vector<SessionEvent> opened = talk(rules::kMerchant);
    const NpcEvent& goods = *npcEvent(opened, NpcEventKind::ItemList);
    ASSERT_EQ(goods.items.size(), rules::shopGoods().size());
    EXPECT_EQ(goods.items[4].slot, 4);
    EXPECT_EQ(goods.items[4].item[0], rules::kEventTicket & 0xFF);
    // The price list prices the goods of the item table's money; the potions, priced by their value byte, are
    // left to the client's rule, which counts a stack's units.
    const std::vector<PriceEntry>& prices = npcEvent(opened, NpcEventKind::PriceList)->prices;
    ASSERT_EQ(prices.size(), goods.items.size() - 2);
    EXPECT_EQ(prices[2].type, rules::kEventTicket);
    EXPECT_EQ(prices[2].buyPrice, 120);
    const ItemPrices listed{prices, {}};
    const std::vector<ItemDefinition> table = demodata::demoItems();
    // What the client quotes for an item in the shop's window (buying) or in the bag (selling).
    const auto quote = [&](const ItemCode& code, int mode)
    {
        const ItemDefinition& definition = table[static_cast<std::size_t>(rules::itemType(code))];
        return itemPrice(decodeItem(code, definition, nullptr), definition, mode, listed, nullptr);
    };

    // A ticket: into the bag's first free cell after the two potions, the money lower by its price.
    const std::uint32_t money = heroState().money;
    std::vector<SessionEvent> bought = send(buildBuyItem(4));
    ASSERT_EQ(kindsOf(bought), (std::vector<Kind>{Kind::NpcEvent, Kind::NpcEvent}));
    EXPECT_EQ(bought[0].npc.kind, NpcEventKind::BuyAnswer);
    EXPECT_EQ(bought[0].npc.value, kNpcBag + 2);
    EXPECT_EQ(bought[0].npc.itemByteArray()[0], rules::kEventTicket & 0xFF);
    EXPECT_EQ(moneyOf(bought), money - 120);
    EXPECT_EQ(quote(goods.items[4].item, 0), 120u);
    EXPECT_EQ(heroState().items.count(kNpcBag + 2), 1u);
    // A potion at the price the shop's window quotes for it.
    bought = send(buildBuyItem(0));
    EXPECT_EQ(moneyOf(bought), money - 120 - 30);
    EXPECT_EQ(quote(goods.items[0].item, 0), 30u);

    // Too little money, or no room: refused, and a line in the chat says which.
    heroState().money = 10;
    bought = send(buildBuyItem(4));
    ASSERT_EQ(kindsOf(bought), (std::vector<Kind>{Kind::NpcEvent, Kind::Notice}));
    EXPECT_EQ(bought[0].npc.value, 255);
    EXPECT_EQ(bought[1].noticeType, 1);
    EXPECT_EQ(bought[1].noticeText, "You have too little money for that.");
    heroState().money = 100'000;
    for (int slot = kNpcBag; slot < kNpcBag + 64; ++slot)
    {
        give(slot, item(rules::kHealingPotion));
    }
    bought = send(buildBuyItem(0));
    ASSERT_EQ(kindsOf(bought), (std::vector<Kind>{Kind::NpcEvent, Kind::Notice}));
    EXPECT_EQ(bought[0].npc.value, 255);
    EXPECT_EQ(bought[1].noticeText, "Your bag has no room for that.");
    EXPECT_EQ(npcEvent(send(buildBuyItem(99)), NpcEventKind::BuyAnswer)->value, 255) << "no good there";

    // Selling: what the client's tooltip quotes, a third of the price; a stack of potions the price of its units.
    struct Sale
    {
        const char* what;
        ItemCode item;
        std::uint32_t fetches;
    };
    for (const Sale& sale :
         {Sale{"a ticket", item(rules::kEventTicket), 40}, Sale{"a potion", item(rules::kHealingPotion), 10},
          Sale{"two potions", item(rules::kHealingPotion, 0, 2), 20},
          Sale{"three mana potions", item(rules::kManaPotion, 0, 3), 30}})
    {
        SCOPED_TRACE(sale.what);
        heroState().money = 100'000;
        give(kNpcBag + 2, sale.item);
        const std::vector<SessionEvent> sold = send(buildSellItem(kNpcBag + 2));
        EXPECT_EQ(sold[0].npc.kind, NpcEventKind::SellAnswer);
        EXPECT_EQ(sold[0].npc.value, 1);
        EXPECT_EQ(static_cast<std::uint32_t>(sold[0].npc.amount), 100'000 + sale.fetches);
        EXPECT_EQ(quote(sale.item, 1), sale.fetches);
        EXPECT_EQ(heroState().items.count(kNpcBag + 2), 0u);
    }
    // Refused, the item stays, and a line in the chat says why: a worn one, and one the shop gives nothing for.
    give(kNpcBag + 2, item(rules::kSunStone));
    for (const auto& [slot, why] :
         {std::pair{0, "Take the item off before you sell it."}, std::pair{kNpcBag + 2, "The shop does not buy that."}})
    {
        SCOPED_TRACE(slot);
        const std::vector<SessionEvent> refused = send(buildSellItem(static_cast<std::uint8_t>(slot)));
        ASSERT_EQ(kindsOf(refused), (std::vector<Kind>{Kind::NpcEvent, Kind::Notice}));
        EXPECT_EQ(refused[0].npc.kind, NpcEventKind::SellAnswer);
        EXPECT_EQ(refused[0].npc.value, 0);
        EXPECT_EQ(refused[1].noticeType, 1);
        EXPECT_EQ(refused[1].noticeText, why);
        EXPECT_EQ(heroState().items.count(slot), 1u);
    }

    // Away from the shop nothing is sold.
    send(buildCloseNpcDialog());
    EXPECT_EQ(npcEvent(send(buildBuyItem(0)), NpcEventKind::BuyAnswer)->value, 255);
}

TEST_F(NpcFixture, theSmithRepairsAtTheClientsQuoteAndRefusesWhatTheHeroCannotPay)
{
    // The worn items: the sword in the hand at 5 of 20, a cap +4 at 20 of its 24 (what the client's tooltip
    // quotes 5 for), and a potion in the bag, whose durability byte is its count and never repaired.
    constexpr int kHelm = 2;
    const ItemCode wornSword = item(rules::kShortSword, 0, 5);
    const ItemCode wornCap = item(rules::kLeatherCap, 4, 20);
    struct Case
    {
        const char* name;
        std::uint8_t slot;
        std::uint32_t money;
        std::uint32_t quote;       // what the client shows: the repair-all line or the item's repair tooltip
        std::vector<int> repaired; // the slots that come back whole
        bool tooLittleMoney = false;
    };
    const Case cases[] = {
        {"all", 255, 1000, 31 + 5, {0, kHelm}},
        {"the cap alone", kHelm, 1000, 5, {kHelm}},
        {"all, with the money it costs", 255, 36, 36, {0, kHelm}},
        {"all, one coin short", 255, 35, 36, {}, true},
        {"the cap alone, one coin short", kHelm, 4, 5, {}, true},
        {"the potion", kNpcBag, 1000, 0, {}},
    };
    const std::vector<PriceEntry> prices = npcEvent(talk(rules::kMerchant), NpcEventKind::PriceList)->prices;
    const std::vector<ItemDefinition> table = demodata::demoItems();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        give(0, wornSword);
        give(kHelm, wornCap);
        heroState().money = c.money;
        Inventory bag{ItemDefinitions(table), nullptr};
        for (const auto& [slot, bytes] : heroState().items)
        {
            ASSERT_TRUE(bag.put(slot, bytes));
        }
        // The client's quote, from its own inventory and the price list the shop sent: the repair-all line, or
        // an item's repair tooltip (none for what does not wear).
        const ItemPrices listed{prices, {}};
        const ItemStats* one = c.slot == 255 ? nullptr : bag.item(c.slot);
        const std::int64_t quote = one == nullptr ? repairAllCost(bag, listed, false)
                                   : showsDurability(one->type)
                                       ? one->repairCost(*bag.items.find(one->type), listed, nullptr, false)
                                       : 0;
        EXPECT_EQ(quote, c.quote);

        const std::vector<SessionEvent> answer = send(buildRepairItem(c.slot, 0));
        const NpcEvent* repairAnswer = npcEvent(answer, NpcEventKind::RepairAnswer);
        ASSERT_NE(repairAnswer, nullptr);
        std::vector<int> repaired;
        for (const SessionEvent& e : answer)
        {
            if (e.kind == Kind::ItemDurability)
            {
                repaired.push_back(e.durability.slot);
                EXPECT_EQ(
                    e.durability.durability,
                    bag.item(e.durability.slot)->maxDurability(*bag.items.find(bag.item(e.durability.slot)->type)));
            }
        }
        EXPECT_EQ(repaired, c.repaired);
        if (c.repaired.empty())
        {
            // Refused: the answer without money, and nothing changed; a line in the chat says why when money
            // was short, as for a purchase.
            EXPECT_EQ(repairAnswer->amount, 0);
            const SessionEvent* notice = findEvent(answer, Kind::Notice);
            ASSERT_EQ(notice != nullptr, c.tooLittleMoney);
            if (notice != nullptr)
            {
                EXPECT_EQ(notice->noticeType, 1);
                EXPECT_EQ(notice->noticeText, "You have too little money for that.");
            }
            EXPECT_EQ(heroState().money, c.money);
            EXPECT_EQ(heroState().items.at(0), wornSword);
            EXPECT_EQ(heroState().items.at(kHelm), wornCap);
            continue;
        }
        const std::uint32_t left = c.money - c.quote;
        EXPECT_EQ(heroState().money, left);
        // The answer's money is the money left; none left comes as the money update, since 0 reads "unchanged".
        EXPECT_EQ(static_cast<std::uint32_t>(repairAnswer->amount), left);
        if (left == 0)
        {
            EXPECT_EQ(moneyOf(answer), 0u);
            EXPECT_NE(npcEvent(answer, NpcEventKind::VaultMoney), nullptr);
        }
        for (const int slot : c.repaired)
        {
            EXPECT_EQ(heroState().items.at(slot)[2],
                      bag.item(slot)->maxDurability(*bag.items.find(bag.item(slot)->type)));
        }
    }

    // Whole again, or away from the smith: nothing to do.
    give(0, rules::itemCode(rules::kShortSword, 0, 0, 20));
    give(kHelm, rules::itemCode(rules::kLeatherCap, 4, 0, 24));
    EXPECT_EQ(npcEvent(send(buildRepairItem(255, 0)), NpcEventKind::RepairAnswer)->amount, 0);
    give(0, wornSword);
    send(buildCloseNpcDialog());
    EXPECT_EQ(npcEvent(send(buildRepairItem(255, 0)), NpcEventKind::RepairAnswer)->amount, 0);
    EXPECT_EQ(heroState().items.at(0), wornSword);
}

// From the level at which the client offers its repair button, a hero repairs by himself away from any shop, at the
// client's higher quote for it, which it makes with or without a shop's price list; below that level, or without
// the flag of a hero's own repair, nothing is repaired away from the smith.
TEST_F(NpcFixture, aHeroFromLevel50RepairsByHimselfAtTheClientsQuote)
{
    constexpr int kHelm = 2;
    const ItemCode wornCap = item(rules::kLeatherCap, 4, 20);
    const std::vector<ItemDefinition> table = demodata::demoItems();
    Inventory bag{ItemDefinitions(table), nullptr};
    ASSERT_TRUE(bag.put(kHelm, wornCap));
    const ItemStats& cap = *bag.item(kHelm);
    const ItemDefinition& definition = *bag.items.find(cap.type);
    const std::int64_t quote = cap.repairCost(definition, ItemPrices{}, nullptr, true);
    EXPECT_EQ(cap.repairCost(definition, ItemPrices{rules::shopPrices(), {}}, nullptr, true), quote);
    EXPECT_GT(quote, cap.repairCost(definition, ItemPrices{}, nullptr, false)) << "dearer than the smith's";
    const auto price = static_cast<std::uint32_t>(quote);
    struct Case
    {
        const char* what;
        std::uint32_t level;
        std::uint8_t selfRepair;
        std::uint32_t money;
        bool repaired;
        bool tooLittleMoney;
    };
    const Case cases[] = {
        {"at level 50", 50, 1, 1000, true, false},
        {"with the money it costs", 50, 1, price, true, false},
        {"one coin short", 50, 1, price - 1, false, true},
        {"below level 50", 49, 1, 1000, false, false},
        {"as at a shop, where none is open", 80, 0, 1000, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        give(kHelm, wornCap);
        heroState().values.level = c.level;
        heroState().money = c.money;
        const std::vector<SessionEvent> answer = send(buildRepairItem(kHelm, c.selfRepair));
        const NpcEvent* repairAnswer = npcEvent(answer, NpcEventKind::RepairAnswer);
        ASSERT_NE(repairAnswer, nullptr);
        EXPECT_EQ(findEvent(answer, Kind::Notice) != nullptr, c.tooLittleMoney);
        if (!c.repaired)
        {
            EXPECT_EQ(repairAnswer->amount, 0);
            EXPECT_EQ(heroState().money, c.money);
            EXPECT_EQ(heroState().items.at(kHelm), wornCap);
            continue;
        }
        EXPECT_EQ(heroState().money, c.money - price);
        const SessionEvent* whole = findEvent(answer, Kind::ItemDurability);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->durability.slot, kHelm);
        EXPECT_EQ(whole->durability.durability, cap.maxDurability(definition));
        EXPECT_EQ(heroState().items.at(kHelm)[2], whole->durability.durability);
    }
}

TEST_F(NpcFixture, theVaultKeepsItemsAndMoneyAndItsLockHoldsThemUntilThePin)
{
    // A new hero's vault: a cap and some money.
    const std::vector<SessionEvent> opened = talk(rules::kVaultKeeper);
    const std::vector<InventorySlot>& kept = npcEvent(opened, NpcEventKind::ItemList)->items;
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].slot, 0);
    EXPECT_EQ(kept[0].item[0], rules::kLeatherCap & 0xFF);
    const std::uint32_t vaultMoney = rules::startingVault().money;
    EXPECT_EQ(npcEvent(opened, NpcEventKind::VaultMoney)->amount2, static_cast<int>(vaultMoney));

    const ItemCode potion = heroState().items.at(kNpcBag);
    std::vector<SessionEvent> moved = send(buildMoveItem(0, kNpcBag, bytesOf(potion), 2, 2));
    ASSERT_EQ(kindsOf(moved), (std::vector<Kind>{Kind::ItemMoved}));
    EXPECT_EQ(moved[0].itemMoved.destination, 2);
    EXPECT_EQ(moved[0].itemMoved.slot, 2);
    EXPECT_EQ(
        send(buildMoveItem(0, kNpcBag + 1, bytesOf(heroState().items.at(kNpcBag + 1)), 2, 1))[0].itemMoved.destination,
        ItemMoveAnswer::kRefused)
        << "the cap takes that cell";
    const NpcEvent deposit = *npcEvent(send(buildMoveVaultMoney(0, 100)), NpcEventKind::VaultMoney);
    EXPECT_EQ(deposit.value, 1);
    EXPECT_EQ(deposit.amount2, static_cast<int>(vaultMoney + 100));
    EXPECT_EQ(deposit.amount, 400);
    EXPECT_EQ(npcEvent(send(buildMoveVaultMoney(0, 1000)), NpcEventKind::VaultMoney)->value, 0) << "more than held";

    // A lock with its PIN and the number that takes it off.
    EXPECT_EQ(npcEvent(send(buildNumberEntry(1, 1234, "7654321")), NpcEventKind::VaultState)->value, 1);
    EXPECT_EQ(npcEvent(send(buildNumberEntry(1, 4321, "1234567")), NpcEventKind::VaultState)->value, 13)
        << "locked already";

    // Locked: neither the potion nor the money leaves, whatever the client sends.
    moved = send(buildMoveItem(2, 2, bytesOf(potion), 0, kNpcBag + 8));
    EXPECT_EQ(moved[0].itemMoved.destination, ItemMoveAnswer::kRefused);
    EXPECT_EQ(heroState().items.count(kNpcBag + 8), 0u);
    EXPECT_EQ(dealingsOf(*world, heroState()).vault.items.count(2), 1u);
    EXPECT_EQ(npcEvent(send(buildMoveVaultMoney(1, 50)), NpcEventKind::VaultMoney)->value, 0);
    EXPECT_EQ(npcEvent(send(buildNumberEntry(0, 4321, "")), NpcEventKind::VaultState)->value, 10) << "wrong PIN";
    EXPECT_EQ(send(buildMoveItem(2, 2, bytesOf(potion), 0, kNpcBag + 8))[0].itemMoved.destination,
              ItemMoveAnswer::kRefused);

    // The PIN opens it for this visit.
    EXPECT_EQ(npcEvent(send(buildNumberEntry(0, 1234, "")), NpcEventKind::VaultState)->value, 12);
    moved = send(buildMoveItem(2, 2, bytesOf(potion), 0, kNpcBag + 8));
    EXPECT_EQ(moved[0].itemMoved.destination, 0);
    EXPECT_EQ(moved[0].itemMoved.slot, kNpcBag + 8);
    EXPECT_EQ(npcEvent(send(buildMoveVaultMoney(1, 50)), NpcEventKind::VaultMoney)->amount2,
              static_cast<int>(vaultMoney + 50));

    // The next visit finds it locked again; the lock comes off with its number only.
    send(buildCloseVault());
    EXPECT_EQ(npcEvent(talk(rules::kVaultKeeper), NpcEventKind::VaultState)->value, 1);
    EXPECT_EQ(npcEvent(send(buildNumberEntry(2, 0, "1111111")), NpcEventKind::VaultState)->value, 11);
    EXPECT_EQ(npcEvent(send(buildNumberEntry(2, 0, "7654321")), NpcEventKind::VaultState)->value, 0);

    // What the vault holds is kept with the hero when the player comes back.
    world->leave(kNpcHeroId);
    enter();
    EXPECT_EQ(npcEvent(talk(rules::kVaultKeeper), NpcEventKind::VaultMoney)->amount2,
              static_cast<int>(vaultMoney + 50));
}

// Taking an item out of the vault costs the fee its window shows (the client's figure for the hero's level and the
// lock), paid from the hero's money; a hero who cannot pay it keeps the item in the vault and is told why. Putting
// an item in and moving money cost nothing.
TEST_F(NpcFixture, takingAnItemOutOfTheVaultCostsTheFeeItsWindowShows)
{
    talk(rules::kVaultKeeper);
    const ItemCode potion = heroState().items.at(kNpcBag);
    const std::uint32_t vaultMoney = dealingsOf(*world, heroState()).vault.money;
    struct Case
    {
        const char* what;
        std::uint32_t level;
        bool locked; // the vault has a lock, opened with its PIN for this visit
        std::uint32_t money;
        std::uint32_t fee; // 0: refused, too little money
    };
    const Case cases[] = {
        {"level 1", 1, false, 1000, 1},
        {"level 30", 30, false, 1000, 36},
        {"level 30, locked", 30, true, 1000, 96},
        {"level 60, locked", 60, true, 1000, 260},
        {"level 30, the fee itself", 30, false, 36, 36},
        {"level 30, one coin short", 30, false, 35, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        heroState().values.level = c.level;
        heroState().money = c.money;
        if (c.locked)
        {
            send(buildNumberEntry(1, 1234, "7654321"));
            ASSERT_EQ(npcEvent(send(buildNumberEntry(0, 1234, "")), NpcEventKind::VaultState)->value, 12);
        }
        ASSERT_EQ(send(buildMoveItem(0, kNpcBag, bytesOf(potion), 2, 2))[0].itemMoved.destination, 2);
        EXPECT_EQ(heroState().money, c.money) << "putting in is free";

        const std::vector<SessionEvent> moved = send(buildMoveItem(2, 2, bytesOf(potion), 0, kNpcBag));
        ASSERT_FALSE(moved.empty());
        if (c.fee == 0)
        {
            EXPECT_EQ(moved[0].itemMoved.destination, ItemMoveAnswer::kRefused);
            EXPECT_EQ(dealingsOf(*world, heroState()).vault.items.at(2), potion);
            EXPECT_EQ(heroState().money, c.money);
            const SessionEvent* notice = findEvent(moved, Kind::Notice);
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->noticeText, "You have too little money for the vault's fee.");
            continue;
        }
        EXPECT_EQ(storageFee(static_cast<int>(c.level), c.locked), c.fee) << "the window's figure";
        EXPECT_EQ(moved[0].itemMoved.destination, 0);
        EXPECT_EQ(heroState().money, c.money - c.fee);
        EXPECT_EQ(moneyOf(moved), c.money - c.fee) << "the client's money follows";
        if (c.locked)
        {
            ASSERT_EQ(npcEvent(send(buildNumberEntry(2, 0, "7654321")), NpcEventKind::VaultState)->value, 0);
        }
    }
    // Money in and out again: the hero's money as it was.
    heroState().money = 1000;
    send(buildMoveVaultMoney(0, 100));
    EXPECT_EQ(moneyOf(send(buildMoveVaultMoney(1, 100))), 1000u);
    EXPECT_EQ(dealingsOf(*world, heroState()).vault.money, vaultMoney);
}

TEST_F(NpcFixture, theAlchemistsTicketMixWorksAtItsChanceAndAFailedMixSpendsTheStone)
{
    give(kNpcBag + 2, item(rules::kChaosStone));
    give(kNpcBag + 3, item(rules::kSpiritShard));
    talk(rules::kAlchemist);
    EXPECT_EQ(send(buildMoveItem(0, kNpcBag + 2, bytesOf(item(rules::kChaosStone)), 3, 0))[0].itemMoved.destination, 3);
    EXPECT_EQ(send(buildMoveItem(0, kNpcBag + 3, bytesOf(item(rules::kSpiritShard)), 3, 1))[0].itemMoved.slot, 1);
    const NpcEvent values = *npcEvent(send(buildSelectChaosMix(rules::kTicketMix)), NpcEventKind::MixValues);
    EXPECT_EQ(values.value2, static_cast<int>(rules::kTicketMixChance));
    EXPECT_EQ(values.amount, static_cast<int>(rules::kTicketMixFee));

    const NpcEvent mixed = *npcEvent(send(buildStartChaosMix(rules::kTicketMix)), NpcEventKind::MixResult);
    EXPECT_EQ(mixed.value, 1);
    EXPECT_EQ(mixed.itemByteArray(), item(rules::kEventTicket));
    // The ticket waits in the box's first slot until it is taken out; then the window closes.
    const std::vector<SessionEvent> taken = send(buildMoveItem(3, 0, bytesOf(item(rules::kEventTicket)), 0, 255));
    EXPECT_EQ(taken[0].itemMoved.destination, 0);
    EXPECT_EQ(heroState().items.at(taken[0].itemMoved.slot), item(rules::kEventTicket));
    EXPECT_EQ(npcKinds(send(buildCloseChaosMix())), (std::vector<NpcEventKind>{NpcEventKind::MixClosed}));

    // The second roll lies at the chance: the mix fails, spends the stone and gives the shard back in the box,
    // where the client shows it with the failure's text.
    give(kNpcBag + 2, item(rules::kChaosStone));
    give(kNpcBag + 3, item(rules::kSpiritShard));
    talk(rules::kAlchemist);
    send(buildMoveItem(0, kNpcBag + 2, bytesOf(item(rules::kChaosStone)), 3, 0));
    send(buildMoveItem(0, kNpcBag + 3, bytesOf(item(rules::kSpiritShard)), 3, 1));
    const std::vector<SessionEvent> failedMix = send(buildStartChaosMix(rules::kTicketMix));
    const NpcEvent* lost = npcEvent(failedMix, NpcEventKind::ItemList);
    ASSERT_NE(lost, nullptr) << "the mix did not fail";
    EXPECT_EQ(lost->value, 3);
    ASSERT_EQ(lost->items.size(), 1u);
    EXPECT_EQ(lost->items[0].slot, 1);
    EXPECT_EQ(lost->items[0].item[0], rules::kSpiritShard & 0xFF);
    EXPECT_EQ(send(buildMoveItem(3, 1, bytesOf(item(rules::kSpiritShard)), 0, 255))[0].itemMoved.destination, 0);
    send(buildCloseChaosMix());

    // A stone with a potion: the stone is spent, the potion comes back in the box's list.
    give(kNpcBag + 2, item(rules::kChaosStone));
    talk(rules::kAlchemist);
    send(buildMoveItem(0, kNpcBag + 2, bytesOf(item(rules::kChaosStone)), 3, 0));
    send(buildMoveItem(0, kNpcBag, bytesOf(heroState().items.at(kNpcBag)), 3, 1));
    const NpcEvent failed = *npcEvent(send(buildStartChaosMix(rules::kTicketMix)), NpcEventKind::ItemList);
    EXPECT_EQ(failed.value, 3);
    ASSERT_EQ(failed.items.size(), 1u);
    EXPECT_EQ(failed.items[0].item[0], rules::kHealingPotion & 0xFF);
    // Without a stone there is nothing to mix; leaving the talk puts the potion back into the bag.
    EXPECT_EQ(npcEvent(send(buildStartChaosMix(rules::kTicketMix)), NpcEventKind::MixResult)->value, 2);
    send(buildCloseChaosMix());
    EXPECT_TRUE(dealingsOf(*world, heroState()).mixBox.empty());
    EXPECT_EQ(rules::itemType(heroState().items.at(kNpcBag)), rules::kHealingPotion);
}

TEST_F(NpcFixture, aTalkDuringAMixClosesAnEmptyMixingWindowAndWaitsWhileItsBoxHoldsItems)
{
    // Items in the box: another talk is not answered, and they stay in the box, to be taken out.
    talk(rules::kAlchemist);
    const ItemCode potion = heroState().items.at(kNpcBag);
    send(buildMoveItem(0, kNpcBag, bytesOf(potion), 3, 5));
    EXPECT_TRUE(npcKinds(talk(rules::kVaultKeeper)).empty());
    EXPECT_TRUE(npcKinds(talk(rules::kAlchemist)).empty());
    EXPECT_EQ(dealingsOf(*world, heroState()).mixBox.at(5), potion);
    EXPECT_EQ(send(buildMoveItem(3, 5, bytesOf(potion), 0, 255))[0].itemMoved.destination, 0);

    // The box empty: the mixing window is closed before the next NPC's window opens.
    EXPECT_EQ(npcKinds(talk(rules::kVaultKeeper)),
              (std::vector<NpcEventKind>{NpcEventKind::MixClosed, NpcEventKind::WindowOpened, NpcEventKind::VaultState,
                                         NpcEventKind::ItemList, NpcEventKind::VaultMoney}));
}

TEST_F(NpcFixture, theQuestGiverOffersItsQuestsInTurnAndEachFinishesAsItsKindWants)
{
    std::vector<SessionEvent> events = send(questStateRequest());
    ASSERT_EQ(kindsOf(events), (std::vector<Kind>{Kind::QuestStates, Kind::QuestProgressList}));
    EXPECT_EQ(events[0].questStates, std::vector<std::uint8_t>(kQuestStateBytes, 0xFF)) << "nothing begun";
    ASSERT_EQ(events[1].questProgress.size(), 1u);
    const QuestProgressEntry& offered = events[1].questProgress[0];
    EXPECT_EQ(offered.quest, rules::kKillQuest);
    EXPECT_EQ(offered.state, 0);
    EXPECT_TRUE(offered.active);
    ASSERT_EQ(offered.conditions.size(), 1u);
    EXPECT_EQ(offered.conditions[0].kind, 3);
    EXPECT_EQ(offered.conditions[0].param2, rules::kKillQuestTarget);
    EXPECT_EQ(offered.conditions[0].required, static_cast<int>(rules::kKillQuestCount));

    // The kill quest first: offered, taken, counted, finished with its experience.
    events = talk(rules::kQuestGiver);
    EXPECT_EQ(events[0].questStateChange[0], rules::kKillQuest);
    EXPECT_EQ(send(questAnswerRequest(rules::kKillQuest, 2)).size(), 0u) << "a closing answer goes elsewhere";
    events = send(questAnswerRequest(rules::kKillQuest, 1));
    ASSERT_EQ(kindsOf(events), (std::vector<Kind>{Kind::QuestStateChange, Kind::QuestProgressList}));
    EXPECT_EQ((events[0].questStateChange[1] >> 2) & 3, rules::kQuestUnderWay);
    EXPECT_EQ(events[1].questProgress[0].state, 2);
    // Entering, the hero learns how far its kill quest is before it talks to anyone: offered to the new hero,
    // under way when it comes back.
    const SessionEvent* first = findEvent(entered, Kind::QuestProgressList);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->questProgress.at(0).state, 0);
    world->leave(kNpcHeroId);
    events = enter();
    const SessionEvent* again = findEvent(events, Kind::QuestProgressList);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->questProgress.at(0).state, 2);
    EXPECT_EQ(findEvent(events, Kind::QuestStateChange), nullptr) << "no quest dialog opens by itself";

    Monster& monster = *world->monster(rules::kFirstMonsterId);
    ASSERT_EQ(monster.kind->type, rules::kKillQuestTarget);
    stand({monster.cell.x - 1, monster.cell.y});
    monster.life = 1;
    events = send(buildAttackHit(monster.id, 3));
    const SessionEvent* counted = findEvent(events, Kind::QuestKillCount);
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(counted->questKill.quest, rules::kKillQuest);
    EXPECT_EQ(counted->questKill.target, rules::kKillQuestTarget);
    EXPECT_EQ(counted->questKill.current, rules::kKillQuestCount);

    talk(rules::kQuestGiver);
    events = send(questAnswerRequest(rules::kKillQuest, 1));
    EXPECT_EQ((findEvent(events, Kind::QuestStateChange)->questStateChange[1] >> 2) & 3, rules::kQuestDone);
    EXPECT_GE(hero.session.heroStats().level, 6) << "the reward lifts a new hero past level 5";
    const QuestProgressEntry& finished = findEvent(events, Kind::QuestProgressList)->questProgress[0];
    EXPECT_EQ(finished.state, 1);
    EXPECT_FALSE(finished.active);

    // The talk quest: hearing the elder out finishes it, with a few coins.
    EXPECT_EQ(talk(rules::kQuestGiver)[0].questStateChange[0], rules::kTalkQuest);
    const std::uint32_t money = heroState().money;
    events = send(questAnswerRequest(rules::kTalkQuest, 1));
    EXPECT_EQ(moneyOf(events), money + rules::kTalkQuestReward);
    EXPECT_EQ((findEvent(events, Kind::QuestStateChange)->questStateChange[1] >> 4) & 3, rules::kQuestDone);

    // The item quest: taken for its price, then finished only with a Short Sword in the bag, which it takes.
    EXPECT_EQ(talk(rules::kQuestGiver)[0].questStateChange[0], rules::kItemQuest);
    events = send(questAnswerRequest(rules::kItemQuest, 1));
    ASSERT_EQ(kindsOf(events), (std::vector<Kind>{Kind::NpcEvent, Kind::QuestStateChange}));
    EXPECT_EQ(events[1].questStateChange[1] & 3, rules::kQuestUnderWay);
    EXPECT_EQ(send(questAnswerRequest(rules::kItemQuest, 1))[0].questStateChange[1] & 3, rules::kQuestUnderWay)
        << "no sword in the bag: the one in the hand does not count";
    give(kNpcBag + 20, item(rules::kShortSword, 0, 20));
    events = send(questAnswerRequest(rules::kItemQuest, 1));
    ASSERT_EQ(kindsOf(events), (std::vector<Kind>{Kind::ItemDeleted, Kind::NpcEvent, Kind::QuestStateChange}));
    EXPECT_EQ(events[0].deleted.slot, kNpcBag + 20);
    EXPECT_EQ(events[2].questStateChange[1] & 3, rules::kQuestDone);

    // All done: the giver talks about the first again.
    EXPECT_EQ(talk(rules::kQuestGiver)[0].questStateChange[0], rules::kKillQuest);
}

TEST_F(NpcFixture, anAnswerInTheQuestDialogReachesTheQuestGiverWhileTheHeroStandsWithinReach)
{
    // The client closes the dialog of a talk with the close request of its next walk; the dialog of a talk sent
    // just before that walk opens after the close went out (talk, walk, close, and then the talk's answer), so the
    // dialog the player answers in may belong to a talk the server has ended.
    const Monster& giver = *world->monster(npcOf(rules::kQuestGiver));
    const Cell beside{giver.cell.x + 1, giver.cell.y};
    const Cell nearby{giver.cell.x + 3, giver.cell.y + 1};
    const auto walkTo = [&](Cell to)
    {
        const Cell from = heroState().cell;
        const std::vector<std::uint8_t> xs{static_cast<std::uint8_t>(from.x), static_cast<std::uint8_t>(to.x)};
        const std::vector<std::uint8_t> ys{static_cast<std::uint8_t>(from.y), static_cast<std::uint8_t>(to.y)};
        send(buildWalk(xs, ys, to.x, to.y));
    };
    struct Case
    {
        const char* requests;
        std::function<void()> before; // what goes out after the talk, before the answer
        bool taken;
    };
    const Case cases[] = {
        {"talk, answer", [] {}, true},
        {"talk, walk, close, answer",
         [&]
         {
             walkTo(nearby);
             send(buildCloseNpcDialog());
         },
         true},
        {"talk, talk, walk, close, answer",
         [&]
         {
             send(buildTalkToNpc(giver.id));
             walkTo(nearby);
             send(buildCloseNpcDialog());
         },
         true},
        {"talk, a walk out of reach, close, answer",
         [&]
         {
             stand({giver.cell.x + rules::kTalkReach + 1, giver.cell.y});
             send(buildCloseNpcDialog());
         },
         false},
        {"talk, a talk to the smith, answer", [&] { talk(rules::kMerchant); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requests);
        dealingsOf(*world, heroState()).questStates.fill(0xFF);
        stand(beside);
        send(buildTalkToNpc(giver.id));
        c.before();
        const std::vector<SessionEvent> answered = send(questAnswerRequest(rules::kKillQuest, 1));
        EXPECT_EQ(findEvent(answered, Kind::QuestStateChange) != nullptr, c.taken);
        const std::uint8_t state = dealingsOf(*world, heroState()).questStates[rules::kKillQuest / 4];
        EXPECT_EQ((state >> (2 * (rules::kKillQuest % 4)) & 3) == rules::kQuestUnderWay, c.taken);
    }
    // An answer with no quest dialog shown is heard by no one, even beside the giver.
    world->leave(kNpcHeroId);
    enter();
    dealingsOf(*world, heroState()).questStates.fill(0xFF);
    stand(beside);
    EXPECT_TRUE(send(questAnswerRequest(rules::kKillQuest, 1)).empty());
}

TEST_F(NpcFixture, theHeraldsEventTakesATicketForTheHerosBracketAndTheArcherPaysForTokensAndItsCode)
{
    // Entering, the hero learns the event's schedule and timers and the move list before it talks to anyone.
    ASSERT_NE(eventNotice(entered, EventNoticeKind::Schedule), nullptr) << "no schedule on entering";
    ASSERT_NE(eventNotice(entered, EventNoticeKind::RankingTable), nullptr) << "no timers on entering";
    ASSERT_NE(findEvent(entered, Kind::MoveList), nullptr) << "no move list on entering";
    EXPECT_EQ(eventNotice(entered, EventNoticeKind::Schedule)->pairs.size(), 4u);
    EXPECT_EQ(eventNotice(entered, EventNoticeKind::RankingTable)->ranking.size(), 3u);
    EXPECT_EQ(findEvent(entered, Kind::MoveList)->moveList.size(), rules::mapNames().size());

    std::vector<SessionEvent> events = talk(rules::kHerald);
    const EventNotice& schedule = *eventNotice(events, EventNoticeKind::Schedule);
    ASSERT_EQ(schedule.pairs.size(), 4u);
    EXPECT_EQ(schedule.pairs[0], (std::pair<std::uint32_t, std::uint32_t>{1, 9}));
    const EventNotice& timers = *eventNotice(events, EventNoticeKind::RankingTable);
    ASSERT_EQ(timers.ranking.size(), 3u);
    EXPECT_EQ(timers.ranking[0].name, "Goblin Hunt");
    EXPECT_EQ(timers.ranking[0].rank, 1);
    EXPECT_EQ(timers.ranking[0].points, static_cast<int>(rules::secondsToEvent(now)));

    // The entry as the event menu sends it: the ticket's bag slot, then the bracket plus 12. The answer ends the
    // talk; a fitting ticket is taken and a notice says that the hero entered.
    const auto entry = [](int bracket)
    { return buildEventEntry90(kNpcBag + 2, static_cast<std::uint8_t>(bracket + 12)); };
    struct Entry
    {
        const char* what;
        int bracket;
        std::optional<ItemCode> ticket;
        int answer;
    };
    for (const Entry& e : {Entry{"no ticket", 0, std::nullopt, rules::kEntryNoTicket},
                           Entry{"another bracket's ticket", 0, item(rules::kEventTicket, 2), rules::kEntryNoTicket},
                           Entry{"a potion", 0, item(rules::kHealingPotion), rules::kEntryNoTicket},
                           Entry{"no bracket", 4, item(rules::kEventTicket), rules::kEntryNoTicket},
                           Entry{"a bracket above the hero", 1, item(rules::kEventTicket), rules::kEntryTooLow},
                           Entry{"the hero's bracket", 0, item(rules::kEventTicket), rules::kEntryAccepted},
                           Entry{"its own ticket", 0, item(rules::kEventTicket, 1), rules::kEntryRefused}})
    {
        SCOPED_TRACE(e.what);
        heroState().items.erase(kNpcBag + 2);
        if (e.ticket)
        {
            give(kNpcBag + 2, *e.ticket);
        }
        talk(rules::kHerald);
        events = send(entry(e.bracket));
        const bool accepted = e.answer == rules::kEntryAccepted;
        ASSERT_EQ(kindsOf(events), accepted ? (std::vector<Kind>{Kind::ItemDeleted, Kind::EventNotice, Kind::Notice})
                                            : std::vector<Kind>{Kind::EventNotice});
        const SessionEvent& answer = *findEvent(events, Kind::EventNotice);
        EXPECT_EQ(answer.notice.kind, EventNoticeKind::Answer90);
        EXPECT_EQ(answer.notice.value, e.answer);
        EXPECT_EQ(heroState().items.contains(kNpcBag + 2), e.ticket && !accepted);
        if (accepted)
        {
            EXPECT_EQ(events[0].deleted.slot, kNpcBag + 2);
            EXPECT_EQ(events[2].noticeType, 0);
            EXPECT_EQ(events[2].noticeText, "You entered the Goblin Hunt: it opens in " +
                                                std::to_string(rules::minutesToEvent(now)) + " minutes.");
        }
        EXPECT_TRUE(send(entry(e.bracket)).empty()) << "the talk is over";
    }
    // The next round takes a ticket again.
    now += rules::kEventEverySeconds * 1000;
    give(kNpcBag + 2, item(rules::kEventTicket));
    talk(rules::kHerald);
    EXPECT_EQ(eventNotice(send(entry(0)), EventNoticeKind::Answer90)->value, rules::kEntryAccepted);
    const EventNotice query = *eventNotice(send(buildEventTicketQuery(1, 0)), EventNoticeKind::Answer91);
    EXPECT_EQ(query.value, 1);
    EXPECT_EQ(query.value2, static_cast<int>(rules::minutesToEvent(now)));

    // The archer: its values and window, a token registered, the count exchanged for money, the code.
    events = talk(rules::kArcher);
    EXPECT_EQ(eventNotice(events, EventNoticeKind::ValueTable)->values[0], static_cast<int>(rules::archerValues()[0]));
    EXPECT_EQ(hero.session.serverSettings().values[1], rules::archerValues()[0]) << "the client keeps the values";
    EXPECT_EQ(eventNotice(events, EventNoticeKind::Named94)->value, 0);
    EXPECT_EQ(eventNotice(send(buildRivaruVadivi95(0)), EventNoticeKind::Value95)->value2, 0) << "no token";
    give(kNpcBag + 5, item(rules::kArcherToken));
    events = send(buildRivaruVadivi95(0));
    EXPECT_EQ(findEvent(events, Kind::ItemDeleted)->deleted.slot, kNpcBag + 5);
    EXPECT_EQ(eventNotice(events, EventNoticeKind::Value95)->value2, 1);
    const std::uint32_t money = heroState().money;
    events = send(buildRivaruVadivi97(0, 0));
    EXPECT_EQ(eventNotice(events, EventNoticeKind::Value95)->value2, 0);
    EXPECT_EQ(moneyOf(events), money + rules::archerValues()[0] * rules::kArcherRewardPerToken);
    EXPECT_EQ(eventNotice(events, EventNoticeKind::Value9703)->value, 0);
    EXPECT_EQ(eventNotice(send(buildRivaruVadivi97(0, 0)), EventNoticeKind::Value9703)->value, 1) << "none left";

    // The gatekeeper's list names the maps the move command knows.
    events = talk(rules::kGatekeeper);
    ASSERT_EQ(events[0].moveList.size(), rules::mapNames().size());
    EXPECT_EQ(events[0].moveList[1].name, rules::mapNames()[1].name);
    EXPECT_EQ(events[0].moveList[1].values[0], -1) << "no lowest level";
    EXPECT_TRUE(events[0].moveList[1].flag);
    EXPECT_NE(findEvent(send(buildChat("Hero", std::string("/move ") + rules::mapNames()[1].name)), Kind::Teleport),
              nullptr);
}

// The timer row, the ticket and the entry's notice say one time at one moment: the minutes are the timer's
// seconds rounded up, on either side of a minute and of a round's turn. A new round sends the timers again to
// every player in the world, whose windows had counted the last list down to zero.
TEST_F(NpcFixture, theEventsTimerTicketAndEntryNoticeAgreeAndANewRoundSendsTheTimersAgain)
{
    const Millis round = Millis{rules::kEventEverySeconds} * 1000;
    const Millis start = (now / round + 1) * round; // the next round's first moment
    struct Moment
    {
        Millis at;
        std::uint32_t seconds;
        std::uint32_t minutes;
    };
    for (const Moment m : {Moment{start, 1800, 30}, Moment{start + 999, 1800, 30}, Moment{start + 1000, 1799, 30},
                           Moment{start + 60'000, 1740, 29}, Moment{start + 61'000, 1739, 29},
                           Moment{start + round - 1000, 1, 1}, Moment{start + round - 1, 1, 1}})
    {
        SCOPED_TRACE(m.at - start);
        now = m.at - rules::kTalkRepeatMs;
        const EventNotice timers = *eventNotice(talk(rules::kHerald), EventNoticeKind::RankingTable);
        ASSERT_EQ(now, m.at);
        EXPECT_EQ(timers.ranking[0].points, static_cast<int>(m.seconds));
        give(kNpcBag + 2, item(rules::kEventTicket));
        EXPECT_EQ(eventNotice(send(buildEventTicketQuery(1, 0)), EventNoticeKind::Answer91)->value2,
                  static_cast<int>(m.minutes));
        dealingsOf(*world, heroState()).eventRound.reset();
        const std::vector<SessionEvent> entryEvents = send(buildEventEntry90(kNpcBag + 2, 12));
        ASSERT_NE(findEvent(entryEvents, Kind::Notice), nullptr);
        EXPECT_EQ(findEvent(entryEvents, Kind::Notice)->noticeText,
                  "You entered the Goblin Hunt: it opens in " + std::to_string(m.minutes) + " minutes.");
    }

    test::WorldClient other{kOtherId};
    enterOtherBesideHero(other);
    const auto timersAt = [&](Millis at)
    {
        now = at;
        world->tick(now);
        const std::vector<SessionEvent> heroEvents = hero.read(*world, kNpcHeroId);
        const std::vector<SessionEvent> otherEvents = other.read(*world, kOtherId);
        const EventNotice* mine = eventNotice(heroEvents, EventNoticeKind::RankingTable);
        const EventNotice* theirs = eventNotice(otherEvents, EventNoticeKind::RankingTable);
        EXPECT_EQ(mine == nullptr, theirs == nullptr);
        return mine == nullptr ? -1 : mine->ranking[0].points;
    };
    const Millis next = start + round;
    timersAt(next - 2000);
    EXPECT_EQ(timersAt(next - 1), -1) << "the same round sends nothing";
    EXPECT_EQ(timersAt(next), 1800) << "the new round's first tick";
    EXPECT_EQ(timersAt(next + 500), -1) << "once a round";
    EXPECT_EQ(timersAt(next + round + 20), 1800);
}

// The hunt is not held in this world: as the round it was entered for opens, the ticket goes back to the bag with
// a word, once, as it was (its level too). A full bag keeps it owed, said once, until there is room; a hero away
// from the world finds it in the bag on return.
TEST_F(NpcFixture, anEntrysTicketComesBackWithAWordAsItsEventOpens)
{
    const Millis round = Millis{rules::kEventEverySeconds} * 1000;
    const ItemCode ticket = item(rules::kEventTicket, 1);
    const auto enterHunt = [&]
    {
        give(kNpcBag + 2, ticket);
        talk(rules::kHerald);
        ASSERT_EQ(eventNotice(send(buildEventEntry90(kNpcBag + 2, 12)), EventNoticeKind::Answer90)->value,
                  rules::kEntryAccepted);
        ASSERT_FALSE(heroState().items.contains(kNpcBag + 2));
    };
    const auto at = [&](Millis when)
    {
        now = when;
        world->tick(now);
        return hero.read(*world, kNpcHeroId);
    };
    const auto ticketsInBag = [&]
    {
        return std::count_if(heroState().items.begin(), heroState().items.end(),
                             [&](const auto& entry) { return entry.second == ticket; });
    };
    const std::string back = "The Goblin Hunt is not held here: your ticket is back in your bag.";

    enterHunt();
    const Millis opening = (now / round + 1) * round;
    EXPECT_EQ(findEvent(at(opening - 1), Kind::ItemPlaced), nullptr) << "not before it opens";
    EXPECT_EQ(ticketsInBag(), 0);
    std::vector<SessionEvent> events = at(opening);
    const SessionEvent* placed = findEvent(events, Kind::ItemPlaced);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(heroState().items.at(placed->placed.slot), ticket);
    ASSERT_NE(findEvent(events, Kind::Notice), nullptr);
    EXPECT_EQ(findEvent(events, Kind::Notice)->noticeText, back);
    EXPECT_EQ(ticketsInBag(), 1);
    EXPECT_EQ(findEvent(at(opening + 500), Kind::ItemPlaced), nullptr) << "once";
    EXPECT_EQ(ticketsInBag(), 1);

    // A full bag: the ticket waits, said once, and comes as soon as a place is free.
    heroState().items.erase(placed->placed.slot);
    enterHunt();
    const std::map<int, ItemCode> before = heroState().items;
    for (int slot = kNpcBag; slot < kNpcBag + 64; ++slot)
    {
        if (bagPlace(heroState(), rules::kHealingPotion))
        {
            give(*bagPlace(heroState(), rules::kHealingPotion), item(rules::kHealingPotion));
        }
    }
    ASSERT_FALSE(bagPlace(heroState(), rules::kEventTicket));
    events = at(opening + round);
    EXPECT_EQ(findEvent(events, Kind::ItemPlaced), nullptr);
    ASSERT_NE(findEvent(events, Kind::Notice), nullptr);
    EXPECT_EQ(findEvent(events, Kind::Notice)->noticeText,
              "The Goblin Hunt is not held here: make room in your bag for your ticket.");
    EXPECT_EQ(findEvent(at(opening + round + 500), Kind::Notice), nullptr) << "said once";
    heroState().items = before;
    events = at(opening + round + 1000);
    ASSERT_NE(findEvent(events, Kind::ItemPlaced), nullptr);
    EXPECT_EQ(findEvent(events, Kind::Notice)->noticeText, back);
    EXPECT_EQ(ticketsInBag(), 1);

    // Away from the world as it opens: the ticket is in the bag on return.
    heroState().items.erase(findEvent(events, Kind::ItemPlaced)->placed.slot);
    enterHunt();
    world->leave(kNpcHeroId);
    now = opening + 2 * round;
    world->tick(now);
    EXPECT_EQ(ticketsInBag(), 1);
    enter();
    EXPECT_EQ(findEvent(at(now + 500), Kind::ItemPlaced), nullptr) << "given once";
    EXPECT_EQ(ticketsInBag(), 1);
}

TEST_F(NpcFixture, theArchersNextTalkOpensItsCodePageWhereTheCodePaysOnceAndAnyOtherIsRefused)
{
    // Each talk opens the page the last one did not (the client's mode is the value + 1: 1 tokens, 3 the code),
    // and the archer says in the chat how to reach the other.
    struct Page
    {
        int value;
        const char* says;
    };
    for (const Page& page : {Page{0, "Talk to me again to enter a code."}, Page{2, "Talk to me again for the tokens."},
                             Page{0, "Talk to me again to enter a code."}})
    {
        const std::vector<SessionEvent> events = talk(rules::kArcher);
        EXPECT_EQ(eventNotice(events, EventNoticeKind::Named94)->value, page.value);
        const SessionEvent* said = findEvent(events, Kind::Chat);
        ASSERT_NE(said, nullptr);
        EXPECT_EQ(said->chatName, rules::kArcherSpeaker);
        EXPECT_NE(said->chatText.find(page.says), std::string::npos) << said->chatText;
    }

    // The answers: 0 paid (the client's text 911), 1 not valid (912), 2 used already (913).
    talk(rules::kArcher);
    struct Entry
    {
        const char* code;
        int answer;
        std::uint32_t paid;
    };
    for (const Entry& e : {Entry{"", 1, 0}, Entry{"WRONGCODE", 1, 0}, Entry{"DEMOCODE2025", 1, 0},
                           Entry{rules::kArcherCode, 0, rules::kArcherCodeReward}, Entry{rules::kArcherCode, 2, 0}})
    {
        SCOPED_TRACE(e.code);
        const std::uint32_t money = heroState().money;
        const std::vector<SessionEvent> events = send(buildRivaruVadivi9D(e.code));
        EXPECT_EQ(eventNotice(events, EventNoticeKind::Value9D)->value, e.answer);
        EXPECT_EQ(moneyOf(events), e.paid == 0 ? 0 : money + e.paid);
        EXPECT_EQ(heroState().money, money + e.paid);
    }
}

TEST_F(NpcFixture, theGatekeeperSaysWhereHeSendsTravellersAndThatMOpensTheList)
{
    const std::vector<SessionEvent> events = talk(rules::kGatekeeper);
    ASSERT_EQ(kindsOf(events), (std::vector<Kind>{Kind::MoveList, Kind::Chat, Kind::Chat}));
    EXPECT_EQ(events[1].chatName, rules::kGatekeeperSpeaker);
    EXPECT_EQ(events[1].chatText, "I send travellers to Town or Vale.");
    EXPECT_EQ(events[2].chatName, rules::kGatekeeperSpeaker);
    EXPECT_EQ(events[2].chatText, "Press M for the list, then click where to go.");
}

TEST_F(NpcFixture, aTalkRepeatedByAHeldButtonSaysNothingAgainAndTurnsNoPage)
{
    // The client repeats the request every few ticks while the button stays down on an NPC that opens no shop or
    // vault window; a click a second after the last request is the player's next talk.
    const auto repeat = [&](std::uint8_t type)
    {
        now += rules::kTalkRepeatMs / 2;
        return send(buildTalkToNpc(npcOf(type)));
    };
    EXPECT_EQ(kindsOf(talk(rules::kGatekeeper)), (std::vector<Kind>{Kind::MoveList, Kind::Chat, Kind::Chat}));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(kindsOf(repeat(rules::kGatekeeper)), std::vector<Kind>{Kind::MoveList}) << i;
    }
    EXPECT_EQ(kindsOf(talk(rules::kGatekeeper)), (std::vector<Kind>{Kind::MoveList, Kind::Chat, Kind::Chat}));

    // The archer's page stays while the button is held (a walk on the way may have closed it), and turns with the
    // next click.
    EXPECT_EQ(eventNotice(talk(rules::kArcher), EventNoticeKind::Named94)->value, 0);
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<SessionEvent> events = repeat(rules::kArcher);
        EXPECT_EQ(eventNotice(events, EventNoticeKind::Named94)->value, 0) << i;
        EXPECT_EQ(findEvent(events, Kind::Chat), nullptr) << i;
    }
    EXPECT_EQ(eventNotice(talk(rules::kArcher), EventNoticeKind::Named94)->value, 2);
    EXPECT_EQ(eventNotice(repeat(rules::kArcher), EventNoticeKind::Named94)->value, 2);
}

TEST_F(NpcFixture, theCompanionTradesFairlyFirstAndSwitchesItsOfferAfterTheHerosAcceptTheSecondTime)
{
    const HeroState& companion = companionState();
    stand({companion.cell.x - 1, companion.cell.y});
    EXPECT_TRUE(send(buildTradeRequest(rules::kCompanionId)).empty());
    // It says yes, and makes its fair offer: a cap and money, accepted.
    std::vector<SocialEvent> records = socials(later());
    ASSERT_EQ(socialKinds(records),
              (std::vector<SocialEventKind>{SocialEventKind::TradeAnswer, SocialEventKind::Trade39,
                                            SocialEventKind::TradeMoney, SocialEventKind::Trade3C}));
    const SocialEvent& answer = records[0];
    EXPECT_EQ(answer.value, 1);
    EXPECT_EQ(answer.name, rules::kCompanionName);
    EXPECT_EQ(answer.value16, rules::kCompanionLevel);
    EXPECT_EQ(answer.amount, rules::kCompanionGuildId);
    EXPECT_EQ(records[1].value, 0);
    EXPECT_EQ(rules::itemType(offered(records[1])), rules::kLeatherCap);
    EXPECT_EQ(records[2].amount, static_cast<int>(rules::kCompanionTradeMoney));
    EXPECT_EQ(records[3].value, 1);

    // The hero's potion into its own box: the companion's accept is gone, and it accepts again.
    const ItemCode potion = heroState().items.at(kNpcBag);
    std::vector<SessionEvent> events = send(buildMoveItem(0, kNpcBag, bytesOf(potion), 1, 0));
    EXPECT_EQ(kindsOf(events), (std::vector<Kind>{Kind::ItemMoved, Kind::SocialEvent}));
    EXPECT_EQ(events[1].social.value, 0);
    EXPECT_EQ(socialEvent(later(), SocialEventKind::Trade3C)->value, 1);

    // Both accepted: the exchange; the hero's client learns its whole inventory and money again.
    const std::uint32_t money = heroState().money;
    events = send(buildTradeOk(1));
    EXPECT_EQ(socialEvent(events, SocialEventKind::Trade3D)->value, 1);
    EXPECT_TRUE(toldInChat(events, "The trade is done.")) << "the client says nothing of a trade's end 1";
    const std::vector<InventorySlot>& items = findEvent(events, Kind::Inventory)->inventory;
    EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                            [](const InventorySlot& s) { return s.item[0] == (rules::kLeatherCap & 0xFF); }));
    EXPECT_FALSE(std::any_of(items.begin(), items.end(), [](const InventorySlot& s) { return s.slot == kNpcBag; }));
    EXPECT_EQ(moneyOf(events), money + rules::kCompanionTradeMoney);
    EXPECT_TRUE(
        std::any_of(companion.items.begin(), companion.items.end(), [&](const auto& e) { return e.second == potion; }));

    // The second trade: a fine shield, no accept until the hero's; then the switch for a worse copy.
    send(buildTradeRequest(rules::kCompanionId));
    records = socials(later());
    ASSERT_EQ(socialKinds(records),
              (std::vector<SocialEventKind>{SocialEventKind::TradeAnswer, SocialEventKind::Trade39}));
    const ItemCode fine = offered(records[1]);
    EXPECT_EQ(rules::itemLevel(fine), 9);
    send(buildTradeOk(1));
    records = socials(later());
    ASSERT_EQ(socialKinds(records), (std::vector<SocialEventKind>{SocialEventKind::Trade38, SocialEventKind::Trade3C,
                                                                  SocialEventKind::Trade39, SocialEventKind::Trade3C}));
    EXPECT_EQ(records[1].value, kOfferChanged) << "the hero's accept is gone with the change";
    EXPECT_EQ(rules::itemType(offered(records[2])), rules::kRoundShield);
    EXPECT_LT(rules::itemLevel(offered(records[2])), rules::itemLevel(fine));
    EXPECT_EQ(records[3].value, 1);

    // The hero walks away from it: both offers go back.
    events = send(buildTradeCancel());
    EXPECT_EQ(socialEvent(events, SocialEventKind::Trade3D)->value, 0);
    EXPECT_EQ(findEvent(events, Kind::Notice), nullptr) << "a cancel is told by the client itself";
    EXPECT_TRUE(tradeOf(*world, kNpcHeroId) == nullptr);
    EXPECT_EQ(std::count_if(companion.items.begin(), companion.items.end(),
                            [](const auto& e) { return rules::itemType(e.second) == rules::kRoundShield; }),
              3)
        << "the one it wears and both in the bag";
}

TEST_F(NpcFixture, theCompanionJoinsAPartyTakesTheHeroIntoItsGuildAndWhispersBack)
{
    // Entering, the hero learned the companion's guild and mark.
    const SocialEvent* marks = socialEvent(entered, SocialEventKind::GuildMarks);
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->guilds.size(), 1u);
    EXPECT_EQ(marks->guilds[0].id, rules::kCompanionGuildId);
    EXPECT_EQ(marks->guilds[0].name, rules::kCompanionGuild);
    EXPECT_EQ(marks->guilds[0].mark, rules::companionGuildMark());
    ASSERT_NE(socialEvent(entered, SocialEventKind::GuildPairs), nullptr) << "no guild pairs on entering";
    EXPECT_EQ(socialEvent(entered, SocialEventKind::GuildPairs)->idPairs,
              (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{rules::kCompanionId, rules::kCompanionGuildId}}));

    const HeroState& companion = companionState();
    stand({companion.cell.x - 1, companion.cell.y});
    EXPECT_TRUE(send(buildPartyRequest(rules::kCompanionId)).empty());
    std::vector<SessionEvent> events = later();
    // A join is told as a notice: the client writes every party or guild answer in its error colour.
    EXPECT_EQ(socialEvent(events, SocialEventKind::Party41), nullptr);
    EXPECT_TRUE(toldInChat(events, std::string(rules::kCompanionName) + " joined your party."));
    // The refusals read right in the demo's texts, which the client shows for them (party 497 + the answer,
    // guild 503 + the answer).
    const std::vector<std::string> texts = demodata::demoTexts();
    const auto says = [&](int base, const SocialEvent* answer, const char* word) {
        return answer != nullptr &&
               texts[static_cast<std::size_t>(base + answer->value)].find(word) != std::string::npos;
    };
    const std::vector<PartyMemberEntry>& members = socialEvent(events, SocialEventKind::PartyList)->partyMembers;
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, "Hero") << "the one who invited leads";
    EXPECT_EQ(members[1].name, rules::kCompanionName);
    EXPECT_EQ(members[1].value1, static_cast<int>(companion.values.life));
    EXPECT_EQ(socialEvent(events, SocialEventKind::Party44)->bytes, (std::vector<std::uint8_t>{0x0A, 0x1A}));
    heroState().values.life = heroState().values.maxLife / 2;
    EXPECT_EQ(socialEvent(later(), SocialEventKind::Party44)->bytes, (std::vector<std::uint8_t>{0x05, 0x1A}));
    EXPECT_EQ(socialEvent(send(buildPartyListRequest()), SocialEventKind::PartyList)->partyMembers.size(), 2u);
    events = send(buildPartyRequest(rules::kCompanionId));
    EXPECT_TRUE(says(497, socialEvent(events, SocialEventKind::Party41), "cannot join"))
        << "asked again, in the party already";

    // The guild: asked, the companion takes the hero in; those who see the hero learn its mark.
    EXPECT_EQ(socialEvent(send(buildGuildListRequest()), SocialEventKind::GuildMembers)->guildMembers.size(), 0u);
    EXPECT_TRUE(send(buildGuildJoinRequest(rules::kCompanionId)).empty());
    events = later();
    EXPECT_EQ(socialEvent(events, SocialEventKind::Guild51), nullptr);
    EXPECT_TRUE(toldInChat(events, std::string("You joined the guild ") + rules::kCompanionGuild + "."));
    EXPECT_EQ(socialEvent(events, SocialEventKind::GuildPairs)->idPairs,
              (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{kNpcHeroId, rules::kCompanionGuildId}}));
    const SocialEvent list = *socialEvent(send(buildGuildListRequest()), SocialEventKind::GuildMembers);
    ASSERT_EQ(list.guildMembers.size(), 2u);
    EXPECT_EQ(list.guildMembers[0].name, rules::kCompanionName);
    EXPECT_EQ(list.guildMembers[0].server, 0) << "online";
    EXPECT_EQ(list.guildMembers[1].name, "Hero");
    events = send(buildGuildJoinRequest(rules::kCompanionId));
    EXPECT_EQ(socialEvent(events, SocialEventKind::Guild51)->value, 3) << "in the guild already";
    EXPECT_TRUE(says(503, socialEvent(events, SocialEventKind::Guild51), "already in a guild"));

    // A whisper comes back.
    EXPECT_TRUE(send(buildWhisper(rules::kCompanionName, "hello")).empty());
    events = later();
    const SessionEvent* whisper = findEvent(events, Kind::Whisper);
    ASSERT_NE(whisper, nullptr);
    EXPECT_EQ(whisper->chatName, rules::kCompanionName);
    EXPECT_EQ(whisper->chatText, rules::companionWhisper("Hero"));

    // Leaving the party ends it for the companion too (a party of one is none).
    events = send(buildPartyKick(0));
    EXPECT_EQ(socialKinds(socials(events)), (std::vector<SocialEventKind>{SocialEventKind::Party43}));
    EXPECT_EQ(partyOf(*world, rules::kCompanionId), nullptr);
}

TEST_F(NpcFixture, theGuildMasterFoundsAGuildForAHeroInNoneWithAFreeNameAndAMark)
{
    const std::vector<std::string> texts = demodata::demoTexts();
    // The client's texts for a founding's results 0, 2 and 3 (1 says nothing).
    const auto says = [&](const std::vector<SessionEvent>& events, const char* word)
    {
        const SocialEvent* result = socialEvent(events, SocialEventKind::Guild56);
        constexpr std::array<int, 4> kText{516, 0, 517, 518};
        return result != nullptr && result->value < kText.size() && result->value != 1 &&
               texts[static_cast<std::size_t>(kText[result->value])].find(word) != std::string::npos;
    };
    std::array<std::uint8_t, 64> cells{};
    cells[9] = 4;
    const PackedGuildMark mark = packGuildMark(cells);
    const PackedGuildMark blank{};
    const auto found = [&](const std::string& name, const PackedGuildMark& m)
    {
        EXPECT_NE(socialEvent(talk(rules::kGuildMaster), SocialEventKind::Guild54), nullptr) << "the question";
        EXPECT_NE(socialEvent(send(buildGuildMasterAnswer(1)), SocialEventKind::Guild55), nullptr) << "the form";
        return send(buildGuildCreate(name, m));
    };

    // Below the founding level the master says so after the question.
    ASSERT_LT(heroState().values.level, rules::kGuildFoundingLevel);
    EXPECT_NE(socialEvent(talk(rules::kGuildMaster), SocialEventKind::Guild54), nullptr);
    EXPECT_TRUE(says(send(buildGuildMasterAnswer(1)), "level"));
    EXPECT_TRUE(send(buildGuildCreate("Rovers", mark)).empty()) << "the talk ended with the answer";
    heroState().values.level = rules::kGuildFoundingLevel;

    // No, or the form's cancel, end the talk: a founding after them is not answered.
    talk(rules::kGuildMaster);
    EXPECT_TRUE(send(buildGuildMasterAnswer(0)).empty());
    EXPECT_TRUE(send(buildGuildCreate("Rovers", mark)).empty());
    talk(rules::kGuildMaster);
    send(buildGuildMasterAnswer(1));
    EXPECT_TRUE(send(buildGuildCreateCancel()).empty());
    EXPECT_TRUE(send(buildGuildCreate("Rovers", mark)).empty());

    // What the form may not found.
    struct Case
    {
        const char* name;
        PackedGuildMark mark;
        int result;
        const char* word;
    };
    const std::vector<Case> refused{{"R", mark, 0, "could not"},
                                    {"Ro vers", mark, 0, "could not"},
                                    {"Rovers", blank, 0, "could not"},
                                    {"WAYFARER", mark, 2, "taken"},
                                    {rules::kCompanionGuild, mark, 2, "taken"}};
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        const std::vector<SessionEvent> events = found(c.name, c.mark);
        ASSERT_NE(socialEvent(events, SocialEventKind::Guild56), nullptr);
        EXPECT_EQ(socialEvent(events, SocialEventKind::Guild56)->value, c.result);
        EXPECT_TRUE(says(events, c.word));
        EXPECT_EQ(findEvent(events, Kind::Notice), nullptr);
        EXPECT_EQ(guildOf(*world, "Hero"), nullptr);
    }

    // Founded: the hero is its master, and sees its mark over his own head.
    const std::vector<SessionEvent> events = found("Rovers", mark);
    EXPECT_EQ(socialEvent(events, SocialEventKind::Guild56)->value, 1);
    EXPECT_TRUE(toldInChat(events, "The guild Rovers was founded.")) << "the client says nothing of a result 1";
    const Guild* guild = guildOf(*world, "Hero");
    ASSERT_NE(guild, nullptr);
    EXPECT_EQ(guild->name, "Rovers");
    EXPECT_EQ(guild->members, std::vector<std::string>{"Hero"});
    EXPECT_NE(guild->id, rules::kCompanionGuildId);
    const SocialEvent* marks = socialEvent(events, SocialEventKind::GuildMarks);
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->guilds.size(), 1u);
    EXPECT_EQ(marks->guilds[0].name, "Rovers");
    EXPECT_EQ(marks->guilds[0].mark, mark);
    EXPECT_EQ(socialEvent(events, SocialEventKind::GuildPairs)->idPairs,
              (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{kNpcHeroId, guild->id}}));
    const SocialEvent list = *socialEvent(send(buildGuildListRequest()), SocialEventKind::GuildMembers);
    ASSERT_EQ(list.guildMembers.size(), 1u);
    EXPECT_EQ(list.guildMembers[0].name, "Hero");

    // In a guild, the master asks nothing: the hero hears that he is in one already.
    const std::vector<SessionEvent> again = talk(rules::kGuildMaster);
    EXPECT_EQ(socialEvent(again, SocialEventKind::Guild54), nullptr);
    ASSERT_NE(socialEvent(again, SocialEventKind::Guild51), nullptr);
    EXPECT_NE(texts[static_cast<std::size_t>(503 + socialEvent(again, SocialEventKind::Guild51)->value)].find(
                  "already in a guild"),
              std::string::npos);
    EXPECT_TRUE(send(buildGuildMasterAnswer(1)).empty());
}

TEST_F(NpcFixture, aRefusedPartyInvitationSaysWhy)
{
    // Not near, a full party, and a leader who is not the hero: each with its own answer, read in the demo's texts.
    const HeroState& companion = companionState();
    const Cell beside{companion.cell.x - 1, companion.cell.y};
    const std::vector<std::string> texts = demodata::demoTexts();
    struct Case
    {
        const char* what;
        Cell at;
        std::vector<std::uint16_t> party;
        int answer;
        const char* word;
    };
    const std::vector<Case> cases{
        {"far away", {companion.cell.x - 6, companion.cell.y}, {}, 4, "not near"},
        {"leading a full party", beside, {kNpcHeroId, 0x200, 0x201, 0x202, 0x203}, 3, "full"},
        {"in a party someone else leads", beside, {0x200, kNpcHeroId}, 2, "cannot join"},
    };
    for (const Case& c : cases)
    {
        world->npcs.parties.clear();
        if (!c.party.empty())
        {
            world->npcs.parties.push_back(Party{c.party, {}});
        }
        stand(c.at);
        const std::vector<SessionEvent> events = send(buildPartyRequest(rules::kCompanionId));
        const SocialEvent* answer = socialEvent(events, SocialEventKind::Party41);
        ASSERT_NE(answer, nullptr) << c.what;
        EXPECT_EQ(answer->value, c.answer) << c.what;
        EXPECT_NE(texts[static_cast<std::size_t>(497 + answer->value)].find(c.word), std::string::npos) << c.what;
    }
}

TEST_F(NpcFixture, partyAndGuildLinesReachTheirMembersOnly)
{
    // Another player stands beside the hero: a public line reaches it, a party's or a guild's only while it is a
    // member; a hero in none hears why.
    test::WorldClient other{kOtherId};
    enterOtherBesideHero(other);
    struct Case
    {
        const char* line;
        bool together; ///< both in one party and one guild
        bool otherHears;
        bool heroHears;
    };
    const std::vector<Case> cases{
        {"hello", false, true, true},      {"~party line", false, false, false}, {"@guild line", false, false, false},
        {"~party line", true, true, true}, {"@guild line", true, true, true},
    };
    for (const Case& c : cases)
    {
        world->npcs.parties.clear();
        world->npcs.guilds.clear();
        if (c.together)
        {
            world->npcs.parties.push_back(Party{{kNpcHeroId, kOtherId}, {}});
            world->npcs.guilds.push_back(Guild{0x77, "Band", {}, {"Hero", "Other"}, 0});
        }
        const std::vector<SessionEvent> heard = send(buildChat("Hero", c.line));
        const std::vector<SessionEvent> overheard = other.read(*world, kOtherId);
        const auto said = [&](const std::vector<SessionEvent>& events)
        {
            const SessionEvent* chat = findEvent(events, Kind::Chat);
            return chat != nullptr && chat->chatText == c.line;
        };
        EXPECT_EQ(said(overheard), c.otherHears) << c.line << (c.together ? " together" : " alone");
        EXPECT_EQ(said(heard), c.heroHears) << c.line << (c.together ? " together" : " alone");
        EXPECT_EQ(findEvent(heard, Kind::Notice) != nullptr, !c.heroHears) << c.line << " tells a lone hero why";
    }
}

TEST_F(NpcFixture, leavingAGuildOrRemovingAMemberTakesTheAccountsDeleteCode)
{
    // The hero masters a guild with another player in it. The client shows text 511 + the answer.
    test::WorldClient other{kOtherId};
    enterOtherBesideHero(other);
    const std::vector<std::string> texts = demodata::demoTexts();
    struct Case
    {
        const char* what;
        std::uint16_t asker;
        const char* name;
        std::string code;
        std::uint16_t answered; ///< who hears the answer
        int answer;
        const char* word; ///< in the text of the answer
        bool stays;       ///< the named member is still in the guild
    };
    const std::vector<Case> cases{
        {"the master, a wrong code", kNpcHeroId, "Other", "7654321", kNpcHeroId, 2, "Wrong delete code", true},
        {"the master, the code cut short", kNpcHeroId, "Other", "123456", kNpcHeroId, 2, "Wrong delete code", true},
        {"the master, no code", kNpcHeroId, "Other", "", kNpcHeroId, 2, "Wrong delete code", true},
        {"a member leaving, a wrong code", kOtherId, "Other", "0000000", kOtherId, 2, "Wrong delete code", true},
        {"a member removing the master", kOtherId, "Hero", kDemoDeleteCode, kOtherId, 0, "could not", true},
        {"the master, the code", kNpcHeroId, "Other", kDemoDeleteCode, kNpcHeroId, 1, "removed", false},
        {"a member leaving, the code", kOtherId, "Other", kDemoDeleteCode, kOtherId, 4, "You left", false},
    };
    for (const Case& c : cases)
    {
        world->npcs.guilds.clear();
        world->npcs.guilds.push_back(Guild{0x77, "Band", {}, {"Hero", "Other"}, 0});
        world->receive(c.asker, buildGuildRemoveMember(c.name, c.code).bytes, now);
        const std::vector<SessionEvent> heroHeard = hero.read(*world, kNpcHeroId);
        const std::vector<SessionEvent> otherHeard = other.read(*world, kOtherId);
        const SocialEvent* answer =
            socialEvent(c.answered == kNpcHeroId ? heroHeard : otherHeard, SocialEventKind::Guild53);
        ASSERT_NE(answer, nullptr) << c.what;
        EXPECT_EQ(answer->value, c.answer) << c.what;
        EXPECT_NE(texts[static_cast<std::size_t>(511 + answer->value)].find(c.word), std::string::npos) << c.what;
        const std::vector<std::string>& members = world->npcs.guilds.front().members;
        EXPECT_EQ(std::find(members.begin(), members.end(), c.name) != members.end(), c.stays) << c.what;
        const bool otherTold = socialEvent(otherHeard, SocialEventKind::Guild53) != nullptr;
        EXPECT_EQ(otherTold, c.answered == kOtherId || !c.stays) << c.what << ": the one removed is told, no one else";
    }
}

TEST_F(NpcFixture, aPlayerWhoLeavesEndsItsTradeAndItsPartyAndItsItemsGoBack)
{
    test::WorldClient other{kOtherId};
    enterOtherBesideHero(other);

    send(buildTradeRequest(kOtherId));
    EXPECT_EQ(socialEvent(other.read(*world, kOtherId), SocialEventKind::TradeRequest)->name, "Hero");
    world->receive(kOtherId, buildTradeAnswer(1).bytes, now);
    other.read(*world, kOtherId);
    const ItemCode potion = heroState().items.at(kNpcBag);
    send(buildMoveItem(0, kNpcBag, bytesOf(potion), 1, 0));
    EXPECT_EQ(socialEvent(other.read(*world, kOtherId), SocialEventKind::Trade39)->value, 0);
    send(buildPartyRequest(kOtherId));
    world->receive(kOtherId, buildPartyAnswer(1, kNpcHeroId).bytes, now);
    hero.read(*world, kNpcHeroId);

    world->leave(kOtherId);
    const std::vector<SessionEvent> events = hero.read(*world, kNpcHeroId);
    EXPECT_EQ(socialEvent(events, SocialEventKind::Trade3D)->value, 0);
    EXPECT_NE(socialEvent(events, SocialEventKind::Party43), nullptr);
    EXPECT_EQ(heroState().items.at(kNpcBag), potion) << "the offered potion is back in the bag";
    EXPECT_TRUE(world->npcs.trades.empty());
    EXPECT_TRUE(world->npcs.parties.empty());
}

TEST_F(NpcFixture, aNumberEntryOfAnUnknownModeClosesThePlayer)
{
    talk(rules::kVaultKeeper);
    world->receive(kNpcHeroId, buildNumberEntry(7, 0, "").bytes, now);
    EXPECT_TRUE(world->player(kNpcHeroId)->closed);
}

// Texts the client shows on its own for one case, each worded as what happened there: no wait for a full bag, no
// request to choose where a code is only typed, no character where a vault entry was refused, no join where a
// member was removed.
TEST(DemoTextsTest, aTextTheClientShowsForOneCaseSaysWhatHappenedThere)
{
    const std::vector<std::string> texts = demodata::demoTexts();
    struct Case
    {
        int id;
        const char* when;
        const char* says;
        const char* never;
    };
    const Case cases[] = {
        {375, "a pick-up the bag has no room for", "no room", "Wait"},
        {442, "four equal digits typed for the vault's code, a new one or the one that opens it", "equal digits",
         "Choose"},
        {401, "a vault entry refused, or a deletion refused with an answer of its own", "could not be done",
         "character"},
        {511, "a guild member's removal refused", "could not be removed", "join"},
        {512, "a guild member removed", "was removed", "join"},
    };
    for (const Case& c : cases)
    {
        const std::string& text = texts[static_cast<std::size_t>(c.id)];
        EXPECT_NE(text.find(c.says), std::string::npos) << c.id << " for " << c.when << ": " << text;
        EXPECT_EQ(text.find(c.never), std::string::npos) << c.id << " for " << c.when << ": " << text;
    }
}

// The town's NPCs are named for what they do: a player looking for the vault, the shop or the mix reads it above
// the NPC's head.
TEST(DemoTextsTest, eachTownNpcIsNamedForWhatItDoes)
{
    const std::vector<NpcName> names = demodata::demoNpcNames();
    const auto nameOf = [&](int type)
    {
        const auto found = std::find_if(names.begin(), names.end(), [&](const NpcName& n) { return n.type == type; });
        return found != names.end() ? found->name : std::string();
    };
    const std::pair<std::uint8_t, const char*> cases[] = {
        {rules::kMerchant, "Smith"},   {rules::kVaultKeeper, "Vault"},  {rules::kAlchemist, "Alchemist"},
        {rules::kQuestGiver, "Elder"}, {rules::kHerald, "Herald"},      {rules::kArcher, "Archer"},
        {rules::kGatekeeper, "Gate"},  {rules::kGuildMaster, "Master"},
    };
    for (const auto& [type, word] : cases)
    {
        EXPECT_NE(nameOf(type).find(word), std::string::npos) << int{type} << ": " << nameOf(type);
    }
}

// The quest dialog's money row means one thing for every quest: what the quest asks, which the servers take as it
// begins (nothing for the tale, whose row reads 0; the kill quest shows none). What a quest pays, the texts its dialog
// shows say, and the servers pay that. The client's own quest log reads the demo's quest files and the servers'
// quest messages, as the world scene feeds it.
TEST_F(NpcFixture, eachQuestsMoneyRowIsWhatItTakesAndItsTextsSayWhatItPays)
{
    std::optional<std::vector<QuestDefinition>> quests = parseQuestFile(testkit::questFile(demodata::demoQuests()));
    std::optional<std::vector<QuestDialogEntry>> dialogs =
        parseQuestDialogs(testkit::dialogFile(demodata::demoDialogs()));
    ASSERT_TRUE(quests && dialogs);
    QuestLog log;
    log.setTables(std::move(*quests), std::move(*dialogs));
    const QuestKillTable kills = demodata::demoQuestKills();
    QuestProgress progress;
    log.attachKillTables(&kills, &progress);
    const auto questHero = [&]
    {
        QuestHero h;
        h.level = static_cast<int>(heroState().values.level);
        h.money = heroState().money;
        h.itemsAtLevel = [&](int type, int level)
        {
            return static_cast<int>(std::count_if(heroState().items.begin(), heroState().items.end(),
                                                  [&](const auto& slot) {
                                                      return slot.first >= kNpcBag &&
                                                             rules::itemType(slot.second) == type &&
                                                             rules::itemLevel(slot.second) == level;
                                                  }));
        };
        return h;
    };
    const auto hear = [&](const std::vector<SessionEvent>& events)
    {
        for (const SessionEvent& e : events)
        {
            if (e.kind == Kind::QuestStates)
            {
                log.setStates(e.questStates, decodeClassByte(test::worldCharacter("Hero").classByte));
            }
            else if (e.kind == Kind::QuestProgressList)
            {
                progress.assign(e.questProgress);
            }
            else if (e.kind == Kind::QuestKillCount)
            {
                progress.setKillCount(e.questKill);
            }
            else if (e.kind == Kind::QuestStateChange)
            {
                log.setQuestState(e.questStateChange[0], e.questStateChange[1]);
                log.openDialog(questHero(), "Close");
            }
        }
    };
    const auto stateOf = [&](std::uint8_t quest)
    { return (dealingsOf(*world, heroState()).questStates[quest / 4] >> (2 * (quest % 4))) & 3; };
    hear(send(questStateRequest()));

    struct Case
    {
        std::uint8_t quest;
        std::uint32_t coins;      // what the servers pay
        std::uint32_t experience; //
        // What the hero does between taking the quest and the answer that finishes it.
        std::function<std::vector<SessionEvent>(NpcFixture&)> doTheQuest;
    };
    const Case cases[] = {
        {rules::kKillQuest, 0, rules::kKillQuestExperience,
         [](NpcFixture& f)
         {
             Monster& monster = *f.world->monster(rules::kFirstMonsterId);
             f.stand({monster.cell.x - 1, monster.cell.y});
             monster.life = 1;
             return f.send(buildAttackHit(monster.id, 3));
         }},
        {rules::kTalkQuest, rules::kTalkQuestReward, 0, nullptr},
        {rules::kItemQuest, rules::kItemQuestReward, 0,
         [](NpcFixture& f)
         {
             f.give(kNpcBag + 20, item(rules::kShortSword, 0, 20));
             return std::vector<SessionEvent>{};
         }},
    };
    // The money row's label: what the quest asks, not what it pays.
    EXPECT_EQ(demodata::demoTexts().at(198), "Price");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int{c.quest});
        hear(talk(rules::kQuestGiver));
        ASSERT_EQ(log.currentQuestNumber(), c.quest);
        ASSERT_EQ(log.questState(), rules::kQuestNotBegun) << "the offer, under which the money row stands";
        // The offer's own text names what the quest pays (not only the text that comes with the reward).
        std::string offer;
        for (const std::string& line : log.textLines())
        {
            offer += line + "\n";
        }
        const std::string pays =
            c.coins != 0 ? std::to_string(c.coins) + " coins" : std::to_string(c.experience) + " experience";
        EXPECT_NE(offer.find(pays), std::string::npos) << offer;
        // The money row as the quest dialog draws it: a kill quest's only when it asks for money.
        const std::int64_t asked = !log.isKillQuest() || log.requiredMoney() > 0 ? log.requiredMoney() : 0;
        const auto answer = [&]
        {
            const bool wasBegun = stateOf(c.quest) != rules::kQuestNotBegun;
            const std::int64_t money = heroState().money;
            const std::uint32_t experience = heroState().values.experience;
            EXPECT_EQ(log.answerState(0, questHero(), "Close"), kQuestAnswerAccept);
            hear(send(questAnswerRequest(c.quest, 1)));
            const bool begins = !wasBegun && stateOf(c.quest) != rules::kQuestNotBegun;
            const bool finishes = stateOf(c.quest) == rules::kQuestDone;
            EXPECT_EQ(heroState().money - money, (finishes ? std::int64_t{c.coins} : 0) - (begins ? asked : 0))
                << "the quest takes what its money row showed as it begins, and pays as it finishes";
            EXPECT_EQ(heroState().values.experience - experience, finishes ? c.experience : 0);
        };
        answer();
        if (c.doTheQuest)
        {
            hear(c.doTheQuest(*this));
            hear(talk(rules::kQuestGiver));
            answer();
        }
        EXPECT_EQ(stateOf(c.quest), rules::kQuestDone);
    }
}

// The hero's money has one name wherever the demo's data shows it: coins, as the chat and the servers' lines say it
// ("1000 coins"). The money item on the ground, the bag's and the vault's money rows, the shop's and the quests'
// prices and the quest texts all read it; no text calls it anything else.
TEST(DemoTextsTest, theMoneyIsCalledCoinsWhereverTheDataNamesIt)
{
    std::vector<std::pair<std::string, std::string>> shown;
    const std::vector<std::string> texts = demodata::demoTexts();
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        shown.emplace_back("text " + std::to_string(i), texts[i]);
    }
    const std::vector<ItemDefinition> items = demodata::demoItems();
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        shown.emplace_back("item " + std::to_string(i), items[i].name);
    }
    for (const QuestDialogEntry& dialog : demodata::demoDialogs())
    {
        shown.emplace_back("dialog", dialog.text);
        for (const std::string& answer : dialog.answers)
        {
            shown.emplace_back("answer", answer);
        }
    }
    const QuestKillTable kills = demodata::demoQuestKills();
    for (const std::string& name : kills.names)
    {
        shown.emplace_back("kill quest text", name);
    }
    for (const QuestKillEntry& entry : kills.entries)
    {
        for (const std::string& text : entry.texts)
        {
            shown.emplace_back("kill quest " + entry.name, text);
        }
    }
    for (const auto& [where, text] : shown)
    {
        EXPECT_EQ(text.find("Zen"), std::string::npos) << where << ": " << text;
    }
    EXPECT_EQ(items[14 * 32 + 15].name, "Coins");
    EXPECT_EQ(texts[224], "Coins") << "the bag's and the vault's money rows";
}

} // namespace
} // namespace zq
