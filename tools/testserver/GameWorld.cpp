// The demo game server's world: players, view, dispatch and the tick.
#include "tools/testserver/GameWorld.hpp"

#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldNpcs.hpp"
#include "tools/testserver/WorldRequests.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zq::testserver
{

namespace
{

// Keeps the heroes, connected players, monsters and ground items, and turns changes to them into
// frames queued in player outboxes. A request reaches its handler through receive, tick advances
// the world, and takeOutbox hands the queued frames over. Whatever appears, moves between maps or
// vanishes here ends in refreshViews, where sendView compares what is near a player with the id
// sets of the last view and sends the difference. enter, receive and tick set mNow first, and the
// code below them reads the time from there. Heroes outlive their players: leave drops the player
// and keeps the hero for a later enter.
constexpr int kSide = 256;
constexpr std::uint8_t kWall = 0x04;
constexpr std::uint8_t kNoGround = 0x08;
constexpr std::uint8_t kSafeZone = 0x01;

// True for C1 frames with F1 01, F1 02 or F3 00 to 03. Frames under four bytes are never road
// requests, and the size test must come first because the later ones index up to frame[3].
bool isRoadRequest(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 4 || frame[0] != 0xC1)
    {
        return false;
    }
    return (frame[2] == 0xF1 && (frame[3] == 0x01 || frame[3] == 0x02)) || (frame[2] == 0xF3 && frame[3] <= 0x03);
}

// Sends frames of at most 255 records each.
template <class T, class Build> void inChunks(const std::vector<T>& all, Build build)
{
    // 300 records make two frames, of 255 and 45; an empty list makes none, so callers need not
    // test for it.
    for (std::size_t at = 0; at < all.size(); at += 255)
    {
        build(std::vector<T>(all.begin() + static_cast<std::ptrdiff_t>(at),
                             all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + 255))));
    }
}

// Narrows the hero's values to the frame's field widths. Cells fit a byte because a map side is
// 256; a stat or life above 65535 would wrap, while experience and money are passed on uncast.
WorldHero enterValues(const HeroState& hero)
{
    const HeroValues& v = hero.values;
    WorldHero w;
    w.x = static_cast<std::uint8_t>(hero.cell.x);
    w.y = static_cast<std::uint8_t>(hero.cell.y);
    w.map = hero.map;
    w.direction = hero.direction;
    w.experience = v.experience;
    w.nextExperience = v.nextExperience;
    w.freePoints = static_cast<std::uint16_t>(v.freePoints);
    for (std::size_t i = 0; i < 4; ++i)
    {
        w.stats[i] = static_cast<std::uint16_t>(v.stats[i]);
    }
    w.life = static_cast<std::uint16_t>(v.life);
    w.maxLife = static_cast<std::uint16_t>(v.maxLife);
    w.mana = static_cast<std::uint16_t>(v.mana);
    w.maxMana = static_cast<std::uint16_t>(v.maxMana);
    w.ag = static_cast<std::uint16_t>(v.ag);
    w.maxAg = static_cast<std::uint16_t>(v.maxAg);
    w.money = hero.money;
    return w;
}

} // namespace

