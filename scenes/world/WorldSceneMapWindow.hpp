// The world scene's map window: the map view and the markers it shows this frame. Only the files that open, fill and
// draw it, the construction and the tests that reach them include this header, so a change here rebuilds those
// alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "ui/MapView.hpp"

#include <vector>

namespace zq
{

struct WorldSceneState::MapWindowState
{
    explicit MapWindowState(TextureCache& textures) : miniMap(textures) {}

    MapView miniMap;
    std::vector<MapMarker> markers; ///< the hero and the characters, placed again each frame the map is drawn
};

} // namespace zq
