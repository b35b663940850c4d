// The items monsters and NPCs hold: their animations follow the body like a player's weapons, and they are
// drawn on the character's hand bones with the same glow, sparkles and particles.
#include "data/GameData.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelRenderer.hpp"
#include "world/Hero.hpp"
#include "world/ItemGlow.hpp"
#include "world/ItemGlowSprites.hpp"
#include "world/ItemModelDrawing.hpp"
#include "world/ModelParticles.hpp"
#include "world/PlayerModels.hpp"
#include "world/WorldCharacters.hpp"

namespace zq
{

namespace
{

// Animates the items in a character's right and left hand and draws them on its hand bones. tick
// passes the body's action and speed to both item animations; draw then poses each item in its own
// space, carries it onto the hand bone of the body pose it is given, and submits the model before
// its sprites. Both hands share one scratch pose, one random state and one glow brightness, and a
// hand that has nothing to draw is skipped without affecting the other.
bool neverHeld(std::int32_t type)
{
    return type < 0 || type == 135 || type == 143; // quivers
}

} // namespace

void HeldWeapons::tick(PlayerModels& models, std::int32_t bodyAction, float bodySpeed, float dt)
{
    // Unlike a player's hands, a changed item keeps the running animation.
    tickHeldItem(models, right.type, bodyAction, bodySpeed, dt, rightAnimation);
    tickHeldItem(models, left.type, bodyAction, bodySpeed, dt, leftAnimation);
}

void HeldWeapons::draw(ModelRenderer& renderer, BodyRenderer& body, PlayerModels& models,
                       std::span<const Matrix3x4> pose, const HeldWeaponsContext& context, float factor, float timeMs,
                       std::int32_t smooth, std::vector<Sprite>* sprites, std::uint16_t key)
{
    std::uint32_t state = frameSeed(timeMs, key);
    // Drawn once before the loop so both hands flicker together: a draw of 0 gives 0.7, one of 29
    // gives 0.99.
    const float brightness = static_cast<float>(nextRandom(state, 30) + 70) * 0.01f;
    const Placement placement{context.scale, context.position};
    const GlowTextures textures = glowTextures(models);
    const ClientInfo* info = models.gameData() != nullptr ? &models.gameData()->clientInfo : nullptr;

    struct Hand
    {
        const EquipmentLook::Part& item;
        std::int32_t bone;
        const AnimationState& animation;
    };
    for (const Hand& hand : {Hand{right, rightBone, rightAnimation}, Hand{left, leftBone, leftAnimation}})
    {
        // The bone number indexes the body pose below, so one outside it skips the hand.
        if (neverHeld(hand.item.type) || hand.bone < 0 || static_cast<std::size_t>(hand.bone) >= pose.size())
        {
            continue;
        }
        const Model* model = models.itemModel(hand.item.type);
        if (model == nullptr || model->skeleton.boneCount() == 0)
        {
            continue;
        }
        const Skeleton& skeleton = model->skeleton;
        // The running animation outlives a change of item, so its action is checked against this
        // model; outside the range a default ActionFrame poses the item.
        const bool animated = hand.animation.current.action >= 0 &&
                              static_cast<std::size_t>(hand.animation.current.action) < skeleton.actionCount();
        const ActionFrame frame = animated ? hand.animation.frameAt(skeleton, factor) : ActionFrame{};
        itemPose.resize(skeleton.boneCount());
        PoseOptions options;
        options.smooth = smooth != 0;
        skeleton.evaluate(frame, options, itemPose);
        const Matrix3x4& handBone = pose[static_cast<std::size_t>(hand.bone)];
        for (Matrix3x4& bone : itemPose)
        {
            // The hand bone goes on the left, so a vertex passes through the item's bone first and
            // the hand's second. Everything below needs itemPose in this form.
            bone = multiply(handBone, bone);
        }
        ModelDraw draw;
        draw.model = model;
        draw.paletteBase = renderer.addBonePalette(itemPose);
        // Scale and position go with the draw because the bones were posed without them; the
        // sprites get the same two through placement.
        draw.scale = context.scale;
        draw.position = context.position;
        ModelDrawOptions pass;
        pass.flags = DrawTextured;
        pass.alpha = context.alpha;
        applyItemGlow(pass, itemGlowColour(hand.item.type, timeMs));
        drawItemModel(body, draw, pass, hand.item, context.lightColour, timeMs, info,
                      models.effectTexture(EffectItemLayer));

        // Without a sprite list the item itself is still drawn.
        if (sprites == nullptr)
        {
            continue;
        }
        SpriteSink sink{*sprites, true};
        addItemBoneSparkles(hand.item.type, itemPose, placement, timeMs, textures, state, sink);
        addModelParticles(model, itemPose, placement, timeMs, *sprites);
        // Holds back the weapon glow only; sparkles and particles have been added by now.
        if (!context.noGlowSprites)
        {
            addWeaponGlowSprites(hand.item.type, hand.item.level, handBone, itemPose, placement, brightness, timeMs,
                                 textures, state, sink);
        }
    }
}

} // namespace zq
