// Window item models: the pose and placement in the slot, the glow and extra passes, and the item camera.
#include "windows/ItemModels.hpp"

#include "data/GameData.hpp"
#include "data/ItemGrid.hpp"
#include "data/ItemView.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiMouse.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/WindowStyle.hpp"
#include "world/ItemGlow.hpp"
#include "world/ItemModelDrawing.hpp"
#include "world/ModelParticles.hpp"
#include "world/PlayerModels.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Half of the item camera's 1-degree field of view, as a tangent.
constexpr float kHalfFovTangent = 0.0087268678f;
// Held items sit nearer the camera, so they look larger than those in the slots.
constexpr float kHeldDepth = 140.0f;
// A held item sits at 140 instead of 200, so it looks 200 / 140, about 1.43 times, as large as in
// a slot.
constexpr float kSlotDepth = 200.0f;
// One full turn takes 360 / 0.45 = 800 ms.
constexpr float kTurnDegreesPerMs = 0.45f;

// Draws one layer of an item that has its own passes. Only the mesh choice is taken from `glow`;
// its flags, alpha and colour do not reach these passes. The call overwrites `instance.colour` and
// leaves it changed, so every pass has to bring its own colour.
void pass(BodyRenderer& body, ModelDraw& instance, const ModelDrawOptions& glow, std::int32_t flags, Vec3 colour,
          float brightness, std::array<float, 2> uvScroll, float timeMs)
{
    ModelDrawOptions options;
    options.flags = flags;
    options.alpha = 1.0f;
    options.highlightMesh = glow.highlightMesh;
    options.excludedMesh = glow.excludedMesh;
    options.highlightBrightness = brightness;
    options.uvScroll = uvScroll;
    instance.colour = {colour.x, colour.y, colour.z};
    body.draw(instance, options, timeMs);
}

// Levels outside 0 to 3 fall back to white, which leaves the texture's own colours as they are.
Vec3 levelColour431(int level)
{
    switch (level)
    {
    case 0:
        return {0.0f, 0.5f, 1.0f};
    case 1:
        return {1.0f, 0.2f, 0.0f};
    case 2:
        return {1.0f, 0.8f, 0.0f};
    case 3:
        return {0.6f, 0.8f, 0.4f};
    default:
        return {1.0f, 1.0f, 1.0f};
    }
}

} // namespace

// Maps the interface centre (320, 240) to x = y = 0 and flips y, because screen y grows downwards.
// With aspect 4/3 and depth 200, sx = 640 gives x = 0.0087268678 * 4/3 * 200, about 2.33. The
// aspect must be the one the item camera was built with, or models drift sideways from their
// slots.
Vec3 screenPointAtDepth(float sx, float sy, float depth, float aspect)
{
    return {(sx - 320.0f) / 320.0f * kHalfFovTangent * aspect * depth,
            -(sy - 240.0f) / 240.0f * kHalfFovTangent * depth, -depth};
}

RenderView itemPreviewProjection(const UiCanvas& canvas, int heightPixels, bool front)
{
    RenderView camera;
    camera.viewportX = 0;
    camera.viewportY = 0;
    camera.viewportWidth = std::max(1, static_cast<int>(std::lround(640.0f * canvas.scaleX)));
    // At least one pixel, so that the aspect below never divides by zero.
    camera.viewportHeight = std::max(1, heightPixels);
    const float aspect = static_cast<float>(camera.viewportWidth) / static_cast<float>(camera.viewportHeight);
    // The angle is one degree in radians and has to stay in step with kHalfFovTangent, which
    // places the items. Both item depths, 140 and 200, lie between the near plane 20 and the far
    // plane 2000.
    const Matrix4x4 p = perspective(0.017453292f, aspect, 20.0f, 2000.0f);
    // Window items keep their own depth order inside a thin band in front of the world.
    Matrix4x4 d = identityMatrix();
    // Applied after the perspective, this scales depth to a thousandth and then shifts it. A depth
    // of 0.5 ends as 0.0005 with `front` and as 0.0025 without, so front items win the depth test
    // against the other window items.
    d.at(2, 2) = 0.001f;
    d.at(2, 3) = front ? 0.0f : 0.002f;
    camera.view = identityMatrix();
    camera.projection = multiply(d, p);
    return camera;
}

