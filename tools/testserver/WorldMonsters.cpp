// The world's timed behaviour: monsters, the dead coming back, regeneration, items that lie too long.
#include "tools/testserver/WorldActions.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace zq::testserver
{

namespace
{

// A monster gives up a hero that goes this much further than it sees.
constexpr int kLeash = 4;

// Dead monsters do not block a cell, but a dead hero still does. A monster's own cell counts as
// occupied by itself, so a search for a free neighbour never yields the cell it stands on.
bool occupied(GameWorld& world, std::uint8_t map, Cell cell)
{
    for (const Monster& m : world.monsters)
    {
        if (!m.dead && m.map == map && m.cell == cell)
        {
            return true;
        }
    }
    for (const auto& [id, p] : world.players)
    {
        if (p.hero->map == map && p.hero->cell == cell)
        {
            return true;
        }
    }
    return false;
}

// Monsters keep to walkable cells outside the safe zone, one to a cell.
bool mayStand(GameWorld& world, const Monster& m, Cell cell)
{
    const WorldMap* map = world.map(m.map);
    return map != nullptr && map->walkable(cell) && !map->safe(cell) && !occupied(world, m.map, cell);
}

// Moves without checking the cell: chase and roam pass only cells that mayStand accepted. The
// direction must be taken before the cell is overwritten, and the views are refreshed after it, so
// that they are worked out from the new place.
void step(GameWorld& world, Monster& m, Cell to)
{
    m.direction = directionTowards(m.cell, to);
    m.cell = to;
    world.toViewers(m.id,
                    walkFrame(m.id, static_cast<std::uint8_t>(to.x), static_cast<std::uint8_t>(to.y), m.direction));
    world.refreshViews(m.map);
}

// Whether a hero is one a monster may go for: alive, on its map, outside the safe zone, within `range`.
bool huntable(GameWorld& world, const Monster& m, const WorldPlayer& p, int range)
{
    const HeroState& h = *p.hero;
    const WorldMap* map = world.map(m.map);
    // The map is tested for null before safe() is called on it; the order of the conditions
    // matters.
    return !h.dead && h.map == m.map && map != nullptr && !map->safe(h.cell) && cellDistance(h.cell, m.cell) <= range;
}

// Strikes a hero within one cell, or else takes at most one step towards it. Blows and steps have
// separate timers, so a monster in reach stands still between blows.
void chase(GameWorld& world, Monster& m, WorldPlayer& target)
{
    const Cell goal = target.hero->cell;
    if (cellDistance(m.cell, goal) <= 1)
    {
        if (world.now() >= m.nextAttack)
        {
            m.nextAttack = world.now() + m.kind->attackMs;
            strikeHero(world, m, target);
        }
        return;
    }
    if (world.now() < m.nextMove)
    {
        return;
    }
    // Set before the search, so a monster with no way forward also waits a full step before it
    // looks again.
    m.nextMove = world.now() + m.kind->stepMs;
    std::optional<Cell> best;
    for (int dy = -1; dy <= 1; ++dy)
    {
        for (int dx = -1; dx <= 1; ++dx)
        {
            const Cell c{m.cell.x + dx, m.cell.y + dy};
            // Strictly nearer wins, so of equally near cells the first one scanned is kept, from
            // the lowest y and then the lowest x.
            if ((dx != 0 || dy != 0) && mayStand(world, m, c) &&
                (!best || cellDistance(c, goal) < cellDistance(*best, goal)))
            {
                best = c;
            }
        }
    }
    // The step must bring it nearer than it is now. At distance 5 with only cells at 5 or more
    // free, it waits instead of walking around the obstacle.
    if (best && cellDistance(*best, goal) < cellDistance(m.cell, goal))
    {
        // Before the first blow after closing in, a moment to turn.
        m.nextAttack = std::max(m.nextAttack, world.now() + m.kind->stepMs);
        step(world, m, *best);
    }
}

// One random step within the monster's ground once its pause is over. A roam of 0 keeps it in
// place, and a recent blow nearby holds it through calmUntil.
void roam(GameWorld& world, Monster& m)
{
    if (m.kind->roam <= 0 || world.now() < m.nextMove || world.now() < m.calmUntil)
    {
        return;
    }
    std::uniform_int_distribution<std::uint64_t> pause(rules::kRoamPauseMinMs, rules::kRoamPauseMaxMs);
    m.nextMove = world.now() + pause(world.random());
    // One of the neighbouring cells it may stand on within its ground, so that every pause ends in a step.
    std::vector<Cell> choices;
    for (int dy = -1; dy <= 1; ++dy)
    {
        for (int dx = -1; dx <= 1; ++dx)
        {
            const Cell c{m.cell.x + dx, m.cell.y + dy};
            if (!(c == m.cell) && cellDistance(c, m.spawn) <= m.kind->roam && mayStand(world, m, c))
            {
                choices.push_back(c);
            }
        }
    }
    // With no choice, size() - 1 would wrap around to a huge index, so the empty case must be left
    // out.
    if (!choices.empty())
    {
        std::uniform_int_distribution<std::size_t> pick(0, choices.size() - 1);
        step(world, m, choices[pick(world.random())]);
    }
}

} // namespace

// Stops the monsters on the cell and next to it from wandering for a while. Only roam is held
// back, since chase does not look at calmUntil. Taking the later time keeps a longer hold from
// being shortened.
void holdMonstersAt(GameWorld& world, std::uint8_t map, Cell cell)
{
    for (Monster& m : world.monsters)
    {
        if (!m.dead && !m.kind->npc && m.map == map && cellDistance(m.cell, cell) <= 1)
        {
            m.calmUntil = std::max(m.calmUntil, world.now() + rules::kCalmAfterBlowMs);
        }
    }
}

// One pass over the monsters: the dead wait for their return, the living first settle whom they
// are after and then act on it. The timers inside the monsters set the pace, so how often this is
// called only decides how promptly they are noticed.
void monstersStep(GameWorld& world)
{
    for (Monster& m : world.monsters)
    {
        if (m.kind->npc)
        {
            continue;
        }
        if (m.dead)
        {
            // The return is tested before the corpse's end, so if both times have passed the
            // monster comes straight back. It acts from the next pass on.
            if (world.now() >= m.respawnAt)
            {
                m.dead = false;
                m.life = m.kind->life;
                m.cell = m.spawn;
                m.justSpawned = true;
                m.nextMove = world.now() + m.kind->stepMs;
                world.refreshViews(m.map);
            }
            else if (!m.corpseGone && world.now() >= m.corpseUntil)
            {
                // The flag makes the views refresh once for the vanished corpse, not on every pass
                // until the return.
                m.corpseGone = true;
                world.refreshViews(m.map);
            }
            continue;
        }
        // The target is kept as an id and looked up again on each pass, so no pointer to a player
        // is held between passes.
        WorldPlayer* target = m.target ? world.player(*m.target) : nullptr;
        // The wider range keeps a hero at the edge of sight from being dropped and found over and
        // over: with a sight of 5 it is noticed at 5 and lost beyond 9.
        if (target != nullptr && !huntable(world, m, *target, m.kind->sight + kLeash))
        {
            target = nullptr;
        }
        // A new target is sought only when none is left, so a monster does not switch to a hero
        // that comes nearer. With a sight of 0 it never seeks one itself.
        if (target == nullptr && m.kind->sight > 0)
        {
            for (auto& [id, p] : world.players)
            {
                if (huntable(world, m, p, m.kind->sight) &&
                    (target == nullptr ||
                     cellDistance(p.hero->cell, m.cell) < cellDistance(target->hero->cell, m.cell)))
                {
                    // The loop binds by reference, so this address is the player's own entry and
                    // outlives the loop.
                    target = &p;
                }
            }
        }
        // Written back on every pass, which also forgets a hero that got away.
        m.target = target != nullptr ? std::optional<std::uint16_t>(target->id) : std::nullopt;
        if (target == nullptr)
        {
            roam(world, m);
        }
        else if (m.kind->sight > 0)
        {
            chase(world, m, *target);
        }
        // One that only strikes back stands where the fight is until the hero that struck it goes away.
    }
}

// Brings dead heroes back to town when their time has come and refills mana and AG of the living
// at intervals. Life is not refilled here; it returns in full only with the respawn.
void heroesStep(GameWorld& world)
{
    for (auto& [id, p] : world.players)
    {
        HeroState& hero = *p.hero;
        HeroValues& v = hero.values;
        if (hero.dead)
        {
            if (world.now() < hero.respawnAt)
            {
                continue;
            }
            hero.dead = false;
            v.life = v.maxLife;
            v.mana = v.maxMana;
            v.ag = v.maxAg;
            // Starts a new interval, so that the time spent dead does not count towards the first
            // refill.
            hero.lastRegeneration = world.now();
            world.send(p, respawnFrame(rules::kTownX, rules::kTownY, rules::kTownMap, rules::kTownDirection, hero.money,
                                       v.life, v.mana, v.ag));
            // Compared before placeHero is given the town's map, because afterwards the old map
            // could no longer be told.
            const bool mapChange = hero.map != rules::kTownMap;
            world.placeHero(p, rules::kTownMap, {rules::kTownX, rules::kTownY}, rules::kTownDirection);
            if (mapChange)
            {
                sendWeather(world, p);
            }
            world.log("game: " + hero.name + " lives again in town");
            continue;
        }
        if (world.now() - hero.lastRegeneration < rules::kRegenerationMs)
        {
            continue;
        }
        // Restarted even when nothing is missing, and from the present time: several missed
        // intervals give one refill, not several.
        hero.lastRegeneration = world.now();
        if (v.mana < v.maxMana || v.ag < v.maxAg)
        {
            // Capped at the maximum, so 19 of 20 becomes 20 whatever the refill is.
            v.mana = std::min(v.maxMana, v.mana + rules::kManaPerRegeneration);
            v.ag = std::min(v.maxAg, v.ag + rules::kAgPerRegeneration);
            world.send(p, manaFrame(false, v.mana, v.ag));
        }
    }
}

void groundStep(GameWorld& world)
{
    // Ids are gathered first and removed afterwards, so that the list is not changed while the
    // loop walks it.
    std::vector<std::uint16_t> expired;
    for (const GroundItem& g : world.groundItems)
    {
        if (world.now() >= g.vanishAt)
        {
            expired.push_back(g.id);
        }
    }
    for (const std::uint16_t id : expired)
    {
        world.removeGroundItem(id);
    }
}

} // namespace zq::testserver
