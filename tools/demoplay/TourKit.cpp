// The world tour's driver.
#include "tools/demoplay/TourKit.hpp"

#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneAttack.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"
#include "scenes/world/WorldSceneQuestBook.hpp"
#include "world/CellAttributes.hpp"
#include "world/PathFinder.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zq::demo
{

namespace
{

using Kind = SessionEventKind;

// A walk goes in legs this long (cells), so that its end is on the screen to be clicked.
constexpr int kLeg = 4;
// The points of a cell's ground a click on it may take: its middle, and four just beside it.
constexpr float kCellPoints[][2] = {{0.0f, 0.0f}, {35.0f, 35.0f}, {-35.0f, -35.0f}, {35.0f, -35.0f}, {-35.0f, 35.0f}};

} // namespace

std::string cellText(Cell c)
{
    return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
}

// The slot is taken relative to the first bag slot, 12, then split into a column and a row of an
// 8-wide grid; half a cell is added to reach the middle. Slot 21 gives cell 9, column 1, row 1: x
// is the panel's left edge + 15 + 20 + 10, y is 200 + 20 + 10 = 230. A slot below 12 isn't
// rejected here, so the caller must pass a bag slot.
std::pair<float, float> bagCell(const WorldScene& v, int slot)
{
    const int cell = slot - kFirstBagSlot;
    return {v.testState().inventory.panelLeft() + kBagInset + static_cast<float>(cell % 8) * kCell + kCell / 2.0f,
            kBagTop + static_cast<float>(cell / 8) * kCell + kCell / 2.0f};
}

// Slots count from 0 across rows of 8, and the box's left edge is fixed at 275. With top 50, slot
// 10 is column 2, row 1: x = 275 + 40 + 10 = 325, y = 50 + 20 + 10 = 80.
std::pair<float, float> boxCell(float top, int slot)
{
    return {275.0f + 20.0f * static_cast<float>(slot % 8) + 10.0f, top + 20.0f * static_cast<float>(slot / 8) + 10.0f};
}

// Answers are rows 18 units high, and the point is the middle of one. In quest state 1 their top
// moves with the line counts: 10 text lines and 2 answer lines give 129 + 9 * 8 = 201, so answer 1
// is clicked at 201 + 18 + 9 = 228. In the other states the top is fixed at 250. The layout has to
// match the quest window's, or clicks land on the wrong answer.
std::pair<float, float> questAnswerPoint(const WorldScene& v, int index)
{
    const QuestLog& log = v.testState().questBook->log;
    const auto n = static_cast<float>(log.textLines().size());
    const auto m = static_cast<float>(log.answerLines().size());
    const float top = log.questState() == 1 ? 129.0f + 9.0f * (n - m) : 250.0f;
    return {566.0f, top + 18.0f * static_cast<float>(index) + 9.0f};
}

// Both corners are scaled from interface units to the picture's pixels, then the squares are
// compared pixel by pixel for exact equality. The horizontal scale sets the side in both
// directions. A pair with either pixel outside the picture is skipped, so 0 can also mean that
// nothing could be compared.
int squaresDiffer(const Image& image, std::pair<float, float> a, std::pair<float, float> b, float side)
{
    const float sx = static_cast<float>(image.width) / kInterfaceWidth;
    const float sy = static_cast<float>(image.height) / kInterfaceHeight;
    const int n = static_cast<int>(side * sx);
    int differ = 0;
    for (int dy = 0; dy < n; ++dy)
    {
        for (int dx = 0; dx < n; ++dx)
        {
            const int ax = static_cast<int>(a.first * sx) + dx;
            const int ay = static_cast<int>(a.second * sy) + dy;
            const int bx = static_cast<int>(b.first * sx) + dx;
            const int by = static_cast<int>(b.second * sy) + dy;
            if (ax >= 0 && ay >= 0 && bx >= 0 && by >= 0 && ax < image.width && bx < image.width && ay < image.height &&
                by < image.height)
            {
                differ += pixelAt(image, ax, ay) != pixelAt(image, bx, by) ? 1 : 0;
            }
        }
    }
    return differ;
}

TourDriver::TourDriver(Road& road) : mRoad(road) {}

// The scene is looked up anew on each call. The other methods dereference the result without a
// check, so they may be called only while the world scene is the current one.
WorldScene* TourDriver::view()
{
    return run().sceneAs<WorldScene>();
}

const HeroStats& TourDriver::hero()
{
    return run().services().session.heroStats();
}

// This is the movement's target cell, not the place where the hero is drawn, so it alone doesn't
// show that a walk has ended; walkLeg also waits until the path is no longer followed.
Cell TourDriver::heroCell()
{
    return {view()->testState().heroMovement.targetCellX, view()->testState().heroMovement.targetCellY};
}

// The seconds count from the construction of this driver, while the frame number is the run's own.
void TourDriver::note(const std::string& text)
{
    const double elapsed = std::chrono::duration<double>(Road::Clock::now() - mStarted).count();
    mRoad.log().line(text + " (frame " + std::to_string(run().frames()) + ", " + std::to_string(elapsed) + " s)");
}

// A mark is simply the number of events seen so far, so it is also the index of the next one to
// come.
std::size_t TourDriver::mark()
{
    return run().seenEvents().size();
}

// With mark 5 and 8 events seen, indices 5 to 7 are searched. The mark is cut to the list's size,
// so that one past the end gives an empty range instead of an invalid iterator.
bool TourDriver::sawSince(std::size_t mark, SessionEventKind kind)
{
    const std::vector<test::SeenEvent>& seen = run().seenEvents();
    return std::any_of(seen.begin() + static_cast<std::ptrdiff_t>(std::min(mark, seen.size())), seen.end(),
                       [&](const test::SeenEvent& e) { return e.kind == kind; });
}

// A cell is 100 world units wide, so cell (130, 124) has its middle at (13050, 12450). The height
// comes from the terrain, or is 0 while no world is loaded.
Vec3 TourDriver::groundPoint(Cell c)
{
    const float x = (static_cast<float>(c.x) + 0.5f) * 100.0f;
    const float y = (static_cast<float>(c.y) + 0.5f) * 100.0f;
    return {x, y, view()->testState().world ? view()->testState().world->heightAt(x, y) : 0.0f};
}

std::pair<float, float> TourDriver::screenPoint(Vec3 p)
{
    return mRoad.worldPoint(*view(), p);
}

// Gives the hero at most 300 frames. On failure the state that held him is logged here, since
// callers report only that he never became ready.
bool TourDriver::waitUntilReady()
{
    WorldScene& v = *view();
    if (mRoad.waitFor([&] { return !v.heroBusy() && v.testState().heroFade >= 1.0f; }, 300))
    {
        return true;
    }
    note("not ready: action " + std::to_string(v.heroCurrentAction()) + ", fade " +
         std::to_string(v.testState().heroFade) + ", dying " + std::to_string(v.testState().heroDeathState) +
         ", life " + std::to_string(hero().life));
    return false;
}

// The condition is never met, so the wait runs for its full number of frames.
void TourDriver::pass(int frames)
{
    mRoad.waitFor([] { return false; }, frames);
}

// The pointer moves before the wait because the order pacing counts only with the pointer over the
// world. The click is tried even if the pacing hasn't run out after 60 frames; the result tells
// only whether the click was given.
bool TourDriver::clickWorld(float x, float y)
{
    WorldScene& v = *view();
    mRoad.pointAt(x, y);
    mRoad.waitFor([&] { return v.testState().orderCounter >= v.testState().orderDelay; }, 60);
    return mRoad.click(x, y);
}

bool TourDriver::someoneStandsOn(Cell at)
{
    WorldScene& v = *view();
    return std::any_of(v.testState().characters.characters.begin(), v.testState().characters.characters.end(),
                       [&](const auto& c)
                       { return c->dying == 0 && c->movement.targetCellX == at.x && c->movement.targetCellY == at.y; });
}

// A cell outside the 256 by 256 map, or any cell while no world is loaded, counts as not closed.
// The attributes lie row by row: cell (130, 124) is at index 124 * 256 + 130 = 31874.
bool TourDriver::closed(Cell at)
{
    const WorldScene& v = *view();
    if (!v.testState().world || at.x < 0 || at.x > 255 || at.y < 0 || at.y > 255)
    {
        return false;
    }
    return (v.testState().world->attributes.cells[static_cast<std::size_t>(at.y * 256 + at.x)] & kCellBlocked) != 0;
}

Image TourDriver::restingShot()
{
    mRoad.pointAt(kRestX, kRestY);
    return run().shot();
}

std::string TourDriver::walkTo(Cell to)
{
    for (int leg = 0; leg < 12; ++leg)
    {
        const Cell from = heroCell();
        if (from.x == to.x && from.y == to.y)
        {
            return {};
        }
        // Each axis is limited on its own, so a leg may run diagonally: from (130, 124) to (137,
        // 122) the first leg ends at (134, 122) and the second at the goal.
        Cell next{from.x + std::clamp(to.x - from.x, -kLeg, kLeg), from.y + std::clamp(to.y - from.y, -kLeg, kLeg)};
        // A leg's end is only a stop on the way: where an NPC stands on it, an object closes it (the cask behind an
        // NPC) or a body in front of it hides it from the camera (a click there would talk to that NPC), a cell
        // beside it serves as well.
        if (next.x != to.x || next.y != to.y)
        {
            // The goal itself is never swapped for a neighbour, as the caller asked for that very
            // cell. The offset {0, 0} comes first, so an open stop is kept; if none of the seven
            // is open, the original stop stays and walkLeg waits for it to clear.
            constexpr int kBeside[][2] = {{0, 0}, {0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, -1}};
            for (const auto& [dx, dy] : kBeside)
            {
                const Cell other{next.x + dx, next.y + dy};
                if (open(other))
                {
                    next = other;
                    break;
                }
            }
        }
        const std::string failure = walkLeg(next);
        if (!failure.empty())
        {
            return failure;
        }
    }
    return "the hero did not reach " + cellText(to) + " (at " + cellText(heroCell()) + ")";
}

// Distance is measured on the ground plane, ignoring height. On a tie the monster found first is
// kept, and the result is empty when none qualifies.
std::optional<std::uint16_t> TourDriver::nearestMonster()
{
    WorldScene& v = *view();
    const Vec3 at = v.heroPositionAt(1.0f);
    std::optional<std::uint16_t> best;
    float bestDistance = 0.0f;
    for (const auto& c : v.testState().characters.characters)
    {
        if (c->kind != CharacterMonster || c->dying != 0 || !v.canAttack(c->id))
        {
            continue;
        }
        const Vec3 p = c->movement.positionAt(1.0f);
        const float d = std::hypot(p.x - at.x, p.y - at.y);
        if (!best || d < bestDistance)
        {
            best = c->id;
            bestDistance = d;
        }
    }
    return best;
}

// The monster is looked up by id because it may have left the world by the time a failure is
// described.
std::string TourDriver::fightText(std::uint16_t id)
{
    WorldScene& v = *view();
    const WorldCharacter* m = v.testState().characters.find(id);
    const Cell at = heroCell();
    std::string text = "the hero at " + cellText(at) + (v.heroInSafeZone() ? " in the safe zone" : "") +
                       ", attack mode " + std::to_string(v.testState().heroAttack->mode) + ", pending " +
                       std::to_string(v.testState().heroOrders->attackPending) + ", busy " +
                       std::to_string(v.heroBusy());
    if (m == nullptr)
    {
        return text + ", the monster gone";
    }
    const Cell mc{m->movement.cellX(), m->movement.cellY()};
    return text + ", the monster at " + cellText(mc) +
           (lineOfSight(v.testState().attributeCopy, at.x, at.y, mc.x, mc.y) ? "" : " out of sight") +
           (m->dying != 0 ? " dying" : "");
}

std::string TourDriver::orderAttack(std::uint16_t id)
{
    WorldScene& v = *view();
    if (v.heroInSafeZone())
    {
        return "the hero stands in the safe zone, where he strikes no one (" + fightText(id) + ")";
    }
    // An attack mode alone could belong to another target, so the selected character must be this
    // monster too.
    const auto attacking = [&]
    {
        return v.testState().heroAttack->mode != 0 && v.testState().characterSelected &&
               v.testState().selectedCharacter == id;
    };
    for (int attempt = 0; attempt < 8 && !attacking(); ++attempt)
    {
        // Looked up again on each attempt, since the frames run in between may have removed or
        // killed the monster.
        const WorldCharacter* monster = v.testState().characters.find(id);
        if (monster == nullptr || monster->dying != 0)
        {
            return "the monster " + std::to_string(id) + " went before the hero could attack it";
        }
        if (!waitUntilReady())
        {
            return "the hero never became ready for orders";
        }
        if (attempt > 0)
        {
            note("attack: the monster " + std::to_string(id) + " clicked again (" + fightText(id) + ")");
        }
        // The pointer follows the roaming monster until the world picks it, as a player's does: a point taken a
        // few frames before the click may no longer be over its body.
        const std::optional<std::pair<float, float>> aim = pointAtCharacter(id);
        // No aim uses up an attempt without a click. If the monster died meanwhile, the check at
        // the top of the next attempt reports it.
        if (!aim)
        {
            continue;
        }
        clickWorld(aim->first, aim->second);
        mRoad.waitFor(attacking, 30);
    }
    return attacking() ? std::string() : "a click on the monster " + std::to_string(id) + " ordered no attack";
}

std::optional<std::pair<float, float>> TourDriver::pointAtCharacter(std::uint16_t id)
{
    WorldScene& v = *view();
    for (int aim = 0; aim < 30; ++aim)
    {
        // The character is found anew each round because the frame below can remove it, which
        // would leave an older pointer dangling.
        const WorldCharacter* c = v.testState().characters.find(id);
        if (c == nullptr || c->dying != 0)
        {
            return std::nullopt;
        }
        // Aims 60 units above the feet, at the body rather than the ground. The frame after the
        // move lets the world update its selection before it is read.
        const auto [x, y] = screenPoint(c->movement.positionAt(1.0f) + Vec3{0.0f, 0.0f, 60.0f});
        mRoad.pointAt(x, y);
        run().frame();
        if (v.testState().characterSelected && v.testState().selectedCharacter == id)
        {
            return std::pair{x, y};
        }
    }
    return std::nullopt;
}

// Screen y grows downwards, so the head has the smaller y. With feet at (200, 300) and the head at
// y 240, the body covers x between 170 and 230 and y between 230 and 315, borders excluded.
bool TourDriver::bodyOver(const WorldCharacter& c, float x, float y)
{
    if (c.dying != 0)
    {
        return false;
    }
    const Vec3 feet = c.movement.positionAt(1.0f);
    const auto [fx, fy] = screenPoint(feet);
    const auto [hx, hy] = screenPoint(feet + Vec3{0.0f, 0.0f, 150.0f});
    return std::abs(x - fx) < 30.0f && y > hy - 10.0f && y < fy + 15.0f;
}

bool TourDriver::characterOver(float x, float y)
{
    WorldScene& v = *view();
    return std::any_of(v.testState().characters.characters.begin(), v.testState().characters.characters.end(),
                       [&](const auto& c) { return bodyOver(*c, x, y); });
}

// freePoint must run first, as it sets onScreen. A cell off the screen isn't hidden, so open() can
// accept it.
bool TourDriver::hidden(Cell at)
{
    bool onScreen = false;
    return !freePoint(at, onScreen) && onScreen;
}

// The look for hidden ground comes last because it may move the pointer and run frames; the two
// cheaper tests spare that. Calling this therefore can advance the game.
bool TourDriver::open(Cell at)
{
    return !someoneStandsOn(at) && !closed(at) && !hidden(at);
}

std::string TourDriver::coverText(Cell at)
{
    const auto [x, y] = screenPoint(groundPoint(at));
    std::string text;
    for (const auto& c : view()->testState().characters.characters)
    {
        if (bodyOver(*c, x, y))
        {
            text += (text.empty() ? "" : ", ") + c->name + " (" + std::to_string(c->id) + ", kind " +
                    std::to_string(c->kind) + ", type " + std::to_string(c->type) + ") at " +
                    cellText({c->movement.targetCellX, c->movement.targetCellY});
        }
    }
    return text.empty() ? "no one" : text;
}

// onScreen is only ever set to true here, so the caller must start it as false.
std::optional<std::pair<float, float>> TourDriver::freePoint(Cell to, bool& onScreen)
{
    WorldScene& v = *view();
    for (const auto& [dx, dy] : kCellPoints)
    {
        const auto [x, y] = screenPoint(groundPoint(to) + Vec3{dx, dy, 0.0f});
        if (x < 0.0f || x >= kInterfaceWidth || y < 0.0f || y >= kViewBottom)
        {
            continue;
        }
        onScreen = true;
        // This geometric test spares the pointer move and the frame for points that are plainly
        // covered.
        if (characterOver(x, y))
        {
            continue;
        }
        // The world picks a character a little beyond where his body is drawn.
        mRoad.pointAt(x, y);
        run().frame();
        if (!v.testState().characterSelected)
        {
            return std::pair{x, y};
        }
    }
    return std::nullopt;
}

// An NPC or the companion stands still, so another point of the cell is taken; a roaming monster that covers every
// point walks on within a few seconds of game time (its pauses between steps), which the wait here outlasts; a
// check once gave up after 400 frames with a monster still standing there, so the wait is 1500 frames.
std::optional<std::pair<float, float>> TourDriver::clearPoint(Cell to)
{
    bool onScreen = false;
    // 150 rounds of 10 frames make the 1500, besides the frames freePoint itself runs. A cell with
    // no point on the screen ends the wait at once, since waiting for a character to move on
    // wouldn't help.
    for (int wait = 0; wait < 150; ++wait)
    {
        const std::optional<std::pair<float, float>> point = freePoint(to, onScreen);
        if (point || !onScreen)
        {
            return point;
        }
        pass(10);
    }
    return std::nullopt;
}

std::string TourDriver::walkLeg(Cell to)
{
    WorldScene& v = *view();
    const auto arrived = [&]
    {
        const Cell at = heroCell();
        return !v.testState().heroMovement.following && at.x == to.x && at.y == to.y;
    };
    // A click the hero could not take is gone, and a walk stops short where a roaming monster steps into the path:
    // click again until the hero stands on the cell.
    const std::size_t start = mark();
    // Tells apart the two failures below: no click ever started a walk, or a walk began but ended
    // elsewhere.
    bool walked = false;
    for (int attempt = 0; attempt < 6 && !arrived(); ++attempt)
    {
        if (!waitUntilReady())
        {
            return "the hero never became ready for orders";
        }
        if (attempt > 0)
        {
            note("walk to " + cellText(to) + ": again from " + cellText(heroCell()));
        }
        const std::optional<std::pair<float, float>> point = clearPoint(to);
        if (!point)
        {
            return "the cell " + cellText(to) +
                   " is off the screen or behind a character (over its middle: " + coverText(to) +
                   (v.testState().characterSelected
                        ? ", the pointer picks " + std::to_string(v.testState().selectedCharacter)
                        : std::string()) +
                   ")";
        }
        clickWorld(point->first, point->second);
        // Arrival counts as well as following, so a walk already over when the condition is
        // checked isn't taken for a lost click. A start gets 60 frames, the walk itself 900.
        if (mRoad.waitFor([&] { return v.testState().heroMovement.following || arrived(); }, 60))
        {
            walked = true;
            mRoad.waitFor([&] { return !v.testState().heroMovement.following; }, 900);
        }
    }
    if (arrived())
    {
        return {};
    }
    if (!walked)
    {
        return "clicks on " + cellText(to) + " started no walk (the hero at " + cellText(heroCell()) +
               ", attack mode " + std::to_string(v.testState().heroAttack->mode) + ", selected " +
               std::to_string(v.testState().characterSelected) + ", over the interface " +
               std::to_string(v.testState().pointerOverInterface) + ")";
    }
    // A position event since the leg's mark is reported as the server having put the hero back,
    // which sets that case apart from a blocked path.
    return "the hero did not walk to " + cellText(to) + " (at " + cellText(heroCell()) +
           (sawSince(start, Kind::CharacterPosition) ? ", the server put him back" : "") + ", following " +
           std::to_string(v.testState().heroMovement.following) + ", attack mode " +
           std::to_string(v.testState().heroAttack->mode) + ", selected " +
           std::to_string(v.testState().characterSelected) + "/" + std::to_string(v.testState().selectedCharacter) +
           ", action " + std::to_string(v.heroCurrentAction()) + ", busy " + std::to_string(v.heroBusy()) +
           ", pending " + std::to_string(v.testState().heroOrders->attackPending) + ")";
}

} // namespace zq::demo
