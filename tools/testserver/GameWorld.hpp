// The demo game server's world: the maps' attribute grids, the heroes of the characters that entered, the
// players connected to them, the monsters and the items on the ground. It answers the requests of an entered
// player through a table of handlers (WorldRequests.hpp) and runs the timed behaviour (monsters, respawns,
// regeneration, weather) in `tick`. It owns no socket and no clock: frames go in with the time, answers come
// out of each player's outbox, so a test drives it step by step. Single-threaded; seeded.
#pragma once

#include "tools/testserver/LoginRoad.hpp"
#include "tools/testserver/NpcWorld.hpp"
#include "tools/testserver/WorldMessages.hpp"
#include "tools/testserver/WorldRules.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace zq::testserver
{

using Millis = std::uint64_t;

/// The larger of the two distances along x and y, in cells.
int cellDistance(Cell a, Cell b);
/// The direction code (0-7) of a step from one cell towards another; 0 for the same cell.
std::uint8_t directionTowards(Cell from, Cell to);

/// One map as the server knows it: its number, the name the move command takes and its attribute grid
/// (256 x 256 bytes, cell (x, y) at y x 256 + x).
struct WorldMap
{
    std::uint8_t number = 0;
    std::string name;
    std::vector<std::uint8_t> cells;

    bool inside(Cell c) const;
    /// Inside, with neither a wall (0x04) nor a hole (0x08).
    bool walkable(Cell c) const;
    /// Inside the safe zone (0x01): no fighting there.
    bool safe(Cell c) const;
};

/// What a character has become in the world: kept by name while the server runs, so that leaving and
/// entering again (or a reconnect) finds it as it was.
struct HeroState
{
    std::string name;
    std::uint8_t classByte = 0;
    std::array<std::uint8_t, 10> appearance{};
    HeroValues values;
    std::uint8_t map = 0;
    Cell cell;
    std::uint8_t direction = 0;
    std::uint32_t money = 0;
    /// The cells of the last walk the server took: the client may start its next walk, or report its cell,
    /// anywhere along it, since it walks the path while the server has it at the end already.
    std::vector<Cell> path;
    std::map<int, ItemCode> items; ///< slot 0..11 equipment, 12..75 the bag (12 + row x 8 + column)
    std::vector<SkillSlot> skills;
    std::array<std::uint8_t, 15> optionBlock{};
    bool dead = false;
    Millis respawnAt = 0;
    /// The last area cast: its skill and time, and whether the hits of its serial were taken already.
    std::uint8_t areaSkill = 0;
    Millis areaCastAt = 0;
    std::uint8_t areaSerial = 0;
    bool areaSerialUsed = false;
    Millis lastRegeneration = 0;
};

/// A connection that entered the world with a hero: what it has in view and the frames waiting for it.
struct WorldPlayer
{
    std::uint16_t id = 0;
    HeroState* hero = nullptr;
    std::vector<Bytes> outbox;
    std::set<std::uint16_t> charactersInView; ///< monsters, NPCs and other players
    std::set<std::uint16_t> itemsInView;
    bool closed = false; ///< a malformed request: the connection is to be closed
};

struct Monster
{
    std::uint16_t id = 0;
    const rules::MonsterKind* kind = nullptr;
    std::uint8_t map = 0;
    Cell spawn;
    Cell cell;
    std::uint8_t direction = 0;
    std::int32_t life = 0;
    bool dead = false;
    bool justSpawned = false; ///< shown with the appear flag to those who see it next
    Millis corpseUntil = 0;   ///< a dead monster stays in view until then
    bool corpseGone = false;
    Millis respawnAt = 0;
    Millis nextMove = 0;
    Millis nextAttack = 0;
    Millis calmUntil = 0; ///< struck lately: it does not wander off before then
    std::uint32_t blowsTaken = 0;
    std::optional<std::uint16_t> target; ///< the hero it goes for
};

struct GroundItem
{
    std::uint16_t id = 0;
    std::uint8_t map = 0;
    Cell cell;
    ItemCode item{};
    std::uint32_t money = 0; ///< money's amount; 0 for items
    bool justDropped = false;
    Millis vanishAt = 0;
};

struct WorldSetup
{
    std::vector<WorldMap> maps;
    std::uint32_t seed = 1;
    std::function<void(const std::string&)> log; ///< one line at a time; may be empty
    /// What leaving a guild or removing a member must quote: the account's delete code.
    std::string deleteCode;
    /// The rolls (0 to 99) the chaos mixes take first, in turn; after them the world's random engine rolls. A
    /// run that must meet a mix's outcomes in order fixes them here.
    std::vector<std::uint32_t> mixRolls;
};

class GameWorld
{
public:
    explicit GameWorld(WorldSetup setup);

    /// A player enters with a character: its hero (made on first entry), the enter-world answer and what
    /// follows it (the hero's values, inventory, skills and options, a notice, the weather, what is in view).
    /// A player already in the world under that id leaves first.
    WorldPlayer& enter(std::uint16_t id, const RoadCharacter& character, Millis now);
    /// The hero of a character: the one the world holds, or a new one, made as the character's class starts at the
    /// level the servers stored for the character.
    HeroState& heroFor(const RoadCharacter& character);
    /// The player goes; those who saw its hero see it leave.
    void leave(std::uint16_t id);
    /// True for the requests the world answers once a player is in it.
    static bool handles(std::span<const std::uint8_t> frame);
    /// One request of a player in the world. Requests without a handler are logged by name and left
    /// unanswered; a malformed one marks the player closed.
    void receive(std::uint16_t id, std::span<const std::uint8_t> frame, Millis now);
    /// The timed behaviour up to `now`: monsters notice, walk and strike; the dead come back; mana and AG
    /// return; items on the ground vanish; the weather turns.
    void tick(Millis now);

    WorldPlayer* player(std::uint16_t id);
    /// The frames waiting for the player, handed out once.
    std::vector<Bytes> takeOutbox(std::uint16_t id);
    /// The hero of a character name, or null before it ever entered.
    HeroState* hero(const std::string& name);

    // For the handlers and the timed behaviour.
    const WorldMap* map(std::uint8_t number) const;
    Millis now() const { return mNow; }
    void log(const std::string& line) const;
    /// Sends a frame to every player who has the object in view, and, with `self`, to the player whose hero
    /// it is.
    void toViewers(std::uint16_t object, const Bytes& frame, const WorldPlayer* self = nullptr);
    void send(WorldPlayer& player, Bytes frame) { player.outbox.push_back(std::move(frame)); }
    /// Brings what every player on the map sees up to date: what came into view, what left it.
    void refreshViews(std::uint8_t map);
    /// Forgets what the player saw, so that refreshing sends everything in view again (the client emptied its
    /// view: a map change or a respawn).
    void resetView(WorldPlayer& player);
    Monster* monster(std::uint16_t id);
    WorldPlayer* playerNamed(const std::string& name);
    /// The hero's values in the long form, from its state.
    HeroValues& values(WorldPlayer& player) { return player.hero->values; }
    /// Puts the hero on a cell of a map; others see it leave and come.
    void placeHero(WorldPlayer& player, std::uint8_t map, Cell cell, std::uint8_t direction);
    /// A new ground item with the next free id; those who see the cell see it fall.
    GroundItem& dropOnGround(std::uint8_t map, Cell cell, const ItemCode& item, std::uint32_t money);
    void removeGroundItem(std::uint16_t id);
    GroundItem* groundItem(std::uint16_t id);
    /// Monsters or NPCs take their places, with ids after those already in the world; those who see their
    /// cells see them come.
    void spawn(std::span<const rules::MonsterSpawn> spawns);
    std::mt19937& random() { return mRandom; }
    /// Where a skill's blow falls in its damage range. An engine of its own, so that the monsters' roaming and the
    /// drops go as they went whatever the skills dealt.
    std::uint32_t damageRoll();
    /// A chaos mix's roll, 0 to 99: the next fixed one while any are left, else the random engine's.
    std::uint32_t mixRoll();

    std::vector<WorldMap> maps;
    std::string deleteCode; ///< as the setup gave it
    std::vector<Monster> monsters;
    std::vector<GroundItem> groundItems;
    std::map<std::uint16_t, WorldPlayer> players;
    std::map<std::string, HeroState> heroes;
    std::uint32_t kills = 0; ///< every kill so far: the drop table's position
    std::uint8_t weather = 0;
    Millis nextWeather = 0;
    NpcWorld npcs; ///< the NPCs' dealings and those between players (WorldNpcs.hpp)

private:
    void sendView(WorldPlayer& player);

    std::function<void(const std::string&)> mLog;
    std::mt19937 mRandom;
    std::mt19937 mDamageRandom;
    std::deque<std::uint32_t> mMixRolls;
    Millis mNow = 0;
    std::uint16_t mNextItemId = 1;
};

} // namespace zq::testserver
