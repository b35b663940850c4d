// The world tour's driver on the scripted-run driver: the hero's cell and readiness, walks in legs short enough
// to click, the monsters near the hero, attack orders, pictures with the pointer out of the way, and the events
// seen since a mark. The tour's stages (DemoTour.cpp, NpcTour.cpp) are built on it.
#pragma once

#include "core/Input.hpp"
#include "net/ServerSession.hpp"
#include "tools/demoplay/RoadKit.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zq
{
struct WorldCharacter;
} // namespace zq

namespace zq::demo
{

// Where the pointer rests while a picture is taken: over the terrain at the top left, away from the hero,
// the HUD and the inventory.
inline constexpr float kRestX = 120.0f;
inline constexpr float kRestY = 90.0f;
// The world's message box (the reconnect message, the lost connection): its middle and the half size of a square
// inside it, in interface units.
inline constexpr float kMessageBoxX = 320.0f;
inline constexpr float kMessageBoxY = 92.0f;
inline constexpr float kMessageBoxHalf = 30.0f;
// The 3D view ends above the HUD.
inline constexpr float kViewBottom = 432.0f;
// The bag's first cell on the screen: the panel's left edge plus this, and this top; 20 units a cell.
inline constexpr float kBagInset = 15.0f;
inline constexpr float kBagTop = 200.0f;
inline constexpr float kCell = 20.0f;
inline constexpr int kFirstBagSlot = 12;

struct Cell
{
    int x = 0;
    int y = 0;
};

std::string cellText(Cell c);

// The town's map, and the open middle of its square: every NPC of the town is in sight from there, and walks
// through it click no one.
inline constexpr int kTownMap = 0;
inline constexpr Cell kSquare{130, 124};
// Where the servers put a new hero, and where the move command to the town brings any: the road's world and monster
// stages start there.
inline constexpr Cell kTownStart{130, 125};
// The game menu's buttons, from the top: the fourth opens the options, the last goes back to the game.
inline constexpr int kMenuOptions = 3;
inline constexpr int kMenuBack = 4;
// The chat window's lines run down from the top left of the view: the middle and half size of a square there.
inline constexpr float kChatX = 80.0f;
inline constexpr float kChatY = 60.0f;
inline constexpr float kChatHalf = 70.0f;
// The trade window's own offer box.
inline constexpr float kOwnTradeTop = 270.0f;

/// The screen middle of a bag slot's top left cell, in interface units.
std::pair<float, float> bagCell(const WorldScene& v, int slot);

// The left panel's box of 8 columns (the shop, the vault, the mix, the trade) and where it starts for an NPC's
// goods and for the mix.
inline constexpr float kNpcBoxTop = 50.0f;
inline constexpr float kMixBoxTop = 110.0f;
/// The screen middle of a slot of the left panel's box whose first row is at `top`.
std::pair<float, float> boxCell(float top, int slot);
/// The screen middle of the quest dialog's answer of an index, as its window places the answers.
std::pair<float, float> questAnswerPoint(const WorldScene& v, int index);

/// How many pixels differ between two squares of one picture (top left corners and `side` across in interface
/// units): an item drawn in one and not in the other.
int squaresDiffer(const Image& image, std::pair<float, float> a, std::pair<float, float> b, float side);

class TourDriver
{
public:
    explicit TourDriver(Road& road);

    Road& road() { return mRoad; }
    test::ScriptedRun& run() { return mRoad.run(); }

    WorldScene* view();
    const HeroStats& hero();
    Cell heroCell();

    /// A line in the road's log with the frames run so far: where a slow stage spent its frames.
    void note(const std::string& text);

    /// A mark in the events seen so far, and whether one of a kind came after it.
    std::size_t mark();
    bool sawSince(std::size_t mark, SessionEventKind kind);

    /// The middle of a cell on the ground, in the world and on the screen.
    Vec3 groundPoint(Cell c);
    std::pair<float, float> screenPoint(Vec3 p);

    /// Frames until the hero takes orders: fully faded in, no action holding it.
    bool waitUntilReady();
    /// Lets frames pass: an effect grows, a window or a number settles before its picture.
    void pass(int frames);
    /// A click on a point of the world once the hero takes it. After a click on a window, a walk or a talk the
    /// hero's order pacing runs for a few ticks, counted only while the pointer is over the world; a click given
    /// before it has run out is dropped unless the button stays held (a player's pointer takes that long to come
    /// from a window to the world, the road's jumps there at once). False when the click could not be given.
    bool clickWorld(float x, float y);
    /// A point over the cell (or just beside its middle) where the pointer picks no character, so that a click there
    /// walks onto the cell; empty when the cell is off the screen or stays covered.
    std::optional<std::pair<float, float>> clearPoint(Cell to);
    /// The picture of the next frame, with the pointer out of the way.
    Image restingShot();

    /// Walks to a cell in legs short enough to click on the screen; empty when the hero arrived.
    std::string walkTo(Cell to);
    /// Whether a walk may end on the cell: no one stands on it, no object closes it, and no character's body hides
    /// all of its ground on the screen (a click there would reach that character).
    bool open(Cell at);
    /// The living monster the hero may fight that stands nearest.
    std::optional<std::uint16_t> nearestMonster();
    /// Where the hero and a monster stand, and what keeps the hero from striking it: for a stage's failure.
    std::string fightText(std::uint16_t id);
    /// Clicks the monster until the hero goes for it; empty when the hero's attack is under way.
    std::string orderAttack(std::uint16_t id);

private:
    /// Whether a living character's body (a monster's, an NPC's, another player's) covers a point of the screen
    /// (interface units): from its feet up to its head, a little wider than the body.
    bool characterOver(float x, float y);
    /// Whether one living character's body covers that point.
    bool bodyOver(const WorldCharacter& c, float x, float y);
    /// Points at a living character's body until the world picks it; where, or empty when it never did.
    std::optional<std::pair<float, float>> pointAtCharacter(std::uint16_t id);
    std::string walkLeg(Cell to);
    /// Whether a living character other than the hero stands on the cell.
    bool someoneStandsOn(Cell at);
    /// Whether an object of the map closes the cell to walking.
    bool closed(Cell at);
    /// One look over the points of the cell's ground a click may take: the first that no character's body covers
    /// and where the pointer picks no one. `onScreen` tells whether any of them is on the screen.
    std::optional<std::pair<float, float>> freePoint(Cell to, bool& onScreen);
    /// Whether the cell is on the screen with every point a click may take covered by a character.
    bool hidden(Cell at);
    /// The living characters whose bodies cover the middle of the cell on the screen: for a walk's failure.
    std::string coverText(Cell at);

    Road& mRoad;
    Road::Clock::time_point mStarted = Road::Clock::now();
};

} // namespace zq::demo
