// The map view: the picture of an attribute grid, the mini-map and large-map windows, the settings buttons, the
// map key, gate labels and culling, and markers that keep their shape in a wide window.
#include "ui/MapView.hpp"

#include "data/GameData.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "ui/UiMouse.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using zq::MapView;
using zq::UiCall;

// The one sound the map view is expected to make, both for the map key and for its settings
// buttons.
const std::string kMapClick = "Sound/iButtonClick.wav";

// The position is in canvas units, not pixels; the wide-window test below shows the two differ.
zq::UiMouse mapMouseAt(float x, float y, bool clicked = false)
{
    zq::UiMouse mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.clicked = clicked;
    return mouse;
}

// Reads one pixel as its four bytes in stored order. The row length of 512 is fixed here, so the
// image size must be asserted before the first call.
std::array<int, 4> pixel(const zq::Image& image, int column, int row)
{
    const std::size_t i = (static_cast<std::size_t>(row) * 512 + static_cast<std::size_t>(column)) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

// One byte for each cell of a 256 by 256 map. With 0x04 everywhere nothing is walkable, so a test
// opens just the cells it needs.
std::vector<std::uint8_t> blockedGrid()
{
    return std::vector<std::uint8_t>(65536, 0x04);
}

// Cells lie row by row, so (10, 20) is byte 20 * 256 + 10 = 5130. Both coordinates must be 0 to
// 255, as nothing checks them here.
void setCell(std::vector<std::uint8_t>& grid, int x, int y, std::uint8_t value)
{
    grid[static_cast<std::size_t>(y * 256 + x)] = value;
}

class MapViewTest : public zq::test::UiTest
{
protected:
    // Gives the recorded texts in the order of their calls. Calls pile up on the canvas, so clear
    // them before a draw that is to be judged alone.
    std::vector<std::string> textsDrawn() const
    {
        std::vector<std::string> texts;
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            texts.push_back(call.text);
        }
        return texts;
    }

    zq::GameData gameData;
    // Shared by the tests that need a map but do not look at its picture's pixels.
    const std::vector<std::uint8_t> grid = blockedGrid();
};

