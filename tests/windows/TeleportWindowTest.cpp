// The move list on built move-list records: the requirement rule, drawing, picking, the toggle, the M and H
// keys and the chat line of a pick.
#include "windows/TeleportWindow.hpp"

#include "core/Input.hpp"
#include "tests/windows/EventTestFixture.hpp"
#include "windows/ArcherMoveSteps.hpp"
#include "windows/EventTimerWindow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

namespace keys = zq::keys;

using zq::MoveListEntry;
using zq::MoveRequirements;
using zq::TeleportWindow;
using zq::UiCall;
using zq::test::mouseAt;

const std::string kTeleportClick = "Sound/iButtonClick.wav";

/// values: minLevel, maxLevel, minResets, maxResets, vip.
MoveListEntry entry(int map, std::string name, std::array<int, 5> values = {-1, -1, -1, -1, 0}, int cost = 0,
                    bool outlawAllowed = true)
{
    return {map, std::move(name), values, cost, outlawAllowed};
}

MoveRequirements hero(int level = 100, int money = 1000000)
{
    MoveRequirements r;
    r.level = level;
    r.resets = 5;
    r.money = money;
    r.statusLevel = 3;
    return r;
}

TEST(MoveEntryAllows, BoundsCostAndOutlaws)
{
    struct Case
    {
        std::array<int, 5> values;
        int cost;
        bool flag;
        int level;
        int resets;
        int money;
        int status;
        bool allowed;
    };
    const std::vector<Case> cases{
        {{-1, -1, -1, -1, 0}, 0, true, 1, 0, 0, 3, true},           // no bounds
        {{50, -1, -1, -1, 0}, 0, true, 49, 0, 0, 3, false},         // below min level
        {{50, 80, -1, -1, 0}, 0, true, 80, 0, 0, 3, true},          // max is inclusive
        {{50, 80, -1, -1, 0}, 0, true, 81, 0, 0, 3, false},         // above max level
        {{-1, -1, 2, -1, 0}, 0, true, 10, 1, 0, 3, false},          // too few resets
        {{-1, -1, -1, 4, 0}, 0, true, 10, 5, 0, 3, false},          // too many resets
        {{-1, -1, -1, -1, 0}, 2000, true, 10, 0, 1999, 3, false},   // too poor
        {{-1, -1, -1, -1, 0}, 2000, true, 10, 0, 2000, 3, true},    // just enough
        {{-1, -1, -1, -1, 0}, 0, false, 400, 9, 9000000, 5, false}, // outlaw, list refuses outlaws
        {{-1, -1, -1, -1, 0}, 0, false, 400, 9, 9000000, 4, true},
        {{-1, -1, -1, -1, 0}, 0, true, 10, 0, 0, 6, true}, // the flag lets outlaws move
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        MoveRequirements r;
        r.level = c.level;
        r.resets = c.resets;
        r.money = c.money;
        r.statusLevel = c.status;
        EXPECT_EQ(zq::moveEntryAllows(entry(3, "Town", c.values, c.cost, c.flag), r), c.allowed) << "case " << i;
    }
}

TEST(MoveEntryAllows, MountsAndWingsByMap)
{
    struct Case
    {
        int map;
        bool m418;
        bool m419;
        bool wings;
        bool allowed;
    };
    const std::vector<Case> cases{
        {7, false, false, false, true},   {7, true, false, false, false}, {7, false, true, true, false},
        {10, false, false, false, false}, {10, false, false, true, true}, {10, false, true, false, true},
        {10, true, false, true, false},   {10, true, true, true, false},  {3, true, true, false, true},
    };
    for (const Case& c : cases)
    {
        MoveRequirements r = hero();
        r.mount418 = c.m418;
        r.mount419 = c.m419;
        r.wings = c.wings;
        EXPECT_EQ(zq::moveEntryAllows(entry(c.map, "M"), r), c.allowed) << c.map << " " << c.m418 << c.m419 << c.wings;
    }
}

