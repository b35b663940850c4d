// The world scene's ground items in the frame: the view test, the posed models (money as a pile of coins), the
// sparkles, wing strands and particles of the few items that have them, and the name labels.
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "data/ItemView.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/UiCanvas.hpp"
#include "scenes/world/GroundItemDraw.hpp"
#include "scenes/world/GroundItemLabels.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneGroundItems.hpp"
#include "windows/ItemModels.hpp"
#include "world/ItemEffects.hpp"
#include "world/ItemGlowSprites.hpp"
#include "world/ItemModelDrawing.hpp"
#include "world/ModelParticles.hpp"

#include <cmath>

namespace zq
{

namespace
{

// Each frame prepareItemModels places the ground items between two ticks, tests them against the
// view, poses them and hands each pose to drawGroundItem, adding sparkles and particles to the
// scene's shared sprite list. It also records in each item whether it is in view.
// prepareItemLabels reads that mark, so it has to run after the models of the same frame. Label
// points pass through interfacePoint from world space to interface units, and drawItemLabel
// centres and draws the text there.
constexpr float kViewMargin = 400.0f;     ///< an item this far outside a plane of the view is not drawn
constexpr std::int32_t kFloatingMap = 10; ///< the map whose items bob up and down
constexpr float kLabelLift = 30.0f;       ///< Alt labels hang above the item
constexpr float kLabelRaise = 15.0f;      ///< and sit this far above the point they are given
constexpr std::int32_t kWingsType = 390;

// Rounds in real pixels and returns interface units, so that text starts on a whole pixel: 10.3 at
// scale 1.5 is 15.45 pixels, rounded to 15, which gives back 10.
float roundToPixels(float value, float scale)
{
    return std::round(value * scale) / scale;
}

} // namespace

void WorldScene::prepareItemModels(const RenderView& view, float t, float clockMs)
{
    if (!world)
    {
        return;
    }
    const FrustumPlanes planes = frustumPlanes(multiply(view.projection, view.view));
    for (auto& [id, item] : groundItems)
    {
        // 1-2. Where the item is in this frame, and whether it is in view.
        Vec3 p = lerp(item.previousPosition, item.position, t);
        const Vec3 rotation = lerp(item.previousRotation, item.rotation, t);
        // Tested before the bob is added; the margin of 400 far outweighs its 10 units. An item
        // out of view keeps the drawn position and pulse of its last visible frame.
        item.visible = sphereInFrustum(planes, p, kViewMargin);
        if (!item.visible)
        {
            continue;
        }
        if (world->mapNumber == kFloatingMap)
        {
            // The id shifts the phase so that neighbouring items do not move in step. At 0.002
            // radians per millisecond one full swing takes about 3.1 seconds and reaches 10 units
            // up and down.
            p.z += std::sin((static_cast<float>(id) * 1237.0f + clockMs) * 0.002f) * 10.0f;
        }
        item.drawnPosition = p;

        // 3. The model and the skeleton it is posed with.
        const int viewType = item.viewType;
        Model* model = nullptr;
        // View types 0 to 999 come from the player models; the others need a path from
        // itemViewModel. Without one the model stays null.
        if (viewType >= 0 && viewType < 1000)
        {
            model = playerModels.itemModel(viewType);
        }
        else if (const std::optional<std::string> path = itemViewModel(viewType))
        {
            model = services.modelLibrary.load(*path, "Item/");
        }
        // A body part takes its pose from the player body's skeleton, any other item from its own.
        const Model* poseSource = isBodyPartView(viewType) ? playerModels.body() : model;
        // The item is skipped here but stays marked visible, so its label can still be shown.
        if (model == nullptr || poseSource == nullptr || poseSource->skeleton.boneCount() == 0)
        {
            continue;
        }

        // 5. Light, level and glow.
        const float highlight = item.highlight;
        const Vec3 light = world->lightAt(p.x, p.y) + Vec3{highlight, highlight, highlight};
        // A negative start means the glow has not begun. It is set once, on the first frame the
        // item gets this far, so each item's glow runs from its own start.
        if (item.glowStart < 0.0f)
        {
            item.glowStart = clockMs;
        }
        GroundItemDraw draw;
        draw.model = model;
        draw.scale = item.scale;
        draw.light = light;
        draw.viewType = viewType;
        draw.level = item.level();
        // Keeps the low six bits: 0x45 becomes 0x05.
        draw.excellentBits = item.optionByte & 0x3F;
        draw.glow = itemGlowColourAt(viewType, clockMs, item.glowStart);
        draw.clockMs = clockMs;

        // 4. One pose per drawn model.
        boneScratch.resize(poseSource->skeleton.boneCount());
        // Each call evaluates the pose into the shared boneScratch, uploads it as a palette of its
        // own and overwrites the palette and position in draw. boneScratch therefore holds the
        // pose of the latest call, which the effects below rely on.
        const auto drawAt = [&](Vec3 at, Vec3 angles)
        {
            PoseOptions pose;
            pose.angles = angles;
            pose.rootHeightOffset = bodyPartDrop(viewType);
            poseSource->skeleton.evaluate(ActionFrame{}, pose, boneScratch);
            draw.paletteBase = services.modelRenderer.addBonePalette(boneScratch);
            draw.position = at;
            drawGroundItem(draw);
        };

        // 6. Money lies as a pile of coins around the centre coin, each placed by the scene's random table.
        if (isMoney(item.type))
        {
            const int coins = coinCount(item.value);
            // Starts at 1 because the centre coin is drawn after the loop: a count of 5 gives four
            // coins around it, a count of 1 the centre alone.
            for (int i = 1; i < coins; ++i)
            {
                const auto table = [this](std::size_t index)
                { return groundItemState->angles[index % GroundItemState::kAngles]; };
                // Less than coins + 20 units from the centre, so bigger piles spread wider. Id,
                // coin number and table decide the place, not the clock, so the coins do not jump
                // between frames.
                const float distance = static_cast<float>(table(id + static_cast<std::size_t>(i)) % (coins + 20));
                // Read from another part of the table than the distance: for id 3 and coin 2,
                // entry 62 instead of entry 5, before wrapping. The turn sets both the coin's
                // direction from the centre and its own heading.
                const auto turn = static_cast<float>(table(20u * id + static_cast<std::size_t>(i)));
                const Vec3 offset = rotate(rotationFromAngles({0.0f, 0.0f, turn}), {distance, 0.0f, 0.0f});
                drawAt(p + offset, rotation + Vec3{0.0f, 0.0f, turn});
            }
        }
        // Drawn last so that boneScratch is left with the unturned pose at p, where sparkles and
        // particles are attached.
        drawAt(p, rotation);

        // 8. What hangs on the item: sparkles, wing strands, its own particles, and the pulse of item 465.
        addItemSparkles(viewType, boneScratch, p, item.scale, clockMs);
        if (!model->emitters.empty())
        {
            addModelParticles(model, boneScratch, Placement{item.scale, p}, clockMs, sprites);
        }
        const std::optional<PulseParams> pulse = itemPulseParams(viewType, clockMs);
        // Without a pulse the four values go back to zero, so nothing of an earlier one remains.
        item.pulse = pulse ? std::array<float, 4>{pulse->size, pulse->phase, pulse->scale, pulse->secondSize}
                           : std::array<float, 4>{};
    }
}

void WorldScene::drawGroundItem(const GroundItemDraw& draw)
{
    ModelDraw instance;
    instance.model = draw.model;
    instance.paletteBase = draw.paletteBase;
    instance.scale = draw.scale;
    instance.position = draw.position;
    instance.specialMesh = -1;
    ModelDrawOptions pass;
    pass.flags = DrawTextured;
    pass.alpha = 1.0f;
    applyItemGlow(pass, draw.glow);
    BodyRenderer& body = services.bodyRenderer;
    const Texture* layerTexture = playerModels.effectTexture(EffectItemLayer);
    // A true result means the item is fully drawn, and the ordinary path below must not draw it
    // again. The glow is already in the pass, so both paths receive it.
    if (drawItemExtraLayers(body, instance, pass, draw.viewType, draw.level, world ? world->mapNumber : 0, draw.clockMs,
                            layerTexture))
    {
        return;
    }
    drawItemModel(body, instance, pass, ItemRef{draw.viewType, draw.level, draw.excellentBits}, draw.light,
                  draw.clockMs, &services.gameData.clientInfo, layerTexture);
}

void WorldScene::addItemSparkles(int type, std::span<const Matrix3x4> bones, Vec3 position, float scale, float clockMs)
{
    const Placement placement{scale, position};
    const SparkleParams params = itemSparkleParams(type, clockMs);
    const Texture* flare = glowTextures(playerModels)[GlowFlare];
    // A missing flare texture ends the loop at once; the wing strands below do not depend on it.
    for (std::int32_t i = 0; i < params.count && flare != nullptr; ++i)
    {
        const ItemSparkle& sparkle = params.sparkles[static_cast<std::size_t>(i)];
        // Bones count from 0, so an index equal to the size is already past the end of the posed
        // skeleton.
        if (sparkle.bone >= static_cast<std::int32_t>(bones.size()))
        {
            continue;
        }
        // A negative bone means the item's own position instead of a point on the skeleton.
        sprites.push_back(
            textureSprite(flare, sparkle.bone < 0 ? position : placedBonePoint(bones, sparkle.bone, {}, placement),
                          sparkle.size, sparkle.colour));
    }
    if (type == kWingsType)
    {
        SpriteSink sink{sprites, true};
        addWingJointChains(type, bones, placement, clockMs, playerModels.effectTexture(EffectFlareBlue), &jointChains,
                           sink);
    }
}

void WorldScene::prepareItemLabels(const RenderView& view, float t)
{
    if (!world)
    {
        return;
    }
    // 1. The hovered item's label follows the mouse, unless a character is selected.
    const GroundItem* hovered = groundItemHovered ? groundItems.find(groundItemState->hoveredItemId) : nullptr;
    if (hovered != nullptr && !characterSelected)
    {
        drawItemLabel(*hovered, std::floor(interfaceMouseX), std::floor(interfaceMouseY));
    }
    // 2. With Alt, every other item in view shows its label above it.
    if (!groundItemState->altHeld && !groundItemState->altToggle)
    {
        return;
    }
    for (const auto& [id, item] : groundItems)
    {
        // The hovered item is told apart by address, which works because both pointers lead into
        // groundItems and the loop does not change it.
        if (!item.visible || &item == hovered)
        {
            continue;
        }
        // Interpolated anew without the bob, so labels hang still above bobbing items.
        const Vec3 at = lerp(item.previousPosition, item.position, t) + Vec3{0.0f, 0.0f, kLabelLift};
        if (const std::optional<Vec2> point = interfacePoint(at, view))
        {
            drawItemLabel(item, point->x, point->y);
        }
    }
}

void WorldScene::drawItemLabel(const GroundItem& item, float x, float y)
{
    const ItemLabel label = buildItemLabel(item, inventory.tables);
    if (label.text.empty())
    {
        return;
    }
    UiCanvas& canvas = services.uiCanvas;
    // Measured with the same font that draws it, or the centring would be off.
    const float width = label.bold ? canvas.boldTextWidth(label.text) : canvas.textWidth(label.text);
    // A width of 81 at x 400 gives floor(40.5) = 40 and a left edge of 360 at scale 1.
    const float left = roundToPixels(x - std::floor(width / 2.0f), canvas.scaleX);
    const float top = roundToPixels(y - kLabelRaise, canvas.scaleY);
    const Vec2 corner = clampLabel(left, top, width, canvas.lineHeight());
    const std::uint32_t colour = packColour(label.colour[0], label.colour[1], label.colour[2], 255);
    if (label.bold)
    {
        canvas.drawBoldText(corner.x, corner.y, label.text, colour, kItemLabelBackground);
    }
    else
    {
        canvas.drawText(corner.x, corner.y, label.text, colour, kItemLabelBackground);
    }
}

std::optional<Vec2> WorldScene::interfacePoint(Vec3 point, const RenderView& view) const
{
    // Multiplies the matrices on each call; a caller with many points can do that once and use the
    // other overload.
    return interfacePoint(point, multiply(view.projection, view.view), view);
}

std::optional<Vec2> WorldScene::interfacePoint(Vec3 point, const Matrix4x4& viewProjection,
                                               const RenderView& view) const
{
    const Matrix4x4& m = viewProjection;
    // One row of the matrix times the point, taken as (x, y, z, 1).
    const auto row = [&m, point](int r)
    { return m.at(r, 0) * point.x + m.at(r, 1) * point.y + m.at(r, 2) * point.z + m.at(r, 3); };
    const float w = row(3);
    // At or behind the camera plane there is no screen point: dividing by zero fails and a
    // negative w would mirror it.
    if (w <= 0.0f)
    {
        return std::nullopt;
    }
    // Maps -1..1 to the viewport: 0.5 in a width of 800 from 0 gives 600. Points beyond the edges
    // are still returned.
    const float x =
        (row(0) / w + 1.0f) * 0.5f * static_cast<float>(view.viewportWidth) + static_cast<float>(view.viewportX);
    // Flipped, since clip space grows upwards and the screen downwards.
    const float y =
        (1.0f - row(1) / w) * 0.5f * static_cast<float>(view.viewportHeight) + static_cast<float>(view.viewportY);
    // From pixels to interface units: pixel 600 at scale 1.25 becomes 480.
    return Vec2{x / services.uiCanvas.scaleX, y / services.uiCanvas.scaleY};
}

} // namespace zq