TEST_F(MapViewTest, pictureFillsWalkableCellsAndEdgesTheirBlockedNeighbours)
{
    std::vector<std::uint8_t> cells = blockedGrid();
    setCell(cells, 10, 20, 0x03); // safe zone and occupied still count as walkable
    setCell(cells, 11, 20, 0x00);
    // Cells (10, 21) and (10, 19) hold other blocking values than 0x04; the edges expected on them
    // below show that they count as blocked too.
    setCell(cells, 10, 21, 0x08);
    setCell(cells, 10, 19, 0x10);
    setCell(cells, 0, 0, 0x00); // a corner cell: its neighbours off the map are left alone
    const zq::Image image = zq::buildWorldMapImage(cells);
    ASSERT_EQ(image.width, 512);
    ASSERT_EQ(image.height, 512);

    // Each cell is 2 by 2 pixels and grid y grows upward while picture rows grow downward. Cell y
    // 20 therefore takes rows 470 and 471, and cell x 10 takes columns 20 and 21.
    const int row = 2 * (255 - 20);
    // A walkable cell is black with a stronger alpha in its left column than in its right one, so
    // a mix-up of columns shows.
    const std::array<int, 4> left{0, 0, 0, 0xcc};
    const std::array<int, 4> right{0, 0, 0, 0xbd};
    const std::array<int, 4> edge{0xc0, 0xfe, 0xf3, 0x80};
    const std::array<int, 4> none{0, 0, 0, 0};
    for (int r : {row, row + 1})
    {
        EXPECT_EQ(pixel(image, 20, r), left);
        EXPECT_EQ(pixel(image, 21, r), right);
        EXPECT_EQ(pixel(image, 22, r), left); // the walkable neighbour keeps its own fill
        // Column 19 is the near half of blocked cell 9 and gets the edge; column 18, its far half,
        // stays clear. The edge is thus one pixel thick.
        EXPECT_EQ(pixel(image, 19, r), edge);
        EXPECT_EQ(pixel(image, 18, r), none);
        // Cell 11 fills columns 22 and 23, so the edge on its far side begins cell 12 at column
        // 24.
        EXPECT_EQ(pixel(image, 24, r), edge);
    }
    for (int c : {20, 21})
    {
        EXPECT_EQ(pixel(image, c, row - 1), edge); // north, drawn above
        EXPECT_EQ(pixel(image, c, row - 2), none);
        EXPECT_EQ(pixel(image, c, row + 2), edge); // south, drawn below
    }
    // Cell (0, 0) is the bottom left of the picture: columns 0 and 1, rows 510 and 511. Its edges
    // can go only right, to column 2, and up, to row 509.
    EXPECT_EQ(pixel(image, 0, 510), left);
    EXPECT_EQ(pixel(image, 1, 511), right);
    EXPECT_EQ(pixel(image, 2, 511), edge);
    EXPECT_EQ(pixel(image, 0, 509), edge);

    // A grid one byte short gives a picture of full size with every byte zero, so callers still
    // get a valid image.
    const zq::Image empty = zq::buildWorldMapImage(std::span(cells).first(65535));
    ASSERT_EQ(empty.pixels.size(), 512u * 512u * 4u);
    EXPECT_TRUE(std::all_of(empty.pixels.begin(), empty.pixels.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(MapViewTest, mapWithoutModeHidesTheViewAndTheKeyKeepsItHidden)
{
    MapView view(textures);
    // Before any setMode there is no map to show, so the key is refused.
    EXPECT_FALSE(view.toggle(false, false, audio));
    view.setMode(0, grid, 1);
    ASSERT_NE(view.picture(), nullptr);
    EXPECT_FALSE(view.toggle(true, false, audio)); // typing
    EXPECT_FALSE(view.visible);
    EXPECT_TRUE(view.toggle(false, false, audio));
    EXPECT_TRUE(view.visible);
    // One click for three presses: the two refused ones made no sound. Reading the sounds also
    // empties the list, so each check covers what came after the last one.
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kMapClick});
    view.setMode(1, grid, 2); // visibility survives a map with a mode
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.mode, 2);

    // Mode 0 hides a view that was open, yet the map number is still taken over.
    view.setMode(2, grid, 0);
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(view.map, 2);
    EXPECT_FALSE(view.toggle(false, false, audio));
    EXPECT_FALSE(view.visible);
    EXPECT_TRUE(playedSounds().empty());

    view.setMode(3, grid, 1);
    view.toggle(false, false, audio);
    // The press before this one opened the view, so here it must end up closed, not merely stay
    // closed.
    EXPECT_FALSE(view.toggle(false, true, audio)); // another window open
    EXPECT_FALSE(view.visible);
}

TEST_F(MapViewTest, windowsClampTheMiniMapAndCentreTheLargeMap)
{
    // Zoom 0 shows 128 by 128 cells. Around x 10 the window would start at -54, so it is held at
    // 0; left and top are fractions of the picture, and y 10 is near its bottom, so top is 128 /
    // 256 = 0.5.
    const zq::MapWindow mini = zq::miniMapWindow(10, 10, 0);
    EXPECT_FLOAT_EQ(mini.half, 64);
    EXPECT_FLOAT_EQ(mini.left, 0);
    EXPECT_FLOAT_EQ(mini.top, 0.5f);
    EXPECT_FLOAT_EQ(mini.scale, 2);
    const zq::Vec2 hero = zq::miniMapPoint(mini, 10, 10);
    // One cell is one unit at this zoom: x is 512 + 10, and y counts up from the picture's bottom
    // edge, 432 - 10.
    EXPECT_FLOAT_EQ(hero.x, 522);
    EXPECT_NEAR(hero.y, 422, 1e-3);
    // At zoom 6 the window is 32 cells wide. Centred on 250 it would end at 266, so it is pushed
    // back to start at 224.
    EXPECT_FLOAT_EQ(zq::miniMapWindow(250, 128, 6).left, (256 - 32) / 256.0f);

    // The large map is not clamped: wherever the hero stands, he lands on (320, 320), even when
    // the window runs past the map's edge.
    for (const auto& [hx, hy] : {std::pair{10.0f, 10.0f}, {128.0f, 128.0f}, {240.5f, 30.0f}})
    {
        const zq::MapWindow large = zq::largeMapWindow(hx, hy, 0);
        EXPECT_FLOAT_EQ(large.half, 128);
        EXPECT_FLOAT_EQ(large.scale, 1);
        const zq::Vec2 p = zq::largeMapPoint(large, hx, hy);
        EXPECT_NEAR(p.x, 320, 1e-3);
        EXPECT_NEAR(p.y, 320, 1e-3);
    }
    EXPECT_FLOAT_EQ(zq::largeMapWindow(0, 0, 6).half, 32);
    // The square's corners land on a diamond: top-left of the square goes to the left.
    const zq::Vec2 corner = zq::rotateLargeMap({0, 0}, 1.0f);
    const zq::Vec2 opposite = zq::rotateLargeMap({640, 640}, 1.0f);
    // With square pixels the two corners share their x and lie one diagonal apart in y, 640 *
    // 1.41421 = 905.097, the first above the second.
    EXPECT_NEAR(corner.y, opposite.y - 905.097f, 1e-2);
    EXPECT_NEAR(corner.x, opposite.x, 1e-2);
}