class TeleportWindowTest : public zq::test::EventTest
{
protected:
    TeleportWindow shown(std::vector<MoveListEntry> list)
    {
        TeleportWindow window;
        window.enabled = true;
        window.open = true;
        window.setEntries(std::move(list));
        return window;
    }
};

// Opened before the server sent any list (M right after entering the world) the window is the empty list's: its
// frame and "Close" bar on the screen, the bar closing it. With the game's own faces at 640 x 480 the large
// face is too wide and too high for the empty list's panel: the line stays inside it, between the column heads
// and the bar; the event timer shares it.
TEST_F(TeleportWindowTest, BeforeAnyListTheEmptyListsFrameShowsWithItsTextOnTheScreen)
{
    TeleportWindow window;
    window.enabled = true;
    window.open = true;
    window.prepare(canvas, mouseAt(0, 0), hero());
    const auto close = textCalls("Close");
    ASSERT_EQ(close.size(), 1u);
    EXPECT_FLOAT_EQ(close[0].rect.y, 50.0f);
    std::optional<std::string> destination;
    zq::UiMouse bar = mouseAt(80, 55, true);
    EXPECT_TRUE(window.handleMouse(bar, false, hero(), destination));
    EXPECT_FALSE(window.open);

    const std::unique_ptr<zq::UiCanvas> game = zq::test::defaultGameCanvas();
    window.open = true;
    window.prepare(*game, mouseAt(0, 0), hero());
    zq::EventTimerWindow timer;
    timer.open = true;
    timer.prepare(*game, mouseAt(0, 0), 0.0);
    const auto found = [&](const std::string& text)
    {
        const auto at =
            std::find_if(game->calls.begin(), game->calls.end(), [&](const UiCall& call) { return call.text == text; });
        return at == game->calls.end() ? std::optional<UiCall>() : std::optional<UiCall>(*at);
    };
    // Inside the panel's sides (5 + its width) and above its "Close" bar: 150 wide for the move list, 180 for the
    // timer.
    for (const auto& [text, right] : {std::pair{"NO MOVE INFO", 155.0f}, std::pair{"NO EVENT INFO", 185.0f}})
    {
        const std::optional<UiCall> line = found(text);
        const std::optional<UiCall> closeBar = found("Close");
        const std::optional<UiCall> head = found(text[3] == 'M' ? "Map" : "EVENT");
        ASSERT_TRUE(line && closeBar && head) << text;
        // Twelve units lie between the heads and the bar: the lines' boxes may share one unit of their leading.
        EXPECT_GE(line->rect.y, head->rect.y + head->rect.height - 1.0f) << text << " covers the column heads";
        EXPECT_GE(line->rect.x, 5.0f) << text;
        EXPECT_LE(line->rect.x + line->rect.width, right) << text << " is " << line->rect.width << " wide";
        EXPECT_LE(line->rect.y + line->rect.height, closeBar->rect.y) << text << " is " << line->rect.height << " high";
    }
    // Both panels stand on an opaque box over the chat's corner: its rows must not read through them.
    for (const float width : {150.0f, 180.0f})
    {
        const auto panel = std::find_if(game->calls.begin(), game->calls.end(),
                                        [&](const UiCall& call)
                                        { return call.kind == UiCall::Kind::FillRect && call.rect.width == width; });
        ASSERT_NE(panel, game->calls.end()) << width;
        EXPECT_EQ(panel->colour, 0xff000000u) << width;
    }
}