// A true result means the item is completely drawn and the caller must leave out the ordinary
// drawing. Additive passes come after the base pass they brighten, so the order within a case
// matters.
bool drawItemExtraLayers(BodyRenderer& body, ModelDraw& instance, const ModelDrawOptions& glow, int modelId, int level,
                         int /*mapNumber*/, float timeMs, const Texture* /*layerTexture*/)
{
    const float t = timeMs;
    const Vec3 silver{0.9f, 0.9f, 0.9f};
    switch (modelId)
    {
    case 431:
    {
        const Vec3 colour = levelColour431(level);
        pass(body, instance, glow, DrawShiny, colour, 1.0f, {}, t);
        pass(body, instance, glow, DrawChrome | DrawAdditive, colour, 1.0f, {}, t);
        return true;
    }
    case 1011:
        pass(body, instance, glow, DrawTextured, silver, 1.0f, {}, t);
        pass(body, instance, glow, DrawChrome | DrawAdditive, silver, 0.5f, {}, t);
        return true;
    case 433:
        // The first scroll value swings between -1 and 1, once in about 63 seconds. The second
        // runs from 0 towards -1 every 2000 ms, as fmod keeps the sign: at t = 3000 it is
        // fmod(-1.5, 1) = -0.5.
        pass(body, instance, glow, DrawChrome, {0.9f, 0.1f, 0.1f}, 1.0f,
             {std::sin(t * 0.0001f), std::fmod(t * -0.0005f, 1.0f)}, t);
        pass(body, instance, glow, DrawTextured, silver, 1.0f, {}, t);
        return true;
    case 434:
        // The brightness pulses between 0.4 and 1.0, about once every 3.1 seconds.
        pass(body, instance, glow, DrawTextured | DrawAdditive, {0.8f, 0.8f, 0.8f}, std::sin(t * 0.002f) * 0.3f + 0.7f,
             {}, t);
        return true;
    default:
        return false;
    }
}

void prepareItemModel(InventoryWindow& context, ModelRenderer& models, BodyRenderer& body, const ItemBytes& bytes,
                      const ItemModelOptions& options)
{
    const int index = itemTypeOf(bytes);
    const int levelByte = bytes[1];
    // The flag is read from the definition of the type the item is shown as, which can depend on
    // the level byte, and not from the item's own index. A missing definition counts as not
    // flagged.
    const ItemDefinition* displayDef = context.tables.items.find(itemViewTypeOf(index, levelByte));
    const bool flag = displayDef != nullptr && displayDef->flag != 0;
    const ClientInfo* info = context.gameData != nullptr ? &context.gameData->clientInfo : nullptr;
    const ItemView view = itemView(index, levelByte, flag, info);
    const int modelId = view.viewType;
    // Has to come before the model lookups, since playerModels is used without a further check
    // from here on.
    if (modelId < 0 || context.playerModels == nullptr)
    {
        return;
    }

    Model* model = nullptr;
    // Ids below 1000 come from the player models, the others from a file path through the model
    // library. Without a path or a library `model` stays null and the check below ends the call.
    if (modelId < 1000)
    {
        model = context.playerModels->itemModel(modelId);
    }
    else if (const auto path = itemViewModel(modelId); path && context.modelLibrary != nullptr)
    {
        model = context.modelLibrary->load(*path, "Item/");
    }
    // An item that uses the player's skeleton is posed with the body's bones while its own mesh is
    // drawn, so the bone count below follows the pose source and not the item model.
    const Model* poseSource = view.usesPlayerSkeleton ? context.playerModels->body() : model;
    if (model == nullptr || poseSource == nullptr || poseSource->skeleton.boneCount() == 0)
    {
        return;
    }

    // Without an anchor the model hangs from the slot's top left corner. An anchor is a fraction
    // of the slot: (0.5, 0.5) in a slot of 20 by 40 moves the point by 10 and 20.
    float x = options.rect.x;
    float y = options.rect.y;
    if (view.hasAnchor)
    {
        x += view.anchor.x * options.rect.width;
        y += view.anchor.y * options.rect.height;
    }
    const float depth = options.held ? kHeldDepth : kSlotDepth;
    const Vec3 p = screenPointAtDepth(std::floor(x), std::floor(y), depth, context.itemAspect);
    // The view's offset is added after the projection to depth, so it is in camera units and not
    // in interface units. Its z is not used; the depth alone decides the distance.
    const Vec3 position{view.offset.x + p.x, view.offset.y + p.y, p.z};

    Vec3 angles = view.angles;
    if (options.hovered)
    {
        // Replaces the view's y angle instead of adding to it. At 1000 ms the product is 450,
        // which gives 90 degrees.
        angles.y = std::fmod(options.timeMs * kTurnDegreesPerMs, 360.0f);
    }

    // The buffer belongs to the context and is refilled for each item, so the palette and the
    // particles of this item must both be made before the next one is posed.
    context.poseBuffer.resize(poseSource->skeleton.boneCount());
    PoseOptions pose;
    pose.angles = angles;
    pose.rootHeightOffset = view.verticalOffset;
    poseSource->skeleton.evaluate(ActionFrame{}, pose, context.poseBuffer);
    const std::int32_t paletteBase = models.addBonePalette(context.poseBuffer);

    if (!model->emitters.empty())
    {
        // Only layer 3 has a list of its own; any other layer fills the list of layer 2. This is
        // one reason the layer must be set before the call.
        std::vector<Sprite>& particles = models.layer == 3 ? context.particlesLayer3 : context.particlesLayer2;
        addModelParticles(model, context.poseBuffer, Placement{view.scale, position}, options.timeMs, particles);
    }

    ModelDrawOptions glow;
    glow.flags = DrawTextured;
    glow.alpha = 1.0f;
    applyItemGlow(glow, itemGlowColour(modelId, options.timeMs));

    ModelDraw instance;
    instance.model = model;
    instance.paletteBase = paletteBase;
    instance.scale = view.scale;
    instance.position = position;
    instance.colour = {1.0f, 1.0f, 1.0f};
    // The record's other two window values have no reader in the body renderer; the special mesh is none.
    instance.specialMesh = -1;
    const Texture* layerTexture = context.playerModels->effectTexture(EffectItemLayer);
    // The extra passes recolour `instance`, but they do so only when they return true, so the
    // ordinary drawing below still finds it white.
    if (drawItemExtraLayers(body, instance, glow, modelId, view.level, context.mapNumber, options.timeMs, layerTexture))
    {
        return;
    }
    // The mask keeps the low six bits of the fourth byte: 0xC5 becomes 0x05.
    drawItemModel(body, instance, glow, ItemRef{modelId, view.level, bytes[3] & 0x3F}, Vec3{1.0f, 1.0f, 1.0f},
                  options.timeMs, info, layerTexture);
}

