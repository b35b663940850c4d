// The world tour's stages of the map view and of the game menu with the options window.
#include "tools/demoplay/ViewTour.hpp"

#include "core/SceneServices.hpp"
#include "core/Settings.hpp"
#include "data/GameData.hpp"
#include "data/TextIds.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "scenes/ExitCountdown.hpp"
#include "scenes/login/LoginInterface.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneGameMenu.hpp"
#include "scenes/world/WorldSceneMapWindow.hpp"
#include "scenes/world/WorldSceneOptionsWindow.hpp"
#include "tools/demoplay/TourKit.hpp"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace zq::demo
{

namespace
{

// The map view's forms.
constexpr std::uint8_t kMiniMap = 1;
constexpr std::uint8_t kLargeMap = 2;
// The mini-map's frame and picture in the corner, and the large map's zoom panel at the bottom left.
constexpr float kMiniMapX = 565.0f;
constexpr float kMiniMapY = 345.0f;
constexpr float kMiniMapHalf = 70.0f;
constexpr float kZoomPanelX = 48.0f;
constexpr float kZoomPanelY = 421.0f;
constexpr float kZoomPanelHalf = 9.0f;
// The large map darkens the ground under the whole view: a square in its middle.
constexpr float kViewMiddleX = 320.0f;
constexpr float kViewMiddleY = 200.0f;
constexpr float kViewHalf = 100.0f;
// The hero's marker is a few units across: a square around its middle.
constexpr float kMarkerHalf = 6.0f;
constexpr int kMarkerPixels = 3;

// The game menu's buttons, from the top: 30 units apart, 22 high, from x 260 to 380; the first quits the game, the
// fourth opens the options, the last goes back to the game.
constexpr int kMenuButtons = 5;
constexpr int kMenuQuit = 0;
// The options window's rows: 29 units apart from y 60, 22 high, from x 260 to 380. On the main page the third
// row leads to the performance page and the sixth closes; on that page the tenth switches the interface off and
// the eleventh goes back.
constexpr int kPerformanceLink = 2;
constexpr int kCloseRow = 5;
constexpr int kInterfaceSwitch = 9;
constexpr int kBackRow = 10;
constexpr int kPerformancePage = 2;
// The interface switch's flag among the settings' [Antilag] flags.
constexpr std::size_t kDeleteInterface = 7;
// How many pixels of the chat's square change when lines come.
constexpr int kChatPixels = 60;
// The HUD bar below the view, which the switch takes away.
constexpr float kHudX = 320.0f;
constexpr float kHudY = 456.0f;
constexpr float kHudHalf = 20.0f;
// The band below the 3D view, a row clear of its edge.
constexpr float kBandTop = 434.0f;

constexpr float kButtonMiddle = 320.0f;
float menuButton(int i)
{
    return 60.0f + 30.0f * static_cast<float>(i) + 11.0f;
}
float optionsRow(int i)
{
    return 60.0f + 29.0f * static_cast<float>(i) + 11.0f;
}

bool markerGreen(const Rgb& c)
{
    return c[1] > 150 && c[1] > c[0] + 60 && c[1] > c[2] + 60;
}

// At least half the pixels of a square changed between two pictures: something was drawn over it.
std::string covered(const Image& before, const Image& after, float x, float y, float half, const std::string& what)
{
    const int changed = changedAround(before, after, x, y, half);
    const int all = pixelsAround(after, x, y, half);
    if (changed * 2 < all)
    {
        return "only " + std::to_string(changed) + " of " + std::to_string(all) + " pixels changed where " + what;
    }
    return {};
}

// Empty when the world scene is there and the hero takes orders, else which is not so.
std::string inWorldAndReady(TourDriver& tour, const WorldScene* v)
{
    if (v == nullptr || !v->mapLoaded())
    {
        return "the world scene is gone";
    }
    return tour.waitUntilReady() ? std::string() : "the hero never became ready";
}

std::string mapViewStep(TourDriver& tour, const std::string& name, Cell cell)
{
    if (cell.x >= 0)
    {
        const std::string walked = tour.walkTo(cell);
        if (!walked.empty())
        {
            return walked;
        }
    }
    WorldScene* v = tour.view();
    if (std::string failure = inWorldAndReady(tour, v); !failure.empty())
    {
        return failure;
    }
    MapView& map = v->testState().mapWindow->miniMap;
    const Image before = tour.restingShot();
    tour.run().press(keys::kTab);
    if (!tour.road().waitFor([&] { return map.visible && map.picture() != nullptr; }, 60))
    {
        return "the map key showed no map (its form " + std::to_string(map.mode) + ")";
    }
    tour.pass(5);
    const Image shot = tour.restingShot();
    const Vec3 hero = v->testState().heroMovement.positionAt(1.0f) * 0.01f;
    const int zoom = tour.run().services().settings.miniMapZoom;
    tour.run().press(keys::kTab);
    if (!tour.road().waitFor([&] { return !map.visible; }, 60))
    {
        return "the map key did not hide the map again";
    }
    std::string failure;
    Vec2 marker;
    if (map.mode == kMiniMap)
    {
        failure = covered(before, shot, kMiniMapX, kMiniMapY, kMiniMapHalf, "the mini-map shows");
        marker = miniMapPoint(miniMapWindow(hero.x, hero.y, zoom), hero.x, hero.y);
    }
    else if (map.mode == kLargeMap)
    {
        failure = covered(before, shot, kViewMiddleX, kViewMiddleY, kViewHalf, "the large map shows");
        if (failure.empty())
        {
            failure = covered(before, shot, kZoomPanelX, kZoomPanelY, kZoomPanelHalf, "the zoom panel shows");
        }
        const UiCanvas& canvas = tour.run().services().uiCanvas;
        marker = rotateLargeMap(largeMapPoint(largeMapWindow(hero.x, hero.y, zoom), hero.x, hero.y),
                                canvas.scaleX / canvas.scaleY);
    }
    else
    {
        return "the map has no map view (form " + std::to_string(map.mode) + ")";
    }
    if (!failure.empty())
    {
        return failure;
    }
    return tour.road().keep(name + ".png", shot,
                            {{"the hero's marker", marker.x - kMarkerHalf, marker.y - kMarkerHalf, 2 * kMarkerHalf,
                              2 * kMarkerHalf, markerGreen, 0, kMarkerPixels}});
}

std::string optionsStep(TourDriver& tour)
{
    WorldScene* v = tour.view();
    if (std::string failure = inWorldAndReady(tour, v); !failure.empty())
    {
        return failure;
    }
    Road& road = tour.road();
    Settings& settings = tour.run().services().settings;
    const Image before = tour.restingShot();

    // The menu, left once by its last button.
    tour.run().press(keys::kEscape);
    if (!road.waitFor([&] { return v->testState().gameMenu->menu.visible; }, 60))
    {
        return "Escape did not open the game menu";
    }
    const Image menu = tour.restingShot();
    for (int i = 0; i < kMenuButtons; ++i)
    {
        const std::string failure = covered(before, menu, kButtonMiddle, menuButton(i), 8.0f,
                                            "the menu's button " + std::to_string(i + 1) + " shows");
        if (!failure.empty())
        {
            return failure;
        }
    }
    road.click(kButtonMiddle, menuButton(kMenuBack));
    if (!road.waitFor([&] { return !v->testState().gameMenu->menu.visible; }, 60) ||
        v->testState().optionsWindow->window.visible)
    {
        return "the menu's last button did not lead back to the game";
    }

    // Again, to the options, their performance page, and the interface switched off.
    tour.run().press(keys::kEscape);
    road.waitFor([&] { return v->testState().gameMenu->menu.visible; }, 60);
    road.click(kButtonMiddle, menuButton(kMenuOptions));
    OptionsWindow& options = v->testState().optionsWindow->window;
    if (!road.waitFor([&] { return options.visible && !v->testState().gameMenu->menu.visible; }, 60))
    {
        return "the menu's options button opened no options window";
    }
    road.click(kButtonMiddle, optionsRow(kPerformanceLink));
    if (!road.waitFor([&] { return options.page == kPerformancePage; }, 60))
    {
        return "the options' performance row did not lead to its page";
    }
    const bool deleted = settings.antilag[kDeleteInterface];
    road.click(kButtonMiddle, optionsRow(kInterfaceSwitch));
    if (!road.waitFor([&] { return settings.antilag[kDeleteInterface] != deleted; }, 60))
    {
        return "the interface switch changed nothing";
    }
    tour.pass(5);
    const Image shot = tour.restingShot();
    std::string failure = covered(before, shot, kButtonMiddle, optionsRow(kInterfaceSwitch), 8.0f, "the switch shows");
    if (failure.empty())
    {
        failure = covered(before, shot, kHudX, kHudY, kHudHalf, "the interface bar went");
    }

    // Escape puts the options away with the interface still off: the world alone, and below it nothing of the bar,
    // neither its art nor the items of its quick-use keys.
    tour.run().press(keys::kEscape);
    if (!road.waitFor([&] { return !options.visible; }, 60))
    {
        return "Escape did not close the options window";
    }
    tour.pass(5);
    const Image bare = tour.restingShot();
    const std::string bareFailure =
        road.keep("world-interface-off.png", bare,
                  {{"the ground", 0, 300, 640, 120, lit, 80},
                   {"the band below the view, bare of the bar", 0, kBandTop, 640, kInterfaceHeight - kBandTop,
                    [](const Rgb& c) { return !lit(c); }, 100}});
    if (failure.empty())
    {
        failure = bareFailure;
    }
    tour.run().press(keys::kEscape);
    road.waitFor([&] { return v->testState().gameMenu->menu.visible; }, 60);
    road.click(kButtonMiddle, menuButton(kMenuOptions));
    road.waitFor([&] { return options.visible && !v->testState().gameMenu->menu.visible; }, 60);
    road.click(kButtonMiddle, optionsRow(kPerformanceLink));
    if (!road.waitFor([&] { return options.page == kPerformancePage; }, 60))
    {
        return "the options did not open again on their performance page";
    }

    // On again, back to the main page, and closed by its own row.
    road.click(kButtonMiddle, optionsRow(kInterfaceSwitch));
    road.waitFor([&] { return settings.antilag[kDeleteInterface] == deleted; }, 60);
    road.click(kButtonMiddle, optionsRow(kBackRow));
    road.waitFor([&] { return options.page == 0; }, 60);
    road.click(kButtonMiddle, optionsRow(kCloseRow));
    if (!road.waitFor([&] { return !options.visible; }, 60))
    {
        return "the options window's close row did not close it";
    }
    if (settings.antilag[kDeleteInterface] != deleted)
    {
        return "the interface stayed switched off";
    }
    if (!failure.empty())
    {
        return failure;
    }
    return road.keep("world-options.png", shot, {});
}

// The chat lines that read a text, in the order they came.
int chatLinesReading(const WorldScene& v, const std::string& text)
{
    const auto& lines = v.testState().chatWindow.log.lines;
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const ChatLine& line) { return line.text == text; }));
}