TEST_F(MapViewTest, miniMapButtonsStepTheSettings)
{
    MapView view(textures);
    view.setMode(0, grid, 1);
    view.toggle(false, false, audio);
    // Drops the click of the map key, so the count below holds button clicks alone.
    playedSounds();
    // The first value is the alpha in tenths, stepping from 3 to 10, the second the zoom level, 0
    // to 6. Both start at their top, so the first press of each wraps. The view changes this array
    // in place.
    int settings[2] = {10, 6};
    // Returns whether the mouse is over the view and whether the click is still unused. A button
    // that takes the click clears it, so nothing beneath reacts to it as well.
    const auto press = [&](float x, float y, bool clicked = true)
    {
        zq::UiMouse mouse = mapMouseAt(x, y, clicked);
        const bool over = view.handleInput(mouse, settings, audio);
        return std::pair{over, mouse.clicked};
    };
    EXPECT_EQ(press(500, 290), std::pair(true, false));
    EXPECT_EQ(settings[0], 3);
    EXPECT_EQ(press(639, 294), std::pair(true, false));
    EXPECT_EQ(settings[1], 0);
    // The zoom levels are rows 17 units apart from y 309 on, and a press picks its level directly:
    // 309 + 68 is level 4.
    EXPECT_EQ(press(493, 309 + 17 * 4), std::pair(true, false));
    EXPECT_EQ(settings[1], 4);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kMapClick, kMapClick, kMapClick}));
    // Below the wrap the buttons step by one; at it (or above) they start again.
    const int steps[][4] = {{9, 5, 10, 6}, {11, 7, 3, 0}};
    // Each row holds alpha and zoom before the presses, then alpha and zoom after them. Values
    // already past the top, 11 and 7, wrap instead of growing further.
    for (const auto& step : steps)
    {
        settings[0] = step[0];
        settings[1] = step[1];
        press(500, 290);
        press(639, 294);
        EXPECT_EQ(settings[0], step[2]) << step[0];
        EXPECT_EQ(settings[1], step[3]) << step[1];
    }
    playedSounds();
    EXPECT_EQ(press(600, 400), std::pair(true, true)); // inside but on nothing: the click stays
    // Over the view without a click it is still over it: the world scene keeps the mouse from the ground.
    EXPECT_EQ(press(600, 400, false), std::pair(true, false));
    // This is the alpha button's spot; without a click the value stays at the 3 the last step
    // left.
    EXPECT_EQ(press(500, 290, false), std::pair(true, false));
    EXPECT_EQ(settings[0], 3);
    // One unit left of the frame, which starts at x 489, so the click is left for others.
    EXPECT_EQ(press(488, 400), std::pair(false, true));
    // Its top row is y 259, the frame's top edge, above the picture; its bottom row y 432, the picture's bottom
    // edge, counted as the top one is.
    EXPECT_EQ(press(600, 259, false), std::pair(true, false));
    EXPECT_EQ(press(600, 258.9f, false), std::pair(false, false));
    EXPECT_EQ(press(600, 432.9f, false), std::pair(true, false));
    EXPECT_EQ(press(600, 433, false), std::pair(false, false));
    EXPECT_TRUE(playedSounds().empty());

    // Mode 2 has its buttons elsewhere on the screen, but they step the same two settings.
    view.setMode(1, grid, 2);
    settings[0] = 10;
    settings[1] = 6;
    EXPECT_EQ(press(80, 420), std::pair(true, false));
    EXPECT_EQ(settings[1], 0);
    EXPECT_EQ(press(564, 431), std::pair(true, false));
    EXPECT_EQ(settings[0], 3);
    EXPECT_EQ(press(30, 420), std::pair(true, true));
    EXPECT_EQ(press(30, 420, false), std::pair(true, false));
    // Between the two groups of buttons the large map does not claim the mouse, although its
    // picture is shown.
    EXPECT_EQ(press(300, 420), std::pair(false, true));

    // A hidden view must not take clicks at the places of its buttons.
    view.visible = false;
    EXPECT_EQ(press(80, 420), std::pair(false, true));
}