TEST_F(TeleportWindowTest, RowsShowNameLevelCostAndVip)
{
    const TeleportWindow window =
        shown({entry(0, "Caf\xe9", {-1, -1, -1, -1, 1}, 12345), entry(3, "Dungeon", {150, -1, -1, -1, 0}, 0)});
    window.prepare(canvas, mouseAt(20, 44), hero(100));
    const auto name = textCalls("Caf\xc3\xa9");
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0].colour, 0xffffffffu);
    EXPECT_EQ(textCalls("~").size(), 1u);
    EXPECT_EQ(textCalls("12,345").size(), 1u);
    const auto vip = textCalls("[VIP]");
    ASSERT_EQ(vip.size(), 1u);
    EXPECT_EQ(vip[0].colour, 0xff0000ffu);
    // The second row needs level 150: greyed, no VIP mark.
    const auto greyed = textCalls("Dungeon");
    ASSERT_EQ(greyed.size(), 1u);
    EXPECT_EQ(greyed[0].colour, 0xff1127a4u);
    EXPECT_EQ(textCalls("150")[0].colour, 0xff1127a4u);
    // Only the allowed hovered row is highlighted.
    int highlights = 0;
    for (const UiCall& fill : callsOf(UiCall::Kind::FillRect))
    {
        highlights += fill.colour == 0x9919ccccu ? 1 : 0;
    }
    EXPECT_EQ(highlights, 1);
}

TEST_F(TeleportWindowTest, GreyedRowUsesTheClickAndPicksNothing)
{
    TeleportWindow window = shown({entry(0, "Town"), entry(3, "Dungeon", {150, -1, -1, -1, 0})});
    std::optional<std::string> destination;
    zq::UiMouse mouse = mouseAt(20, 55, true);
    EXPECT_TRUE(window.handleMouse(mouse, false, hero(100), destination));
    EXPECT_FALSE(mouse.clicked);
    EXPECT_TRUE(window.open);
    EXPECT_FALSE(destination.has_value());

    zq::UiMouse pick = mouseAt(20, 42, true);
    bool used = false;
    const std::optional<std::string> line = zq::handleMoveListMouse(window, pick, false, hero(100), used);
    EXPECT_TRUE(used);
    EXPECT_FALSE(pick.clicked);
    EXPECT_FALSE(window.open);
    EXPECT_EQ(line, std::optional<std::string>("/move Town"));
}

TEST_F(TeleportWindowTest, FortyRowsReachBelowTheWindowButTakeNoClickThere)
{
    std::vector<MoveListEntry> list;
    for (int i = 0; i < 40; ++i)
    {
        list.push_back(entry(0, "Row" + std::to_string(i)));
    }
    TeleportWindow window = shown(std::move(list));
    EXPECT_FLOAT_EQ(window.height, 430.0f);
    window.prepare(canvas, mouseAt(0, 0), hero());
    EXPECT_TRUE(zq::test::sameRect(callsOf(UiCall::Kind::FillRect)[0].rect, {5, 5, 150, 430}));
    EXPECT_FLOAT_EQ(textCalls("Row39")[0].rect.y, 508.0f);

    // Row 32 spans y 424 to 434, inside the window (to 435); row 33 (from 436) lies outside it.
    std::optional<std::string> destination;
    zq::UiMouse inside = mouseAt(20, 434, true);
    EXPECT_TRUE(window.handleMouse(inside, false, hero(), destination));
    EXPECT_EQ(destination, std::optional<std::string>("Row32"));
    window.open = true;
    destination.reset();
    zq::UiMouse outside = mouseAt(20, 436, true);
    EXPECT_FALSE(window.handleMouse(outside, false, hero(), destination));
    EXPECT_TRUE(outside.clicked);
    EXPECT_FALSE(destination.has_value());
    EXPECT_TRUE(window.open);
}

TEST_F(TeleportWindowTest, CloseBarEmptyListAndEmptyName)
{
    TeleportWindow window = shown({});
    EXPECT_FLOAT_EQ(window.height, 60.0f);
    window.prepare(canvas, mouseAt(0, 0), hero());
    EXPECT_EQ(textCalls("NO MOVE INFO").size(), 1u);
    std::optional<std::string> destination;
    zq::UiMouse bar = mouseAt(80, 55, true);
    EXPECT_TRUE(window.handleMouse(bar, false, hero(), destination));
    EXPECT_FALSE(window.open);
    EXPECT_FALSE(bar.clicked);

    TeleportWindow unnamed = shown({entry(0, "")});
    zq::UiMouse pick = mouseAt(20, 42, true);
    bool used = false;
    EXPECT_EQ(zq::handleMoveListMouse(unnamed, pick, false, hero(), used), std::optional<std::string>("/move "));
}