// The menu's quit: the server's answer starts the countdown in the chat, and the game ends by itself with no word of
// a lost connection, in the box or in the chat. The picture is taken while it counts down.
std::string quitStep(TourDriver& tour)
{
    WorldScene* v = tour.view();
    if (std::string failure = inWorldAndReady(tour, v); !failure.empty())
    {
        return failure;
    }
    Road& road = tour.road();
    const GameData& data = tour.run().services().gameData;
    const std::string lostLine = data.text(kTextConnectionLost);
    const int lostBefore = chatLinesReading(*v, lostLine);
    tour.run().press(keys::kEscape);
    if (!road.waitFor([&] { return v->testState().gameMenu->menu.visible; }, 60))
    {
        return "Escape did not open the game menu";
    }
    road.click(kButtonMiddle, menuButton(kMenuQuit));
    // Whether the lost connection's box showed in any frame from here to the end.
    bool boxShown = false;
    const auto watching = [&](const std::function<bool()>& done)
    {
        return [&, done]
        {
            boxShown = boxShown || v->testState().messageBox.visible;
            return done();
        };
    };
    // Three of the five numbers said, with time left for the picture.
    const std::string third = replaceNumber(data.text(kExitCountdownText), 3);
    if (!road.waitFor(watching([&] { return chatLinesReading(*v, third) > 0; }), 600))
    {
        return std::string("the game did not count down to its end (") +
               (tour.run().services().session.hasGameServer() ? "still connected" : "disconnected") + ")";
    }
    const Image counting = tour.restingShot();
    // What the picture would show without the chat's lines, and with the lost connection's box: the lines must
    // show, and the box must not (so showing it changes its place).
    ChatLog& log = v->testState().chatWindow.log;
    const std::deque<ChatLine> lines = std::exchange(log.lines, {});
    const Image withoutLines = tour.run().shot();
    log.lines = lines;
    v->testState().messageBox.show({data.text(kTextConnectionLostBox)}, 0xFFFFFFFFu, true);
    const Image withBox = tour.run().shot();
    v->testState().messageBox.visible = false;
    const int boxPixels = pixelsAround(counting, kMessageBoxX, kMessageBoxY, kMessageBoxHalf);
    const int boxChanged = changedAround(counting, withBox, kMessageBoxX, kMessageBoxY, kMessageBoxHalf);
    const int chatChanged = changedAround(counting, withoutLines, kChatX, kChatY, kChatHalf);
    std::string failure = road.keep("world-quit.png", counting, {});
    if (!failure.empty())
    {
        return failure;
    }
    if (boxChanged * 2 < boxPixels)
    {
        return "only " + std::to_string(boxChanged) + " of " + std::to_string(boxPixels) +
               " pixels change where the message box would show: it shows already (picture world-quit.png)";
    }
    if (chatChanged < kChatPixels)
    {
        return "only " + std::to_string(chatChanged) + " pixels of the chat belong to the countdown's lines";
    }
    if (!road.waitFor(watching([&] { return tour.run().ended(); }), 600))
    {
        return "the game did not end after its countdown";
    }
    if (boxShown)
    {
        return "a message box showed while the game quit";
    }
    if (chatLinesReading(*v, lostLine) != lostBefore)
    {
        return "the chat says \"" + lostLine + "\" as the game quits";
    }
    tour.note("quit: the game ended by its menu");
    return {};
}

} // namespace

TourStep mapViewStage(Road& road, const std::string& name, int cellX, int cellY)
{
    const auto tour = std::make_shared<TourDriver>(road);
    return {name, [tour, name, cellX, cellY] { return mapViewStep(*tour, name, {cellX, cellY}); }};
}

TourStep optionsStage(Road& road)
{
    const auto tour = std::make_shared<TourDriver>(road);
    return {"world-options", [tour] { return optionsStep(*tour); }};
}

TourStep quitStage(Road& road)
{
    const auto tour = std::make_shared<TourDriver>(road);
    return {"world-quit", [tour] { return quitStep(*tour); }};
}

} // namespace zq::demo
