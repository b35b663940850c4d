// Drawing one item model: the level tint and chrome layers, the excellent pulse and the passes of special
// items, through the body renderer.
#pragma once

#include "core/Math.hpp"
#include "world/ItemGlow.hpp"

#include <cstdint>

namespace zq
{

class BodyRenderer;
class Texture;
struct ClientInfo;
struct ModelDraw;
struct ModelDrawOptions;

/// Draws an item with every layer of its grade. `draw` is the posed instance (its colour is overwritten);
/// `pass` carries the textured flag, the caller's alpha and the item's glow fields (applyItemGlow);
/// `layerTexture` is the extra-layer texture of the player models. Grades above 11 draw as 11. `info` may
/// be null. Nothing is drawn without a model.
void drawItemModel(BodyRenderer& body, ModelDraw& draw, const ModelDrawOptions& pass, const ItemRef& item, Vec3 colour,
                   float timeMs, const ClientInfo* info, const Texture* layerTexture);

/// The base draw of an item in the tier colour: item 390, the special items, armour of index 15 and 20, or
/// the pass as it is.
void drawItemBase(BodyRenderer& body, ModelDraw& draw, const ModelDrawOptions& pass, std::int32_t type, Vec3 colour,
                  float timeMs, const Texture* layerTexture);

/// The mesh-by-mesh passes of items 19, 31, 71, 106, 146, 170, 207 and 208; false (nothing drawn) for other
/// items.
bool drawSpecialItem(BodyRenderer& body, ModelDraw& draw, const ModelDrawOptions& pass, std::int32_t type,
                     float timeMs);

} // namespace zq
