// The map view: a corner mini-map or a large turned map of the current map, with markers and gates.
#pragma once

#include "core/Image.hpp"
#include "core/Math.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zq
{

class Audio;
class GameData;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// A character shown on the map, given by the world scene every frame.
struct MapMarker
{
    int type = 0;   ///< 0 the hero; 1, 2 or 3 other characters; 3 shows its label
    float x = 0.0f; ///< map cells
    float y = 0.0f;
    float angle = 0.0f; ///< degrees: the character's facing
    std::string label;
};

/// The shown square of the map, computed per draw.
struct MapWindow
{
    float half = 0.0f;  ///< half the side, in cells
    float left = 0.0f;  ///< left edge as a fraction of the map
    float top = 0.0f;   ///< top edge as a fraction of the map, measured from row 255 down
    float size = 0.0f;  ///< the side as a fraction of the map
    float scale = 0.0f; ///< 256 / side
};

/// The 512x512 RGBA picture of an attribute grid (cell (x, y) at y * 256 + x): each walkable cell a 2x2
/// block of translucent black with row 255 at the top, and a pale cyan edge on the blocked blocks beside it.
/// Transparent throughout when the grid holds fewer than 65,536 bytes.
Image buildWorldMapImage(std::span<const std::uint8_t> attributes);
/// The edges of one walkable cell: the near pixels of each blocked neighbour on the map.
void markWorldMapEdges(Image& image, std::span<const std::uint8_t> attributes, int x, int y);

/// The mini-map's square around the hero, kept inside the map.
MapWindow miniMapWindow(float heroX, float heroY, int zoom);
/// The large map's square, always centred on the hero.
MapWindow largeMapWindow(float heroX, float heroY, int zoom);
/// A map position on the mini-map in interface units.
Vec2 miniMapPoint(const MapWindow& window, float x, float y);
/// A map position in the large map's unturned square of 640 units.
Vec2 largeMapPoint(const MapWindow& window, float x, float y);
/// A point of that square turned onto the screen; aspect is the canvas's horizontal over vertical scale.
Vec2 rotateLargeMap(Vec2 point, float aspect);
/// point turned about centre by degrees in pixel space, so shapes keep their form in any aspect.
Vec2 rotateAbout(Vec2 point, Vec2 centre, float degrees, float aspect);

/// Owned by the world scene. `setMode` follows its map changes; the view draws only while shown and with a
/// picture. The settings pair {alpha 3..10, zoom 0..6} belongs to the settings record. Main thread only.
class MapView
{
public:
    explicit MapView(TextureCache& textures);
    ~MapView();
    MapView(MapView&&) noexcept;
    MapView& operator=(MapView&&) noexcept;
    MapView(const MapView&) = delete;
    MapView& operator=(const MapView&) = delete;

    /// Mode 1 or 2 builds a new picture from the grid; any other mode hides the view.
    void setMode(int mapNumber, std::span<const std::uint8_t> attributes, std::uint8_t viewMode);
    /// The map key: true when it flipped the view (with the click sound).
    bool toggle(bool suppressed, bool hide, Audio& audio);
    void draw(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData, const int settings[2], float heroX,
              float heroY, const std::vector<MapMarker>& markers) const;
    /// True while the mouse is over the view's controls; clicks there step the settings.
    bool handleInput(UiMouse& mouse, int settings[2], Audio& audio);

    /// The picture's texture; null until a map with a map mode.
    const Texture* picture() const { return mPicture.get(); }

    const Texture* frame = nullptr;
    const Texture* digits = nullptr;
    const Texture* markerArt = nullptr;
    const Texture* panel = nullptr;
    const Texture* stepButton = nullptr;
    const Texture* stepButtonPressed = nullptr;
    int map = -1;
    std::uint8_t mode = 0;
    bool visible = false;

private:
    void drawMarker(UiCanvas& canvas, const UiMouse& mouse, const Texture* texture, Vec2 centre, float size,
                    float angle, const std::array<Vec2, 4>& uvs, std::uint32_t colour, const std::string& label) const;
    void drawMarkers(UiCanvas& canvas, const UiMouse& mouse, const MapWindow& window, int alphaSetting,
                     const std::vector<MapMarker>& markers) const;
    void drawGates(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData, const MapWindow& window,
                   float heroX, float heroY, int alphaSetting, float gateSize) const;
    void drawLargeMapControls(UiCanvas& canvas, const UiMouse& mouse, const int settings[2]) const;
    void drawZoomButton(UiCanvas& canvas, const UiMouse& mouse, float x, float y, float factor) const;
    bool handleMiniMapInput(UiMouse& mouse, int settings[2], Audio& audio);

    std::unique_ptr<Texture> mPicture;
};

} // namespace zq
