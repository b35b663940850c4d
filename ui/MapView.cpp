// The map view: the map picture, the mini-map and the large map with markers, gates and their controls.
#include "ui/MapView.hpp"

#include "core/Audio.hpp"
#include "data/GameData.hpp"
#include "data/TextIds.hpp"
#include "graphics/Texture.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "ui/UiStyle.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zq
{

namespace
{

// Builds a 512x512 picture from a 256x256 attribute grid and shows it as a mini-map (mode 1) or a
// large turned map (mode 2). setMode makes the picture and picks the mode; toggle can open the
// view only after that, and draw and handleInput follow the same mode. Each frame a MapWindow is
// computed around the hero, and the picture, markers and gates are all placed through it so that
// they line up. The caller holds the settings: index 0 is opacity in tenths, index 1 is zoom, and
// input changes them in place.
constexpr int kSide = 256;
constexpr std::size_t kCells = 65536;
constexpr int kPictureSide = 512;
constexpr std::uint32_t kEdge = 0x80f3fec0;
constexpr std::uint8_t kLeftAlpha = 0xcc;
constexpr std::uint8_t kRightAlpha = 0xbd;
using uistyle::kClick;

// Attribute bits above occupied (0x02): blocked, no ground and everything higher.
bool walkable(std::span<const std::uint8_t> attributes, int x, int y)
{
    // Rows are 256 cells long and nothing is checked here, so callers must first make sure the
    // grid holds 65536 entries and x and y lie in 0..255.
    return (attributes[static_cast<std::size_t>(y * kSide + x)] & 0xFC) == 0;
}

// Writes the lowest byte first, so kEdge is stored as c0, fe, f3, 80. Column and row must lie in
// 0..511, since there is no bounds check.
void setPixel(Image& image, int column, int row, std::uint32_t colour)
{
    const std::size_t i = (static_cast<std::size_t>(row) * kPictureSide + static_cast<std::size_t>(column)) * 4;
    image.pixels[i + 0] = static_cast<std::uint8_t>(colour & 0xff);
    image.pixels[i + 1] = static_cast<std::uint8_t>((colour >> 8) & 0xff);
    image.pixels[i + 2] = static_cast<std::uint8_t>((colour >> 16) & 0xff);
    image.pixels[i + 3] = static_cast<std::uint8_t>(colour >> 24);
}

std::uint32_t alphaByte(float factor)
{
    // Rounds to the nearest step after clamping, so 0.5 gives 128 and anything above 1 gives 255.
    return static_cast<std::uint32_t>(std::lround(std::clamp(factor, 0.0f, 1.0f) * 255.0f));
}

std::uint32_t withAlpha(std::uint32_t rgb, float factor)
{
    return (alphaByte(factor) << 24) | (rgb & 0xffffff);
}

float settingAlpha(int alphaSetting)
{
    return std::clamp(static_cast<float>(alphaSetting) * 0.1f, 0.0f, 1.0f);
}

// Canvas units may be stretched differently on the two axes. Rotations multiply dx by this ratio
// and divide it out afterwards, which keeps shapes undistorted.
float aspectOf(const UiCanvas& canvas)
{
    return canvas.scaleX / canvas.scaleY;
}

int stepAlpha(int alpha)
{
    // Stepping goes from 10 back to 3, so clicks starting at 3 or more never make the map fully
    // transparent.
    return alpha >= 10 ? 3 : alpha + 1;
}

int stepZoom(int zoom)
{
    // Zoom cycles through 0..6, which keeps the window sizes computed from it above zero.
    return zoom >= 6 ? 0 : zoom + 1;
}

// The corners run clockwise from the top left, the same order in which drawMarker lists its quad;
// changing only one of the two would twist the art.
constexpr std::array<Vec2, 4> kMarkerUvs{Vec2{0.0625f, 0.4375f}, Vec2{1.0f, 0.4375f}, Vec2{1.0f, 1.0f},
                                         Vec2{0.0625f, 1.0f}};
constexpr std::array<Vec2, 4> kWholeUvs{Vec2{0.0f, 0.0f}, Vec2{1.0f, 0.0f}, Vec2{1.0f, 1.0f}, Vec2{0.0f, 1.0f}};

} // namespace

Image buildWorldMapImage(std::span<const std::uint8_t> attributes)
{
    Image image;
    image.width = kPictureSide;
    image.height = kPictureSide;
    image.pixels.assign(static_cast<std::size_t>(kPictureSide) * kPictureSide * 4, 0);
    // A grid that is too short gives a fully transparent picture instead of reading past its end.
    if (attributes.size() < kCells)
    {
        return image;
    }
    for (int y = 0; y < kSide; ++y)
    {
        for (int x = 0; x < kSide; ++x)
        {
            if (!walkable(attributes, x, y))
            {
                continue;
            }
            // Edge pixels land inside the blocked neighbour, whose cell this loop skips, so the
            // edges and the fill never overwrite each other.
            markWorldMapEdges(image, attributes, x, y);
            // Each cell covers 2x2 pixels and the y axis is flipped: y 0 starts at row 510, y 255
            // at row 0.
            const int row = 2 * (255 - y);
            for (int r = row; r <= row + 1; ++r)
            {
                // Both columns are black and differ only in alpha, which gives walkable ground a
                // fine vertical stripe.
                setPixel(image, 2 * x, r, static_cast<std::uint32_t>(kLeftAlpha) << 24);
                setPixel(image, 2 * x + 1, r, static_cast<std::uint32_t>(kRightAlpha) << 24);
            }
        }
    }
    return image;
}

void markWorldMapEdges(Image& image, std::span<const std::uint8_t> attributes, int x, int y)
{
    // setPixel does not check bounds, so a picture of another size is left alone. The cell itself
    // must lie inside the grid.
    if (attributes.size() < kCells || image.width != kPictureSide || image.height != kPictureSide)
    {
        return;
    }
    const int row = 2 * (255 - y);
    // Neighbours outside the grid do not count as blocked. The map border therefore gets no edge,
    // and this also keeps the writes inside the picture: for x 0 the left edge would fall in
    // column -1.
    const auto blocked = [&](int nx, int ny)
    { return nx >= 0 && nx < kSide && ny >= 0 && ny < kSide && !walkable(attributes, nx, ny); };
    if (blocked(x - 1, y))
    {
        // The edge takes the neighbour's nearest column: cell x 10 covers columns 20 and 21, so
        // its left edge is column 19 and its right edge column 22.
        setPixel(image, 2 * x - 1, row, kEdge);
        setPixel(image, 2 * x - 1, row + 1, kEdge);
    }
    if (blocked(x + 1, y))
    {
        setPixel(image, 2 * x + 2, row, kEdge);
        setPixel(image, 2 * x + 2, row + 1, kEdge);
    }
    if (blocked(x, y + 1)) // drawn above
    {
        setPixel(image, 2 * x, row - 1, kEdge);
        setPixel(image, 2 * x + 1, row - 1, kEdge);
    }
    if (blocked(x, y - 1)) // drawn below
    {
        setPixel(image, 2 * x, row + 2, kEdge);
        setPixel(image, 2 * x + 1, row + 2, kEdge);
    }
}

MapWindow miniMapWindow(float heroX, float heroY, int zoom)
{
    MapWindow w;
    // Half the visible side in cells: zoom 0 gives 64 and scale 2, zoom 6 gives 16 and scale 8.
    // Zoom must stay below 8, where half would be 0 and the next line would divide by it.
    w.half = 8.0f * static_cast<float>(8 - zoom);
    w.scale = 256.0f / (2.0f * w.half);
    w.size = 2.0f * w.half / 256.0f;
    const float room = 256.0f - 2.0f * w.half;
    // Clamping stops the window at the map border, so near it the hero moves off the centre
    // instead: at x 10 and zoom 0 the left side is 0, not -54.
    w.left = std::clamp(heroX - w.half, 0.0f, room) / 256.0f;
    // The picture has high y at the top, so the hero's y is flipped before half a window is taken
    // off.
    w.top = std::clamp(256.0f - heroY - w.half, 0.0f, room) / 256.0f;
    return w;
}

MapWindow largeMapWindow(float heroX, float heroY, int zoom)
{
    MapWindow w;
    // Zoom 0 shows 256 cells across at scale 1, zoom 6 shows 64 at scale 4.
    w.half = 128.0f - 16.0f * static_cast<float>(zoom);
    w.scale = 256.0f / (2.0f * w.half);
    w.size = 2.0f * w.half / 256.0f;
    // Unlike the mini-map's, this window is not clamped, so the hero keeps a fixed place on
    // screen. The side can be negative: x 20 at zoom 0 gives -108 / 256, and draw clips the
    // picture to match.
    w.left = (heroX - w.half) / 256.0f;
    w.top = (256.0f - heroY - w.half) / 256.0f;
    return w;
}

Vec2 miniMapPoint(const MapWindow& window, float x, float y)
{
    // Maps cells into the 128 unit panel at 512, 304. A hero at 128, 128 with zoom 0 has a window
    // side of 0.25 and lands at its centre, 576, 368.
    return {(x / 256.0f - window.left) * 128.0f * window.scale + 512.0f,
            ((256.0f - y) / 256.0f - window.top) * 128.0f * window.scale + 304.0f};
}

Vec2 largeMapPoint(const MapWindow& window, float x, float y)
{
    // The window fills a 640 unit square before it is turned, so the hero comes out at 320, 320 at
    // every zoom.
    return {(x / 256.0f - window.left) * 640.0f * window.scale,
            ((256.0f - y) / 256.0f - window.top) * 640.0f * window.scale};
}

Vec2 rotateLargeMap(Vec2 point, float aspect)
{
    const float dx = (point.x - 320.0f) * aspect;
    // The square turns by 45 degrees about 320, 368, and that pivot is moved to 320, 240. With an
    // aspect of 1 the hero's 320, 320 ends near 353.9, 206.1. Picture, markers and gates must all
    // pass through here or they drift apart.
    const float dy = point.y - 128.0f - 240.0f;
    const float angle = -std::numbers::pi_v<float> / 4.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {(dy * s + dx * c) / aspect + 320.0f, 240.0f - dx * s + dy * c};
}

// Positive degrees turn counter-clockwise on screen, where y grows downwards: at aspect 1, a point
// 10 to the right of the centre goes to 10 above it after 90 degrees.
Vec2 rotateAbout(Vec2 point, Vec2 centre, float degrees, float aspect)
{
    const float dx = (point.x - centre.x) * aspect;
    const float dy = point.y - centre.y;
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    return {(dy * s + dx * c) / aspect + centre.x, centre.y - dx * s + dy * c};
}

MapView::MapView(TextureCache& textures)
    : frame(textures.get("Interface/MiniMap.tga", false)), digits(textures.get("Interface/FontTest.tga", false)),
      markerArt(textures.get("Interface/CursorSitDown.tga", false)),
      panel(textures.get("Interface/Level_box.jpg", false)), stepButton(textures.get("Interface/level_01.jpg", false)),
      stepButtonPressed(textures.get("Interface/level_02.jpg", false))
{
}

MapView::~MapView() = default;
MapView::MapView(MapView&&) noexcept = default;
MapView& MapView::operator=(MapView&&) noexcept = default;

void MapView::setMode(int mapNumber, std::span<const std::uint8_t> attributes, std::uint8_t viewMode)
{
    map = mapNumber;
    if (viewMode == 1 || viewMode == 2)
    {
        mode = viewMode;
        // The picture is a snapshot of the attributes, so a later change to the grid shows only
        // after another call.
        mPicture = std::make_unique<Texture>(buildWorldMapImage(attributes), false, true, "world map");
    }
    else
    {
        mode = 0;
        // Any other view mode closes the map. Switching between modes 1 and 2 leaves it open or
        // closed as it was.
        visible = false;
    }
}

// Returns true only when visibility was flipped, which is also the only case with a click sound.
// The order of the tests matters: mode 0 closes the map even while suppressed, suppression leaves
// it as it is, and hide closes it silently.
bool MapView::toggle(bool suppressed, bool hide, Audio& audio)
{
    if (mode == 0)
    {
        visible = false;
        return false;
    }
    if (suppressed)
    {
        return false;
    }
    if (hide)
    {
        visible = false;
        return false;
    }
    visible = !visible;
    audio.play(kClick, 1.0f);
    return true;
}

void MapView::drawMarker(UiCanvas& canvas, const UiMouse& mouse, const Texture* texture, Vec2 centre, float size,
                         float angle, const std::array<Vec2, 4>& uvs, std::uint32_t colour,
                         const std::string& label) const
{
    const float a = aspectOf(canvas);
    // Dividing the half width by the aspect makes the quad square on screen, whatever the canvas
    // stretch.
    const float hx = size / 2.0f / a;
    const float hy = size / 2.0f;
    std::array<Vec2, 4> corners{Vec2{centre.x - hx, centre.y - hy}, Vec2{centre.x + hx, centre.y - hy},
                                Vec2{centre.x + hx, centre.y + hy}, Vec2{centre.x - hx, centre.y + hy}};
    for (Vec2& corner : corners)
    {
        corner = rotateAbout(corner, centre, angle, a);
    }
    canvas.drawQuad(texture, corners, uvs, colour, 1, false);

    // The hover area reaches a quarter of the size from the centre each way, half the quad's width
    // at aspect 1, and it does not turn with the marker.
    const float quarter = size / 4.0f;
    const float fx = std::floor(mouse.x);
    const float fy = std::floor(mouse.y);
    if (!label.empty() && fx >= centre.x - quarter && fx <= centre.x + quarter && fy >= centre.y - quarter &&
        fy <= centre.y + quarter)
    {
        // The text is centred a quarter right of the marker: centre 100, size 40 and width 60
        // start it at 80.
        const float width = measureText(canvas, label, false);
        drawHoverText(canvas, std::floor(centre.x + quarter - width / 2.0f), std::floor(centre.y - quarter - 5.0f),
                      label);
    }
}

void MapView::drawMarkers(UiCanvas& canvas, const UiMouse& mouse, const MapWindow& window, int alphaSetting,
                          const std::vector<MapMarker>& markers) const
{
    const float alpha = settingAlpha(alphaSetting);
    const bool large = mode == 2;
    for (const MapMarker& marker : markers)
    {
        std::uint32_t rgb = 0x000080;
        switch (marker.type)
        {
        case 0:
            rgb = 0x00ff00;
            break;
        case 1:
            rgb = 0x00ffff;
            break;
        case 3:
            rgb = 0xff00ff;
            break;
        default:
            break;
        }
        const bool bigger = marker.type == 0 || marker.type == 1 || marker.type == 3;
        const float f = large ? (bigger ? 7.0f : 6.0f) : (bigger ? 3.0f : 2.0f);
        const Vec2 centre = large ? rotateLargeMap(largeMapPoint(window, marker.x, marker.y), aspectOf(canvas))
                                  : miniMapPoint(window, marker.x, marker.y);
        // The large map is turned by 45 degrees, so the marker's heading is shifted by the same
        // amount to stay true to the ground.
        const float angle = large ? marker.angle - 45.0f : marker.angle;
        static const std::string kNoLabel;
        // Markers grow with the zoom: at zoom 0, type 0 measures 1 * 7 * 0.625 = 4.375 on the
        // large map and 2 * 3 * 0.625 = 3.75 on the mini-map. Only type 3 passes its label on for
        // hovering.
        drawMarker(canvas, mouse, markerArt, centre, window.scale * f * 0.625f, angle, kMarkerUvs,
                   withAlpha(rgb, alpha), marker.type == 3 ? marker.label : kNoLabel);
    }
}

void MapView::drawGates(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData, const MapWindow& window,
                        float heroX, float heroY, int alphaSetting, float gateSize) const
{
    const std::vector<GateDefinition>& gates = gameData.gates;
    for (const GateDefinition& gate : gates)
    {
        if (gate.kind != 1 || static_cast<int>(gate.map) != map)
        {
            continue;
        }
        // The middle of the gate's area, with an odd span rounded up: 10 to 13 gives 10 + 2 = 12.
        const float cx = static_cast<float>(gate.x1) + std::ceil(static_cast<float>(gate.x2 - gate.x1) / 2.0f);
        const float cy = static_cast<float>(gate.y1) + std::ceil(static_cast<float>(gate.y2 - gate.y1) / 2.0f);
        // Gates more than half a window from the hero on either axis are skipped, so far ones are
        // not drawn outside the map.
        if (std::abs(cx - heroX) > window.half || std::abs(cy - heroY) > window.half)
        {
            continue;
        }
        std::string label = "Gate to ";
        // The target is an index into the same gate list, and the label names that gate's map. An
        // index past the end leaves the label without a name.
        if (gate.target < gates.size())
        {
            label += mapName(gameData, gates[gate.target].map);
        }
        const Vec2 centre =
            mode == 2 ? rotateLargeMap(largeMapPoint(window, cx, cy), aspectOf(canvas)) : miniMapPoint(window, cx, cy);
        drawMarker(canvas, mouse, markerArt, centre, window.scale * gateSize * 0.625f, 0.0f, kWholeUvs,
                   withAlpha(0xffff00, settingAlpha(alphaSetting)), label);
    }
}

void MapView::drawZoomButton(UiCanvas& canvas, const UiMouse& mouse, float x, float y, float factor) const
{
    const bool pressed = mouse.held && mouse.inside(x, y, 21.0f, 21.0f);
    drawImage(canvas, pressed ? stepButtonPressed : stepButton, x, y, 21.0f, 21.0f, 0.0f, 0.0f, 0.75f, 0.75f,
              withAlpha(0xffffff, factor), 1);
}

void MapView::drawLargeMapControls(UiCanvas& canvas, const UiMouse& mouse, const int settings[2]) const
{
    // Each strip is solid while the pointer is over it and faint otherwise, independent of the
    // map's own opacity. handleInput tests the same rectangles, so the two must change together.
    const float leftFactor = mouse.inside(0.0f, 411.0f, 96.0f, 21.0f) ? 1.0f : 0.3f;
    const float rightFactor = mouse.inside(544.0f, 411.0f, 96.0f, 21.0f) ? 1.0f : 0.3f;
    const float labelTop = centredTextTop(canvas, 421.0f);

    drawImage(canvas, panel, 0.0f, 411.0f, 75.0f, 21.0f, 0.0f, 0.0f, 0.5859375f, 0.65625f,
              withAlpha(0xffffff, leftFactor), 1);
    drawZoomButton(canvas, mouse, 75.0f, 411.0f, leftFactor);
    drawLabel(canvas, 5.0f, labelTop, "Zoom Level: " + std::to_string(settings[1]), 60.0f, 0,
              TextStyle{withAlpha(0x0000ff, leftFactor), 0, true});

    // The negative texture width mirrors the panel art, so the right strip faces the left one.
    drawImage(canvas, panel, 565.0f, 411.0f, 75.0f, 21.0f, 0.5859375f, 0.0f, -0.5859375f, 0.65625f,
              withAlpha(0xffffff, rightFactor), 1);
    drawZoomButton(canvas, mouse, 544.0f, 411.0f, rightFactor);
    drawLabel(canvas, 575.0f, labelTop, "Alpha: " + std::to_string(settings[0] * 10), 60.0f, 0,
              TextStyle{withAlpha(0x0000ff, rightFactor), 0, true});
}

void MapView::draw(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData, const int settings[2], float heroX,
                   float heroY, const std::vector<MapMarker>& markers) const
{
    if (!visible || !mPicture || mode == 0)
    {
        return;
    }
    const int alphaSetting = settings[0];
    const int zoom = settings[1];
    const float alpha = settingAlpha(alphaSetting);
    const std::uint32_t white = withAlpha(0xffffff, alpha);

    if (mode == 1)
    {
        const MapWindow window = miniMapWindow(heroX, heroY, zoom);
        const float l = window.left;
        const float t = window.top;
        const float s = window.size;
        // The texture corners cover just the window, so zooming and moving change only these
        // coordinates while the panel stays in place.
        canvas.drawQuad(mPicture.get(),
                        {Vec2{512.0f, 304.0f}, Vec2{640.0f, 304.0f}, Vec2{640.0f, 432.0f}, Vec2{512.0f, 432.0f}},
                        {Vec2{l, t}, Vec2{l + s, t}, Vec2{l + s, t + s}, Vec2{l, t + s}}, white, 1, true);
        drawMarkers(canvas, mouse, window, alphaSetting, markers);
        drawGates(canvas, mouse, gameData, window, heroX, heroY, alphaSetting, 5.0f);
        // The frame comes after markers and gates so that it covers those reaching over the
        // panel's edge.
        drawImage(canvas, frame, 489.0f, 259.0f, 151.0f, 173.0f, 0.0f, 0.0f, 0.58984375f, 0.67578125f, white, 1);
        drawDigits(canvas, digits, 512.0f, 291.0f, alphaSetting * 10, 8.0f, 8.0f, white);
        // One digit per zoom step, 17 units apart, with the current one coloured. The rows follow
        // the click areas in handleMiniMapInput.
        for (int i = 0; i <= 6; ++i)
        {
            drawDigits(canvas, digits, 501.0f, 312.0f + 17.0f * static_cast<float>(i), i, 8.0f, 8.0f,
                       i == zoom ? withAlpha(0x0000ff, alpha) : white);
        }
        return;
    }

    const MapWindow window = largeMapWindow(heroX, heroY, zoom);
    // Only the part of the window that lies on the picture is drawn. A hero at x 20 with zoom 0
    // has its left side at -0.421875, so x0 becomes 0 and starts 270 units into the square before
    // the turn.
    const float x0 = std::max(0.0f, window.left);
    const float x1 = std::min(1.0f, window.left + window.size);
    const float y0 = std::max(0.0f, window.top);
    const float y1 = std::min(1.0f, window.top + window.size);
    // When the window misses the picture altogether there is no quad to draw, but markers and
    // controls still follow.
    if (x0 < x1 && y0 < y1)
    {
        const float a = aspectOf(canvas);
        const auto screen = [&](float fx, float fy)
        {
            // The same mapping as largeMapPoint, but from picture fractions whose y is already
            // flipped.
            const Vec2 square{(fx - window.left) * 640.0f * window.scale, (fy - window.top) * 640.0f * window.scale};
            return rotateLargeMap(square, a);
        };
        canvas.drawQuad(mPicture.get(), {screen(x0, y0), screen(x1, y0), screen(x1, y1), screen(x0, y1)},
                        {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x1, y1}, Vec2{x0, y1}}, white, 1, true);
    }
    drawMarkers(canvas, mouse, window, alphaSetting, markers);
    drawGates(canvas, mouse, gameData, window, heroX, heroY, alphaSetting, 10.0f);
    drawLargeMapControls(canvas, mouse, settings);
}

