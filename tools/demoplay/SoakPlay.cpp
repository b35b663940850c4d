// The soak on the tour's driver.
#include "tools/demoplay/SoakPlay.hpp"

#include "core/Input.hpp"
#include "core/Settings.hpp"
#include "data/ItemStats.hpp"
#include "net/ServerSession.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "scenes/login/LoginScene.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneChaosMix.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneGameMenu.hpp"
#include "scenes/world/WorldSceneGuildWindow.hpp"
#include "scenes/world/WorldSceneMapWindow.hpp"
#include "scenes/world/WorldSceneOptionsWindow.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "scenes/world/WorldSceneQuestBook.hpp"
#include "scenes/world/WorldSceneSkillBar.hpp"
#include "scenes/world/WorldSceneTradeWindow.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/demoplay/RoadKit.hpp"
#include "tools/demoplay/TourKit.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zq::demo
{

namespace
{

// SDL scancodes of the letters, the digits and the function keys.
constexpr int letter(char c)
{
    return 4 + (c - 'a');
}
constexpr int function(int n)
{
    return 57 + n;
}
constexpr int kDigitOne = 30;

// The town's cell the soak comes back to, the gate to the second map, and a cell far east where the strong
// monster roams (a new hero dies there).
constexpr Cell kTown{130, 123};
constexpr Cell kGate{demodata::DemoMapLayout::valeGateX, demodata::DemoMapLayout::valeGateY};
constexpr Cell kFarEast{150, 128};
// The town's NPCs: the smith's shop, the vault, the chaos mix, the quests, the events, the archer, the move list.
constexpr std::array<std::pair<std::int32_t, const char*>, 7> kTownNpcs{{{251, "smith"},
                                                                         {240, "vault keeper"},
                                                                         {238, "alchemist"},
                                                                         {241, "elder"},
                                                                         {235, "herald"},
                                                                         {236, "archer"},
                                                                         {245, "gatekeeper"}}};
// The options window's rows: 120 x 22 from x 260, with their arrows at both ends and the volume gauge's zones.
constexpr float kOptionsLeft = 260.0f;
constexpr float kOptionsWidth = 120.0f;

// The game menu's buttons: 120 x 22 at (260, 60 + 30 i); its third is "Choose another character".
constexpr float kMenuX = 320.0f;
constexpr float kMenuTop = 71.0f;
constexpr float kMenuStep = 30.0f;
constexpr int kMenuAnotherServer = 1;
constexpr int kMenuAnotherCharacter = 2;

// The skill bar's button at the bottom of the screen, and the row of icons it opens: 32 units an icon, centred.
constexpr float kSkillBarX = 320.0f;
constexpr float kSkillBarY = 462.0f;
constexpr float kSkillRowY = 390.0f;
constexpr float kSkillIcon = 32.0f;

// The trade window's buttons under the own offer's box (money, accept, close).
constexpr float kTradeButtonY = 402.0f;
constexpr float kTradeMoneyX = 298.0f;
constexpr float kTradeAcceptX = 369.0f;
constexpr float kTradeCloseX = 409.0f;

// Frames a step may wait for the world to answer; a step that outlasts it is not a fault by itself.
constexpr int kSettleFrames = 240;
// A picture every this many steps.
constexpr int kShotEvery = 25;

// What players type: greetings, the chat's prefixes, commands the demo server knows and some it does not,
// and lines longer than the chat line holds.
const auto kChatLines = std::to_array<const char*>({
    "hello",
    "~party, anyone?",
    "@guild hello",
    "/move Vale",
    "/move Town",
    "/move Nowhere",
    "/move",
    "/party",
    "/guild",
    "/trade",
    "/",
    "//",
    "/unknown command with words",
    "a line much longer than the chat line can show at once, written on and on until it runs past the edge of "
    "the window and beyond what a message may carry, to see where it is cut and how it wraps",
    "%s %d %n %x {} \\n",
    "   ",
    "@",
    "~",
    "Tamsin",
    "sell me your sword",
    // Letters beyond ASCII: some the server's code page holds, some it does not, and a line of two-byte letters
    // longer than a message carries.
    "grüße aus der Stadt, 5 € für dich",
    "日本語 and 🙂",
    "ääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääää"
    "ääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääää",
});

// The keys of the keys table a player presses without aiming: windows, potions, pick-up, camera, help, chat.
const auto kKeys = std::to_array<std::pair<int, const char*>>({
    {letter('i'), "I"},
    {letter('v'), "V"},
    {letter('c'), "C"},
    {letter('t'), "T"},
    {keys::kTab, "Tab"},
    {letter('m'), "M"},
    {letter('h'), "H"},
    {letter('p'), "P"},
    {letter('g'), "G"},
    {letter('r'), "R"},
    {letter('b'), "B"},
    {letter('q'), "Q"},
    {letter('w'), "W"},
    {letter('e'), "E"},
    {keys::kSpace, "Space"},
    {keys::kLeftAlt, "Alt"},
    {function(1), "F1"},
    {function(2), "F2"},
    {function(3), "F3"},
    {function(4), "F4"},
    {function(9), "F9"},
    {function(10), "F10"},
    {function(11), "F11"},
    {keys::kEscape, "Escape"},
    {keys::kPageUp, "PageUp"},
    {keys::kPageDown, "PageDown"},
    {keys::kUp, "Up"},
    {keys::kDown, "Down"},
    {keys::kBackspace, "Backspace"},
    {keys::kPrintScreen, "PrintScreen"},
});

class Soak : public TourDriver
{
public:
    Soak(Road& road, std::uint32_t seed, int steps) : TourDriver(road), mEngine(seed), mSeed(seed), mSteps(steps) {}

    std::string play();

private:
    int pick(int n) { return static_cast<int>(mEngine() % static_cast<std::uint32_t>(n)); }
    float within(float low, float high)
    {
        return low + (high - low) * static_cast<float>(mEngine() % 10000u) / 10000.0f;
    }
    void say(const std::string& what) { road().log().line("soak " + std::to_string(mStep) + ": " + what); }

    /// Runs one step; empty when the game is still in a state to go on, else the fault.
    std::string step();
    /// Back in the world from the character scene, as a player enters it: the character clicked, Enter.
    std::string enterAgain();
    /// Through the server list and the login form again into the character scene, then `enterAgain`.
    std::string logInAgain();
    /// What is wrong with the game now: ended, left the world unasked, lost its server.
    std::string health();

    void walkSomewhere();
    void clickCharacter(bool rightButton);
    /// One of the characters in view, picked at random; null when there is none.
    const WorldCharacter* anyCharacter();
    void clickGroundItem();
    void pressKey();
    void clickAnywhere();
    void bagPlay();
    void chatLine();
    void useMenu();
    void travel();
    void fight();
    void camera();
    void resize();
    void companion();
    /// One thing a player does in an open trade: an item offered or taken back, money offered, accept, close.
    void tradePlay();
    void visitNpc();
    void windowPlay();
    void equip();
    void options();
    /// Out of full screen if the options put the game there.
    void backToAWindow();
    /// Full screen from the display page of the options, then back to a window; a window that does not come back
    /// whole is the step's fault.
    void fullScreen();
    void minimise();
    /// A skill chosen from the bar's row of icons (or bound to a digit with Ctrl there), then used.
    void skillBar();
    /// A key or a click with a modifier held: a chat macro set and fired, a forced attack, a quick-use slot set.
    void chord();
    /// A key held down or let go, as between the two halves of a chord.
    void hold(int code, bool down);
    /// The game menu's button, as a player leaves the world with it (another character or server).
    void leaveByMenu(int item);
    /// A point of an equipment slot on the inventory panel, found by the panel's own hit test.
    std::optional<std::pair<float, float>> equipmentPoint(int slot);
    /// Whatever the hand holds goes to the bag's first place that takes it.
    void handToBag();
    /// A bag item picked up and put down at a place (a box's cell); what stays in the hand goes back to the bag.
    void bagItemTo(int from, std::pair<float, float> place);
    /// The panels that cover the view close, as a player closes them to see where to walk.
    void clearView();

    /// A picture the first time each window is seen open: every window the soak reaches is looked at once.
    std::string pictureNewWindows();

    std::mt19937 mEngine;
    std::vector<std::string> mSeenWindows;
    std::uint32_t mSeed;
    int mSteps;
    int mStep = 0;
    bool mLeaving = false; ///< the soak asked for the character scene
    std::string mFault;    ///< what a step found wrong, for `step` to return
    bool mTriedFullScreen = false;
};

std::string Soak::health()
{
    if (run().ended())
    {
        return "the game ended";
    }
    if (run().sceneAs<LoginScene>() != nullptr && !mLeaving)
    {
        return "the game went back to the login scene unasked";
    }
    if (run().sceneAs<CharacterScene>() != nullptr && !mLeaving)
    {
        return "the game went to the character scene unasked";
    }
    const ServerSession& session = run().services().session;
    if (view() != nullptr && !session.hasGameServer())
    {
        return "the game lost its game server";
    }
    return {};
}

std::string Soak::enterAgain()
{
    CharacterScene* scene = nullptr;
    if (!road().waitFor(
            [&]
            {
                scene = run().sceneAs<CharacterScene>();
                return scene != nullptr && std::any_of(scene->slots.begin(), scene->slots.end(),
                                                       [](const auto& s) { return s.has_value(); });
            },
            1200))
    {
        return "the character scene did not come with the characters";
    }
    int slot = -1;
    for (std::size_t i = 0; i < scene->slots.size() && slot < 0; ++i)
    {
        slot = scene->slots[i] ? static_cast<int>(i) : -1;
    }
    const auto chosen = [&] {
        return scene->selectedSlot == slot && scene->panelPhase == CharacterScene::kButtonsIn && scene->panelX > -2.01f;
    };
    for (int attempt = 0; attempt < 5 && !chosen() && !run().ended(); ++attempt)
    {
        const auto [x, y] = road().bodyPoint(*scene, slot);
        run().click(x, y);
        road().waitFor(chosen, 120);
    }
    if (!chosen())
    {
        return "the character could not be selected again";
    }
    run().press(keys::kReturn);
    mLeaving = false;
    if (!road().waitFor(
            [&]
            {
                WorldScene* v = view();
                return v != nullptr && v->mapLoaded() && v->testState().hero != nullptr;
            },
            1500))
    {
        return "the world did not come again";
    }
    return {};
}

std::string Soak::logInAgain()
{
    LoginInterface* ui = nullptr;
    if (!road().waitFor(
            [&]
            {
                LoginScene* scene = run().sceneAs<LoginScene>();
                ui = scene != nullptr ? &scene->loginInterface() : nullptr;
                return ui != nullptr && !ui->groups.empty();
            },
            1200))
    {
        return "the server list did not come again";
    }
    const auto shown = [&] { return ui->selectedGroup == 0 && !ui->groups[0].servers.empty(); };
    for (int attempt = 0; attempt < 20 && !shown() && !run().ended(); ++attempt)
    {
        const UiRect button = ui->groupRect(0);
        road().click(button.x + 30, button.y + 8);
        road().waitFor(shown, 60);
    }
    const UiRect row = ui->serverRect(0);
    for (int attempt = 0; attempt < 10 && ui->state == LoginInterface::kServerList && !run().ended(); ++attempt)
    {
        road().click(row.x + 30, row.y + 8);
        road().waitFor([&] { return ui->state != LoginInterface::kServerList; }, 150);
    }
    if (!road().waitFor(
            [&] { return ui->state == LoginInterface::kLoginForm && ui->formY < LoginInterface::kFormShown + 1.0f; }))
    {
        return "the login form did not rise again";
    }
    if (ui->accountField.text.empty())
    {
        run().type(road().options().account);
        run().press(keys::kTab);
    }
    run().type(road().options().password);
    run().press(keys::kReturn);
    return enterAgain();
}

void Soak::walkSomewhere()
{
    const float x = within(20.0f, 620.0f);
    const float y = within(30.0f, kViewBottom - 10.0f);
    say("walk: click at " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    clickWorld(x, y);
    pass(pick(90));
}

const WorldCharacter* Soak::anyCharacter()
{
    const auto& characters = view()->testState().characters.characters;
    if (characters.empty())
    {
        return nullptr;
    }
    auto it = characters.begin();
    std::advance(it, pick(static_cast<int>(characters.size())));
    return it->get();
}

void Soak::clickCharacter(bool rightButton)
{
    const WorldCharacter* picked = anyCharacter();
    if (picked == nullptr)
    {
        say("no one in view");
        return;
    }
    const WorldCharacter& c = *picked;
    const auto [x, y] = screenPoint(c.movement.positionAt(1.0f) + Vec3{0.0f, 0.0f, 60.0f});
    say(std::string(rightButton ? "right click" : "click") + " on character " + std::to_string(c.id) + " type " +
        std::to_string(c.type) + " (" + c.name + ") at " + std::to_string(static_cast<int>(x)) + "," +
        std::to_string(static_cast<int>(y)));
    if (x < 0.0f || x >= kInterfaceWidth || y < 0.0f || y >= kViewBottom)
    {
        return;
    }
    if (rightButton)
    {
        road().rightClick(x, y);
    }
    else
    {
        clickWorld(x, y);
    }
    pass(pick(120));
}

void Soak::clickGroundItem()
{
    WorldScene& v = *view();
    if (v.testState().groundItems.empty())
    {
        say("no item on the ground: Space");
        run().press(keys::kSpace);
        return;
    }
    auto it = v.testState().groundItems.begin();
    std::advance(it, pick(static_cast<int>(v.testState().groundItems.size())));
    const auto [x, y] = screenPoint(it->second.drawnPosition);
    say("click on ground item " + std::to_string(it->first) + " type " + std::to_string(it->second.type) + " at " +
        std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    if (x >= 0.0f && x < kInterfaceWidth && y >= 0.0f && y < kViewBottom)
    {
        clickWorld(x, y);
        pass(60);
    }
}

void Soak::pressKey()
{
    const auto& [code, name] = kKeys[static_cast<std::size_t>(pick(static_cast<int>(kKeys.size())))];
    if (code == keys::kEscape && view()->testState().gameMenu->menu.visible)
    {
        // A second Escape closes the menu; the menu's own buttons are useMenu's.
        say("key Escape (menu open)");
    }
    else
    {
        say(std::string("key ") + name);
    }
    run().press(code);
    pass(pick(30));
}

void Soak::clickAnywhere()
{
    // Anywhere but the game menu's "Quit the game" and "Choose another server": the soak leaves the world only
    // as useMenu does.
    float x = within(0.0f, kInterfaceWidth - 1.0f);
    float y = within(0.0f, kInterfaceHeight - 1.0f);
    if (view()->testState().gameMenu->menu.visible && x >= 260.0f && x < 380.0f && y >= 60.0f && y < 112.0f)
    {
        y += 60.0f;
    }
    if (view()->testState().gameMenu->menu.visible && x >= 260.0f && x < 380.0f && y >= 120.0f && y < 142.0f)
    {
        say("click on the menu's another character");
        mLeaving = true;
    }
    const bool right = pick(4) == 0;
    say(std::string(right ? "right click" : "click") + " anywhere at " + std::to_string(static_cast<int>(x)) + "," +
        std::to_string(static_cast<int>(y)));
    if (right)
    {
        road().rightClick(x, y);
    }
    else
    {
        road().click(x, y);
    }
    pass(pick(20));
}

void Soak::bagPlay()
{
    WorldScene& v = *view();
    if (!v.testState().inventory.isOpen)
    {
        say("bag: key I");
        run().press(letter('i'));
    }
    if (pick(4) == 0)
    {
        // A right click uses what it lands on: a potion drunk, a scroll read, a ticket's hours asked, an item worn
        // or taken off.
        std::vector<int> held;
        for (int slot = 0; slot < Inventory::kSlotCount; ++slot)
        {
            if (v.testState().inventory.inventory.item(slot) != nullptr)
            {
                held.push_back(slot);
            }
        }
        if (held.empty())
        {
            say("bag: nothing to right click");
            return;
        }
        const int slot = held[static_cast<std::size_t>(pick(static_cast<int>(held.size())))];
        const std::optional<std::pair<float, float>> at =
            slot < kFirstBagSlot ? equipmentPoint(slot) : std::optional{bagCell(v, slot)};
        if (!at)
        {
            say("bag: no point found for slot " + std::to_string(slot));
            return;
        }
        say("bag: right click on slot " + std::to_string(slot) + " (item type " +
            std::to_string(v.testState().inventory.inventory.item(slot)->type) + ")");
        road().rightClick(at->first, at->second);
        pass(20 + pick(40));
        return;
    }
    // Pick up from one cell and put down in another, on the equipment, or on the ground (a drop).
    const int from = kFirstBagSlot + pick(64);
    const auto [fx, fy] = bagCell(v, from);
    say("bag: click slot " + std::to_string(from));
    road().click(fx, fy);
    pass(5);
    switch (pick(3))
    {
    case 0:
    {
        const int to = kFirstBagSlot + pick(64);
        const auto [tx, ty] = bagCell(v, to);
        say("bag: put at slot " + std::to_string(to));
        road().click(tx, ty);
        break;
    }
    case 1:
    {
        const float x = v.testState().inventory.panelLeft() + within(5.0f, 185.0f);
        const float y = within(50.0f, 195.0f);
        say("bag: put on the equipment at " + std::to_string(static_cast<int>(x)) + "," +
            std::to_string(static_cast<int>(y)));
        road().click(x, y);
        break;
    }
    default:
    {
        const float x = within(60.0f, 300.0f);
        const float y = within(150.0f, 380.0f);
        say("bag: put on the ground at " + std::to_string(static_cast<int>(x)) + "," +
            std::to_string(static_cast<int>(y)));
        road().click(x, y);
        break;
    }
    }
    pass(pick(40));
}

void Soak::chatLine()
{
    const char* line = kChatLines[static_cast<std::size_t>(pick(static_cast<int>(kChatLines.size())))];
    const bool whisper = pick(5) == 0;
    say(std::string("chat") + (whisper ? " (whisper)" : "") + ": \"" + line + "\"");
    run().press(keys::kReturn);
    if (whisper)
    {
        // F3 switches the line to whisper; Tab goes to the name's field and back.
        const char* name = std::array{
            "Tamsin", "Nobody", "Hero", "", "averyveryverylongname", "Tämsin"}[static_cast<std::size_t>(pick(6))];
        say(std::string("chat: whisper to \"") + name + "\"");
        if (!view()->testState().chatInput.whisperOn)
        {
            run().press(function(3));
        }
        run().press(keys::kTab);
        for (int i = 0; i < 12; ++i)
        {
            run().press(keys::kBackspace);
        }
        run().type(name);
        run().press(keys::kTab);
    }
    else if (view()->testState().chatInput.whisperOn && pick(2) == 0)
    {
        say("chat: F3 back to the open line");
        run().press(function(3));
    }
    run().type(line);
    run().press(keys::kReturn);
    pass(30 + pick(90));
    WorldScene& v = *view();
    if (v.testState().chatInput.open)
    {
        // The line was open already (Enter closed it and the second one opened it again), or a window took an
        // Enter: Enter on the empty line closes it, as a player would (Escape is the game menu's).
        say("chat: the line stayed open; Enter");
        run().press(keys::kReturn);
        if (v.testState().chatInput.open)
        {
            say("chat: the line is still open");
        }
    }
}

void Soak::useMenu()
{
    WorldScene& v = *view();
    if (!v.testState().gameMenu->menu.visible)
    {
        run().press(keys::kEscape);
    }
    if (!v.testState().gameMenu->menu.visible)
    {
        say("menu: Escape did not open the menu");
        return;
    }
    const int item = std::array{kMenuAnotherServer, kMenuAnotherCharacter, kMenuOptions,
                                kMenuBack}[static_cast<std::size_t>(pick(4))];
    say("menu: button " + std::to_string(item));
    mLeaving = item == kMenuAnotherCharacter || item == kMenuAnotherServer;
    road().click(kMenuX, kMenuTop + kMenuStep * static_cast<float>(item));
    pass(30);
    if (item == kMenuOptions)
    {
        options();
    }
}

void Soak::leaveByMenu(int item)
{
    WorldScene& v = *view();
    if (!v.testState().gameMenu->menu.visible)
    {
        run().press(keys::kEscape);
    }
    say("menu: button " + std::to_string(item));
    mLeaving = v.testState().gameMenu->menu.visible;
    road().click(kMenuX, kMenuTop + kMenuStep * static_cast<float>(item));
    pass(30);
}

void Soak::options()
{
    // Rows of the page shown, each control a player may click: the row, its arrows, the volume gauge's zones;
    // the links lead to the other pages and Back returns. Escape closes the window at the end.
    WorldScene& v = *view();
    // The first visit of a soak always tries full screen, later ones now and then.
    if (!mTriedFullScreen || pick(3) == 0)
    {
        mTriedFullScreen = true;
        fullScreen();
        return;
    }
    for (int i = 0, n = 4 + pick(8); i < n && v.testState().optionsWindow->window.visible; ++i)
    {
        const std::vector<OptionsWindow::Row> rows =
            v.testState().optionsWindow->window.rows(run().services().settings, nullptr, 60.0f);
        const OptionsWindow::Row& row = rows[static_cast<std::size_t>(pick(static_cast<int>(rows.size())))];
        float x = kOptionsLeft + kOptionsWidth / 2.0f;
        switch (pick(4))
        {
        case 0:
            x = kOptionsLeft + 11.0f;
            break;
        case 1:
            x = kOptionsLeft + kOptionsWidth - 11.0f;
            break;
        case 2:
            x = kOptionsLeft + 44.0f + 7.0f * static_cast<float>(pick(9));
            break;
        default:
            break;
        }
        const float y = row.y + 11.0f;
        say("options: page " + std::to_string(v.testState().optionsWindow->window.page) + " row of kind " +
            std::to_string(static_cast<int>(row.kind)) + " at " + std::to_string(static_cast<int>(x)) + "," +
            std::to_string(static_cast<int>(y)));
        road().click(x, y);
        pass(5 + pick(20));
    }
    if (v.testState().optionsWindow->window.visible)
    {
        say("options: Escape");
        run().press(keys::kEscape);
    }
    backToAWindow();
}

void Soak::backToAWindow()
{
    // The virtual display runs no window manager: there SDL counts a full-screen window at the display's size
    // while the X window keeps its own, and each frame lands in the window's corner, cut. A desktop honours the
    // switch; the soak goes back to a window, as the rest of its steps and pictures need the whole frame.
    Settings& settings = run().services().settings;
    if (settings.window.fullscreen)
    {
        say("options: back to a window (no window manager makes the virtual display's window full screen)");
        settings.window.fullscreen = false;
        pass(10);
    }
}

void Soak::fullScreen()
{
    WorldScene& v = *view();
    Settings& settings = run().services().settings;
    const auto rowOf = [&](OptionsWindow::Row::Kind kind, int value) -> std::optional<float>
    {
        for (const OptionsWindow::Row& row : v.testState().optionsWindow->window.rows(settings, nullptr, 60.0f))
        {
            if (row.kind == kind && (kind != OptionsWindow::Row::Kind::Link || row.value == value))
            {
                return row.y + 11.0f;
            }
        }
        return std::nullopt;
    };
    // From the first page: the link to the display page, then its full-screen row.
    const std::optional<float> link = rowOf(OptionsWindow::Row::Kind::Link, 3);
    if (link && !settings.window.fullscreen)
    {
        say("options: the display page");
        road().click(kOptionsLeft + kOptionsWidth / 2.0f, *link);
        pass(5);
    }
    const std::optional<float> row = rowOf(OptionsWindow::Row::Kind::FullScreen, 0);
    if (!row || settings.window.fullscreen)
    {
        say("options: no full-screen row on page " + std::to_string(v.testState().optionsWindow->window.page));
    }
    else
    {
        const WindowMode before = run().app().window().state();
        say("options: full screen, from a window of " + std::to_string(before.width) + " x " +
            std::to_string(before.height));
        road().click(kOptionsLeft + kOptionsWidth / 2.0f, *row);
        pass(30);
        const bool full = run().app().window().isFullscreen();
        say(std::string("options: the window is ") + (full ? "full screen" : "not full screen"));
        if (full)
        {
            char file[64];
            std::snprintf(file, sizeof file, "soak-%04d-full-screen.png", mStep);
            mFault = road().keep(file, road().picture(), {});
            if (!mFault.empty())
            {
                return;
            }
        }
    }
    if (v.testState().optionsWindow->window.visible)
    {
        say("options: Escape");
        run().press(keys::kEscape);
    }
    const bool wasFull = settings.window.fullscreen;
    backToAWindow();
    if (!wasFull)
    {
        return;
    }
    // A working window again: out of full screen, at the windowed size it had, the frame drawn whole.
    const Window& window = run().app().window();
    const auto whole = [&]
    {
        const PixelSize size = window.sizeInPixels();
        const WindowMode mode = window.state();
        return !window.isFullscreen() && static_cast<std::int32_t>(size.width) == mode.width &&
               static_cast<std::int32_t>(size.height) == mode.height;
    };
    road().waitFor(whole, 120);
    const PixelSize size = window.sizeInPixels();
    const WindowMode mode = window.state();
    say("options: back in a window of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
        " (windowed size " + std::to_string(mode.width) + " x " + std::to_string(mode.height) + ")");
    if (!whole())
    {
        mFault = "the window did not come back from full screen: " + std::to_string(size.width) + " x " +
                 std::to_string(size.height) + (window.isFullscreen() ? ", still full screen" : "") +
                 ", windowed size " + std::to_string(mode.width) + " x " + std::to_string(mode.height);
        return;
    }
    char file[64];
    std::snprintf(file, sizeof file, "soak-%04d-windowed-again.png", mStep);
    say(std::string("options: ") + file);
    mFault = road().keep(file, road().picture(), {});
}

void Soak::skillBar()
{
    WorldScene& v = *view();
    const std::vector<int> used = v.testState().skillList.usedSlots();
    if (used.empty())
    {
        say("skill bar: no skills");
        return;
    }
    if (!v.testState().skillBar->open)
    {
        say("skill bar: open");
        road().click(kSkillBarX, kSkillBarY);
        pass(5);
    }
    if (!v.testState().skillBar->open)
    {
        say("skill bar: the row did not open");
        return;
    }
    const int icon = pick(static_cast<int>(used.size()));
    const float x = kSkillBarX - static_cast<float>(v.testState().skillList.count()) * kSkillIcon / 2.0f +
                    kSkillIcon * (static_cast<float>(icon) + 0.5f);
    const int skill = v.testState().skillList.skillAt(used[static_cast<std::size_t>(icon)]);
    if (pick(3) == 0)
    {
        // Ctrl with a digit held over an icon puts the skill on that digit; the digit then chooses it.
        const int digit = pick(10);
        say("skill bar: Ctrl " + std::to_string((digit + 1) % 10) + " over icon " + std::to_string(icon) + " (skill " +
            std::to_string(skill) + ")");
        road().pointAt(x, kSkillRowY);
        hold(keys::kLeftCtrl, true);
        hold(kDigitOne + digit, true);
        hold(kDigitOne + digit, false);
        hold(keys::kLeftCtrl, false);
        const int key = (digit + 1) % 10;
        say("skill bar: digit " + std::to_string(key) + " holds skill " +
            std::to_string(v.testState().skillList.optionBlock[static_cast<std::size_t>(key)]));
        road().click(kSkillBarX, kSkillBarY);
        pass(5);
        run().press(kDigitOne + digit);
    }
    else
    {
        say("skill bar: icon " + std::to_string(icon) + " (skill " + std::to_string(skill) + ")");
        road().click(x, kSkillRowY);
    }
    pass(5);
    say("skill bar: the chosen skill is " + std::to_string(v.testState().skillList.currentSkill()));
    // Used on the nearest monster where it stands on the screen, else on the ground.
    std::pair<float, float> at{within(60.0f, 580.0f), within(60.0f, kViewBottom - 40.0f)};
    if (const std::optional<std::uint16_t> target = nearestMonster())
    {
        if (const WorldCharacter* m = v.testState().characters.find(*target))
        {
            const std::pair<float, float> p = screenPoint(m->movement.positionAt(1.0f) + Vec3{0.0f, 0.0f, 60.0f});
            if (p.first >= 0.0f && p.first < kInterfaceWidth && p.second >= 0.0f && p.second < kViewBottom)
            {
                at = p;
            }
        }
    }
    say("skill bar: right click at " + std::to_string(static_cast<int>(at.first)) + "," +
        std::to_string(static_cast<int>(at.second)));
    road().rightClick(at.first, at.second);
    pass(30 + pick(60));
}

void Soak::minimise()
{
    // Minimised and restored, as a player switches to another program and back.
    SDL_Window* window = run().app().window().handle();
    say("minimise and restore the window");
    SDL_MinimizeWindow(window);
    pass(30);
    SDL_RestoreWindow(window);
    pass(30);
}

void Soak::hold(int code, bool down)
{
    SDL_Event key{};
    key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    key.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    key.key.keysym.scancode = static_cast<SDL_Scancode>(code);
    SDL_PushEvent(&key);
    pass(2);
}

void Soak::chord()
{
    WorldScene& v = *view();
    switch (pick(5))
    {
    case 0:
    {
        // "/N text" keeps the text as macro N; Alt with the digit says it (or moves the hero, for a command).
        const int n = 1 + pick(9);
        const std::string text =
            std::array{"hello from a macro",  "/move Vale",           "/move Town", "/party", "",
                       "~party from a macro", "/3 a macro in a macro"}[static_cast<std::size_t>(pick(7))];
        const std::string line = "/" + std::to_string(n) + " " + text;
        say("chord: macro \"" + line + "\", then Alt " + std::to_string(n));
        run().press(keys::kReturn);
        if (v.testState().chatInput.whisperOn)
        {
            run().press(function(3));
        }
        run().type(line);
        run().press(keys::kReturn);
        pass(10);
        if (v.testState().chatInput.open)
        {
            run().press(keys::kReturn);
        }
        hold(keys::kLeftAlt, true);
        run().press(kDigitOne + n - 1);
        hold(keys::kLeftAlt, false);
        pass(30 + pick(60));
        break;
    }
    case 1:
    {
        const int n = 1 + pick(10);
        say("chord: Alt " + std::to_string(n % 10) + " fires whatever macro it holds");
        hold(keys::kLeftAlt, true);
        run().press(kDigitOne + n - 1);
        hold(keys::kLeftAlt, false);
        pass(30);
        break;
    }
    case 2:
    case 3:
    {
        // Ctrl forces an attack on whoever is clicked, another player too; Shift attacks without walking.
        const bool ctrl = pick(2) == 0;
        const WorldCharacter* picked = anyCharacter();
        if (picked == nullptr)
        {
            say("chord: no one in view");
            return;
        }
        const WorldCharacter& c = *picked;
        const auto [x, y] = screenPoint(c.movement.positionAt(1.0f) + Vec3{0.0f, 0.0f, 60.0f});
        say(std::string("chord: ") + (ctrl ? "Ctrl" : "Shift") + " click on character " + std::to_string(c.id) + " (" +
            c.name + ") at " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
        if (x < 0.0f || x >= kInterfaceWidth || y < 0.0f || y >= kViewBottom)
        {
            return;
        }
        const int modifier = ctrl ? keys::kLeftCtrl : keys::kLeftShift;
        hold(modifier, true);
        road().click(x, y);
        pass(20);
        hold(modifier, false);
        pass(pick(60));
        break;
    }
    default:
    {
        // Ctrl with Q, W or E sets the bag item under the pointer to that quick-use slot.
        if (!v.testState().inventory.isOpen)
        {
            run().press(letter('i'));
            pass(5);
        }
        const int slot = kFirstBagSlot + pick(64);
        const auto [x, y] = bagCell(v, slot);
        const int key = pick(3);
        say(std::string("chord: Ctrl ") + "QWE"[key] + " over bag slot " + std::to_string(slot));
        road().pointAt(x, y);
        hold(keys::kLeftCtrl, true);
        run().press(letter("qwe"[key]));
        hold(keys::kLeftCtrl, false);
        pass(10);
        break;
    }
    }
}

void Soak::clearView()
{
    WorldScene& v = *view();
    if (v.testState().chaosMix->window.isOpen && !v.testState().chaosMix->window.isMixing())
    {
        // The mixing window closes only with its box empty: the items go back into the bag first, as a player
        // takes them out when the game says so.
        if (v.testState().chaosMix->window.dialog != 0)
        {
            say("mix: the first group of mixes");
            road().click(320.0f, 197.0f);
            pass(5);
        }
        handToBag();
        for (int slot = 0; slot < ItemGrid32::kSlotCount && !v.testState().inventory.hand; ++slot)
        {
            if (v.testState().chaosMix->window.box.item(slot) != nullptr)
            {
                const auto [x, y] = boxCell(kMixBoxTop, slot);
                say("mix: box slot " + std::to_string(slot) + " back into the bag");
                road().click(x, y);
                pass(10);
                handToBag();
            }
        }
    }
    for (const auto& [open, key] :
         {std::pair{v.testState().inventory.isOpen, 'i'}, std::pair{v.testState().characterWindow.open, 'c'}})
    {
        if (open)
        {
            say(std::string("key ") + static_cast<char>(key - 32) + " closes a panel");
            run().press(letter(key));
            pass(3);
        }
    }
}

void Soak::handToBag()
{
    WorldScene& v = *view();
    if (!v.testState().inventory.hand)
    {
        return;
    }
    const std::optional<Vec2> place =
        v.testState().inventory.freePlace(itemTypeOf(v.testState().inventory.hand->bytes));
    if (place)
    {
        say("hand: into the bag at " + std::to_string(static_cast<int>(place->x)) + "," +
            std::to_string(static_cast<int>(place->y)));
        road().click(place->x, place->y);
    }
    else
    {
        say("hand: no room in the bag");
    }
    pass(20);
}

void Soak::bagItemTo(int from, std::pair<float, float> place)
{
    const auto [bx, by] = bagCell(*view(), from);
    road().click(bx, by);
    pass(5);
    road().click(place.first, place.second);
    pass(30);
    handToBag();
}

std::optional<std::pair<float, float>> Soak::equipmentPoint(int slot)
{
    const WorldScene& v = *view();
    const float left = v.testState().inventory.panelLeft();
    for (float y = 40.0f; y < 200.0f; y += 3.0f)
    {
        for (float x = left; x < left + 190.0f; x += 3.0f)
        {
            if (v.testState().inventory.equipmentSlotAt({x, y}) == slot &&
                v.testState().inventory.equipmentSlotAt({x + 8.0f, y + 8.0f}) == slot)
            {
                return std::pair{x + 4.0f, y + 4.0f};
            }
        }
    }
    return std::nullopt;
}

void Soak::equip()
{
    // A bag item onto the equipment slot it is made for, or something worn back into the bag.
    WorldScene& v = *view();
    if (!v.testState().inventory.isOpen)
    {
        say("equip: key I");
        run().press(letter('i'));
        pass(5);
    }
    if (v.testState().inventory.hand || !v.testState().inventory.isOpen)
    {
        say("equip: the hand is full or the bag closed");
        handToBag();
        return;
    }
    if (pick(3) == 0)
    {
        const int slot = pick(12);
        const std::optional<std::pair<float, float>> at = equipmentPoint(slot);
        if (v.testState().inventory.inventory.item(slot) == nullptr || !at)
        {
            say("equip: nothing worn in slot " + std::to_string(slot));
            return;
        }
        say("equip: take off slot " + std::to_string(slot));
        road().click(at->first, at->second);
        pass(5);
        handToBag();
        return;
    }
    const ClientInfo* info = &run().services().gameData.clientInfo;
    std::vector<std::pair<int, int>> wearable;
    for (int slot = Inventory::kFirstBagSlot; slot < Inventory::kSlotCount; ++slot)
    {
        const ItemStats* item = v.testState().inventory.inventory.item(slot);
        const int target = item != nullptr ? equipSlotOf(item->type, info) : -1;
        if (target >= 0)
        {
            wearable.emplace_back(slot, target);
        }
    }
    if (wearable.empty())
    {
        say("equip: nothing to wear in the bag");
        return;
    }
    const auto [from, target] = wearable[static_cast<std::size_t>(pick(static_cast<int>(wearable.size())))];
    const std::optional<std::pair<float, float>> at = equipmentPoint(target);
    if (!at)
    {
        say("equip: no point found for slot " + std::to_string(target));
        return;
    }
    const auto [bx, by] = bagCell(v, from);
    say("equip: bag slot " + std::to_string(from) + " onto slot " + std::to_string(target));
    road().click(bx, by);
    pass(5);
    road().click(at->first, at->second);
    pass(30);
    if (v.testState().inventory.hand && !v.testState().inventory.waiting)
    {
        say("equip: the item stayed in the hand");
        handToBag();
    }
}

void Soak::visitNpc()
{
    // Up to one of the town's NPCs and a few things in the window it opens.
    WorldScene& v = *view();
    const auto& [type, name] = kTownNpcs[static_cast<std::size_t>(pick(static_cast<int>(kTownNpcs.size())))];
    const auto find = [&v, wanted = type]() -> const WorldCharacter*
    {
        for (const auto& c : v.testState().characters.characters)
        {
            if (c->type == wanted && c->kind != CharacterPlayer)
            {
                return c.get();
            }
        }
        return nullptr;
    };
    // Clear of the screen's edges and of the panels on the right, where a click would not reach the NPC.
    const auto onScreen = [](std::pair<float, float> p)
    { return p.first >= 20.0f && p.first < 440.0f && p.second >= 40.0f && p.second < kViewBottom - 20.0f; };
    clearView();
    const WorldCharacter* npc = find();
    if (npc == nullptr)
    {
        say(std::string("npc: no ") + name + " in view");
        return;
    }
    std::pair<float, float> at = screenPoint(npc->movement.positionAt(1.0f) + Vec3{0.0f, 0.0f, 90.0f});
    if (!onScreen(at))
    {
        say(std::string("npc: the ") + name + " is off the screen; walk to the square");
        const std::string failure = walkTo(kSquare);
        npc = find();
        if (!failure.empty() || npc == nullptr)
        {
            say("npc: " + failure);
            return;
        }
        at = screenPoint(npc->movement.positionAt(1.0f) + Vec3{0.0f, 0.0f, 90.0f});
        if (!onScreen(at))
        {
            return;
        }
    }
    say(std::string("npc: talk to the ") + name + " at " + std::to_string(static_cast<int>(at.first)) + "," +
        std::to_string(static_cast<int>(at.second)));
    clickWorld(at.first, at.second);
    const auto opened = [&]
    {
        const std::array<bool, 8> open = v.openInteractionWindows();
        return std::any_of(open.begin(), open.end(), [](bool b) { return b; }) ||
               v.testState().questWindows.dialog.open || v.testState().cornerWindows->teleportWindow.open;
    };
    road().waitFor(opened, 600);
    if (!opened())
    {
        say("npc: nothing opened");
        return;
    }
    // An Escape in the window may open the game menu instead of closing the window; the window's clicks then
    // stop, since they would land on the menu's buttons and leave the world unasked.
    for (int i = 0, n = 2 + pick(6); i < n && opened() && !v.testState().gameMenu->menu.visible; ++i)
    {
        windowPlay();
    }
    if (v.testState().gameMenu->menu.visible)
    {
        say("npc: the game menu opened over the window");
    }
}

void Soak::windowPlay()
{
    // What a player does in an NPC's window: a quest's answers; the box's cells (buy, take out), a bag item into
    // the box (sell, keep, mix), a right click on a bag item, the window's buttons, Enter and Escape.
    WorldScene& v = *view();
    if (v.testState().questWindows.dialog.open)
    {
        const int answers = std::max(1, static_cast<int>(v.testState().questBook->log.answerLines().size()));
        const int answer = pick(answers);
        const auto [x, y] = questAnswerPoint(v, answer);
        say("window: quest answer " + std::to_string(answer) + " of " + std::to_string(answers));
        road().click(x, y);
        pass(30);
        return;
    }
    const float top = v.testState().chaosMix->window.isOpen ? kMixBoxTop : kNpcBoxTop;
    switch (pick(7))
    {
    case 0:
    case 1:
    {
        const int slot = pick(v.testState().chaosMix->window.isOpen ? 32 : 120);
        const auto [x, y] = boxCell(top, slot);
        say("window: box slot " + std::to_string(slot));
        road().click(x, y);
        pass(20);
        handToBag();
        break;
    }
    case 2:
    {
        std::vector<int> held;
        for (int slot = Inventory::kFirstBagSlot; slot < Inventory::kSlotCount; ++slot)
        {
            if (v.testState().inventory.inventory.item(slot) != nullptr)
            {
                held.push_back(slot);
            }
        }
        if (held.empty() || !v.testState().inventory.isOpen || v.testState().inventory.hand)
        {
            say("window: no bag item to give");
            break;
        }
        const int from = held[static_cast<std::size_t>(pick(static_cast<int>(held.size())))];
        const int to = pick(v.testState().chaosMix->window.isOpen ? 32 : 120);
        say("window: bag slot " + std::to_string(from) + " to box slot " + std::to_string(to));
        bagItemTo(from, boxCell(top, to));
        break;
    }
    case 3:
    {
        const int slot = kFirstBagSlot + pick(64);
        const auto [x, y] = bagCell(v, slot);
        say("window: right click on bag slot " + std::to_string(slot));
        road().rightClick(x, y);
        pass(20);
        break;
    }
    case 4:
    {
        const float x = within(260.0f, 450.0f);
        const float y = within(30.0f, 430.0f);
        say("window: click at " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
        road().click(x, y);
        pass(20);
        break;
    }
    case 5:
    {
        // Typed into whatever field the window has (the archer's code takes letters and digits), then Enter.
        const char* text = std::array{"ABC123", "abc-def ghi", "00000000000000000000000000000000", "äöü€",
                                      "?"}[static_cast<std::size_t>(pick(5))];
        say(std::string("window: type \"") + text + "\"");
        run().type(text);
        pass(5);
        if (pick(2) == 0)
        {
            say("window: Enter");
            run().press(keys::kReturn);
            pass(10);
        }
        break;
    }
    default:
    {
        const bool enter = pick(2) == 0;
        say(enter ? "window: Enter" : "window: Escape");
        run().press(enter ? keys::kReturn : keys::kEscape);
        pass(10);
        break;
    }
    }
}

void Soak::travel()
{
    WorldScene& v = *view();
    const bool inTown = v.testState().world.has_value() && v.testState().world->mapNumber == kTownMap;
    const int where = pick(3);
    if (where == 0 && inTown)
    {
        say("travel: to the gate " + cellText(kGate));
        clearView();
        const std::string failure = walkTo({kGate.x + 3, kGate.y});
        if (!failure.empty())
        {
            say("travel: " + failure);
            return;
        }
        const auto [x, y] = screenPoint(groundPoint(kGate));
        clickWorld(x, y);
        pass(240);
        return;
    }
    const Cell to = where == 1 && inTown ? kFarEast : kTown;
    if (!inTown)
    {
        say("travel: /move Town");
        run().press(keys::kReturn);
        if (v.testState().chatInput.whisperOn)
        {
            // A whispered command goes to the whisper's name as words, not to the server's command.
            say("travel: F3 back to the open line");
            run().press(function(3));
        }
        run().type("/move Town");
        run().press(keys::kReturn);
        pass(240);
        return;
    }
    say("travel: walk to " + cellText(to));
    clearView();
    const std::string failure = walkTo(to);
    if (!failure.empty())
    {
        say("travel: " + failure);
    }
}

void Soak::fight()
{
    WorldScene& v = *view();
    const std::optional<std::uint16_t> target = nearestMonster();
    if (!target)
    {
        say("fight: no monster to attack");
        return;
    }
    // Clicks on the monster while it stands on the screen, a skill now and then, until it falls, the hero
    // falls, or a while has passed.
    for (int round = 0; round < 8; ++round)
    {
        const WorldCharacter* m = v.testState().characters.find(*target);
        if (m == nullptr || m->dying != 0 || v.testState().heroDeathState != 0)
        {
            break;
        }
        const auto [x, y] = screenPoint(m->movement.positionAt(1.0f) + Vec3{0.0f, 0.0f, 60.0f});
        if (x < 0.0f || x >= kInterfaceWidth || y < 0.0f || y >= kViewBottom)
        {
            // The pointer cannot reach a monster off the screen: the player walks towards it first.
            const Cell at = heroCell();
            const Cell to{m->movement.cellX(), m->movement.cellY()};
            const Cell half{(at.x + to.x) / 2, (at.y + to.y) / 2};
            say("fight: monster " + std::to_string(*target) + " off the screen; walk to " + cellText(half));
            clearView();
            const std::string failure = walkTo(half);
            if (!failure.empty())
            {
                say("fight: " + failure);
                return;
            }
            continue;
        }
        if (round == 2 && pick(10) == 0)
        {
            say("fight: leaves in the middle of it");
            leaveByMenu(pick(2) == 0 ? kMenuAnotherCharacter : kMenuAnotherServer);
            return;
        }
        if (pick(3) == 0)
        {
            const int skill = pick(3);
            say("fight: skill " + std::to_string(skill + 1) + " at monster " + std::to_string(*target) + " at " +
                std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
            run().press(kDigitOne + skill);
            road().rightClick(x, y);
        }
        else
        {
            say("fight: click on monster " + std::to_string(*target) + " at " + std::to_string(static_cast<int>(x)) +
                "," + std::to_string(static_cast<int>(y)));
            clickWorld(x, y);
        }
        pass(60);
    }
    if (v.testState().heroDeathState != 0)
    {
        say("fight: the hero fell");
    }
}

void Soak::camera()
{
    // The wheel zooms; a drag with the middle button held turns the camera.
    const float x = within(40.0f, 600.0f);
    const float y = within(40.0f, kViewBottom - 40.0f);
    road().pointAt(x, y);
    if (pick(2) == 0)
    {
        const int steps = pick(7) - 3;
        say("camera: wheel " + std::to_string(steps) + " at " + std::to_string(static_cast<int>(x)) + "," +
            std::to_string(static_cast<int>(y)));
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = steps;
        wheel.wheel.preciseY = static_cast<float>(steps);
        wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&wheel);
        pass(3);
        return;
    }
    const float dx = within(-200.0f, 200.0f);
    say("camera: middle drag from " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) +
        " by " + std::to_string(static_cast<int>(dx)));
    const PixelSize size = run().app().window().sizeInPixels();
    const auto pixelX = [&](float ux)
    { return static_cast<int>(ux * static_cast<float>(size.width) / kInterfaceWidth); };
    const int py = static_cast<int>(y * static_cast<float>(size.height) / kInterfaceHeight);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_MIDDLE;
    down.button.state = SDL_PRESSED;
    down.button.clicks = 1;
    down.button.x = pixelX(x);
    down.button.y = py;
    SDL_PushEvent(&down);
    pass(2);
    for (int i = 1; i <= 5; ++i)
    {
        road().pointAt(std::clamp(x + dx * static_cast<float>(i) / 5.0f, 0.0f, kInterfaceWidth - 1.0f), y);
    }
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    up.button.x = pixelX(std::clamp(x + dx, 0.0f, kInterfaceWidth - 1.0f));
    SDL_PushEvent(&up);
    pass(3);
}

void Soak::resize()
{
    // The window a player drags to another size: the interface scales with it.
    constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 4> kSizes{
        {{640, 480}, {800, 600}, {1024, 768}, {720, 540}}};
    const std::pair<std::uint32_t, std::uint32_t> wanted =
        kSizes[static_cast<std::size_t>(pick(static_cast<int>(kSizes.size())))];
    say("resize to " + std::to_string(wanted.first) + " x " + std::to_string(wanted.second));
    SDL_SetWindowSize(run().app().window().handle(), static_cast<int>(wanted.first), static_cast<int>(wanted.second));
    const auto reached = [&]
    {
        const PixelSize size = run().app().window().sizeInPixels();
        return size.width == wanted.first && size.height == wanted.second;
    };
    road().waitFor(reached, 120);
    if (!reached())
    {
        const PixelSize size = run().app().window().sizeInPixels();
        say("resize: the window stayed " + std::to_string(size.width) + " x " + std::to_string(size.height));
    }
    pass(10);
}

void Soak::companion()
{
    // Up to the companion, facing it, then what one does with another player: trade, party, guild, whisper.
    WorldScene& v = *view();
    const WorldCharacter* found = nullptr;
    for (const auto& c : v.testState().characters.characters)
    {
        if (c->kind == CharacterPlayer && c->dying == 0)
        {
            found = c.get();
        }
    }
    if (found == nullptr)
    {
        say("companion: no other player in view");
        return;
    }
    const Cell at{found->movement.cellX(), found->movement.cellY()};
    const std::uint16_t id = found->id;
    say("companion: " + found->name + " at " + cellText(at));
    clearView();
    const std::string failure = walkTo({at.x + 1, at.y});
    if (!failure.empty())
    {
        say("companion: " + failure);
    }
    // Found again: after the walk it may have left the view.
    found = v.testState().characters.find(id);
    if (found == nullptr)
    {
        say("companion: it left the view");
        return;
    }
    const auto [x, y] = screenPoint(found->movement.positionAt(1.0f) + Vec3{0.0f, 0.0f, 60.0f});
    if (x >= 0.0f && x < kInterfaceWidth && y >= 0.0f && y < kViewBottom)
    {
        say("companion: click on it");
        clickWorld(x, y);
        pass(20);
    }
    const std::array<const char*, 4> kCommands{"/trade", "/party", "/guild", "/trade"};
    const char* command = kCommands[static_cast<std::size_t>(pick(static_cast<int>(kCommands.size())))];
    say(std::string("companion: ") + command);
    run().press(keys::kReturn);
    run().type(command);
    run().press(keys::kReturn);
    pass(120);
    if (v.testState().tradeWindow->window.isOpen)
    {
        for (int i = 0, n = 3 + pick(5); i < n && v.testState().tradeWindow->window.isOpen; ++i)
        {
            tradePlay();
        }
        return;
    }
    // Whatever came up (a request box, an answer) takes a few clicks where its buttons and cells are.
    for (int i = 0; i < 4; ++i)
    {
        const float cx = within(150.0f, 640.0f);
        const float cy = within(40.0f, 430.0f);
        say("companion: click at " + std::to_string(static_cast<int>(cx)) + "," + std::to_string(static_cast<int>(cy)));
        road().click(cx, cy);
        pass(pick(60));
    }
}

void Soak::tradePlay()
{
    WorldScene& v = *view();
    TradeWindow& t = v.testState().tradeWindow->window;
    switch (pick(6))
    {
    case 0:
    case 1:
    {
        std::vector<int> held;
        for (int slot = kFirstBagSlot; slot < Inventory::kSlotCount; ++slot)
        {
            if (v.testState().inventory.inventory.item(slot) != nullptr)
            {
                held.push_back(slot);
            }
        }
        if (held.empty() || !v.testState().inventory.isOpen || v.testState().inventory.hand)
        {
            say("trade: no bag item to offer");
            handToBag();
            break;
        }
        const int from = held[static_cast<std::size_t>(pick(static_cast<int>(held.size())))];
        const int to = pick(32);
        say("trade: bag slot " + std::to_string(from) + " (item type " +
            std::to_string(v.testState().inventory.inventory.item(from)->type) + ") to the offer's cell " +
            std::to_string(to));
        bagItemTo(from, boxCell(kOwnTradeTop, to));
        break;
    }
    case 2:
    {
        const int cell = pick(32);
        const auto [x, y] = boxCell(kOwnTradeTop, cell);
        say("trade: the offer's cell " + std::to_string(cell) + " back into the bag");
        road().click(x, y);
        pass(10);
        handToBag();
        break;
    }
    case 3:
    {
        // The money button asks for a sum: typed, with what a player mistypes too.
        const char* sum = std::array{"100", "0", "999999999999", "abc", "250"}[static_cast<std::size_t>(pick(5))];
        say(std::string("trade: money \"") + sum + "\" (own money " + std::to_string(t.ownMoney) + ")");
        road().click(kTradeMoneyX, kTradeButtonY);
        pass(10);
        run().type(sum);
        run().press(keys::kReturn);
        pass(30);
        break;
    }
    case 4:
        say(std::string("trade: accept (") + (t.ownAccepted ? "given" : "not given") + ", lock " +
            std::to_string(t.acceptLock) + ")");
        road().click(kTradeAcceptX, kTradeButtonY);
        pass(30 + pick(120));
        break;
    default:
        say("trade: close");
        road().click(kTradeCloseX, kTradeButtonY);
        pass(30);
        break;
    }
    if (!t.isOpen)
    {
        say("trade: the window closed");
    }
}

std::string Soak::pictureNewWindows()
{
    WorldScene* v = view();
    if (v == nullptr)
    {
        return {};
    }
    const std::array<bool, 8> interaction = v->openInteractionWindows();
    const std::vector<std::pair<const char*, bool>> windows{
        {"trade", interaction[0]},
        {"vault", interaction[1]},
        {"mix", interaction[2]},
        {"archer", interaction[3]},
        {"shop", interaction[4]},
        {"event-menu", interaction[5]},
        {"quest-dialog", interaction[6]},
        {"accept", interaction[7]},
        {"inventory", v->testState().inventory.isOpen},
        {"character", v->testState().characterWindow.open},
        {"party", v->testState().partyWindow->window.open},
        {"guild", v->testState().guildWindow->window.open},
        {"teleport", v->testState().cornerWindows->teleportWindow.open},
        {"event-timer", v->testState().cornerWindows->eventTimer.open},
        {"message", v->testState().messageBox.visible},
        {"options", v->testState().optionsWindow->window.visible},
        {"map", v->testState().mapWindow->miniMap.visible},
        {"menu", v->testState().gameMenu->menu.visible},
        {"quest-list", v->testState().questWindows.list.open},
    };
    for (const auto& [name, open] : windows)
    {
        if (!open || std::find(mSeenWindows.begin(), mSeenWindows.end(), name) != mSeenWindows.end())
        {
            continue;
        }
        mSeenWindows.emplace_back(name);
        // What fills the window (a shop's goods, a list) may come a few frames after it opened.
        pass(20);
        char file[64];
        std::snprintf(file, sizeof file, "soak-%04d-%s.png", mStep, name);
        say(std::string("first look at the ") + name + " window: " + file);
        const std::string kept = road().keep(file, road().picture(), {});
        if (!kept.empty())
        {
            return kept;
        }
    }
    return {};
}

std::string Soak::step()
{
    if (run().sceneAs<CharacterScene>() != nullptr && mLeaving)
    {
        say("back into the world");
        return enterAgain();
    }
    if (run().sceneAs<LoginScene>() != nullptr && mLeaving)
    {
        say("logging in again");
        return logInAgain();
    }
    if (mLeaving && view() != nullptr && !road().waitFor([&] { return view() == nullptr; }, kSettleFrames))
    {
        // The game keeps the hero in the world while the mixing window is open; a leave it refused is over.
        say("the world stayed: the leave was refused");
        mLeaving = false;
    }
    WorldScene* v = view();
    if (v == nullptr || !v->mapLoaded() || v->testState().hero == nullptr)
    {
        say("waiting for the world");
        road().waitFor(
            [&]
            {
                WorldScene* w = view();
                return run().sceneAs<CharacterScene>() != nullptr ||
                       (w != nullptr && w->mapLoaded() && w->testState().hero != nullptr);
            },
            kSettleFrames * 5);
        return {};
    }
    // What a player does, with how often (of 100).
    enum class Act
    {
        Walk,
        Character,
        RightCharacter,
        GroundItem,
        Key,
        Anywhere,
        Bag,
        Chat,
        Menu,
        Travel,
        Fight,
        Companion,
        Camera,
        Skill,
        Npc,
        Equip,
        Chord,
        SkillBar,
    };
    constexpr std::array<std::pair<Act, int>, 18> kActs{{{Act::Walk, 11},
                                                         {Act::Character, 9},
                                                         {Act::RightCharacter, 3},
                                                         {Act::GroundItem, 5},
                                                         {Act::Key, 10},
                                                         {Act::Anywhere, 7},
                                                         {Act::Bag, 6},
                                                         {Act::Chat, 8},
                                                         {Act::Menu, 3},
                                                         {Act::Travel, 5},
                                                         {Act::Fight, 7},
                                                         {Act::Companion, 3},
                                                         {Act::Camera, 3},
                                                         {Act::Skill, 3},
                                                         {Act::Npc, 7},
                                                         {Act::Equip, 4},
                                                         {Act::Chord, 4},
                                                         {Act::SkillBar, 2}}};
    int roll = pick(100);
    Act act = Act::Skill;
    for (const auto& [what, weight] : kActs)
    {
        if (roll < weight)
        {
            act = what;
            break;
        }
        roll -= weight;
    }
    // The menu takes every click while it is open; only clicks meant for it (or anywhere) go to it.
    if (v->testState().gameMenu->menu.visible && act != Act::Anywhere && act != Act::Menu && act != Act::Key)
    {
        say("menu open: Escape");
        run().press(keys::kEscape);
    }
    switch (act)
    {
    case Act::Walk:
        walkSomewhere();
        break;
    case Act::Character:
        clickCharacter(false);
        break;
    case Act::RightCharacter:
        clickCharacter(true);
        break;
    case Act::GroundItem:
        clickGroundItem();
        break;
    case Act::Key:
        pressKey();
        break;
    case Act::Anywhere:
        clickAnywhere();
        break;
    case Act::Bag:
        bagPlay();
        break;
    case Act::Chat:
        chatLine();
        break;
    case Act::Menu:
        useMenu();
        break;
    case Act::Travel:
        travel();
        break;
    case Act::Fight:
        fight();
        break;
    case Act::Companion:
        companion();
        break;
    case Act::Camera:
    {
        const int how = pick(6);
        how == 0 ? minimise() : how < 3 ? resize() : camera();
        break;
    }
    case Act::Npc:
        visitNpc();
        break;
    case Act::Equip:
        equip();
        break;
    case Act::Chord:
        chord();
        break;
    case Act::SkillBar:
        skillBar();
        break;
    case Act::Skill:
    {
        const int skill = pick(10);
        const float x = within(20.0f, 620.0f);
        const float y = within(30.0f, kViewBottom - 10.0f);
        say("skill key " + std::to_string((skill + 1) % 10) + ", right click at " +
            std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
        run().press(kDigitOne + skill);
        road().rightClick(x, y);
        pass(pick(60));
        break;
    }
    }
    return std::exchange(mFault, {});
}

std::string Soak::play()
{
    road().log().line("soak: seed " + std::to_string(mSeed) + ", " + std::to_string(mSteps) + " steps");
    for (mStep = 1; mStep <= mSteps; ++mStep)
    {
        std::string failure = step();
        if (failure.empty())
        {
            failure = health();
        }
        if (failure.empty())
        {
            failure = pictureNewWindows();
        }
        if (!failure.empty())
        {
            return "step " + std::to_string(mStep) + " of seed " + std::to_string(mSeed) + ": " + failure;
        }
        if (mStep % kShotEvery == 0 && view() != nullptr)
        {
            char file[32];
            std::snprintf(file, sizeof file, "soak-%04d.png", mStep);
            const std::string kept = road().keep(file, road().picture(), {});
            if (!kept.empty())
            {
                return "step " + std::to_string(mStep) + ": " + kept;
            }
        }
    }
    return {};
}

} // namespace

TourStep soakStage(Road& road, std::uint32_t seed, int steps)
{
    return {"soak", [&road, seed, steps] { return Soak(road, seed, steps).play(); }};
}

} // namespace zq::demo
