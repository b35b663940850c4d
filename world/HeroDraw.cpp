// A body's frame: shadow or mount, armour parts, glow outline, items in the hands or on the back, wings,
// helper, state sprites and the companion.
#include "data/GameData.hpp"
#include "data/SkillNumbers.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelRenderer.hpp"
#include "world/CharacterTypes.hpp"
#include "world/Hero.hpp"
#include "world/ItemEffects.hpp"
#include "world/ItemGlow.hpp"
#include "world/ItemModelDrawing.hpp"
#include "world/ModelParticles.hpp"
#include "world/PlayerModels.hpp"
#include "world/WorldConstants.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <span>

namespace zq
{
namespace
{

// Index in the body pose of the bone that carries holstered weapons, the quest weapon and the
// wings.
constexpr std::int32_t kBackBone = 47;
constexpr std::int32_t kHelperBone = 34;
using worldconstants::kAnimatedHelper;
using worldconstants::kRiddenMount;

// A negative bone turns into a huge unsigned number, so it fails the size test like an index past
// the end. The fallback neither turns nor shifts, which leaves the item at the body's origin.
Matrix3x4 boneOrIdentity(std::span<const Matrix3x4> pose, std::int32_t bone)
{
    return static_cast<std::size_t>(bone) < pose.size() ? pose[static_cast<std::size_t>(bone)]
                                                        : rotationFromAngles(Vec3{});
}

/// The bone moved by its own rotation applied to offset.
Matrix3x4 shifted(Matrix3x4 bone, Vec3 offset)
{
    const Vec3 d = rotate(bone, offset);
    bone.at(0, 3) += d.x;
    bone.at(1, 3) += d.y;
    bone.at(2, 3) += d.z;
    return bone;
}

// Used as the right factor of multiply(back, ...), so the angles and the offset count in the back
// bone's own axes, not in the world's.
Matrix3x4 placementMatrix(const BackPlacement& back)
{
    Matrix3x4 m = rotationFromAngles(back.angles);
    m.at(0, 3) = back.offset.x;
    m.at(1, 3) = back.offset.y;
    m.at(2, 3) = back.offset.z;
    return m;
}

Sprite effectSprite(const Texture* texture, Vec3 at, float factor, Vec3 colour, float rotation, bool fullSize)
{
    // The null test must come first, because the reduced size below dereferences the texture.
    if (texture == nullptr || fullSize)
    {
        return textureSprite(texture, at, factor, colour, rotation);
    }
    return makeSprite(texture, at, textureSpriteSizeReduced(*texture, factor), colour, rotation);
}

} // namespace

std::uint32_t Hero::nextIdentity()
{
    static std::atomic<std::uint32_t> counter{0};
    // Relaxed order is enough: the numbers only have to differ, and the atomic step keeps two
    // constructors on different threads from getting the same one.
    return counter.fetch_add(1, std::memory_order_relaxed);
}

// Leaves the item's pose, already moved by the attachment, in mItemPose, where draw reads it for
// glow sprites and joint chains. A missing model returns before that and the former pose stays, so
// draw tests itemModel before it reads.
void Hero::drawAttachedItem(ModelRenderer& renderer, BodyRenderer& body, const EquipmentLook::Part& item,
                            const Matrix3x4& attachment, const AnimationState* animation, float factor, float timeMs,
                            std::int32_t smooth, std::vector<Sprite>* sprites, std::uint32_t& state)
{
    const Model* model = mModels->itemModel(item.type);
    if (model == nullptr || model->skeleton.boneCount() == 0)
        return;
    const Skeleton& skeleton = model->skeleton;
    // An action of -1 or one past the model's list would index outside the skeleton, so such an
    // item is posed from a default ActionFrame instead.
    const bool animated = animation != nullptr && animation->current.action >= 0 &&
                          static_cast<std::size_t>(animation->current.action) < skeleton.actionCount();
    const ActionFrame frame = animated ? animation->frameAt(skeleton, factor) : ActionFrame{};
    mItemPose.resize(skeleton.boneCount());
    PoseOptions options;
    options.smooth = smooth != 0;
    skeleton.evaluate(frame, options, mItemPose);
    // From here on the item's bones are in the space of the body pose, so the body's scale and
    // position fit them too. The body's angles come in through the attachment, which is why the
    // options above set none.
    for (Matrix3x4& bone : mItemPose)
        bone = multiply(attachment, bone);

    ModelDraw draw;
    draw.model = model;
    // Has to follow the multiplication, since the renderer is to draw with the attached bones.
    draw.paletteBase = renderer.addBonePalette(mItemPose);
    draw.scale = mScale;
    draw.position = mountedPosition();
    ModelDrawOptions pass;
    pass.flags = DrawTextured;
    pass.alpha = alpha;
    applyItemGlow(pass, itemGlowColour(item.type, timeMs));
    // The red tint wins over the light colour, and the light colour over the body's own colour.
    const Vec3 tint = redTint ? Vec3{1.0f, 0.1f, 0.1f} : (useLightColour ? lightColour : colour);
    const ClientInfo* info = mModels->gameData() != nullptr ? &mModels->gameData()->clientInfo : nullptr;
    drawItemModel(body, draw, pass, item, tint, timeMs, info, mModels->effectTexture(EffectItemLayer));

    // Without a sprite list the random state is left as it was, because the sparkles below are
    // what draws from it here.
    if (sprites == nullptr)
        return;
    // The same scale and position as the model draw above, so that sparkles and particles sit on
    // the item.
    const Placement placement{mScale, mountedPosition()};
    SpriteSink sink{*sprites, inWorld};
    addItemBoneSparkles(item.type, mItemPose, placement, timeMs, glowTextures(*mModels), state, sink);
    addModelParticles(model, mItemPose, placement, timeMs, *sprites);
}

void Hero::draw(ModelRenderer& renderer, BodyRenderer& body, float factor, float step, float timeMs,
                std::int32_t smooth, std::vector<Matrix3x4>& poseBuffer, std::vector<Sprite>* sprites,
                std::vector<JointChain>* chains)
{
    const Model* bodyModelPtr = bodyModel();
    if (bodyModelPtr == nullptr)
        return;
    // Kept because computeEffectPose, which has no smoothing parameter, reads it after this call.
    mSmoothKeys = smooth != 0;

    // A worker may already have run computeDrawPose for this frame; otherwise the pose is made
    // here.
    if (!mDrawPoseReady)
        computeDrawPose(factor, step, mSmoothKeys);
    // The pose is used up by this frame. Left set, the flag would make the next frame draw the old
    // pose again.
    mDrawPoseReady = false;
    poseBuffer = mDrawPose;
    const std::int32_t base = renderer.addBonePalette(poseBuffer);
    const Vec3 mounted = mountedPosition();

    // Cloth points for this frame.
    const float clothFactor =
        std::clamp((static_cast<float>(mClothClock) / static_cast<float>(kClothUnitsPerSecond) + factor * step) / 0.04f,
                   0.0f, 1.0f);
    // clothFactor is the elapsed share of a 0.04 s cloth step. A clock of 12000 units is 0.02 s;
    // with factor * step at 0.01 s that makes 0.03 / 0.04 = 0.75. The clamp keeps it from running
    // past the step.
    const ClothFrame clothFrame{poseBuffer.data(), static_cast<std::int32_t>(poseBuffer.size()), mScale, mounted,
                                angles.z};
    // Without a cloth the points are cleared, so none of a dropped piece remain for drawCloth.
    if (mCape)
        mCape->drawPositions(clothFrame, clothFactor, mCapePoints);
    else
        mCapePoints.clear();
    if (mSecondCloth)
        mSecondCloth->drawPositions(clothFrame, clothFactor, mSecondClothPoints);
    else
        mSecondClothPoints.clear();

    // The template for the shadow, the outlines and the body parts: each copies it and sets its
    // own model, and all share the one bone palette added above.
    ModelDraw bodyDraw;
    bodyDraw.paletteBase = base;
    bodyDraw.scale = mScale;
    bodyDraw.position = mounted;
    bodyDraw.colour = {colour.x, colour.y, colour.z};
    bodyDraw.skinTexture = mModels->skinTexture(mBodyKind, mEvolved);

    // Shadow.
    if (alpha >= 0.5f && !mRiding && (!inWorld || castsShadow) && mModels->shadow() != nullptr)
    {
        ModelDraw shadow = bodyDraw;
        shadow.model = mModels->shadow();
        // The ground can lower the shadow but not raise it: from a height of 30, ground at 10
        // moves it to 10, while ground at 40 leaves it at 30.
        if (hasGroundHeight && groundHeight < shadow.position.z)
            shadow.position.z = groundHeight;
        body.drawShadow(shadow, -1, -1, onSwimmingMap ? 0.2f : 1.0f);
    }

    // Mount.
    if (mRiding)
    {
        if (const Model* mount = mModels->riderModel(equipment.helperType);
            mount != nullptr && mount->skeleton.boneCount() > 0)
        {
            // mItemPose serves as scratch space for the mount here and is overwritten by the
            // attached items later.
            mItemPose.resize(mount->skeleton.boneCount());
            PoseOptions options;
            // The mount hangs on no bone of the body, so it takes the heading directly.
            options.angles = angles;
            options.smooth = mSmoothKeys;
            const bool animated =
                mMountAnimation.current.action >= 0 &&
                static_cast<std::size_t>(mMountAnimation.current.action) < mount->skeleton.actionCount();
            mount->skeleton.evaluate(animated ? mMountAnimation.frameAt(mount->skeleton, factor) : ActionFrame{},
                                     options, mItemPose);
            ModelDraw draw;
            draw.model = mount;
            draw.paletteBase = renderer.addBonePalette(mItemPose);
            draw.scale = 0.9f;
            draw.position = mounted;
            // Takes back height that the rider was given: a body raised by 30 has its mount at the
            // feet again, and one raised by 90 on the sky map has it 80 above them.
            if (equipment.helperType == kRiddenMount && inWorld)
                draw.position.z -= onSkyMap ? 10.0f : 30.0f;
            // Adds 3 to each channel, so a colour of 0.3 is passed on as 3.3.
            const Vec3 c = (useLightColour ? lightColour : colour) + Vec3{3.0f, 3.0f, 3.0f};
            draw.colour = {c.x, c.y, c.z};
            ModelDrawOptions pass;
            pass.flags = DrawTextured;
            pass.alpha = alpha;
            body.draw(draw, pass, timeMs);
        }
    }

    // Armour parts, the bare head first under an open helm.
    struct Entry
    {
        const Model* model;
        EquipmentLook::Part item;
    };
    // Room for the five slots plus the bare head that an open helm adds, which is the largest
    // number the code below can enter.
    std::array<Entry, 6> entries{};
    std::size_t entryCount = 0;
    if (isOpenHelm(equipment.helm.type))
        entries[entryCount++] = {mModels->partModel(0, mBodyKind, mEvolved), EquipmentLook::Part{}};
    const EquipmentLook::Part* slots[5] = {&equipment.helm, &equipment.armor, &equipment.pants, &equipment.gloves,
                                           &equipment.boots};
    for (int slot = 0; slot < 5; ++slot)
    {
        const EquipmentLook::Part& part = *slots[slot];
        // An empty slot and an item whose model is missing both fall back to the bare body part.
        // It gets an empty Part, so nothing of the item's look is carried over to it. The slot
        // index doubles as the part index, with 0 for the head.
        const Model* model = part.type >= 0 ? mModels->itemModel(part.type) : nullptr;
        if (model != nullptr)
            entries[entryCount++] = {model, part};
        else
            entries[entryCount++] = {mModels->partModel(slot, mBodyKind, mEvolved), EquipmentLook::Part{}};
    }

    const ClientInfo* info = mModels->gameData() != nullptr ? &mModels->gameData()->clientInfo : nullptr;
    const bool tinted = (stateEffects & 0x3u) != 0;
    // The case of both bits is tested first, since either single test would also match it. With
    // neither bit set the body's own colour stays.
    Vec3 partColour = colour;
    if ((stateEffects & 0x3u) == 0x3u)
        partColour = Vec3{0.3f, 1.0f, 1.0f};
    else if ((stateEffects & 0x1u) != 0)
        partColour = Vec3{0.3f, 1.0f, 0.5f};
    else if ((stateEffects & 0x2u) != 0)
        partColour = Vec3{0.3f, 0.5f, 1.0f};
    for (const Entry& entry : std::span(entries).first(entryCount))
    {
        // partModel may have given no model for this slot; the other parts are still drawn.
        if (entry.model == nullptr)
            continue;
        if (highlighted)
        {
            struct Outline
            {
                Vec3 colour;
                float enlarge;
            };
            // The wide dark layer goes first, then the narrow bright one, and the part's normal
            // pass follows both. Each layer reuses the body's palette and differs in enlargement
            // and colour.
            for (const Outline o : {Outline{{0.1f, 0.03f, 0.0f}, 1.2f}, Outline{{0.7f, 0.2f, 0.0f}, 1.08f}})
            {
                ModelDraw draw = bodyDraw;
                draw.model = entry.model;
                draw.skinScale = o.enlarge;
                draw.colour = {o.colour.x, o.colour.y, o.colour.z};
                ModelDrawOptions pass;
                pass.flags = DrawAdditive;
                pass.alpha = alpha;
                body.draw(draw, pass, timeMs);
            }
        }
        ModelDraw draw = bodyDraw;
        draw.model = entry.model;
        ModelDrawOptions pass;
        pass.flags = DrawTextured;
        pass.alpha = alpha;
        // A copy, so that setting the level to 0 under a state tint leaves the equipment itself
        // unchanged.
        EquipmentLook::Part item = entry.item;
        if (tinted)
            item.level = 0;
        drawItemModel(body, draw, pass, item, partColour, timeMs, info, mModels->effectTexture(EffectItemLayer));
    }

    // Per-body random values.
    std::uint32_t s1 = frameSeed(timeMs, static_cast<std::int32_t>(mIdentity));
    // A second sequence, used for the weapon chains alone. s1 runs on through the items and glows,
    // so adding or reordering draws from it changes the random values of whatever comes later.
    std::uint32_t s2 = frameSeed(timeMs, static_cast<std::int32_t>(mIdentity + 1));
    // One brightness for this frame, shared by the helper's flare and the weapon glows: a draw of
    // 15 gives 0.85.
    const float g = static_cast<float>(nextRandom(s1, 30) + 70) * 0.01f;
    const Placement placement{mScale, mounted};
    // The sink and the companion need a list even when the caller passes none, so the body's own
    // stands in and is emptied at the end.
    std::vector<Sprite>& spriteList = sprites != nullptr ? *sprites : mSprites;
    SpriteSink sink{spriteList, inWorld};
    const GlowTextures glow = glowTextures(*mModels);
    const GameData* data = mModels->gameData();

    // Holstering.
    const bool holster = holstered();
    // Types 135 and 143 hang on the back whatever the stance, other types below 224 only while
    // holstered, and the rest stay in the hand.
    const auto onBack = [&](std::int32_t type) { return type == 135 || type == 143 || (type < 224 && holster); };
    const Matrix3x4 back = boneOrIdentity(poseBuffer, kBackBone);
    // Decides both the draw on the back here and the skip in the hand loop below, so that one item
    // does not appear in both places.
    const bool rightBack = equipment.rightHand.type >= 0 && onBack(equipment.rightHand.type);
    const bool leftBack = equipment.leftHand.type >= 0 && onBack(equipment.leftHand.type);
    if (rightBack)
        drawAttachedItem(renderer, body, equipment.rightHand,
                         multiply(back, placementMatrix(backAttachment(equipment.rightHand.type, 0, data))), nullptr,
                         factor, timeMs, smooth, sprites, s1);
    if (leftBack)
        drawAttachedItem(renderer, body, equipment.leftHand,
                         multiply(back, placementMatrix(backAttachment(equipment.leftHand.type, 1, data))), nullptr,
                         factor, timeMs, smooth, sprites, s1);
    // The range check also guards the table: the number less 1 is the index, so 2 picks type 19.
    if (inDuskhold && carriedQuestWeapon >= 1 && carriedQuestWeapon <= 3)
    {
        static constexpr std::int32_t kQuest[3] = {170, 19, 146};
        const EquipmentLook::Part quest{kQuest[carriedQuestWeapon - 1], 0, 0};
        // The quest weapon takes the left placement, except when the right item alone is on the
        // back; then it takes the right one.
        const std::int32_t hand = leftBack ? 1 : (rightBack ? 0 : 1);
        drawAttachedItem(renderer, body, quest, multiply(back, placementMatrix(backAttachment(quest.type, hand, data))),
                         nullptr, factor, timeMs, smooth, sprites, s1);
    }

    // Wings.
    if (equipment.wingsType >= 0 && !mModels->hideWings)
    {
        const Matrix3x4 attachment = shifted(back, Vec3{0.0f, 0.0f, 15.0f});
        const EquipmentLook::Part wings{equipment.wingsType, 0, 0};
        drawAttachedItem(renderer, body, wings, attachment, &mWingsAnimation, factor, timeMs, smooth, sprites, s1);
        // Must follow the wing draw directly, because mItemPose holds the wings' bones only until
        // the next item is drawn. The model test rules out a pose left over from an earlier item.
        // chains may be null here and is handed on as it is.
        if (sprites != nullptr && mModels->itemModel(equipment.wingsType) != nullptr)
            addWingJointChains(equipment.wingsType, mItemPose, placement, timeMs,
                               mModels->effectTexture(EffectFlareBlue), chains, sink);
    }

    // Helper 417.
    if (equipment.helperType == kAnimatedHelper)
    {
        const Matrix3x4 helperBone = boneOrIdentity(poseBuffer, kHelperBone);
        drawAttachedItem(renderer, body, EquipmentLook::Part{kAnimatedHelper, 0, 0},
                         shifted(helperBone, Vec3{20.0f, 0.0f, 0.0f}), &mHelperAnimation, factor, timeMs, smooth,
                         sprites, s1);
        // The flare sits 15 further along the bone's z axis than the helper model. Its red follows
        // g: 0.8 gives 0.4.
        if (sprites != nullptr)
            sprites->push_back(effectSprite(mModels->effectTexture(EffectFlare),
                                            placedBonePoint(poseBuffer, kHelperBone, {20.0f, 0.0f, 15.0f}, placement),
                                            1.5f, Vec3{0.5f * g, 0.0f, 0.0f}, 0.0f, inWorld));
    }

    // Items in the hands.
    const std::int32_t action = mAnimation.current.action;
    // The right item vanishes during action 62 up to and including frame 4, and for the whole of
    // action 61 when the skill is the weapon sweep. The left item is not affected.
    const bool rightHidden =
        (action == 62 && mAnimation.current.frame <= 4.0f) || (action == 61 && skill == SkillWeaponSweep);
    struct Hand
    {
        const EquipmentLook::Part& item;
        bool skipped;
        std::int32_t bone;
        const AnimationState& animation;
    };
    // The entries hold references to the equipment and animations of this body, so nothing is
    // copied and the loop must not outlive or replace them.
    for (const Hand& hand : {Hand{equipment.rightHand, rightBack || rightHidden, kRightHandBone, mRightWeaponAnimation},
                             Hand{equipment.leftHand, leftBack, kLeftHandBone, mLeftWeaponAnimation}})
    {
        if (hand.item.type < 0 || hand.skipped)
            continue;
        const Matrix3x4 handBone = boneOrIdentity(poseBuffer, hand.bone);
        drawAttachedItem(renderer, body, hand.item, handBone, &hand.animation, factor, timeMs, smooth, sprites, s1);
        // The glow reads the bones that the call above left in mItemPose, so it has to run before
        // the other hand is drawn.
        if (sprites != nullptr && !redTint && mModels->itemModel(hand.item.type) != nullptr)
        {
            addWeaponGlowSprites(hand.item.type, hand.item.level, handBone, mItemPose, placement, g, timeMs, glow, s1,
                                 sink);
            // Drawing from s2 keeps the s1 sequence the same whether or not the caller wants
            // chains.
            if (chains != nullptr)
                addWeaponJointChains(hand.item.type, handBone, placement, timeMs, s2, *chains);
        }
    }

    if (sprites != nullptr)
    {
        if (action == 88)
        {
            const Vec3 at = placedBonePoint(poseBuffer, kRightHandBone, {}, placement);
            const float frame = mAnimation.current.frame;
            const float t = std::floor(timeMs) * 0.1f;
            const Texture* lightning = mModels->effectTexture(EffectLightning);
            // The sizes grow with the frame of the action: at frame 5 they are 0.15, 0.5 and 1.25.
            // The last two sprites turn against each other with time.
            sprites->push_back(effectSprite(lightning, at, frame * 0.1f * 0.3f, {0.1f, 0.1f, 1.0f}, 0.0f, inWorld));
            sprites->push_back(effectSprite(lightning, at, frame * 0.1f, colour, -t, inWorld));
            sprites->push_back(effectSprite(lightning, at, frame * 0.1f * 2.5f, colour, t, inWorld));
        }
        if ((stateEffects & 0x4u) != 0)
        {
            for (const std::int32_t b : {kRightHandBone, kLeftHandBone})
            {
                // Drawn once per arm, so the three sprites of an arm flicker together and the two
                // arms apart. A draw of 10 gives 0.8 and the colour 0.8, 0.24, 0.16. The bones are
                // 33, 27 and 26 on one side, 42, 36 and 35 on the other.
                const float h = static_cast<float>(nextRandom(s1, 30) + 70) * 0.01f;
                for (const std::int32_t bone : {b, b - 6, b - 7})
                    sprites->push_back(effectSprite(mModels->effectTexture(EffectShiny),
                                                    placedBonePoint(poseBuffer, bone, {}, placement), 1.5f,
                                                    {h, 0.3f * h, 0.2f * h}, 0.0f, inWorld));
            }
        }
        // Body kind 3 passes 1 to the set test and other kinds 0. The type of the boots stands for
        // the whole set in the glow.
        if (equipment.fullSetLevel(mBodyKind == 3 ? 1 : 0) > 0)
            addSetGlowSprites(equipment.boots.type, alpha, info, poseBuffer, placement,
                              mModels->effectTexture(EffectFlare), sink);
    }

    // Takes mItemPose as its buffer, so code that still needs the bones of the last item has to
    // come before this call.
    if (mCompanion)
        mCompanion->draw(renderer, body, spriteList, factor, step, timeMs, smooth != 0, mItemPose);
    // Drops what was gathered when the caller gave no list. Without this, sprites would pile up
    // from frame to frame.
    mSprites.clear();
}

} // namespace zq