TEST_F(TeleportWindowTest, DisabledWindowKeepsItsListAndTakesNothing)
{
    TeleportWindow window = shown({entry(0, "Town")});
    window.enabled = false;
    window.setEntries({entry(1, "A"), entry(2, "B")});
    ASSERT_EQ(window.entries.size(), 1u);
    EXPECT_FLOAT_EQ(window.height, 72.0f);
    std::optional<std::string> destination;
    zq::UiMouse mouse = mouseAt(20, 42, true);
    EXPECT_FALSE(window.handleMouse(mouse, false, hero(), destination));
    EXPECT_TRUE(mouse.clicked);
    EXPECT_FALSE(window.handleClick(false, false, audio));
    window.prepare(canvas, mouseAt(0, 0), hero());
    EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(TeleportWindowTest, KeysToggleOneWindowAndCloseTheOthers)
{
    TeleportWindow moveList;
    zq::EventTimerWindow timer;
    zq::Input keys;
    keys.pressed[keys::letter('M')] = true;
    zq::ToggleKeyContext context;
    context.moveListAvailable = true;
    context.mapShown = true;
    EXPECT_TRUE(zq::handleToggleKeys(keys, context, moveList, timer, audio)) << "the map is hidden";
    EXPECT_TRUE(moveList.open);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kTeleportClick, kTeleportClick}));

    keys.pressed[keys::letter('M')] = false;
    keys.pressed[keys::letter('H')] = true;
    context.mapShown = false;
    EXPECT_FALSE(zq::handleToggleKeys(keys, context, moveList, timer, audio));
    EXPECT_FALSE(moveList.open);
    EXPECT_TRUE(timer.open);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kTeleportClick, kTeleportClick}));

    // A side window closes the timer without a sound; a text entry blocks it.
    context.sideWindowOpen = true;
    zq::handleToggleKeys(keys, context, moveList, timer, audio);
    EXPECT_FALSE(timer.open);
    context.sideWindowOpen = false;
    context.textEntryActive = true;
    zq::handleToggleKeys(keys, context, moveList, timer, audio);
    EXPECT_FALSE(timer.open);
    EXPECT_TRUE(playedSounds().empty());

    // Without the move-list flag M does nothing.
    keys.pressed[keys::letter('H')] = false;
    keys.pressed[keys::letter('M')] = true;
    context.textEntryActive = false;
    context.moveListAvailable = false;
    zq::handleToggleKeys(keys, context, moveList, timer, audio);
    EXPECT_FALSE(moveList.open);
    EXPECT_FALSE(moveList.enabled);
}

TEST_F(TeleportWindowTest, RequirementsFromEquipment)
{
    builder.item(418, zq::testkit::itemDefinition("Mount A", 1, 1));
    builder.item(419, zq::testkit::itemDefinition("Mount B", 1, 1));
    builder.item(384, zq::testkit::itemDefinition("Wings", 1, 1));
    zq::Inventory inventory = makeInventory();
    put(inventory, 8, 419, 0);
    put(inventory, 7, 384, 0);
    const MoveRequirements r = zq::moveRequirementsOf(120, 2, 5000, 6, inventory);
    EXPECT_EQ(r, (MoveRequirements{120, 2, 5000, 6, false, true, true}));
    zq::Inventory bare = makeInventory();
    put(bare, 8, 418, 0);
    EXPECT_EQ(zq::moveRequirementsOf(1, 0, 0, 3, bare), (MoveRequirements{1, 0, 0, 3, true, false, false}));
}

} // namespace