// Returns true wherever the pointer is over the frame, even without a click, so the caller can
// tell that the map has the pointer. The click flag is cleared only when a control used it.
bool MapView::handleMiniMapInput(UiMouse& mouse, int settings[2], Audio& audio)
{
    if (!mouse.inside(489.0f, 259.0f, 151.0f, 173.0f))
    {
        return false;
    }
    if (!mouse.clicked)
    {
        return true;
    }
    bool used = false;
    if (mouse.inside(493.0f, 288.0f, 36.0f, 16.0f))
    {
        settings[0] = stepAlpha(settings[0]);
        used = true;
    }
    else if (mouse.inside(619.0f, 274.0f, 20.0f, 20.0f))
    {
        settings[1] = stepZoom(settings[1]);
        used = true;
    }
    else
    {
        for (int i = 0; i <= 6; ++i)
        {
            // The areas are 16 high at a step of 17, so a click in the one unit gap between two
            // rows picks nothing.
            if (mouse.inside(493.0f, 309.0f + 17.0f * static_cast<float>(i), 17.0f, 16.0f))
            {
                settings[1] = i;
                used = true;
                break;
            }
        }
    }
    if (used)
    {
        // Clearing the flag keeps code that later reads the same mouse state from acting on this
        // click again.
        mouse.clicked = false;
        audio.play(kClick, 1.0f);
    }
    return true;
}

