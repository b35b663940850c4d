// The world tour's stages of the map view and of the game menu with the options window.
#include "tools/demoplay/ViewTour.hpp"

#include "app/core/SceneServices.hpp"
#include "app/core/Settings.hpp"
#include "graphics/UiCanvas.hpp"
#include "scenes/world/WorldScene.hpp"
#include "tools/demoplay/TourKit.hpp"

#include <memory>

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

// The game menu's buttons, from the top: 30 units apart, 22 high, from x 260 to 380; the fourth opens the options,
// the last goes back to the game.
constexpr int kMenuButtons = 5;
constexpr int kMenuOptions = 3;
constexpr int kMenuBack = 4;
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
// The HUD bar below the view, which the switch takes away.
constexpr float kHudX = 320.0f;
constexpr float kHudY = 456.0f;
constexpr float kHudHalf = 20.0f;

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
    if (v == nullptr || !v->mapLoaded())
    {
        return "the world scene is gone";
    }
    if (!tour.waitUntilReady())
    {
        return "the hero never became ready";
    }
    MapView& map = v->miniMap;
    const Image before = tour.restingShot();
    tour.run().press(keys::kTab);
    if (!tour.road().waitFor([&] { return map.visible && map.picture() != nullptr; }, 60))
    {
        return "the map key showed no map (its form " + std::to_string(map.mode) + ")";
    }
    tour.pass(5);
    const Image shot = tour.restingShot();
    const Vec3 hero = v->heroMovement.positionAt(1.0f) * 0.01f;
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
    if (v == nullptr || !v->mapLoaded())
    {
        return "the world scene is gone";
    }
    if (!tour.waitUntilReady())
    {
        return "the hero never became ready";
    }
    Road& road = tour.road();
    Settings& settings = tour.run().services().settings;
    const Image before = tour.restingShot();

    // The menu, left once by its last button.
    tour.run().press(keys::kEscape);
    if (!road.waitFor([&] { return v->gameMenu.visible; }, 60))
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
    if (!road.waitFor([&] { return !v->gameMenu.visible; }, 60) || v->optionsWindow.visible)
    {
        return "the menu's last button did not lead back to the game";
    }

    // Again, to the options, their performance page, and the interface switched off.
    tour.run().press(keys::kEscape);
    road.waitFor([&] { return v->gameMenu.visible; }, 60);
    road.click(kButtonMiddle, menuButton(kMenuOptions));
    OptionsWindow& options = v->optionsWindow;
    if (!road.waitFor([&] { return options.visible && !v->gameMenu.visible; }, 60))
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

} // namespace zq::demo
