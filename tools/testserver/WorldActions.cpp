// What the areas of the world share: blows and their outcomes, experience and levels, warps, the bag.
#include "tools/testserver/WorldActions.hpp"

#include "tools/testserver/WorldItemBoxes.hpp"
#include "tools/testserver/WorldNpcs.hpp"

#include <algorithm>
#include <cctype>

namespace zq::testserver
{

namespace
{

// The grid helpers below turn a slot into a cell with this width, so slot numbers are tied to it:
// changing it moves the items already stored.
constexpr int kBagColumns = 8;

std::string lowered(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for a negative char, which
    // a byte above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// A blow ends in one of two ways: the monster lives, shows the hit and may strike back, or it dies
// and the death, reward and drop follow in that order. Damage is expected to be zero or more.
void damageMonster(GameWorld& world, WorldPlayer& attacker, Monster& monster, std::int32_t damage)
{
    // A dead monster takes no further blow, so one death cannot pay its reward or drop twice.
    if (monster.dead || monster.kind->npc)
    {
        return;
    }
    monster.life = std::max(0, monster.life - damage);
    const auto dealt = static_cast<std::uint32_t>(damage);
    if (monster.life > 0)
    {
        HitValues hit;
        hit.target = monster.id;
        // This field is held between 1 and 4095: a blow of 5000 goes out as 4095 and one of 0 as
        // 1, while hit.damage keeps the full figure.
        hit.value12 = static_cast<std::uint16_t>(std::clamp(damage, 1, 0xFFF));
        hit.remainingLife = static_cast<std::uint32_t>(monster.life);
        hit.damage = dealt;
        world.toViewers(monster.id, hitFrame(hit));
        // Each blow it survives restarts this period from the current time.
        monster.calmUntil = world.now() + rules::kCalmAfterBlowMs;
        // It turns on whoever struck it first, and stands to fight that hero.
        const bool turns = !monster.target;
        if (turns)
        {
            monster.target = attacker.id;
        }
        if (monster.kind->sight == 0)
        {
            // One that only strikes back answers the first blow and every other one after it, when beside the
            // hero: paced by the hero's blows, not by the clock.
            if (monster.blowsTaken++ % 2 == 0 && cellDistance(monster.cell, attacker.hero->cell) <= 1)
            {
                strikeHero(world, monster, attacker);
            }
            return;
        }
        // The blow that starts a fight it answers at once when it can; after that it keeps its own pace, however
        // fast the hero strikes.
        if (turns)
        {
            // The minimum can only bring the next attack forward to now; one that is already due
            // keeps its time.
            monster.nextAttack = std::min(monster.nextAttack, world.now());
        }
        return;
    }
    monster.dead = true;
    monster.target.reset();
    // With the target and the count cleared, the monster starts its next life with no foe and
    // answers the first blow again.
    monster.blowsTaken = 0;
    // Both times run from the death, so the respawn delay includes the time the corpse lies there.
    monster.corpseUntil = world.now() + rules::kCorpseMs;
    monster.corpseGone = false;
    monster.respawnAt = world.now() + monster.kind->respawnMs;
    // The killer's reward shows the killing blow and starts the death; the others see the blow and the death.
    HitValues hit;
    hit.target = monster.id;
    hit.value12 = static_cast<std::uint16_t>(std::clamp(damage, 1, 0xFFF));
    hit.damage = dealt;
    for (auto& [id, p] : world.players)
    {
        if (&p != &attacker && p.charactersInView.count(monster.id) != 0)
        {
            world.send(p, hitFrame(hit));
            world.send(p, deathFrame(monster.id, attacker.id));
        }
    }
    giveExperience(world, attacker, rules::killExperience(*monster.kind), monster.id,
                   static_cast<std::uint16_t>(std::min(damage, 0xFFFF)));
    countKill(world, attacker, monster);
    // The running kill count picks the drop and goes up afterwards, so the world's kills are
    // numbered from its starting value without gaps, whoever makes them.
    const rules::Drop drop = rules::dropOf(world.kills++);
    world.dropOnGround(monster.map, monster.cell, drop.item, drop.money);
}

void strikeHero(GameWorld& world, Monster& monster, WorldPlayer& target)
{
    // The new direction is stored first because the action frame sent next carries it.
    monster.direction = directionTowards(monster.cell, target.hero->cell);
    world.toViewers(monster.id, actionFrame(monster.id, monster.direction, rules::kMonsterAttackAction));
    damageHero(world, monster, target,
               rules::monsterDamage(*monster.kind, rules::wornDefence(equipmentOf(*target.hero))));
}

void damageHero(GameWorld& world, Monster& monster, WorldPlayer& target, std::int32_t damage)
{
    HeroState& hero = *target.hero;
    // Once the hero is dead, further blows change nothing, so the respawn time set by the first
    // fatal one is not pushed back.
    if (hero.dead)
    {
        return;
    }
    HeroValues& v = hero.values;
    // Life is unsigned, so it is compared before subtracting: 30 life against 50 damage gives 0
    // instead of wrapping round to a huge number.
    v.life = v.life > static_cast<std::uint32_t>(damage) ? v.life - static_cast<std::uint32_t>(damage) : 0;
    HitValues hit;
    hit.target = target.id;
    // Only a heavy blow makes the hero flinch: a flinch holds the hero's own attack back.
    hit.hitFlag = damage >= rules::kFlinchDamage;
    hit.value12 = static_cast<std::uint16_t>(std::clamp(damage, 1, 0xFFF));
    hit.remainingLife = v.life;
    hit.damage = static_cast<std::uint32_t>(damage);
    world.toViewers(target.id, hitFrame(hit), &target);
    if (v.life > 0)
    {
        return;
    }
    hero.dead = true;
    hero.respawnAt = world.now() + rules::kHeroRespawnMs;
    world.toViewers(target.id, deathFrame(target.id, monster.id), &target);
    // Every monster that was after this hero lets go, not only the one that struck, so none keeps
    // a dead hero as its target.
    for (Monster& m : world.monsters)
    {
        if (m.target == target.id)
        {
            m.target.reset();
        }
    }
    world.log("game: " + hero.name + " died, struck by monster " + std::to_string(monster.id));
}

void gainLevel(HeroValues& v)
{
    // The level goes up first because the threshold in the last line is worked out from the new
    // level.
    ++v.level;
    v.freePoints += rules::kPointsPerLevel;
    v.maxLife += rules::kLifePerLevel;
    v.maxMana += rules::kManaPerLevel;
    v.maxAg += rules::kAgPerLevel;
    v.nextExperience = rules::nextExperience(v.level);
}

// Experience is a running total that a level does not reset, and nextExperience is the total at
// which the next level comes.
void giveExperience(GameWorld& world, WorldPlayer& player, std::uint32_t gained, std::uint16_t killed,
                    std::uint16_t damage)
{
    HeroValues& v = player.hero->values;
    v.experience += gained;
    // Sent before the levels are counted, so this frame still carries the old threshold.
    world.send(player, experienceFrame(killed, damage, gained, v.experience, v.nextExperience));
    bool levelled = false;
    // One kill may bring several levels: a total of 300 against thresholds of 100 and then 250
    // runs this twice. It ends only because the threshold grows past the total.
    while (v.experience >= v.nextExperience)
    {
        gainLevel(v);
        levelled = true;
    }
    if (!levelled)
    {
        return;
    }
    // The refill waits until the loop is done, so it uses the final maxima, and the level frame
    // goes out once however many levels were gained.
    v.life = v.maxLife;
    v.mana = v.maxMana;
    v.ag = v.maxAg;
    world.send(player, levelUpFrame(v));
    world.send(player, lifeFrame(false, v.life));
    world.send(player, manaFrame(false, v.mana, v.ag));
    world.log("game: " + player.hero->name + " reached level " + std::to_string(v.level));
}

void sendWeather(GameWorld& world, WorldPlayer& player)
{
    // A map that is not in the list gets no weather frame.
    for (const rules::MapName& m : rules::mapNames())
    {
        if (m.map == player.hero->map)
        {
            world.send(player, weatherFrame(m.weather));
        }
    }
}

void warpHero(GameWorld& world, WorldPlayer& player, std::uint8_t map, Cell cell, std::uint8_t direction)
{
    // Compared before placeHero puts the hero on the new map; afterwards the two would be equal
    // and the weather would not be sent.
    const bool mapChange = map != player.hero->map;
    world.send(player, warpFrame(mapChange, map, static_cast<std::uint8_t>(cell.x), static_cast<std::uint8_t>(cell.y),
                                 direction));
    world.placeHero(player, map, cell, direction);
    if (mapChange)
    {
        sendWeather(world, player);
        world.log("game: " + player.hero->name + " went to map " + std::to_string(map));
    }
}

bool moveToMap(GameWorld& world, WorldPlayer& player, const std::string& name)
{
    const std::string wanted = lowered(name);
    for (const rules::MapName& m : rules::mapNames())
    {
        // Upper and lower case do not matter. A listed map that the world has not loaded is passed
        // over, as if its name were unknown.
        if (lowered(m.name) == wanted && world.map(m.map) != nullptr)
        {
            warpHero(world, player, m.map, {m.x, m.y}, rules::kTownDirection);
            return true;
        }
    }
    return false;
}

std::optional<ItemCode> worn(const HeroState& hero, int slot)
{
    const auto found = hero.items.find(slot);
    return found != hero.items.end() ? std::optional<ItemCode>(found->second) : std::nullopt;
}

std::array<std::optional<ItemCode>, 9> equipmentOf(const HeroState& hero)
{
    std::array<std::optional<ItemCode>, 9> equipment;
    // The array index is the slot number, and an empty slot stays empty. Defence is worked out
    // from these nine slots alone, so bag items, which start at slot 12, add nothing.
    for (std::size_t slot = 0; slot < equipment.size(); ++slot)
    {
        equipment[slot] = worn(hero, static_cast<int>(slot));
    }
    return equipment;
}

HeroCombatValues combatOf(const HeroState& hero)
{
    return rules::heroCombat(hero.values, worn(hero, 0), rules::wornDefence(equipmentOf(hero)));
}

// The slot is the item's top left cell. The item must lie wholly inside the grid and share no cell
// with another item.
bool fitsInGrid(const std::map<int, ItemCode>& items, int first, int rows, int type, int slot,
                std::optional<int> ignoreSlot)
{
    if (slot < first || slot >= first + kBagColumns * rows)
    {
        return false;
    }
    const rules::ItemSize size = rules::itemSize(type);
    // In the bag, which starts at 12, slot 29 is 17 cells in: column 1, row 2.
    const int column = (slot - first) % kBagColumns;
    const int row = (slot - first) / kBagColumns;
    // Without the column check an item would run on into the next row: one 2 wide in column 7
    // needs 9 columns and is refused.
    if (column + size.width > kBagColumns || row + size.height > rows)
    {
        return false;
    }
    for (const auto& [other, code] : items)
    {
        // The item on ignoreSlot counts as absent, so its cells are free and an item can be tried
        // on a place that overlaps its own. Without an ignoreSlot nothing is skipped here.
        if (other < first || other == ignoreSlot)
        {
            continue;
        }
        const rules::ItemSize taken = rules::itemSize(rules::itemType(code));
        const int c = (other - first) % kBagColumns;
        const int r = (other - first) / kBagColumns;
        // Two items are apart when one ends at or before the start of the other, across or down.
        // One 2 wide in column 0 leaves column 2 free, since 0 + 2 <= 2.
        const bool apart =
            c + taken.width <= column || column + size.width <= c || r + taken.height <= row || row + size.height <= r;
        if (!apart)
        {
            return false;
        }
    }
    return true;
}

std::optional<int> gridPlace(const std::map<int, ItemCode>& items, int first, int rows, int type,
                             std::optional<int> ignoreSlot)
{
    // Slots are tried in rising order, so the topmost row wins, then the leftmost column.
    for (int slot = first; slot < first + kBagColumns * rows; ++slot)
    {
        if (fitsInGrid(items, first, rows, type, slot, ignoreSlot))
        {
            return slot;
        }
    }
    return std::nullopt;
}

bool fitsInBag(const HeroState& hero, int type, int slot, std::optional<int> ignoreSlot)
{
    return fitsInGrid(hero.items, kFirstBagSlot, kBagRows, type, slot, ignoreSlot);
}

std::optional<int> bagPlace(const HeroState& hero, int type, std::optional<int> ignoreSlot)
{
    return gridPlace(hero.items, kFirstBagSlot, kBagRows, type, ignoreSlot);
}

} // namespace zq::testserver