bool MapView::handleInput(UiMouse& mouse, int settings[2], Audio& audio)
{
    if (!visible)
    {
        return false;
    }
    if (mode == 1)
    {
        return handleMiniMapInput(mouse, settings, audio);
    }
    if (mode != 2)
    {
        return false;
    }
    // The strip under the pointer selects the button's x, the setting and its step function, so a
    // single block below serves both strips.
    float buttonX = 0.0f;
    int* setting = nullptr;
    int (*step)(int) = nullptr;
    if (mouse.inside(0.0f, 411.0f, 96.0f, 21.0f))
    {
        buttonX = 75.0f;
        setting = &settings[1];
        step = stepZoom;
    }
    else if (mouse.inside(544.0f, 411.0f, 96.0f, 21.0f))
    {
        buttonX = 544.0f;
        setting = &settings[0];
        step = stepAlpha;
    }
    else
    {
        return false;
    }
    // Only the 21 unit button reacts to a click. The rest of the strip still returns true, as the
    // pointer is over a control there, while the open map area returns false.
    if (mouse.clicked && mouse.inside(buttonX, 411.0f, 21.0f, 21.0f))
    {
        *setting = step(*setting);
        mouse.clicked = false;
        audio.play(kClick, 1.0f);
    }
    return true;
}

} // namespace zq