template <int Rows>
void prepareBoxItemModels(InventoryWindow& context, ModelRenderer& models, BodyRenderer& body, const ItemBox<Rows>& box,
                          float left, float top, const UiMouse& mouse, float timeMs)
{
    const float mx = std::floor(mouse.x);
    const float my = std::floor(mouse.y);
    for (int slot = 0; slot < ItemBox<Rows>::kSlotCount; ++slot)
    {
        const ItemSlot& place = box.slots[static_cast<std::size_t>(slot)];
        if (!place.present)
        {
            continue;
        }
        const ItemSize size = box.items.size(itemTypeOf(place.bytes));
        // The remainder gives the column and the quotient the row, so slot kColumns starts the
        // second row at (left, top + 20). An item of 1 by 2 cells covers 20 by 40 units.
        const UiRect rect{left + kCell * static_cast<float>(slot % ItemBox<Rows>::kColumns),
                          top + kCell * static_cast<float>(slot / ItemBox<Rows>::kColumns),
                          kCell * static_cast<float>(size.width), kCell * static_cast<float>(size.height)};
        // Both edges count as inside: an item from x = 100 to 120 still turns with the mouse at
        // 120. Nothing turns while an item is in the hand.
        const bool hovered =
            !context.hand && mx >= rect.x && mx <= rect.x + rect.width && my >= rect.y && my <= rect.y + rect.height;
        prepareItemModel(context, models, body, place.bytes, ItemModelOptions{rect, false, hovered, timeMs});
    }
}

// The template's body is in this source file, so each box size used elsewhere needs an
// instantiation here, or the program does not link.
template void prepareBoxItemModels(InventoryWindow&, ModelRenderer&, BodyRenderer&, const ItemGrid32&, float, float,
                                   const UiMouse&, float);
template void prepareBoxItemModels(InventoryWindow&, ModelRenderer&, BodyRenderer&, const ItemGrid120&, float, float,
                                   const UiMouse&, float);

} // namespace zq
