// The soak on the tour's driver.
#include "tools/demoplay/SoakPlay.hpp"

#include "app/core/Input.hpp"
#include "net/ServerSession.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "scenes/login/LoginScene.hpp"
#include "scenes/world/WorldScene.hpp"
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
constexpr Cell kGate{121, 121};
constexpr Cell kFarEast{150, 128};
constexpr std::int32_t kTownMap = 0;

// The game menu's buttons: 120 x 22 at (260, 60 + 30 i); its third is "Choose another character".
constexpr float kMenuX = 320.0f;
constexpr float kMenuTop = 71.0f;
constexpr float kMenuStep = 30.0f;
constexpr int kMenuAnotherServer = 1;
constexpr int kMenuAnotherCharacter = 2;
constexpr int kMenuOptions = 3;
constexpr int kMenuBack = 4;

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

    /// A picture the first time each window is seen open: every window the soak reaches is looked at once.
    std::string pictureNewWindows();

    std::mt19937 mEngine;
    std::vector<std::string> mSeenWindows;
    std::uint32_t mSeed;
    int mSteps;
    int mStep = 0;
    bool mLeaving = false; ///< the soak asked for the character scene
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
                return v != nullptr && v->mapLoaded() && v->hero != nullptr;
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

void Soak::clickCharacter(bool rightButton)
{
    WorldScene& v = *view();
    std::vector<const WorldCharacter*> seen;
    for (const auto& c : v.characters.characters)
    {
        seen.push_back(c.get());
    }
    if (seen.empty())
    {
        say("no one in view");
        return;
    }
    const WorldCharacter& c = *seen[static_cast<std::size_t>(pick(static_cast<int>(seen.size())))];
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
    if (v.groundItems.empty())
    {
        say("no item on the ground: Space");
        run().press(keys::kSpace);
        return;
    }
    auto it = v.groundItems.begin();
    std::advance(it, pick(static_cast<int>(v.groundItems.size())));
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
    if (code == keys::kEscape && view()->gameMenu.visible)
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
    if (view()->gameMenu.visible && x >= 260.0f && x < 380.0f && y >= 60.0f && y < 112.0f)
    {
        y += 60.0f;
    }
    if (view()->gameMenu.visible && x >= 260.0f && x < 380.0f && y >= 120.0f && y < 142.0f)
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
    if (!v.inventory.isOpen)
    {
        say("bag: key I");
        run().press(letter('i'));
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
        const float x = v.inventory.panelLeft() + within(5.0f, 185.0f);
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
        run().press(function(3));
    }
    run().type(line);
    run().press(keys::kReturn);
    pass(30 + pick(90));
    WorldScene& v = *view();
    if (v.chatInput.open)
    {
        // The line was open already (Enter closed it and the second one opened it again), or a window took an
        // Enter: Enter on the empty line closes it, as a player would (Escape is the game menu's).
        say("chat: the line stayed open; Enter");
        run().press(keys::kReturn);
        if (v.chatInput.open)
        {
            say("chat: the line is still open");
        }
    }
}

void Soak::useMenu()
{
    WorldScene& v = *view();
    if (!v.gameMenu.visible)
    {
        run().press(keys::kEscape);
    }
    if (!v.gameMenu.visible)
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
        // The options window's checkboxes and sliders, then Escape.
        for (int i = 0; i < 3; ++i)
        {
            const float x = within(180.0f, 460.0f);
            const float y = within(100.0f, 380.0f);
            say("options: click at " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
            road().click(x, y);
        }
        run().press(keys::kEscape);
    }
}

void Soak::travel()
{
    WorldScene& v = *view();
    const bool inTown = v.world.has_value() && v.world->mapNumber == kTownMap;
    const int where = pick(3);
    if (where == 0 && inTown)
    {
        say("travel: to the gate " + cellText(kGate));
        const std::string failure = walkTo({kGate.x + 2, kGate.y});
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
        run().type("/move Town");
        run().press(keys::kReturn);
        pass(240);
        return;
    }
    say("travel: walk to " + cellText(to));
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
        const WorldCharacter* m = v.characters.find(*target);
        if (m == nullptr || m->dying != 0 || v.heroDeathState != 0)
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
            const std::string failure = walkTo(half);
            if (!failure.empty())
            {
                say("fight: " + failure);
                return;
            }
            continue;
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
    if (v.heroDeathState != 0)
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
    for (const auto& c : v.characters.characters)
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
    say("companion: " + found->name + " at " + cellText(at));
    const std::string failure = walkTo({at.x + 1, at.y});
    if (!failure.empty())
    {
        say("companion: " + failure);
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
    // Whatever came up (a trade window, a request box) takes a few clicks where its buttons and cells are.
    for (int i = 0; i < 4; ++i)
    {
        const float cx = within(150.0f, 640.0f);
        const float cy = within(40.0f, 430.0f);
        say("companion: click at " + std::to_string(static_cast<int>(cx)) + "," + std::to_string(static_cast<int>(cy)));
        road().click(cx, cy);
        pass(pick(60));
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
        {"inventory", v->inventory.isOpen},
        {"character", v->characterWindow.open},
        {"party", v->partyWindow.open},
        {"guild", v->guildWindow.open},
        {"teleport", v->teleportWindow.open},
        {"event-timer", v->eventTimer.open},
        {"message", v->messageBox.visible},
        {"options", v->optionsWindow.visible},
        {"map", v->miniMap.visible},
        {"menu", v->gameMenu.visible},
        {"quest-list", v->questWindows.list.open},
    };
    for (const auto& [name, open] : windows)
    {
        if (!open || std::find(mSeenWindows.begin(), mSeenWindows.end(), name) != mSeenWindows.end())
        {
            continue;
        }
        mSeenWindows.emplace_back(name);
        char file[64];
        std::snprintf(file, sizeof file, "soak-%04d-%s.png", mStep, name);
        say(std::string("first look at the ") + name + " window: " + file);
        const std::string kept = road().keep(file, run().shot(), {});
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
    WorldScene* v = view();
    if (v == nullptr || !v->mapLoaded() || v->hero == nullptr)
    {
        say("waiting for the world");
        road().waitFor(
            [&]
            {
                WorldScene* w = view();
                return run().sceneAs<CharacterScene>() != nullptr ||
                       (w != nullptr && w->mapLoaded() && w->hero != nullptr);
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
    };
    constexpr std::array<std::pair<Act, int>, 14> kActs{{{Act::Walk, 16},
                                                         {Act::Character, 11},
                                                         {Act::RightCharacter, 3},
                                                         {Act::GroundItem, 5},
                                                         {Act::Key, 15},
                                                         {Act::Anywhere, 12},
                                                         {Act::Bag, 8},
                                                         {Act::Chat, 9},
                                                         {Act::Menu, 2},
                                                         {Act::Travel, 5},
                                                         {Act::Fight, 6},
                                                         {Act::Companion, 2},
                                                         {Act::Camera, 3},
                                                         {Act::Skill, 3}}};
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
    if (v->gameMenu.visible && act != Act::Anywhere && act != Act::Menu && act != Act::Key)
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
        pick(3) == 0 ? resize() : camera();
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
    return {};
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
            const std::string kept = road().keep(file, run().shot(), {});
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
