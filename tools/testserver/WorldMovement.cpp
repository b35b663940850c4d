// The world's movement requests: walks and positions, actions, gates and the teleport skill, the move to a
// map by name, the map-ready notice, the keep-alive, the saved options and the stat points.
#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldRequests.hpp"

#include <algorithm>
#include <array>

namespace zq::testserver
{

namespace
{

// The cell steps of the direction codes 0-7.
constexpr std::array<Cell, 8> kSteps{{{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};
// How far the teleport skill may take the hero, in cells.
constexpr int kTeleportReach = 8;

// Whether the client may have the hero on a cell: near where the server has it, or along its last walk.
bool reachable(const HeroState& hero, Cell c)
{
    if (cellDistance(c, hero.cell) <= rules::kWalkSlack)
    {
        return true;
    }
    return std::any_of(hero.path.begin(), hero.path.end(),
                       [&](Cell on) { return cellDistance(c, on) <= rules::kWalkSlack; });
}

// Puts the hero back where the server has it.
void refuseWalk(GameWorld& world, WorldPlayer& player)
{
    const Cell c = player.hero->cell;
    world.send(player, positionFrame(player.id, static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y)));
}

// The hero moves to a cell that others see it walk to.
void moveHero(GameWorld& world, WorldPlayer& player, Cell to, std::uint8_t direction)
{
    HeroState& hero = *player.hero;
    hero.cell = to;
    hero.direction = direction;
    world.toViewers(player.id,
                    walkFrame(player.id, static_cast<std::uint8_t>(to.x), static_cast<std::uint8_t>(to.y), direction));
    world.refreshViews(hero.map);
}

Handled walk(GameWorld& world, WorldPlayer& player, const Request& request)
{
    const int steps = request.u8(5) & 0x0F;
    const auto finalDirection = static_cast<std::uint8_t>(request.u8(5) >> 4 & 7);
    if (request.size() < 6 + static_cast<std::size_t>((steps + 1) / 2))
    {
        return Handled::Malformed;
    }
    HeroState& hero = *player.hero;
    const Cell first{request.u8(3), request.u8(4)};
    if (hero.dead || (steps == 0 && first == Cell{0, 0} && request.u8(5) == 0))
    {
        return Handled::Done;
    }
    const WorldMap* map = world.map(hero.map);
    std::vector<Cell> path{first};
    bool walkable = map != nullptr && map->walkable(first) && reachable(hero, first);
    for (int k = 0; k < steps && walkable; ++k)
    {
        const std::uint8_t packed = request.u8(6 + static_cast<std::size_t>(k / 2));
        const Cell d = kSteps[static_cast<std::size_t>((k % 2 == 0 ? packed >> 4 : packed) & 7)];
        path.push_back({path.back().x + d.x, path.back().y + d.y});
        walkable = map->walkable(path.back());
    }
    if (!walkable)
    {
        refuseWalk(world, player);
        return Handled::Done;
    }
    hero.path = path;
    moveHero(world, player, path.back(), finalDirection);
    // A walk that ends at a monster is the client's way to an attack: the monster waits for the blow.
    holdMonstersAt(world, hero.map, path.back());
    return Handled::Done;
}

Handled cell(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroState& hero = *player.hero;
    const Cell to{request.u8(3), request.u8(4)};
    const WorldMap* map = world.map(hero.map);
    if (hero.dead)
    {
        return Handled::Done;
    }
    if (map == nullptr || !map->walkable(to) || !reachable(hero, to))
    {
        refuseWalk(world, player);
        return Handled::Done;
    }
    hero.cell = to;
    hero.path = {to};
    world.toViewers(player.id,
                    positionFrame(player.id, static_cast<std::uint8_t>(to.x), static_cast<std::uint8_t>(to.y)));
    world.refreshViews(hero.map);
    return Handled::Done;
}

Handled action(GameWorld& world, WorldPlayer& player, const Request& request)
{
    player.hero->direction = static_cast<std::uint8_t>(request.u8(3) & 7);
    world.toViewers(player.id, actionFrame(player.id, request.u8(3), request.u8(4)));
    return Handled::Done;
}

Handled teleport(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroState& hero = *player.hero;
    const std::uint8_t number = request.u8(3);
    const WorldMap* map = world.map(hero.map);
    if (number != 0)
    {
        // A gate: the hero must stand in it (a cell of slack for the last step) with the level it asks. The
        // client asks as its hero steps in, which may be on the way of a walk the server already has it at the
        // end of: a cell of that walk counts too.
        const rules::Gate* g = rules::gate(number);
        const auto inGate = [g](Cell c)
        { return c.x >= g->x1 - 1 && c.x <= g->x2 + 1 && c.y >= g->y1 - 1 && c.y <= g->y2 + 1; };
        const bool entered = g != nullptr && g->map == hero.map &&
                             (inGate(hero.cell) || std::any_of(hero.path.begin(), hero.path.end(), inGate));
        if (!hero.dead && entered && hero.values.level >= g->minLevel && world.map(g->toMap) != nullptr)
        {
            warpHero(world, player, g->toMap, {g->toX, g->toY}, g->toDirection);
            return Handled::Done;
        }
        // Refused: the client holds its hero still until a change of place answers its gate, so the answer is
        // one, onto the cell where the hero stands.
        world.send(player, warpFrame(true, hero.map, static_cast<std::uint8_t>(hero.cell.x),
                                     static_cast<std::uint8_t>(hero.cell.y), hero.direction));
        world.placeHero(player, hero.map, hero.cell, hero.direction);
        return Handled::Done;
    }
    else
    {
        const Cell to{request.u8(4), request.u8(5)};
        if (!hero.dead && map != nullptr && map->walkable(to) && cellDistance(to, hero.cell) <= kTeleportReach)
        {
            warpHero(world, player, hero.map, to, hero.direction);
            return Handled::Done;
        }
    }
    // Refused: the answer without a map change, on the hero's own cell, so that the client stops waiting.
    warpHero(world, player, hero.map, hero.cell, hero.direction);
    return Handled::Done;
}

Handled moveRequest(GameWorld& world, WorldPlayer& player, const Request& request)
{
    if (!player.hero->dead && !moveToMap(world, player, request.text(3, 10)))
    {
        world.log("game: no map named " + request.text(3, 10));
    }
    return Handled::Done;
}

Handled nothing(GameWorld&, WorldPlayer&, const Request&)
{
    return Handled::Done;
}

Handled saveOptions(GameWorld&, WorldPlayer& player, const Request& request)
{
    for (std::size_t i = 0; i < player.hero->optionBlock.size(); ++i)
    {
        player.hero->optionBlock[i] = request.u8(4 + i);
    }
    return Handled::Done;
}

Handled addStat(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroValues& v = player.hero->values;
    const std::uint8_t stat = request.u8(4);
    if (stat > 3 || v.freePoints == 0)
    {
        world.send(player, addStatFrame(std::nullopt, v));
        return Handled::Done;
    }
    --v.freePoints;
    ++v.stats[stat];
    if (stat == 2)
    {
        v.maxLife += rules::kLifePerVitality;
    }
    else if (stat == 3)
    {
        v.maxMana += rules::kManaPerEnergy;
    }
    world.send(player, addStatFrame(stat, v));
    // The character window's damage, speeds, life and mana follow the stats: their values come again.
    world.send(player, heroSpeedsFrame(v, combatOf(*player.hero)));
    return Handled::Done;
}

} // namespace

void addMovementRequests(RequestTable& table)
{
    table.push_back({0x10, std::nullopt, 6, 13, walk});
    table.push_back({0x11, std::nullopt, 5, 5, cell});
    table.push_back({0x18, std::nullopt, 5, 5, action});
    table.push_back({0x1C, std::nullopt, 6, 6, teleport});
    table.push_back({0x99, std::nullopt, 13, 13, moveRequest});
    table.push_back({0x0E, std::nullopt, 3, 64, nothing});
    table.push_back({0xF3, 0x12, 4, 4, nothing});
    table.push_back({0xF3, 0x30, 19, 19, saveOptions});
    table.push_back({0xF3, 0x06, 5, 5, addStat});
}

} // namespace zq::testserver
