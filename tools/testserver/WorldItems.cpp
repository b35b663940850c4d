// The world's item requests: pick up, drop, move between the bag and the equipment, use.
#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldItemBoxes.hpp"
#include "tools/testserver/WorldNpcs.hpp"
#include "tools/testserver/WorldRequests.hpp"

namespace zq::testserver
{

namespace
{

constexpr std::uint8_t kPickedNothing = 0xFF;
constexpr std::uint8_t kPickedMoney = 0xFE;

// Those who see the hero see what it wears now in the slot, and the hero its new fighting values.
void showEquipment(GameWorld& world, WorldPlayer& player, int slot)
{
    if (slot >= kEquipmentSlots)
    {
        return;
    }
    HeroState& hero = *player.hero;
    hero.appearance = rules::appearanceOf(equipmentOf(hero));
    world.toViewers(player.id, equipmentChangeFrame(player.id, rules::equipmentChange(slot, worn(hero, slot))));
    // The character window's damage and defence follow what the hero wears.
    world.send(player, heroSpeedsFrame(hero.values, combatOf(hero)));
}

// Where an item may go in the equipment: its own slot, or either hand for a one-handed weapon.
bool wearable(int type, int slot)
{
    const std::optional<int> own = rules::equipmentSlot(type);
    return own && (*own == slot || (slot <= 1 && *own == 0 && type / 32 <= 3));
}

Handled pickUp(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroState& hero = *player.hero;
    GroundItem* g = world.groundItem(request.index(3));
    if (g == nullptr || hero.dead || g->map != hero.map || cellDistance(g->cell, hero.cell) > rules::kPickUpReach)
    {
        world.send(player, pickUpFrame(kPickedNothing, {}));
        return Handled::Done;
    }
    if (g->money != 0)
    {
        hero.money += g->money;
        world.send(player, pickUpFrame(kPickedMoney, {static_cast<std::uint8_t>(hero.money >> 24),
                                                      static_cast<std::uint8_t>(hero.money >> 16),
                                                      static_cast<std::uint8_t>(hero.money >> 8),
                                                      static_cast<std::uint8_t>(hero.money)}));
    }
    else
    {
        const std::optional<int> slot = bagPlace(hero, rules::itemType(g->item));
        if (!slot)
        {
            world.send(player, pickUpFrame(kPickedNothing, {}));
            return Handled::Done;
        }
        hero.items[*slot] = g->item;
        world.send(player, pickUpFrame(static_cast<std::uint8_t>(*slot), g->item));
    }
    world.removeGroundItem(g->id);
    return Handled::Done;
}

Handled drop(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroState& hero = *player.hero;
    const Cell to{request.u8(3), request.u8(4)};
    const int slot = request.u8(5);
    const std::optional<ItemCode> item = worn(hero, slot);
    const WorldMap* map = world.map(hero.map);
    if (!item || hero.dead || map == nullptr || !map->walkable(to) || cellDistance(to, hero.cell) > rules::kDropReach)
    {
        world.send(player, dropAnswerFrame(false, static_cast<std::uint8_t>(slot)));
        return Handled::Done;
    }
    hero.items.erase(slot);
    world.send(player, dropAnswerFrame(true, static_cast<std::uint8_t>(slot)));
    showEquipment(world, player, slot);
    world.dropOnGround(hero.map, to, *item, 0);
    return Handled::Done;
}

Handled move(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroState& hero = *player.hero;
    const int from = request.u8(4);
    const ItemCode item = itemAt(request, 5);
    int to = request.u8(10);
    const int type = rules::itemType(item);
    if (request.u8(3) != kInventoryBox || request.u8(9) != kInventoryBox)
    {
        return moveBoxItem(world, player, request);
    }
    const std::optional<ItemCode> held = worn(hero, from);
    if (!held || *held != item)
    {
        world.send(player, itemMovedFrame(kRefused, kNoSlot, item));
        return Handled::Done;
    }
    if (to == kNoSlot)
    {
        // No place found by the client: off the body into the bag, or onto the body from it.
        const std::optional<int> own = rules::equipmentSlot(type);
        if (from < kEquipmentSlots)
        {
            to = bagPlace(hero, type, from).value_or(kNoSlot);
        }
        else if (own && !worn(hero, *own))
        {
            to = *own;
        }
    }
    const bool fits =
        to < kEquipmentSlots ? wearable(type, to) && (to == from || !worn(hero, to)) : fitsInBag(hero, type, to, from);
    if (to == kNoSlot || !fits)
    {
        world.send(player, itemMovedFrame(kRefused, kNoSlot, item));
        return Handled::Done;
    }
    hero.items.erase(from);
    hero.items[to] = item;
    world.send(player, itemMovedFrame(kInventoryBox, static_cast<std::uint8_t>(to), item));
    if (from != to)
    {
        showEquipment(world, player, from);
        showEquipment(world, player, to);
    }
    return Handled::Done;
}

// A Sun Stone the client dropped on an item in the bag (it holds the stone in its hand meanwhile). Refined, the item
// is placed anew at its level, which also empties the hand, and the stone's slot is cleared with the use done.
// Refused, the stone is placed back in its own slot and a notice says why.
void refine(GameWorld& world, WorldPlayer& player, int stoneSlot, int targetSlot)
{
    HeroState& hero = *player.hero;
    const ItemCode stone = hero.items.at(stoneSlot);
    const std::optional<ItemCode> target =
        targetSlot >= kFirstBagSlot && targetSlot != stoneSlot ? worn(hero, targetSlot) : std::nullopt;
    const std::optional<ItemCode> better = target && !hero.dead ? rules::refined(*target) : std::nullopt;
    if (!better)
    {
        world.send(player, itemPlacedFrame(static_cast<std::uint8_t>(stoneSlot), stone));
        world.send(player, itemUseDoneFrame());
        world.send(player, noticeFrame(1, hero.dead ? "A fallen hero refines nothing."
                                          : !target ? "Drop the Sun Stone on an item in the bag."
                                                    : "The Sun Stone refines weapons and armour below +6."));
        return;
    }
    hero.items[targetSlot] = *better;
    hero.items.erase(stoneSlot);
    world.send(player, itemPlacedFrame(static_cast<std::uint8_t>(targetSlot), *better));
    world.send(player, itemDeletedFrame(static_cast<std::uint8_t>(stoneSlot), true));
    world.log("game: " + hero.name + " refines the item in slot " + std::to_string(targetSlot) + " to +" +
              std::to_string(rules::itemLevel(*better)));
}

Handled use(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroState& hero = *player.hero;
    HeroValues& v = hero.values;
    const int slot = request.u8(3);
    const std::optional<ItemCode> item = worn(hero, slot);
    const int type = item ? rules::itemType(*item) : -1;
    if (type == rules::kSunStone)
    {
        refine(world, player, slot, request.u8(4));
        return Handled::Done;
    }
    if (hero.dead || (type != rules::kHealingPotion && type != rules::kManaPotion))
    {
        world.send(player, itemUseDoneFrame());
        return Handled::Done;
    }
    if (type == rules::kHealingPotion)
    {
        v.life = std::min(v.maxLife, v.life + rules::kHealingPotionLife);
        world.send(player, lifeFrame(false, v.life));
    }
    else
    {
        v.mana = std::min(v.maxMana, v.mana + rules::kManaPotionMana);
        world.send(player, manaFrame(false, v.mana, v.ag));
    }
    // A stack's durability byte is its count: one fewer, and none left takes it out of the bag.
    ItemCode& stack = hero.items[slot];
    if (stack[2] > 1)
    {
        --stack[2];
        world.send(player, durabilityFrame(static_cast<std::uint8_t>(slot), stack[2], true));
    }
    else
    {
        hero.items.erase(slot);
        world.send(player, itemDeletedFrame(static_cast<std::uint8_t>(slot), true));
    }
    return Handled::Done;
}

} // namespace

void addItemRequests(RequestTable& table)
{
    table.push_back({0x22, std::nullopt, 5, 5, pickUp});
    table.push_back({0x23, std::nullopt, 6, 6, drop});
    table.push_back({0x24, std::nullopt, 11, 11, move});
    table.push_back({0x26, std::nullopt, 5, 5, use});
}

} // namespace zq::testserver