// The larger of the two axis distances, so a diagonal step counts as one: (3,4) to (5,9) is 5. A
// view range is therefore a square around the hero.
int cellDistance(Cell a, Cell b)
{
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

std::uint8_t directionTowards(Cell from, Cell to)
{
    // Keeps just the sign of each difference: from (10,10) to (12,7) gives dx 1 and dy -1, index 2
    // and code 2. Equal cells give index 4 and code 0, the same code as the neighbour at (-1,-1),
    // so a caller who cares must compare the cells first.
    const int dx = (to.x > from.x) - (to.x < from.x);
    const int dy = (to.y > from.y) - (to.y < from.y);
    // The codes of the eight neighbours, by (dy + 1) x 3 + (dx + 1).
    static constexpr std::uint8_t kCodes[9] = {0, 1, 2, 7, 0, 3, 6, 5, 4};
    return kCodes[(dy + 1) * 3 + (dx + 1)];
}

bool WorldMap::inside(Cell c) const
{
    // A map whose cell table is not exactly 65536 bytes has no inside at all, which keeps the
    // lookups in walkable and safe within the table.
    return c.x >= 0 && c.y >= 0 && c.x < kSide && c.y < kSide &&
           cells.size() == static_cast<std::size_t>(kSide * kSide);
}

bool WorldMap::walkable(Cell c) const
{
    // Either bit blocks the cell. inside must stay on the left of the &&, since it guards the
    // index.
    return inside(c) && (cells[static_cast<std::size_t>(c.y * kSide + c.x)] & (kWall | kNoGround)) == 0;
}

bool WorldMap::safe(Cell c) const
{
    // Looks at the one bit alone, so a safe cell is not necessarily walkable.
    return inside(c) && (cells[static_cast<std::size_t>(c.y * kSide + c.x)] & kSafeZone) != 0;
}

// Both engines start from the same seed but advance separately, so the number of damage rolls
// drawn does not shift the sequence mRandom gives. The maps must be in place before spawn runs,
// because it skips monsters whose map it cannot find.
GameWorld::GameWorld(WorldSetup setup)
    : maps(std::move(setup.maps)), deleteCode(std::move(setup.deleteCode)), mLog(std::move(setup.log)),
      mRandom(setup.seed), mDamageRandom(setup.seed), mMixRolls(setup.mixRolls.begin(), setup.mixRolls.end())
{
    spawn(rules::monsterSpawns());
}

std::uint32_t GameWorld::damageRoll()
{
    return mDamageRandom();
}

std::uint32_t GameWorld::mixRoll()
{
    constexpr std::uint32_t kRolls = 100;
    // Fixed rolls go first, in order, and leave mRandom untouched: with 0 and 99 queued, two calls
    // return them and the third draws from 0 to 99.
    if (mMixRolls.empty())
    {
        return std::uniform_int_distribution<std::uint32_t>(0, kRolls - 1)(mRandom);
    }
    const std::uint32_t roll = mMixRolls.front();
    mMixRolls.pop_front();
    return roll;
}

void GameWorld::spawn(std::span<const rules::MonsterSpawn> spawns)
{
    // Numbering continues one above the highest monster id in use, so a later call adds monsters
    // without reusing the id of one still listed.
    std::uint16_t id = rules::kFirstMonsterId;
    for (const Monster& m : monsters)
    {
        id = std::max<std::uint16_t>(id, static_cast<std::uint16_t>(m.id + 1));
    }
    std::set<std::uint8_t> placed;
    for (const rules::MonsterSpawn& spawn : spawns)
    {
        const rules::MonsterKind* kind = rules::monsterKind(spawn.type);
        // An unknown kind or an absent map skips the entry before an id is taken, so the ids given
        // out stay consecutive.
        if (kind == nullptr || map(spawn.map) == nullptr)
        {
            continue;
        }
        Monster m;
        m.id = id++;
        m.kind = kind;
        m.map = spawn.map;
        m.spawn = {spawn.x, spawn.y};
        m.cell = m.spawn;
        m.direction = spawn.direction;
        m.life = kind->life;
        monsters.push_back(m);
        placed.insert(spawn.map);
    }
    // Refreshes once per map after all monsters are placed, instead of once per monster. During
    // construction there are no players, so this merely clears the justSpawned marks and the first
    // hero to enter finds the monsters already standing.
    for (std::uint8_t number : placed)
    {
        refreshViews(number);
    }
}

void GameWorld::log(const std::string& line) const
{
    if (mLog)
    {
        mLog(line);
    }
}

// Null when the world has no map of that number; spawn and enter both rely on that.
const WorldMap* GameWorld::map(std::uint8_t number) const
{
    const auto found = std::find_if(maps.begin(), maps.end(), [&](const WorldMap& m) { return m.number == number; });
    return found != maps.end() ? &*found : nullptr;
}

WorldPlayer* GameWorld::player(std::uint16_t id)
{
    const auto found = players.find(id);
    return found != players.end() ? &found->second : nullptr;
}

HeroState* GameWorld::hero(const std::string& name)
{
    const auto found = heroes.find(name);
    return found != heroes.end() ? &found->second : nullptr;
}

Monster* GameWorld::monster(std::uint16_t id)
{
    const auto found = std::find_if(monsters.begin(), monsters.end(), [&](const Monster& m) { return m.id == id; });
    return found != monsters.end() ? &*found : nullptr;
}

WorldPlayer* GameWorld::playerNamed(const std::string& name)
{
    // Searches connected players alone; a hero whose player has left is still found by hero() but
    // not here.
    for (auto& [id, p] : players)
    {
        if (p.hero->name == name)
        {
            return &p;
        }
    }
    return nullptr;
}

GroundItem* GameWorld::groundItem(std::uint16_t id)
{
    const auto found =
        std::find_if(groundItems.begin(), groundItems.end(), [&](const GroundItem& g) { return g.id == id; });
    return found != groundItems.end() ? &*found : nullptr;
}

std::vector<Bytes> GameWorld::takeOutbox(std::uint16_t id)
{
    WorldPlayer* p = player(id);
    // Empties the outbox while returning it, so a frame is handed over once. An unknown id gives
    // an empty list.
    return p != nullptr ? std::exchange(p->outbox, {}) : std::vector<Bytes>{};
}

HeroState& GameWorld::heroFor(const RoadCharacter& character)
{
    // Creates the hero at the first meeting and returns the kept one afterwards; on later calls
    // the level in character is ignored in favour of the hero's own.
    auto [entry, made] = heroes.try_emplace(character.name);
    HeroState& hero = entry->second;
    if (made)
    {
        const rules::StartingHero start = rules::startingHero(character.classByte);
        hero.name = character.name;
        hero.classByte = character.classByte;
        hero.values = start.values;
        hero.map = rules::kTownMap;
        hero.cell = {rules::kTownX, rules::kTownY};
        hero.direction = rules::kTownDirection;
        hero.money = start.money;
        for (const InventoryEntry& item : start.items)
        {
            hero.items[item.slot] = item.item;
        }
        hero.skills = start.skills;
        hero.optionBlock = start.optionBlock;
        // A hero the servers met before comes back at the level they stored for it, with what each level brought.
        while (hero.values.level < character.level)
        {
            gainLevel(hero.values);
        }
        // Lifts experience to at least what nextExperience gives for the level below: a hero
        // brought to level 10 gets no less than nextExperience(9).
        hero.values.experience = std::max(hero.values.experience, rules::nextExperience(hero.values.level - 1u));
        // Filled after the level loop, so that they match the final maxima and not the starting
        // ones.
        hero.values.life = hero.values.maxLife;
        hero.values.mana = hero.values.maxMana;
        hero.values.ag = hero.values.maxAg;
    }
    return hero;
}

WorldPlayer& GameWorld::enter(std::uint16_t id, const RoadCharacter& character, Millis now)
{
    mNow = now;
    // Clears a player already using this id, including monsters that target it, before the id is
    // given to the new one.
    leave(id);
    HeroState& hero = heroFor(character);
    const WorldMap* onMap = map(hero.map);
    // The null test must precede walkable, which is called through the pointer.
    if (hero.dead || onMap == nullptr || !onMap->walkable(hero.cell))
    {
        // Whoever left dead, or on a map or a cell the world no longer has, comes back in town.
        hero.dead = false;
        hero.values.life = hero.values.maxLife;
        hero.map = rules::kTownMap;
        hero.cell = {rules::kTownX, rules::kTownY};
    }
    // Worked out again at entry from the equipment, since sendView copies this look to the other
    // players.
    hero.appearance = rules::appearanceOf(equipmentOf(hero));
    // Restarts the mark at entry, so that one from before an absence is not carried over.
    hero.lastRegeneration = now;

    WorldPlayer& p = players[id];
    p = WorldPlayer{};
    p.id = id;
    p.hero = &hero;
    send(p, enterWorldFrame(enterValues(hero)));
    send(p, heroValuesFrame(hero.values));
    send(p, heroSpeedsFrame(hero.values, combatOf(hero)));
    std::vector<InventoryEntry> items;
    for (const auto& [slot, code] : hero.items)
    {
        items.push_back({static_cast<std::uint8_t>(slot), code});
    }
    send(p, inventoryFrame(items));
    send(p, skillListFrame(hero.skills));
    send(p, optionBlockFrame(hero.optionBlock));
    send(p, noticeFrame(0, "Welcome to the demo world, " + hero.name + "!"));
    sendWeather(*this, p);
    questsOnEntering(*this, p);
    eventsOnEntering(*this, p);
    // Comes after the hero's own frames. The new player's view sets are empty, so all that is near
    // counts as new, and the same pass shows the hero to others on the map.
    refreshViews(hero.map);
    log("game: entered the world as " + hero.name);
    return p;
}

void GameWorld::leave(std::uint16_t id)
{
    const auto found = players.find(id);
    if (found == players.end())
    {
        return;
    }
    // Runs while the player is still listed, so the NPC code can look the id up.
    npcsLeave(*this, id);
    // Copied before the erase, which invalidates found; the refresh afterwards needs the map to
    // tell the others that the hero is gone.
    const std::uint8_t onMap = found->second.hero->map;
    for (Monster& m : monsters)
    {
        if (m.target == id)
        {
            // No monster may keep a target id that no longer names a player, or that a later
            // player could take over.
            m.target.reset();
        }
    }
    players.erase(found);
    refreshViews(onMap);
}

bool GameWorld::handles(std::span<const std::uint8_t> frame)
{
    // Whatever is not a road request counts as the world's, even a truncated frame; receive then
    // sorts out the unknown ones.
    return !isRoadRequest(frame);
}

void GameWorld::receive(std::uint16_t id, std::span<const std::uint8_t> frame, Millis now)
{
    mNow = now;
    WorldPlayer* p = player(id);
    // Once closed is set, further frames of that player are ignored.
    if (p == nullptr || p->closed)
    {
        return;
    }
    const RequestEntry* entry = findRequest(frame);
    if (entry == nullptr)
    {
        // An unknown request is logged and the connection stays open, unlike a malformed one.
        log("game: no answer to " + requestName(frame));
        return;
    }
    // The size limits are inclusive and tested before the handler is called, so a handler can
    // count on them. The player is written to after a Malformed result, so a handler that returns
    // it must leave the player in players.
    if (frame.size() < entry->minSize || frame.size() > entry->maxSize ||
        entry->handle(*this, *p, Request(frame)) == Handled::Malformed)
    {
        p->closed = true;
        log("game: malformed " + requestName(frame) + " (" + std::to_string(frame.size()) +
            " bytes): closing the connection");
    }
}

void GameWorld::tick(Millis now)
{
    // Must precede the steps: views and drops they cause read mNow, for corpses and for the
    // vanishing time.
    mNow = now;
    monstersStep(*this);
    heroesStep(*this);
    groundStep(*this);
    npcsStep(*this);
}

void GameWorld::toViewers(std::uint16_t object, const Bytes& frame, const WorldPlayer* self)
{
    for (auto& [id, p] : players)
    {
        // A player's own id is never in its charactersInView, because sendView skips it; self is
        // how the acting player gets the frame too. With a null self, just those who see the
        // object receive it.
        if (&p == self || p.charactersInView.count(object) != 0)
        {
            p.outbox.push_back(frame);
        }
    }
}

void GameWorld::resetView(WorldPlayer& player)
{
    // Tells the client nothing. The next sendView treats all that is near as new and sends no
    // out-of-view frames for what was forgotten.
    player.charactersInView.clear();
    player.itemsInView.clear();
}

void GameWorld::refreshViews(std::uint8_t onMap)
{
    for (auto& [id, p] : players)
    {
        if (p.hero->map == onMap)
        {
            sendView(p);
        }
    }
    // The marks are cleared after the players on the map were served, so they all see the fresh
    // spawn or drop, and someone who comes near later sees it as already there. Marks on other
    // maps are kept.
    for (Monster& m : monsters)
    {
        m.justSpawned = m.justSpawned && m.map != onMap;
    }
    for (GroundItem& g : groundItems)
    {
        g.justDropped = g.justDropped && g.map != onMap;
    }
}

void GameWorld::sendView(WorldPlayer& p)
{
    const HeroState& hero = *p.hero;
    const auto near = [&](std::uint8_t onMap, Cell c)
    { return onMap == hero.map && cellDistance(c, hero.cell) <= rules::kViewRange; };

    // Monsters and players share this set, so their ids must not overlap. It has to be ordered, as
    // set_difference below needs sorted input.
    std::set<std::uint16_t> characters;
    std::vector<ViewMonster> newMonsters;
    std::vector<ViewPlayer> newPlayers;
    for (const Monster& m : monsters)
    {
        // A dead monster stays in view as a corpse until corpseUntil, and is gone at that very
        // moment.
        const bool shown = !m.dead || mNow < m.corpseUntil;
        if (!shown || !near(m.map, m.cell))
        {
            continue;
        }
        characters.insert(m.id);
        if (p.charactersInView.count(m.id) == 0)
        {
            const auto x = static_cast<std::uint8_t>(m.cell.x);
            const auto y = static_cast<std::uint8_t>(m.cell.y);
            // Position and target are the same cell, so a monster enters the view standing still.
            newMonsters.push_back({m.id, m.justSpawned, m.kind->type, x, y, x, y, m.direction});
        }
    }
    for (const auto& [otherId, other] : players)
    {
        if (otherId == p.id || !near(other.hero->map, other.hero->cell))
        {
            continue;
        }
        characters.insert(otherId);
        if (p.charactersInView.count(otherId) == 0)
        {
            const HeroState& h = *other.hero;
            ViewPlayer v;
            v.id = otherId;
            v.x = v.targetX = static_cast<std::uint8_t>(h.cell.x);
            v.y = v.targetY = static_cast<std::uint8_t>(h.cell.y);
            v.direction = h.direction;
            // The class byte takes the first place and the appearance follows it, so look must
            // hold one byte more than appearance.
            v.look[0] = h.classByte;
            std::copy(h.appearance.begin(), h.appearance.end(), v.look.begin() + 1);
            v.name = h.name;
            newPlayers.push_back(v);
        }
    }
    std::vector<std::uint16_t> gone;
    std::set_difference(p.charactersInView.begin(), p.charactersInView.end(), characters.begin(), characters.end(),
                        std::back_inserter(gone));

    std::set<std::uint16_t> items;
    std::vector<GroundEntry> newItems;
    for (const GroundItem& g : groundItems)
    {
        if (!near(g.map, g.cell))
        {
            continue;
        }
        items.insert(g.id);
        if (p.itemsInView.count(g.id) == 0)
        {
            newItems.push_back({g.id, g.justDropped, static_cast<std::uint8_t>(g.cell.x),
                                static_cast<std::uint8_t>(g.cell.y), g.item, static_cast<std::uint8_t>(g.money)});
        }
    }
    std::vector<std::uint16_t> itemsGone;
    std::set_difference(p.itemsInView.begin(), p.itemsInView.end(), items.begin(), items.end(),
                        std::back_inserter(itemsGone));

    inChunks(gone, [&](const std::vector<std::uint16_t>& ids) { send(p, outOfViewFrame(ids)); });
    inChunks(itemsGone, [&](const std::vector<std::uint16_t>& ids) { send(p, groundItemsGoneFrame(ids)); });
    inChunks(newMonsters, [&](const std::vector<ViewMonster>& list) { send(p, monstersInViewFrame(list)); });
    inChunks(newPlayers, [&](const std::vector<ViewPlayer>& list) { send(p, playersInViewFrame(list)); });
    std::vector<std::uint16_t> newPlayerIds;
    for (const ViewPlayer& v : newPlayers)
    {
        newPlayerIds.push_back(v.id);
    }
    // Follows the players' frames and gets just the newly shown ids, so guilds are not repeated
    // for players already in view.
    showGuildsInView(*this, p, newPlayerIds);
    inChunks(newItems, [&](const std::vector<GroundEntry>& list) { send(p, groundItemsFrame(list)); });
    // Replaced last, since the comparisons above need the previous sets; these are what the next
    // call compares with.
    p.charactersInView = std::move(characters);
    p.itemsInView = std::move(items);
}

void GameWorld::placeHero(WorldPlayer& player, std::uint8_t onMap, Cell cell, std::uint8_t direction)
{
    HeroState& hero = *player.hero;
    const std::uint8_t from = hero.map;
    hero.map = onMap;
    hero.cell = cell;
    // Drops the rest of any walk, whose cells belong to the old place.
    hero.path = {cell};
    hero.direction = direction;
    resetView(player);
    // The old map is refreshed too, so that players there lose the hero from view; on an unchanged
    // map one refresh is enough.
    if (from != onMap)
    {
        refreshViews(from);
    }
    refreshViews(onMap);
}

GroundItem& GameWorld::dropOnGround(std::uint8_t onMap, Cell cell, const ItemCode& item, std::uint32_t money)
{
    // Ids 1 to 999: the client reads larger ones as 0.
    while (groundItem(mNextItemId) != nullptr)
    {
        // Counts round within 1 to 999: 41 is followed by 42, and 999 by 1. The loop steps past
        // ids still lying on the ground.
        mNextItemId = static_cast<std::uint16_t>(mNextItemId % 999 + 1);
    }
    GroundItem g;
    g.id = mNextItemId;
    mNextItemId = static_cast<std::uint16_t>(mNextItemId % 999 + 1);
    g.map = onMap;
    g.cell = cell;
    g.item = item;
    g.money = money;
    g.justDropped = true;
    g.vanishAt = mNow + rules::kGroundItemMs;
    groundItems.push_back(g);
    // The local g is a copy, so the stored item is looked up again by id. The refresh has already
    // cleared its justDropped mark by the time it is returned.
    const std::uint16_t id = g.id;
    refreshViews(onMap);
    return *groundItem(id);
}

void GameWorld::removeGroundItem(std::uint16_t id)
{
    const auto found =
        std::find_if(groundItems.begin(), groundItems.end(), [&](const GroundItem& g) { return g.id == id; });
    // An id no longer on the ground is ignored, without a refresh.
    if (found == groundItems.end())
    {
        return;
    }
    // Read before the erase, after which found is no longer valid.
    const std::uint8_t onMap = found->map;
    groundItems.erase(found);
    refreshViews(onMap);
}

} // namespace zq::testserver
