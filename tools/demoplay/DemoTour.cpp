// The world tour on the scripted-run driver.
#include "tools/demoplay/DemoTour.hpp"

#include "core/Text.hpp"
#include "data/TextIds.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneAttack.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneGameMenu.hpp"
#include "scenes/world/WorldSceneGroundItems.hpp"
#include "scenes/world/WorldSceneSkillBar.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/demoplay/RoadKit.hpp"
#include "tools/demoplay/TourKit.hpp"
#include "tools/demoplay/ViewTour.hpp"
#include "ui/HudOverlays.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zq::demo
{

namespace
{

using Kind = SessionEventKind;

// Where the tour goes: a cell in town to start from, and the gate to the second map at the square's far edge,
// approached from the east, whence the hero walks west through its portal.
constexpr int kTownX = 130;
constexpr int kTownY = 123;
constexpr int kGateX = demodata::DemoMapLayout::valeGateX;
constexpr int kGateY = demodata::DemoMapLayout::valeGateY;
constexpr int kGateApproach = 3;
// The way there from the start passes east of the NPCs, by the cell where the way back from the vale arrives.
constexpr int kGateWayX = 130;
constexpr int kGateWayY = 130;
// Where the hero fights: just east of the town's safe zone (from which the client strikes no one), in sight of the
// two weak monsters and beyond the cells they roam, so that a click there is never a click on one of them.
constexpr int kFieldX = 138;
constexpr int kFieldY = 126;
// The second map the gate leads to.
constexpr std::int32_t kSecondMap = 3;
// The black reconnect status box under the hero, with its phase text.
constexpr float kStatusX = 245.0f;
constexpr float kStatusY = 207.0f;
constexpr float kStatusW = 160.0f;
constexpr float kStatusH = 18.0f;
// Frames the stage waits for the demo script to stop or start the servers (its own time-out guards the rest).
constexpr int kScriptFrames = 30000;
// While the stage waits for the reconnect's timers, a frame lets this much game time pass.
constexpr std::uint64_t kReconnectFrameStepNs = 500'000'000;
// The client picks up an item whose cell's middle lies this near the hero.
constexpr float kPickUpReach = 150.0f;
constexpr int kLeftHand = 1;
// The server's options put the self skill on key 3.
constexpr int kSelfSkill = 48;
// The skill bar's button in the middle of the HUD, and the row of skills it opens above the bar: its middle and
// the half width of a square within it.
constexpr float kSkillButtonX = 320.0f;
constexpr float kSkillButtonY = 460.0f;
constexpr float kButtonMiddleX = 320.0f;
constexpr float kSkillRowMiddleY = 388.0f;
constexpr float kSkillRowMiddleHalf = 16.0f;
// The HUD's experience bar: its left end, its full length and its middle row.
constexpr float kBarX = 221.0f;
constexpr float kBarLength = 198.0f;
constexpr float kBarRow = 441.0f;
// How far the bar's fill in a picture may lie from the one the hero's experience gives: rounding at window sizes
// whose pixels are not whole units.
constexpr float kBarSlack = 3.0f;
// The fights the level-up stage may take, and the kills within which it expects the next level: a fight may end
// without a kill.
constexpr int kLevelUpFights = 6;
constexpr int kLevelUpKills = 3;
// A blow's damage grows by one for each five points of strength.
constexpr int kStrengthPerDamage = 5;
// The character window's "+" of strength, and the line under it with a blow's damage ("Damage 11 ~ 11"): two squares
// side by side over its figures, clear of the strength figure above.
constexpr float kStrengthPlusX = 597.0f;
constexpr float kStrengthPlusY = 127.0f;
constexpr float kDamageFiguresX = 505.0f;
constexpr float kDamageLineY = 147.0f;
constexpr float kDamageSquareHalf = 8.0f;
// The field of the character window's values that holds a blow's least damage.
constexpr std::size_t kDamageValue = 8;

// What the tour's stages hand on to each other.
struct TourState
{
    std::uint16_t target = 0;       ///< the monster the hero fights
    Image beforeFight;              ///< the picture before the first fight
    int experienceBefore = 0;       ///< the hero's experience then
    float barBefore = 0.0f;         ///< the experience bar's fill then, in interface units
    int killReward = 0;             ///< the experience the first kill brought
    Image afterAttack;              ///< the picture of the first blow
    int shieldSlot = -1;            ///< the bag slot the dropped shield went to
    Road::Clock::time_point killed; ///< when the first kill's reward came
};

class Tour : public TourDriver
{
public:
    using TourDriver::TourDriver;

    TourState& state() { return mState; }

private:
    TourState mState;
};

// The hero's armour around his chest: a stage whose picture lacks it has lost the hero.
Region heroArmour(Tour& tour)
{
    const auto [x, y] = tour.road().heroPoint(*tour.view());
    return {"the hero's armour", x - 20.0f, y - 30.0f, 40.0f, 60.0f, armourBlue, 0, 20};
}

// Damage numbers over monsters are orange; at their few pixels' size they blend with the grass into a warm
// brown, which the grass (greener than red) and the sky never are.
bool warm(const Rgb& c)
{
    return c[0] >= 120 && c[0] > c[1] + 25 && c[2] < 60;
}

// The HUD's experience bar: its filled part.
bool experienceGold(const Rgb& c)
{
    return c[0] > 200 && c[1] > 170 && c[2] > 50 && c[2] < 130;
}

// The experience bar's fill that the hero's experience gives now, in interface units.
float barFromExperience(const WorldScene& v)
{
    const HudValues h = v.hudStatus();
    return experienceBarFill(h.level, h.experience, h.nextExperience, h.experienceScale).fraction * kBarLength;
}

// The experience bar's fill in a picture: its gold pixels along the middle row, in interface units.
float barInPicture(const Image& image)
{
    const float sx = static_cast<float>(image.width) / kInterfaceWidth;
    const int y = static_cast<int>(kBarRow * static_cast<float>(image.height) / kInterfaceHeight);
    int gold = 0;
    for (int x = static_cast<int>(kBarX * sx); x < static_cast<int>((kBarX + kBarLength) * sx); ++x)
    {
        gold += experienceGold(pixelAt(image, x, y)) ? 1 : 0;
    }
    return static_cast<float>(gold) / sx;
}

// Empty when the bar in the picture shows the fill the experience gave at that moment, else what it shows.
std::string barShows(const Image& image, float expected, const std::string& when)
{
    const float shown = barInPicture(image);
    if (std::abs(shown - expected) <= kBarSlack)
    {
        return {};
    }
    return "the experience bar " + when + " is filled " + std::to_string(static_cast<int>(shown)) +
           " units where the experience fills " + std::to_string(static_cast<int>(expected));
}

std::string walkStep(Tour& tour)
{
    if (tour.view() == nullptr || !tour.view()->mapLoaded())
    {
        return "the world scene is gone";
    }
    if (!tour.waitUntilReady())
    {
        return "the hero never became ready for orders";
    }
    const Image before = tour.restingShot();
    const Cell from = tour.heroCell();
    const std::string failure = tour.walkTo({from.x + 4, from.y - 3});
    if (!failure.empty())
    {
        return failure;
    }
    const Image after = tour.restingShot();
    // The camera follows the hero: the ground below him moved on the screen.
    const int moved = changedAround(before, after, 320.0f, 380.0f, 40);
    if (moved < 400)
    {
        return "only " + std::to_string(moved) + " pixels of the ground changed while the hero walked";
    }
    return tour.road().keep("world-walk.png", after, {heroArmour(tour)});
}

// Walks to the field and orders an attack on the nearest monster; the monster's id, or why not.
std::string fieldAttack(Tour& tour, std::uint16_t& target)
{
    const std::string walked = tour.walkTo({kFieldX, kFieldY});
    if (!walked.empty())
    {
        return walked;
    }
    const std::optional<std::uint16_t> nearest = tour.nearestMonster();
    if (!nearest)
    {
        return "no monster to attack is in view";
    }
    target = *nearest;
    tour.note("attack: the monster " + std::to_string(target));
    const std::string failure = tour.orderAttack(target);
    if (failure.empty())
    {
        tour.note("attack: ordered");
    }
    return failure;
}

std::string attackStep(Tour& tour)
{
    tour.state().beforeFight = tour.restingShot();
    tour.state().experienceBefore = tour.hero().experience;
    tour.state().barBefore = barFromExperience(*tour.view());
    const std::size_t mark = tour.mark();
    const std::string failure = fieldAttack(tour, tour.state().target);
    if (!failure.empty())
    {
        return failure;
    }
    const std::uint16_t target = tour.state().target;
    // The server's answer: a hit, and its orange number over the monster.
    WorldScene& v = *tour.view();
    const auto numberOverMonster = [&]() -> const DamageNumber*
    {
        for (const DamageNumber& n : v.testState().damageNumbers.numbers)
        {
            if (n.value > 0 && n.colour.x > 0.9f && n.colour.y > 0.5f && n.colour.y < 0.7f)
            {
                return &n;
            }
        }
        return nullptr;
    };
    if (!tour.road().waitFor([&] { return tour.sawSince(mark, Kind::Hit) && numberOverMonster() != nullptr; }, 1500))
    {
        return "no hit came back for the attack on the monster " + std::to_string(target) + " (" +
               tour.fightText(target) + ")";
    }
    tour.road().pointAt(kRestX, kRestY);
    const DamageNumber* number = numberOverMonster();
    if (number == nullptr)
    {
        return "the damage number was gone before its picture";
    }
    const auto [x, y] = tour.screenPoint(number->position);
    tour.state().afterAttack = tour.run().shot();
    // The number is a few pixels high and stands just above the monster, whose selection outline is orange too:
    // count only the warm pixels that go when the numbers are taken away.
    v.testState().damageNumbers.numbers.clear();
    const Image without = tour.run().shot();
    const int shown = changedAround(tour.state().afterAttack, without, x, y, 10, warm);
    if (shown < 3)
    {
        return "only " + std::to_string(shown) + " pixels of the damage number show over the monster";
    }
    return tour.road().keep("world-attack.png", tour.state().afterAttack, {});
}

std::string killStep(Tour& tour)
{
    WorldScene& v = *tour.view();
    TourState& state = tour.state();
    const std::uint16_t target = state.target;
    // Automatic attack keeps the hero at it until the kill's reward comes. A hero the servers stored at a higher
    // level starts with the experience of that level.
    const auto killed = [&]
    {
        const WorldCharacter* monster = v.testState().characters.find(target);
        return tour.hero().experience > state.experienceBefore && (monster == nullptr || monster->dying != 0);
    };
    if (!tour.road().waitFor(killed, 3000))
    {
        return "the monster " + std::to_string(target) + " did not die (experience " +
               std::to_string(tour.hero().experience) + ", " + tour.fightText(target) + ")";
    }
    state.killed = Road::Clock::now();
    state.killReward = tour.hero().experience - state.experienceBefore;
    tour.pass(20);
    // The bar moves with the kill: before the fight and after it, it shows the experience of the moment (a new
    // hero's is empty before).
    const Image after = tour.restingShot();
    std::string failure = barShows(state.beforeFight, state.barBefore, "before the fight");
    if (failure.empty())
    {
        failure = barShows(after, barFromExperience(v), "after the kill");
    }
    if (!failure.empty())
    {
        return failure + " (experience " + std::to_string(state.experienceBefore) + " before the fight, " +
               std::to_string(tour.hero().experience) + " of " + std::to_string(tour.hero().nextExperience) +
               " at level " + std::to_string(tour.hero().level) + " now)";
    }
    tour.note("kill: " + std::to_string(state.killReward) + " experience; the bar's fill from " +
              std::to_string(static_cast<int>(barInPicture(state.beforeFight))) + " to " +
              std::to_string(static_cast<int>(barInPicture(after))) + " units");
    return tour.road().keep("world-kill.png", after, {});
}

// The effects around the hero show in a picture: what changes when they are taken away.
std::string effectShown(Tour& tour, const std::string& file, const std::string& what)
{
    WorldScene& v = *tour.view();
    const Image with = tour.restingShot();
    const auto [hx, hy] = tour.road().heroPoint(v);
    v.testState().joints.active.clear();
    v.testState().joints.pending.clear();
    v.testState().skillEffects.active.clear();
    v.testState().skillEffects.pending.clear();
    const Image without = tour.run().shot();
    const int changed = changedAround(with, without, hx, hy, 90);
    if (changed < 300)
    {
        return "only " + std::to_string(changed) + " pixels around the hero belong to " + what;
    }
    return tour.road().keep(file, with, {});
}

std::string skillStep(Tour& tour)
{
    WorldScene& v = *tour.view();
    // Key 3 holds the self skill; a right click on the world casts it.
    tour.run().press(keys::digit(3));
    if (!tour.road().waitFor([&] { return v.testState().skillList.currentSkill() == kSelfSkill; }, 60))
    {
        return "key 3 did not choose the skill " + std::to_string(kSelfSkill) + " (current " +
               std::to_string(v.testState().skillList.currentSkill()) + ")";
    }
    const std::size_t mark = tour.mark();
    const auto effectShows = [&] { return !v.testState().joints.active.empty(); };
    for (int attempt = 0; attempt < 5 && !tour.sawSince(mark, Kind::SkillCast); ++attempt)
    {
        if (!tour.waitUntilReady())
        {
            return "the hero never became ready for the skill";
        }
        if (attempt > 0)
        {
            tour.note("skill: cast again");
        }
        const Cell at = tour.heroCell();
        const auto [x, y] = tour.screenPoint(tour.groundPoint({at.x + 2, at.y + 2}));
        tour.road().rightClick(x, y);
        tour.road().waitFor([&] { return tour.sawSince(mark, Kind::SkillCast); }, 120);
    }
    if (!tour.road().waitFor(effectShows, 300))
    {
        return tour.sawSince(mark, Kind::SkillCast) ? "the skill's effect did not show"
                                                    : "no skill cast came back from the server";
    }
    tour.pass(8);
    return effectShown(tour, "world-skill.png", "the skill's effect");
}

// The skill bar's button opens the row of the learned skills above the bar; Escape puts the row away and opens no
// game menu; with the menu opened after it, a digit chooses no skill behind it.
std::string skillRowStep(Tour& tour)
{
    WorldScene& v = *tour.view();
    const Image before = tour.restingShot();
    tour.road().click(kSkillButtonX, kSkillButtonY);
    if (!tour.road().waitFor([&] { return v.testState().skillBar->open; }, 60))
    {
        return "the skill bar's button opened no row";
    }
    tour.pass(5);
    const Image open = tour.restingShot();
    // The row: a cell of 32 x 36 for each skill, side by side around the middle.
    const float half = std::min(16.0f * static_cast<float>(v.testState().skillList.count()), kSkillRowMiddleHalf);
    const int shown = changedAround(before, open, kButtonMiddleX, kSkillRowMiddleY, half);
    const int all = pixelsAround(open, kButtonMiddleX, kSkillRowMiddleY, half);
    if (shown * 2 < all)
    {
        return "only " + std::to_string(shown) + " of " + std::to_string(all) + " pixels changed where the row shows";
    }
    tour.run().press(keys::kEscape);
    if (!tour.road().waitFor([&] { return !v.testState().skillBar->open; }, 60))
    {
        return "Escape left the skill row open";
    }
    tour.pass(5);
    if (v.testState().gameMenu->menu.visible)
    {
        return "Escape opened the game menu as it put the skill row away";
    }
    const Image closed = tour.restingShot();
    const int left = changedAround(before, closed, kButtonMiddleX, kSkillRowMiddleY, half);
    if (left * 4 > all)
    {
        return "the row's place still differs in " + std::to_string(left) + " of " + std::to_string(all) +
               " pixels after Escape";
    }
    const int skill = v.testState().skillList.currentSkill();
    tour.run().press(keys::kEscape);
    if (!tour.road().waitFor([&] { return v.testState().gameMenu->menu.visible; }, 60))
    {
        return "the second Escape did not open the game menu";
    }
    tour.run().press(keys::digit(1));
    tour.pass(5);
    const int behindMenu = v.testState().skillList.currentSkill();
    tour.run().press(keys::kEscape);
    if (!tour.road().waitFor([&] { return !v.testState().gameMenu->menu.visible; }, 60))
    {
        return "Escape did not close the game menu";
    }
    if (behindMenu != skill)
    {
        return "key 1 chose the skill " + std::to_string(behindMenu) + " behind the game menu";
    }
    return tour.road().keep("world-skill-row.png", closed, {heroArmour(tour)});
}

// The cell a point of the ground lies in.
Cell cellAt(Vec3 p)
{
    return {static_cast<int>(p.x / 100.0f), static_cast<int>(p.y / 100.0f)};
}

int cellDistance(Cell a, Cell b)
{
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

std::string pickupStep(Tour& tour)
{
    WorldScene& v = *tour.view();
    const std::size_t mark = tour.mark();
    const auto inBag = [&]
    {
        for (int slot = kFirstBagSlot; slot < Inventory::kSlotCount; ++slot)
        {
            const ItemStats* item = v.testState().inventory.inventory.item(slot);
            if (item != nullptr && item->type == 6 * 32)
            {
                tour.state().shieldSlot = slot;
                return true;
            }
        }
        return false;
    };
    // The shield on the ground (a second kill may have left money beside it).
    const auto shieldOnGround = [&]() -> const GroundItem*
    {
        for (const auto& [id, item] : v.testState().groundItems)
        {
            if (item.type == 6 * 32)
            {
                return &item;
            }
        }
        return nullptr;
    };
    // A cell beside the shield (or its own) that the hero may walk to: free, with no living monster on or beside
    // it (a click there would strike the monster), the nearest to the hero.
    // Whether the client takes the shield: its cell's middle within reach of where the hero stands. After a fight
    // the hero may stand between two cells, short of the cell his last walk was going to.
    const auto inReach = [&](Cell shield)
    {
        const Vec3 middle = tour.groundPoint(shield);
        const Vec3 at = v.heroPositionAt(1.0f);
        return !v.testState().heroMovement.following && std::hypot(middle.x - at.x, middle.y - at.y) <= kPickUpReach;
    };
    // A cell beside the shield (or its own) for the hero to walk to: free, with no living monster on or beside it
    // (a click there would strike the monster), not the cell the hero's last walk went to (a click there moves
    // him nowhere), where a walk may end (the companion may stand on it or in front of it), the nearest to the hero.
    const auto besideShield = [&](Cell shield) -> std::optional<Cell>
    {
        const Cell to = tour.heroCell();
        const Cell at = cellAt(v.heroPositionAt(1.0f));
        std::vector<Cell> cells;
        for (int dy = -1; dy <= 1; ++dy)
        {
            for (int dx = -1; dx <= 1; ++dx)
            {
                const Cell c{shield.x + dx, shield.y + dy};
                const std::size_t index = static_cast<std::size_t>(c.y) * 256 + static_cast<std::size_t>(c.x);
                const bool free = c.x > 0 && c.x < 255 && c.y > 0 && c.y < 255 &&
                                  index < v.testState().attributeCopy.size() &&
                                  (v.testState().attributeCopy[index] & ~0x20) < 2 && !(c.x == to.x && c.y == to.y);
                const Vec3 p = tour.groundPoint(c);
                const bool monsterNear =
                    std::any_of(v.testState().characters.characters.begin(), v.testState().characters.characters.end(),
                                [&](const auto& m)
                                {
                                    const Vec3 mp = m->movement.positionAt(1.0f);
                                    return m->kind == CharacterMonster && m->dying == 0 &&
                                           std::hypot(mp.x - p.x, mp.y - p.y) < 160.0f;
                                });
                if (free && !monsterNear)
                {
                    cells.push_back(c);
                }
            }
        }
        std::stable_sort(cells.begin(), cells.end(),
                         [&](Cell one, Cell other) { return cellDistance(one, at) < cellDistance(other, at); });
        const auto walkable = std::find_if(cells.begin(), cells.end(), [&](Cell cell) { return tour.open(cell); });
        return walkable == cells.end() ? std::nullopt : std::optional<Cell>(*walkable);
    };
    if (shieldOnGround() == nullptr)
    {
        return "the kill dropped no shield";
    }
    // No wait here is spent on a pick-up that cannot happen: Space only once the shield is in the hero's reach,
    // and else a walk beside it.
    for (int attempt = 0; attempt < 8 && !inBag(); ++attempt)
    {
        if (!tour.waitUntilReady())
        {
            return "the hero never became ready to pick up";
        }
        const GroundItem* shield = shieldOnGround();
        if (shield == nullptr)
        {
            break;
        }
        const Cell item = cellAt(shield->position);
        const Vec3 hero = v.heroPositionAt(1.0f);
        const std::string where = "the hero at (" + std::to_string(static_cast<int>(hero.x)) + ", " +
                                  std::to_string(static_cast<int>(hero.y)) + "), walking to " +
                                  cellText(tour.heroCell()) + ", the shield at " + cellText(item);
        if (!inReach(item))
        {
            const std::optional<Cell> beside = besideShield(item);
            if (!beside)
            {
                tour.note("pick-up: every cell beside the shield is taken (" + where + ")");
                tour.pass(10);
                continue;
            }
            tour.note("pick-up: to " + cellText(*beside) + " (" + where + ")");
            const std::string failure = tour.walkTo(*beside);
            if (!failure.empty())
            {
                tour.note("pick-up: " + failure);
            }
            continue;
        }
        const std::size_t before = tour.mark();
        tour.road().pointAt(kRestX, kRestY);
        tour.run().press(keys::kSpace);
        const auto answered = [&] { return tour.sawSince(before, Kind::ItemPickedUp) || inBag(); };
        if (!v.testState().groundItemState->pickUpRequest && !answered())
        {
            tour.note("pick-up: Space took nothing (" + where + ")");
            continue;
        }
        tour.road().waitFor(answered, 300);
    }
    if (!tour.road().waitFor(inBag, 60))
    {
        const std::string since = "; the kill was " + seconds(Road::Clock::now() - tour.state().killed) + " ago";
        if (shieldOnGround() == nullptr && !tour.sawSince(mark, Kind::ItemPickedUp))
        {
            return "the shield left the ground before the hero took it" + since;
        }
        return (tour.sawSince(mark, Kind::ItemPickedUp) ? "the picked-up items held no shield"
                                                        : "no pick-up came back from the server") +
               since;
    }
    tour.run().press(keys::letter('I'));
    if (!tour.road().waitFor([&] { return v.testState().inventory.isOpen; }, 60))
    {
        return "the inventory did not open";
    }
    tour.pass(10);
    const Image shown = tour.restingShot();
    // The shield's two by two cells against two by two cells of the bag's empty lower right corner.
    const auto cell = bagCell(v, tour.state().shieldSlot);
    const auto empty = bagCell(v, kFirstBagSlot + 6 * 8 + 6);
    const int differ = squaresDiffer(shown, {cell.first - kCell / 2.0f, cell.second - kCell / 2.0f},
                                     {empty.first - kCell / 2.0f, empty.second - kCell / 2.0f}, 2.0f * kCell);
    tour.run().press(keys::letter('I'));
    if (differ < 300)
    {
        return "only " + std::to_string(differ) + " pixels tell the shield's cells from empty ones";
    }
    return tour.road().keep("world-pickup.png", shown, {});
}

std::string equipStep(Tour& tour)
{
    WorldScene& v = *tour.view();
    // Back in town, where no monster comes.
    const std::string failure = tour.walkTo({kTownX, kTownY});
    if (!failure.empty())
    {
        return failure;
    }
    if (!v.testState().inventory.isOpen)
    {
        tour.run().press(keys::letter('I'));
    }
    tour.pass(20);
    const Image before = tour.restingShot();
    const std::size_t mark = tour.mark();
    const auto worn = [&]
    { return v.testState().inventory.inventory.item(kLeftHand) != nullptr && !v.testState().inventory.waiting; };
    for (int attempt = 0; attempt < 5 && !tour.sawSince(mark, Kind::ItemMoved); ++attempt)
    {
        if (attempt > 0)
        {
            tour.note("equip: the shield clicked again");
        }
        const auto [x, y] = bagCell(v, tour.state().shieldSlot);
        tour.road().rightClick(x, y);
        tour.road().waitFor([&] { return tour.sawSince(mark, Kind::ItemMoved); }, 120);
    }
    if (!tour.road().waitFor(worn, 300))
    {
        return "the shield was not worn";
    }
    tour.pass(10);
    const Image after = tour.restingShot();
    const auto [hx, hy] = tour.road().heroPoint(v);
    const int changed = changedAround(before, after, hx, hy, 50);
    if (changed < 100)
    {
        return "only " + std::to_string(changed) + " pixels of the hero changed when he took the shield";
    }
    return tour.road().keep("world-equip.png", after, {heroArmour(tour)});
}

std::string potionStep(Tour& tour)
{
    WorldScene& v = *tour.view();
    if (v.testState().inventory.isOpen)
    {
        tour.run().press(keys::letter('I'));
    }
    tour.pass(10);
    if (tour.hero().life >= tour.hero().maxLife)
    {
        return "the hero took no blow to heal";
    }
    const Image before = tour.restingShot();
    // Q drinks the first healing potion, until life is full again.
    for (int drink = 0; drink < 3 && tour.hero().life < tour.hero().maxLife; ++drink)
    {
        const int life = tour.hero().life;
        tour.road().waitFor([&] { return !v.testState().inventory.usePending; }, 120);
        tour.run().press(keys::letter('Q'));
        tour.road().waitFor([&] { return tour.hero().life > life && !v.testState().inventory.usePending; }, 300);
        tour.note("potion: life " + std::to_string(life) + " to " + std::to_string(tour.hero().life) + " of " +
                  std::to_string(tour.hero().maxLife) +
                  (v.testState().inventory.usePending ? ", the use still pending" : ""));
    }
    if (tour.hero().life < tour.hero().maxLife)
    {
        return "the potions left life at " + std::to_string(tour.hero().life) + " of " +
               std::to_string(tour.hero().maxLife);
    }
    tour.pass(10);
    const Image after = tour.restingShot();
    // The life orb fills from the bottom: its top came back.
    const int changed = changedAround(before, after, 123.0f, 444.0f, 12);
    if (changed < 40)
    {
        return "only " + std::to_string(changed) + " pixels of the life orb changed";
    }
    return tour.road().keep("world-potion.png", after, {});
}

std::string chatStep(Tour& tour)
{
    WorldScene& v = *tour.view();
    const Image before = tour.restingShot();
    const std::size_t mark = tour.mark();
    tour.run().press(keys::kReturn);
    tour.run().type("Hello from the tour");
    tour.run().press(keys::kReturn);
    if (!tour.road().waitFor([&] { return tour.sawSince(mark, Kind::Chat); }, 600))
    {
        return "the chat line did not come back";
    }
    tour.pass(10);
    const Image after = tour.restingShot();
    const auto [hx, hy] = tour.road().heroPoint(v);
    const int balloon = changedAround(before, after, hx, hy - 70.0f, 40);
    if (balloon < 60)
    {
        return "only " + std::to_string(balloon) + " pixels changed where the hero's balloon goes";
    }
    // The chat window's lines run down from the top left of the view.
    const int window = changedAround(before, after, 80.0f, 60.0f, 70);
    if (window < 60)
    {
        return "only " + std::to_string(window) + " pixels of the chat window changed";
    }
    return tour.road().keep("world-chat.png", after, {});
}

std::string levelUpStep(Tour& tour)
{
    const int level = tour.hero().level;
    // A hero the servers stored at a higher level is many kills of the field's monsters short of the next level:
    // the stage expects one only within a few kills of the first kill's reward.
    const int wanted = tour.hero().nextExperience - tour.hero().experience;
    const int reward = tour.state().killReward;
    if (reward > 0 && wanted > kLevelUpKills * reward)
    {
        tour.note("level-up: level " + std::to_string(level + 1) + " wants " + std::to_string(wanted) +
                  " experience, " + std::to_string((wanted + reward - 1) / reward) + " kills of " +
                  std::to_string(reward) + ": no level is expected here");
        // The picture of an earlier run's level would pass for this one's.
        std::error_code error;
        std::filesystem::remove(tour.road().options().shots / "world-levelup.png", error);
        return {};
    }
    const std::size_t mark = tour.mark();
    WorldScene& v = *tour.view();
    const auto levelled = [&] { return tour.hero().level > level && !v.testState().joints.active.empty(); };
    std::uint16_t target = 0;
    // Fights until the level rises. One kill is not always enough: a roaming monster may step under a click of an
    // earlier walk and fall to the hero, or one may walk off in a fight, which then ends without a kill.
    for (int fight = 0; fight < kLevelUpFights && !levelled(); ++fight)
    {
        const std::string failure = fieldAttack(tour, target);
        if (!failure.empty())
        {
            return failure;
        }
        const auto over = [&]
        {
            const WorldCharacter* m = v.testState().characters.find(target);
            return levelled() || m == nullptr || m->dying != 0 || v.testState().heroAttack->mode == 0;
        };
        tour.road().waitFor(over, 3000);
        // The level comes with the kill's reward.
        tour.road().waitFor(levelled, 30);
        if (!levelled())
        {
            tour.note("level-up: fight " + std::to_string(fight + 1) + " over at level " +
                      std::to_string(tour.hero().level) + ", " + std::to_string(tour.hero().experience) + " of " +
                      std::to_string(tour.hero().nextExperience) + " experience");
        }
    }
    if (!levelled())
    {
        return "the hero did not reach the next level (level " + std::to_string(tour.hero().level) + ", " +
               std::to_string(tour.hero().experience) + " of " + std::to_string(tour.hero().nextExperience) +
               " experience" + (tour.sawSince(mark, Kind::ServerNotice) ? "" : ", no notice") + "; " +
               tour.fightText(target) + ")";
    }
    tour.pass(6);
    return effectShown(tour, "world-levelup.png", "the level's burst");
}

// The level's points go on strength in the character window until a blow's damage rises: the window shows the new
// damage as soon as the server answers the points, not after the world is entered again.
std::string statPointStep(Tour& tour)
{
    WorldScene& v = *tour.view();
    const int strength = tour.hero().strength;
    const int wanted = kStrengthPerDamage - strength % kStrengthPerDamage;
    if (tour.hero().freePoints < wanted)
    {
        return "the hero has " + std::to_string(tour.hero().freePoints) + " free points, " + std::to_string(wanted) +
               " wanted for the next point of damage";
    }
    tour.run().press(keys::letter('C'));
    if (!tour.road().waitFor([&] { return v.testState().characterWindow.open; }, 60))
    {
        return "the C key did not open the character window";
    }
    tour.pass(10);
    const ServerSession& session = tour.run().services().session;
    const std::uint32_t damage = session.heroValuesE1()[kDamageValue];
    const std::string line = v.characterInfoText().stats[0].lines.at(0).text;
    const Image before = tour.restingShot();
    for (int point = 1; point <= wanted; ++point)
    {
        tour.road().click(kStrengthPlusX, kStrengthPlusY);
        if (!tour.road().waitFor([&] { return tour.hero().strength == strength + point; }, 300))
        {
            return "strength did not rise to " + std::to_string(strength + point);
        }
    }
    const auto shown = [&] {
        return session.heroValuesE1()[kDamageValue] > damage && v.characterInfoText().stats[0].lines.at(0).text != line;
    };
    if (!tour.road().waitFor(shown, 300))
    {
        return "strength " + std::to_string(tour.hero().strength) + " and the window still shows \"" + line + "\"";
    }
    tour.note("stat point: \"" + line + "\" then \"" + v.characterInfoText().stats[0].lines.at(0).text + "\"");
    tour.pass(10);
    const Image after = tour.restingShot();
    int changed = 0;
    for (int square = 0; square < 3; ++square)
    {
        const float x = kDamageFiguresX + 2.0f * kDamageSquareHalf * static_cast<float>(square);
        changed += changedAround(before, after, x, kDamageLineY, kDamageSquareHalf);
    }
    if (changed < 15)
    {
        return "only " + std::to_string(changed) + " pixels of the damage line changed";
    }
    tour.run().press(keys::letter('C'));
    if (!tour.road().waitFor([&] { return !v.testState().characterWindow.open; }, 60))
    {
        return "the C key did not close the character window";
    }
    const Region text{"the damage line's white text",
                      470.0f,
                      kDamageLineY - 6.0f,
                      100.0f,
                      12.0f,
                      near(Rgb{255, 255, 255}, 40),
                      0,
                      20};
    return tour.road().keep("world-stat-point.png", after, {text});
}

std::string secondMapStep(Tour& tour)
{
    const std::size_t mark = tour.mark();
    std::string failure = tour.walkTo({kTownX, kTownY});
    if (!failure.empty())
    {
        return failure;
    }
    // The gate's cell: stepping on it takes the hero to the second map.
    failure = tour.walkTo({kGateWayX, kGateWayY});
    if (failure.empty())
    {
        failure = tour.walkTo({kGateX + kGateApproach, kGateY});
    }
    if (!failure.empty())
    {
        return failure;
    }
    WorldScene* v = tour.view();
    const Cell from = tour.heroCell();
    const std::optional<std::pair<float, float>> gate = tour.clearPoint({kGateX, kGateY});
    if (!gate)
    {
        return "no point of the gate's cell " + cellText({kGateX, kGateY}) + " lay clear to click";
    }
    tour.clickWorld(gate->first, gate->second);
    const auto arrived = [&]
    {
        v = tour.view();
        return v != nullptr && v->mapLoaded() && v->testState().world->mapNumber == kSecondMap &&
               v->testState().heroFade >= 1.0f && v->testState().warpCountdown == 0;
    };
    if (!tour.road().waitFor(arrived, 1500))
    {
        return std::string("the gate led nowhere (from ") + cellText(from) +
               (tour.sawSince(mark, Kind::Teleport) ? ", a warp came" : ", no warp came") + ")";
    }
    tour.pass(30);
    return tour.road().keep("world-map2.png", tour.restingShot(),
                            {{"the second map's ground", 0, 300, 640, 120, lit, 80}, heroArmour(tour)});
}

// What the servers keep of the hero across their restart, as the game shows it.
struct HeroAsKept
{
    int level = 0;
    int experience = 0;
    int freePoints = 0;
    std::uint32_t money = 0;
    std::array<ItemSlot, Inventory::kSlotCount> items{};
    std::int32_t map = 0;
    Cell cell;
};

HeroAsKept heroAsKept(Tour& tour)
{
    WorldScene& v = *tour.view();
    return {tour.hero().level,
            tour.hero().experience,
            tour.hero().freePoints,
            v.testState().inventory.money,
            v.testState().inventory.inventory.slots,
            v.testState().world->mapNumber,
            tour.heroCell()};
}

// An item's bytes in hexadecimal, or "none".
std::string itemText(const ItemSlot& item)
{
    return item.present ? toHex(item.bytes) : "none";
}

// Empty when the hero came back as it was, else what differs.
std::string keptAsItWas(const HeroAsKept& was, const HeroAsKept& is)
{
    std::string differs;
    const auto compare = [&](const char* what, long long before, long long after)
    {
        if (before != after)
        {
            differs += std::string(differs.empty() ? "" : ", ") + what + " " + std::to_string(before) + " then " +
                       std::to_string(after);
        }
    };
    compare("level", was.level, is.level);
    compare("experience", was.experience, is.experience);
    compare("free points", was.freePoints, is.freePoints);
    compare("money", was.money, is.money);
    compare("map", was.map, is.map);
    compare("cell x", was.cell.x, is.cell.x);
    compare("cell y", was.cell.y, is.cell.y);
    for (std::size_t slot = 0; slot < was.items.size(); ++slot)
    {
        const ItemSlot& a = was.items[slot];
        const ItemSlot& b = is.items[slot];
        if (a.present != b.present || (a.present && a.bytes != b.bytes))
        {
            differs += std::string(differs.empty() ? "" : ", ") + "the item of slot " + std::to_string(slot) + " " +
                       itemText(a) + " then " + itemText(b);
        }
    }
    return differs;
}

// The demo script stops the game server once this stage says so and starts it again once the world shows that
// it reconnects: the session connects again on its own timers, logs in again and the hero re-enters the world.
std::string reconnectStep(Tour& tour)
{
    WorldScene* v = tour.view();
    if (v == nullptr || !v->mapLoaded())
    {
        return "the world scene is gone";
    }
    const ServerSession& session = tour.run().services().session;
    const std::size_t mark = tour.mark();
    const Image before = tour.restingShot();
    const HeroAsKept was = heroAsKept(tour);
    tour.road().log().line("reconnect: stop the game server");
    if (!tour.road().waitFor([&] { return session.reconnect().running() && v->testState().messageBox.visible; },
                             kScriptFrames))
    {
        return "the game did not start to reconnect (is the game server still up?)";
    }
    const std::vector<std::string> message{tour.run().services().gameData.text(kTextConnectionLostBox),
                                           std::string(kReconnectChoiceText)};
    if (v->testState().messageBox.lines != message)
    {
        return "the box says \"" +
               (v->testState().messageBox.lines.empty() ? std::string() : v->testState().messageBox.lines[0]) +
               "\", not the reconnect message";
    }
    const Image reconnecting = tour.restingShot();
    const int boxPixels = pixelsAround(reconnecting, kMessageBoxX, kMessageBoxY, kMessageBoxHalf);
    if (changedAround(before, reconnecting, kMessageBoxX, kMessageBoxY, kMessageBoxHalf) < boxPixels / 2)
    {
        return "the reconnect message does not show over the world";
    }
    std::string failure = tour.road().keep(
        "world-reconnecting.png", reconnecting,
        {{"the reconnect status box", kStatusX, kStatusY, kStatusW, kStatusH, near(Rgb{0, 0, 0}, 8), 60}});
    if (!failure.empty())
    {
        return failure;
    }
    tour.road().log().line("reconnect: the reconnect message is shown");
    const std::filesystem::path restarted = tour.road().options().folder / "servers-restarted";
    // Game time stands still while the script starts the servers again: the reconnect's timers then do not
    // depend on how long that takes.
    tour.run().setFrameStep(0);
    const bool restartedInTime = tour.road().waitFor([&] { return std::filesystem::exists(restarted); }, kScriptFrames);
    tour.run().setFrameStep(test::ScriptedRun::kFrameNs);
    if (!restartedInTime)
    {
        return "the game server did not come back";
    }
    // The first attempt comes 30 s after the loss and the login 10 s after the connection: game time runs
    // faster while the stage waits for them.
    tour.run().setFrameStep(kReconnectFrameStepNs);
    const bool back = tour.road().waitFor(
        [&]
        {
            return tour.sawSince(mark, Kind::EnterWorld) && !session.reconnect().running() && session.enteredWorld() &&
                   v->mapLoaded() && v->testState().hero != nullptr && !v->testState().messageBox.visible;
        },
        400);
    tour.run().setFrameStep(test::ScriptedRun::kFrameNs);
    if (!back)
    {
        return "the game did not re-enter the world (reconnect phase " +
               std::to_string(static_cast<int>(session.reconnect().phase)) + ")";
    }
    if (!tour.waitUntilReady())
    {
        return "the hero came back but never became ready";
    }
    // The new servers read what the old ones kept: the hero is where it stood, with what it had.
    if (const std::string differs = keptAsItWas(was, heroAsKept(tour)); !differs.empty())
    {
        return "the hero came back changed by the servers' restart: " + differs;
    }
    tour.pass(30);
    const Image after = tour.restingShot();
    const int gone = changedAround(reconnecting, after, kMessageBoxX, kMessageBoxY, kMessageBoxHalf);
    if (gone < boxPixels / 2)
    {
        return "only " + std::to_string(gone) + " pixels of the reconnect message are gone";
    }
    return tour.road().keep(
        "world-reconnect.png", after,
        {{"the ground", 0, 300, 640, 120, lit, 80},
         {"the world where the reconnect status was", kStatusX, kStatusY, kStatusW, kStatusH, lit, 80},
         heroArmour(tour)});
}

} // namespace

std::vector<TourStep> worldTour(Road& road)
{
    const auto tour = std::make_shared<Tour>(road);
    const auto step = [tour](const char* name, std::string (*body)(Tour&)) {
        return TourStep{name, [tour, body] { return body(*tour); }};
    };
    // The pick-up follows the kill at once: the drop lies beside the hero, and the skill is cast after it. The
    // town's map and the options are looked at in the safe zone, the vale's map right on arrival.
    return {step("world-walk", walkStep),
            step("world-attack", attackStep),
            step("world-kill", killStep),
            step("world-pickup", pickupStep),
            step("world-skill", skillStep),
            step("world-skill-row", skillRowStep),
            step("world-equip", equipStep),
            step("world-potion", potionStep),
            step("world-chat", chatStep),
            step("world-levelup", levelUpStep),
            step("world-stat-point", statPointStep),
            mapViewStage(road, "world-map-town", kTownX, kTownY),
            optionsStage(road),
            step("world-map2", secondMapStep),
            mapViewStage(road, "world-map-vale")};
}

TourStep reconnectStage(Road& road)
{
    return {"world-reconnect", [&road]
            {
                Tour tour(road);
                return reconnectStep(tour);
            }};
}

} // namespace zq::demo
