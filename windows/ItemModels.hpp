// Item models inside windows: queuing a posed item model in a slot rectangle, the extra passes of the few
// items that draw themselves, and the item camera that shows them in front of the world.
#pragma once

#include "core/Math.hpp"
#include "data/ItemStats.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/UiCanvas.hpp"

#include <cstdint>

namespace zq
{

class BodyRenderer;
class InventoryWindow;
template <int Rows> class ItemBox;
class ModelRenderer;
class Texture;
struct ModelDraw;
struct ModelDrawOptions;
struct UiMouse;

/// Where and how one window item is shown.
struct ItemModelOptions
{
    UiRect rect;          ///< the slot in the 640x480 interface space
    bool held = false;    ///< in the mouse hand: drawn nearer
    bool hovered = false; ///< under the mouse: turns
    float timeMs = 0.0f;  ///< the scene clock with the tick's fraction
};

/// Queues the item's posed model on the model renderer's current layer; the caller sets the layer before
/// and resets it to 0 after. `context` supplies the models, the pose buffer, the particle lists, the aspect
/// and the map number. Nothing is queued for an item without a model or a pose source without bones.
void prepareItemModel(InventoryWindow& context, ModelRenderer& models, BodyRenderer& body, const ItemBytes& bytes,
                      const ItemModelOptions& options);

/// Queues the models of a box's items, each over its cells from (left, top) at 20 units a cell; the one under the
/// mouse turns while the hand is empty. The caller sets the layer, as for prepareItemModel.
template <int Rows>
void prepareBoxItemModels(InventoryWindow& context, ModelRenderer& models, BodyRenderer& body, const ItemBox<Rows>& box,
                          float left, float top, const UiMouse& mouse, float timeMs);

/// The camera of window items: identity view, a 1-degree perspective squeezed into a thin depth band in
/// front of the world (or in front of that band when `front` is set), over the 640-unit wide interface.
RenderView itemPreviewProjection(const UiCanvas& canvas, int heightPixels, bool front);

/// The point at `depth` in front of the item camera that it shows at (sx, sy) of the 640x480 space.
Vec3 screenPointAtDepth(float sx, float sy, float depth, float aspect);

/// The own passes of items 431, 433, 434 and display model 1011; false (nothing drawn) for any other.
/// `glow` gives the meshes the passes highlight or leave out; level picks 431's colour. The map number and
/// the layer texture are part of the drawing context but no pass reads them.
bool drawItemExtraLayers(BodyRenderer& body, ModelDraw& instance, const ModelDrawOptions& glow, int modelId, int level,
                         int mapNumber, float timeMs, const Texture* layerTexture);

} // namespace zq