TEST_F(MapViewTest, gatesAreLabelledByTheirTargetMapAndCulledOutsideTheWindow)
{
    gameData.texts.assign(100, "");
    gameData.texts[34] = "Lorencia";
    gameData.texts[55] = "Arena";
    gameData.texts[56] = "Castle";
    gameData.texts[60] = "Far Isle";
    // Map 3 is labelled by its entry here, while map 4 falls back to the text table, texts[34],
    // although it has an entry too.
    gameData.clientInfo.maps = {{3, false, false, 1, true, "Ruins", ""}, {4, false, false, 1, true, "", ""}};
    MapView view(textures);
    view.setMode(5, grid, 1);
    view.toggle(false, false, audio);
    const int settings[2] = {10, 0};

    struct Case
    {
        // The index by which the gate names its target row. Index 9 matches no row, and such a
        // gate is still drawn, with no name after the label's prefix.
        int targetIndex;
        int targetMap;
        std::string label;
    };
    const Case cases[] = {{1, 3, "Gate to Ruins"},   {1, 4, "Gate to Lorencia"},  {1, 10, "Gate to Arena"},
                          {1, 12, "Gate to Castle"}, {1, 20, "Gate to Far Isle"}, {9, 0, "Gate to "}};
    for (const Case& c : cases)
    {
        // The first row lies on the shown map 5; the second is its target and lies on another map,
        // so it gives no marker of its own.
        gameData.gates = {{1, 5, 99, 99, 100, 100, static_cast<std::uint8_t>(c.targetIndex), 0, 0},
                          {2, static_cast<std::uint8_t>(c.targetMap), 0, 0, 0, 0, 0, 0, 0}};
        // Without this the calls of earlier cases would be counted too.
        canvas.calls.clear();
        // Hero at (128, 128): the gate's centre (100, 100) lies at (548, 396) on the mini-map.
        view.draw(canvas, mapMouseAt(548.5f, 396.5f), gameData, settings, 128, 128, {});
        EXPECT_EQ(textsDrawn(), std::vector<std::string>{c.label});
        const auto quads = callsOf(UiCall::Kind::Quad);
        ASSERT_EQ(quads.size(), 2u); // the picture, then the gate
        EXPECT_EQ(quads[1].colour, 0xffffff00u);
    }

    // 65 cells away on one axis is beyond the window's half of 64.
    gameData.gates = {{1, 5, 193, 100, 193, 100, 1, 0, 0}, {2, 3, 0, 0, 0, 0, 0, 0, 0}};
    canvas.calls.clear();
    view.draw(canvas, mapMouseAt(0, 0), gameData, settings, 128, 100, {});
    EXPECT_EQ(callsOf(UiCall::Kind::Quad).size(), 1u);
    // Now 192 - 128 = 64, exactly the half: the limit itself still counts as inside.
    gameData.gates[0].x1 = 192;
    gameData.gates[0].x2 = 192;
    canvas.calls.clear();
    view.draw(canvas, mapMouseAt(0, 0), gameData, settings, 128, 100, {});
    EXPECT_EQ(callsOf(UiCall::Kind::Quad).size(), 2u);
}

TEST_F(MapViewTest, markersKeepTheirShapeInAWideWindowAndTakeTheirTypeColours)
{
    canvas.beginFrame(1280, 720); // 2 by 1.5 pixels per unit
    canvas.recording = true;
    MapView view(textures);
    view.setMode(0, grid, 2);
    view.toggle(false, false, audio);
    const int settings[2] = {5, 0};
    // One marker of each type, at different angles, so that the shape is checked for more than one
    // turn.
    const std::vector<zq::MapMarker> markers{
        {0, 128, 128, 0, ""}, {1, 100, 100, 30, ""}, {2, 90, 90, 10, ""}, {3, 80, 150, 70, "Ingrid"}};
    view.draw(canvas, mapMouseAt(0, 0), gameData, settings, 128, 128, markers);
    const auto quads = callsOf(UiCall::Kind::Quad);
    // The picture comes first and the markers follow in the order given, hence the i + 1 below.
    ASSERT_EQ(quads.size(), 5u);
    // Colours hold alpha in the top byte and red in the lowest. The alpha setting of 5 tenths
    // gives 0x80 in all four.
    const std::array<std::uint32_t, 4> colours{0x8000ff00, 0x8000ffff, 0x80000080, 0x80ff00ff};
    for (std::size_t i = 0; i < markers.size(); ++i)
    {
        const UiCall& marker = quads[i + 1];
        EXPECT_EQ(marker.colour, colours[i]) << i;
        // A square turned in pixel space has a square bounding box in pixels.
        EXPECT_NEAR(marker.rect.width * canvas.scaleX, marker.rect.height * canvas.scaleY, 1e-3) << i;
    }
    // The hero stands at the diamond's centre; with zoom 0 its size is 7 x 0.625 units tall at 0 degrees - 45.
    const zq::Vec2 centre = zq::rotateLargeMap({320, 320}, canvas.scaleX / canvas.scaleY);
    EXPECT_NEAR(quads[1].rect.x + quads[1].rect.width / 2, centre.x, 1e-3);
    EXPECT_NEAR(quads[1].rect.y + quads[1].rect.height / 2, centre.y, 1e-3);
    // 7 * 0.625 = 4.375 is the side; turned by 45 degrees, the bounding box is as tall as the
    // square's diagonal, about 6.19.
    EXPECT_NEAR(quads[1].rect.height, 4.375f * std::sqrt(2.0f), 1e-3);
}

TEST_F(MapViewTest, miniMapDrawsPictureFrameDigitsAndMarkersWithTheAlpha)
{
    MapView view(textures);
    view.setMode(0, grid, 1);
    const int settings[2] = {7, 2};
    // setMode alone does not show the view, so this draw must record nothing.
    view.draw(canvas, mapMouseAt(0, 0), gameData, settings, 10, 10, {});
    EXPECT_TRUE(canvas.calls.empty()); // hidden
    view.toggle(false, false, audio);
    view.draw(canvas, mapMouseAt(0, 0), gameData, settings, 10, 10, {{0, 10, 10, 0, ""}});
    const auto quads = callsOf(UiCall::Kind::Quad);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].texture, view.picture());
    EXPECT_TRUE(zq::test::sameRect(quads[0].rect, {512, 304, 128, 128}));
    // An alpha of 7 tenths is 178.5 of 255, rounded up to 0xb3.
    EXPECT_EQ(quads[0].colour, 0xb3ffffffu);
    // Near the map's corner the window is clamped, so the hero is not in the middle of the picture
    // and his place has to be computed.
    const zq::Vec2 hero = zq::miniMapPoint(zq::miniMapWindow(10, 10, 2), 10, 10);
    EXPECT_NEAR(quads[1].rect.x + quads[1].rect.width / 2, hero.x, 1e-3);
    EXPECT_NEAR(quads[1].rect.y + quads[1].rect.height / 2, hero.y, 1e-3);
    const auto images = callsOf(UiCall::Kind::Image);
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images[0].texture, view.frame);
    EXPECT_TRUE(zq::test::sameRect(images[0].rect, {489, 259, 151, 173}));
    // Digits "70" for the alpha, then the zoom levels 0..6 with level 2 in red.
    std::vector<std::uint32_t> zoomColours;
    for (const UiCall& call : images)
    {
        // The alpha's digits use the same texture, so position tells them apart: the zoom levels
        // stand left of x 500 from y 312 down.
        if (call.texture == view.digits && call.rect.x < 500 && call.rect.y >= 312)
        {
            zoomColours.push_back(call.colour);
        }
    }
    ASSERT_EQ(zoomColours.size(), 7u);
    // The colours were gathered from the top level down the list, so index 2 is the chosen level
    // and its neighbour at 3 stays white.
    EXPECT_EQ(zoomColours[2], 0xb30000ffu);
    EXPECT_EQ(zoomColours[3], 0xb3ffffffu);
}

} // namespace
