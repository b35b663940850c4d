// The characters' frame: the draw list, the poses (spread over the worker pool), and the submission of shadows,
// outlines, bodies, overlays, glow sprites, extra models and held items; their cloth, trails and monster
// sprites; and picking a character under a ray.
#include "core/WorkerPool.hpp"
#include "data/CharacterModels.hpp"
#include "data/GameData.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelRenderer.hpp"
#include "world/CharacterTypes.hpp"
#include "world/HeroDrawing.hpp"
#include "world/ItemGlow.hpp"
#include "world/ItemGlowSprites.hpp"
#include "world/ItemModelDrawing.hpp"
#include "world/ModelParticles.hpp"
#include "world/MonsterDraw.hpp"
#include "world/MonsterGlowSprites.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"
#include "world/WorldHelpers.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Turns the list of characters into one frame of drawing. The draw call filters the characters
// into a draw list with interpolated position, colour and alpha, computes the poses, possibly on
// several threads, and then submits the entries one after another. Characters with a body object
// are handed their state and draw themselves, while the others go through the monster path here.
// The cloth, trail and monster sprite passes rely on the visible mark that the draw call leaves on
// each character, so they belong after it in a frame. Picking stands apart: it reads the current
// tick's state and changes nothing.
constexpr std::size_t kPoseGrain = 8;
// Compared with the interpolated alpha of the frame; a monster fainter than this casts no shadow.
constexpr float kShadowAlpha = 0.3f;
constexpr float kCircleAlpha = 0.3f;

using worldhelpers::between;

bool isCastleMap(std::int32_t map)
{
    return between(map, 11, 16);
}

// Tests the cell the character is heading for, not the interpolated spot where it is drawn. Cells
// are 100 units wide and the half cell aims at the middle, so target cell 10 is looked up at 1050.
bool inSafeZone(const World& world, const WorldCharacter& character)
{
    const CharacterMovement& movement = character.movement;
    const float x = (static_cast<float>(movement.targetCellX) + 0.5f) * 100.0f;
    const float y = (static_cast<float>(movement.targetCellY) + 0.5f) * 100.0f;
    return (world.attributeAt(x, y) & kCellSafeZone) != 0;
}

/// The body and extra-model tints of the state effects 0x1 and 0x2.
struct StateTints
{
    bool any = false;
    Vec3 body;
    Vec3 extra;
};

// Only the two lowest bits count, so 0x6 gives the same tints as 0x2. Both bits together have
// their own pair, in which body and extra models differ. Otherwise `any` stays false and callers
// keep the normal colour.
StateTints stateTints(std::uint16_t bits)
{
    switch (bits & 0x3u)
    {
    case 0x1u:
        return {true, {0.3f, 1.0f, 0.5f}, {0.3f, 1.0f, 0.5f}};
    case 0x3u:
        return {true, {0.3f, 1.0f, 0.8f}, {0.3f, 1.0f, 1.0f}};
    case 0x2u:
        return {true, {0.3f, 0.5f, 1.0f}, {0.3f, 0.5f, 1.0f}};
    default:
        return {};
    }
}

/// The pick class of a character: 0 monsters, 2 NPCs, 1 every other kind.
std::int32_t pickClassOf(const WorldCharacter& character)
{
    if (character.kind != CharacterMonster)
    {
        return 1;
    }
    return character.modelInfo.isNpc ? 2 : 0;
}

/// Whether the ray meets the box at a parameter of at least 0.
bool rayHitsBox(Vec3 origin, Vec3 direction, Vec3 low, Vec3 high)
{
    // Slab test: each axis narrows the range of ray parameters that lie inside the box, and an
    // empty range is a miss. Starting at 0 rejects boxes behind the origin and accepts an origin
    // inside the box. With origin 0, direction 1 and a box from 5 to 10, the axis leaves 5 to 10.
    // The direction need not have unit length.
    float nearT = 0.0f;
    float farT = 1e30f;
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {low.x, low.y, low.z};
    const float hi[3] = {high.x, high.y, high.z};
    for (int a = 0; a < 3; ++a)
    {
        // A ray almost parallel to this axis cannot be divided by its component; it can only hit
        // if the origin already lies between the two faces.
        if (std::fabs(d[a]) < 0.000001f)
        {
            if (o[a] < lo[a] || o[a] > hi[a])
            {
                return false;
            }
            continue;
        }
        float t1 = (lo[a] - o[a]) / d[a];
        float t2 = (hi[a] - o[a]) / d[a];
        if (t1 > t2)
        {
            std::swap(t1, t2);
        }
        nearT = std::max(nearT, t1);
        farT = std::min(farT, t2);
        if (nearT > farT)
        {
            return false;
        }
    }
    return true;
}

/// A rotation and an offset in a bone's frame as one matrix.
Matrix3x4 placement(Vec3 angles, Vec3 offset)
{
    Matrix3x4 m = rotationFromAngles(angles);
    m.at(0, 3) = offset.x;
    m.at(1, 3) = offset.y;
    m.at(2, 3) = offset.z;
    return m;
}

// A type of -1 means that the character has no such item; drawSpecialHeldItem then returns before
// it uses the other fields.
struct SpecialHeldItem
{
    std::int32_t type = -1;
    float scale = 1.0f;
    Vec3 angles;
    Vec3 offset;
    bool animated = false;
};

SpecialHeldItem specialHeldItem(std::int32_t characterType)
{
    switch (characterType)
    {
    case 132:
        return {170, 0.7f, {90.0f, 0.0f, 90.0f}, {0.0f, 80.0f, 120.0f}, true};
    case 133:
        return {19, 0.7f, {90.0f, 0.0f, 90.0f}, {0.0f, 80.0f, 120.0f}, true};
    case 134:
        return {146, 0.9f, {10.0f, 0.0f, 0.0f}, {0.0f, 110.0f, 80.0f}, false};
    default:
        return {};
    }
}

} // namespace

// Runs three phases whose order matters: poses need the finished list, and submission needs the
// finished poses. The list must not grow during phase 2, because the workers hold references into
// it. Submission stays sequential since all entries share poseBuffer, the sprite and chain lists
// and the scratch pose for special items. Position and angles are interpolated with tickFactor,
// alpha and animation with frameFactor.
void WorldCharacters::draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float tickFactor,
                           float frameFactor, float frameStep, float timeMs, bool smooth, bool shadows,
                           const CharacterVisibilityTest& isVisible, std::vector<Matrix3x4>& poseBuffer,
                           std::optional<std::uint16_t> selected, std::vector<Sprite>* sprites,
                           std::vector<JointChain>* chains, WorkerPool* pool)
{
    const float f1 = tickFactor;
    const float f2 = frameFactor;
    const std::int32_t map = world.mapNumber;

    // Phase 1: who can be seen, where, in which colour.
    drawList.clear();
    for (const auto& pointer : characters)
    {
        WorldCharacter& character = *pointer;
        // The sink depth is interpolated like the position and then taken off the height: from 10
        // to 20 at factor 0.25 it lowers the character by 12.5.
        const float sink = character.previousSink + (character.sink - character.previousSink) * f1;
        Vec3 position = character.movement.positionAt(f1);
        position.z += character.modelInfo.heightOffset - sink;
        const float alpha = character.previousAlpha + (character.alpha - character.previousAlpha) * f2;
        // The visible mark must be cleared here as well as set below, because the cloth, trail and
        // sprite passes read it and would otherwise use the value of an earlier frame. An empty
        // visibility test lets every position through.
        if (alpha < 0.01f || (isVisible && !isVisible(position)))
        {
            character.visible = false;
            continue;
        }
        character.visible = true;

        CharacterDrawEntry& entry = drawList.emplace_back();
        entry.character = &character;
        entry.position = position;
        entry.terrainLight = world.lightAt(position.x, position.y);
        const CharacterModelInfo& info = character.modelInfo;
        // Without flag1 only a tenth of the terrain light counts, but the effect colour is added
        // in full either way.
        entry.colour = kindEffectVector(info.effectKind, character.statusLevel) +
                       (info.flag1 ? entry.terrainLight : entry.terrainLight * 0.1f);
        entry.alpha = alpha;
        // The ground height is looked up only for a dying character with a valid fall; drawEntry
        // uses it to keep the shadow on the ground while the body is above it.
        if (character.dying > 0 && character.fall.valid)
        {
            entry.groundHeight = world.heightAt(position.x, position.y);
            entry.hasGroundHeight = true;
        }

        if (Hero* hero = character.body.get())
        {
            // The hero's draw call receives no position, colour, alpha or map state, so all of it
            // has to be stored in the hero before the later phases.
            hero->position = position;
            hero->angles = {character.previousTilt + (character.tilt - character.previousTilt) * f1, 0.0f,
                            character.movement.angleAt(f1)};
            hero->colour = entry.colour;
            hero->alpha = alpha;
            hero->inWorld = true;
            hero->inSafeZone = inSafeZone(world, character);
            hero->inDuskhold = isCastleMap(map);
            hero->onSwimmingMap = map == 7;
            hero->onSkyMap = map == 8 || map == 10;
            hero->redTint = character.statusLevel > 5;
            hero->castsShadow = shadows;
            hero->groundHeight = entry.groundHeight;
            hero->hasGroundHeight = entry.hasGroundHeight;
            hero->highlighted = selected.has_value() && *selected == character.id;
        }
    }

    // Phase 2: the poses; each call writes only its own character's pose.
    auto pose = [&](std::size_t i) { computeDrawPose(drawList[i], f1, f2, frameStep, smooth); };
    // parallelFor has to finish all entries before it returns, since submission reads the poses
    // straight afterwards. Without a pool the same lambda runs in a plain loop.
    if (pool != nullptr)
    {
        pool->parallelFor(drawList.size(), pose, kPoseGrain);
    }
    else
    {
        for (std::size_t i = 0; i < drawList.size(); ++i)
        {
            pose(i);
        }
    }

    // Phase 3: submission, in list order.
    for (const CharacterDrawEntry& entry : drawList)
    {
        drawEntry(renderer, body, world, entry, f1, f2, frameStep, timeMs, smooth, shadows, poseBuffer, selected,
                  sprites, chains);
    }
}

// May run on several threads at once, so it must write only to its own entry and that entry's
// character, even though the method is const. Without a model or skeleton the old pose stays in
// place; drawEntry makes the same check and returns before reading it.
void WorldCharacters::computeDrawPose(CharacterDrawEntry& entry, float tickFactor, float frameFactor, float frameStep,
                                      bool smooth) const
{
    WorldCharacter& character = *entry.character;
    if (character.body)
    {
        character.body->computeDrawPose(frameFactor, frameStep, smooth);
        return;
    }
    const Skeleton* skeleton = skeletonOf(character);
    if (character.model == nullptr || skeleton == nullptr)
    {
        return;
    }
    PoseOptions options;
    options.angles = {character.previousTilt + (character.tilt - character.previousTilt) * tickFactor, 0.0f,
                      character.movement.angleAt(tickFactor)};
    options.smooth = smooth;
    const std::int32_t category = character.category();
    // Only categories 3 and 0 turn a head bone towards the look direction. The others get -1, and
    // the next test also drops a bone index that this skeleton does not have.
    const std::int32_t head = category == 3 ? Hero::kHeadBone : category == 0 ? monsterBone(character.modelKind()) : -1;
    if (head >= 0 && static_cast<std::size_t>(head) < skeleton->boneCount())
    {
        const Vec3 look = lerp(character.look.previous, character.look.current, tickFactor);
        options.adjustBone = head;
        options.adjustAngleX = look.x;
        options.adjustAngleZ = look.y;
    }
    const AnimationState& animation = character.animation;
    if (animation.blendDuration > 0.0f)
    {
        // This points into the character's own animation state, and the options are kept in the
        // entry for the cloth in phase 3. The animation must therefore not be advanced or replaced
        // until submission is done.
        options.blendFrom = &animation.blendFrom;
        options.blendWeight = animation.blendWeight(frameFactor, frameStep);
    }
    // Frame and options are stored beside the pose because the cloth's prepareDraw needs the same
    // ones during submission.
    entry.frame = animation.frameAt(*skeleton, frameFactor);
    entry.poseOptions = options;
    character.pose.resize(skeleton->boneCount());
    skeleton->evaluate(entry.frame, options, character.pose);
}

// Submits one character: cloth preparation, shadow, outline, body, overlays, glow sprites, extra
// models, then held items. A character with a body object leaves at once through its own draw
// call. The rest share one instance, whose palette base and position the later steps reuse.
void WorldCharacters::drawEntry(ModelRenderer& renderer, BodyRenderer& body, const World& world,
                                const CharacterDrawEntry& entry, float tickFactor, float frameFactor, float frameStep,
                                float timeMs, bool smooth, bool shadows, std::vector<Matrix3x4>& poseBuffer,
                                std::optional<std::uint16_t> selected, std::vector<Sprite>* sprites,
                                std::vector<JointChain>* chains)
{
    WorldCharacter& character = *entry.character;
    const std::int32_t map = world.mapNumber;
    const StateTints tints = stateTints(character.stateEffects);

    if (character.body)
    {
        character.body->draw(renderer, body, frameFactor, frameStep, timeMs, smooth ? 1 : 0, poseBuffer, sprites,
                             chains);
        return;
    }
    const Skeleton* skeleton = skeletonOf(character);
    if (character.model == nullptr || skeleton == nullptr)
    {
        return;
    }
    const CharacterModelInfo& info = character.modelInfo;
    const float alpha = entry.alpha;
    const ObjectGlow& effect = character.effectState;

    poseBuffer.assign(character.pose.begin(), character.pose.end());
    ModelDraw instance;
    instance.model = character.model;
    // The pose enters the palette once here. The extra models copy this base along with the
    // instance, so their bones must follow the numbering of the character's skeleton.
    instance.paletteBase = renderer.addBonePalette(poseBuffer);
    instance.scale = info.scale;
    instance.position = {entry.position.x, entry.position.y + gateMonsterOffset(info), entry.position.z};
    instance.colour = {entry.colour.x, entry.colour.y, entry.colour.z};
    ModelDrawOptions base;
    base.flags = DrawTextured;
    base.alpha = alpha;
    base.highlightMesh = effect.glowKind;
    // Capping by alpha makes the highlight fade with the character: at alpha 0.4 a glow scale of 1
    // is drawn as 0.4. These options serve the extra models only; the body gets its settings
    // through the monster context.
    base.highlightBrightness = std::min(alpha, effect.glowScale);
    base.excludedMesh = -1;

    // Cloth: the extra model's pose and the cloth's points for this frame.
    ModelDraw extra;
    bool hasExtra = false;
    if (MonsterCloth* cloth = character.cloth.get())
    {
        // Must come before extraPose here and palette further down are read, as both are meant to
        // hold this frame's cloth.
        cloth->prepareDraw(character.pose, entry.frame, entry.poseOptions, info.scale, instance.position, tickFactor);
        if (cloth->extraModel() != nullptr && !cloth->extraPose().empty())
        {
            extra = instance;
            extra.model = cloth->extraModel();
            extra.paletteBase = renderer.addBonePalette(cloth->extraPose());
            hasExtra = true;
        }
    }

    if (shadows && info.flag2 && alpha >= kShadowAlpha)
    {
        ModelDraw shadow = instance;
        // The ground can only lower the shadow: at height 150, ground at 100 moves it to 100,
        // while ground at 160 leaves it at 150.
        if (entry.hasGroundHeight && entry.groundHeight < shadow.position.z)
        {
            shadow.position.z = entry.groundHeight;
        }
        body.drawShadow(shadow, effect.glowKind, shadowSkipMesh(character.type, info), map == 7 ? 0.2f : 1.0f);
    }

    if (selected.has_value() && *selected == character.id)
    {
        const bool npc = info.isNpc;
        const bool fixedSize = npc || character.modelKind() == 32;
        // The lower limit keeps the divisions below finite for a scale of 0. Dividing by the scale
        // gives small models a larger inflation: scale 0.5 yields 1.2 and 1.08, scale 2 yields
        // 1.05 and 1.02. NPCs and model kind 32 use 1.2 and 1.08 at any scale.
        const float s = std::max(info.scale, 0.01f);
        struct Outline
        {
            Vec3 colour;
            float inflation;
        };
        // The wide, dim shell is drawn first and the narrow, bright one second. Both passes are
        // additive, so their light adds up where they overlap. NPCs get green, all others red.
        const Outline outlines[2] = {
            {npc ? Vec3{0.02f, 0.1f, 0.0f} : Vec3{0.1f, 0.01f, 0.0f}, fixedSize ? 1.2f : 1.0f + 0.1f / s},
            {npc ? Vec3{0.16f, 0.7f, 0.0f} : Vec3{0.7f, 0.07f, 0.0f}, fixedSize ? 1.08f : 1.0f + 0.04f / s},
        };
        for (const Outline& outline : outlines)
        {
            ModelDrawOptions pass;
            pass.flags = DrawAdditive;
            pass.alpha = alpha;
            const auto drawOutline = [&](const ModelDraw& of, std::int32_t hidden)
            {
                ModelDraw copy = of;
                copy.colour = {outline.colour.x, outline.colour.y, outline.colour.z};
                copy.skinScale = outline.inflation;
                // The options are shared by all calls of the lambda, so the hidden mesh is set
                // each time. Otherwise the body's option3 would also hide a mesh of the extra
                // models.
                pass.excludedMesh = hidden;
                body.draw(copy, pass, timeMs);
            };
            drawOutline(instance, info.option3);
            for (Model* model : character.extraModels)
            {
                ModelDraw part = instance;
                part.model = model;
                drawOutline(part, -1);
            }
            if (hasExtra)
            {
                drawOutline(extra, -1);
            }
        }
    }

    MonsterDrawContext context;
    context.type = character.type;
    context.typeRecord = &info;
    context.effect = &effect;
    context.map = map;
    context.time = timeMs;
    context.alpha = alpha;
    context.light = entry.colour;
    context.stateTint = tints.body;
    context.hasStateTint = tints.any;
    // Bit 0x2 alone decides this, so it also holds when both state effects are active, although
    // the tint is then the mixed one.
    context.brightAll = (character.stateEffects & 0x2u) != 0;
    context.action = character.animation.current.action;
    context.kindFlag = character.category() == 5 && info.flag3;

    // Exactly one of three ways draws the body. A cloth model replaces the character's own and
    // needs the cloth's palette. On map 0, an NPC of category 3 with a positive effect kind is
    // drawn like an item, with that kind passed in the ItemRef. Everything else takes the monster
    // path.
    const Model* clothModel = character.cloth ? character.cloth->clothModel() : nullptr;
    if (clothModel != nullptr)
    {
        ModelDraw copy = instance;
        copy.model = clothModel;
        copy.paletteBase = renderer.addBonePalette(character.cloth->palette());
        drawMonsterModel(body, copy, context, effectTextures);
    }
    else if (character.category() == 3 && info.isNpc && map == 0 && info.effectKind > 0)
    {
        ModelDraw copy = instance;
        ModelDrawOptions pass;
        pass.flags = DrawTextured;
        pass.alpha = alpha;
        drawItemModel(body, copy, pass, ItemRef{-1, info.effectKind, 0}, entry.terrainLight, timeMs, clientInfo(),
                      mPlayerModels != nullptr ? mPlayerModels->effectTexture(EffectItemLayer) : nullptr);
    }
    else
    {
        drawMonsterModel(body, instance, context, effectTextures);
    }

    drawMonsterOverlays(body, instance, hasExtra ? &extra : nullptr, context, effectTextures);
    if (sprites != nullptr)
    {
        addMonsterGlowSprites(context, character.pose, skeleton, info.scale, instance.position, info.effectKind,
                              effectTextures, *sprites);
    }

    // A state tint replaces the lit colour of the extra models entirely instead of being mixed
    // with it.
    const Vec3 extraColour = tints.any ? tints.extra : entry.colour;
    for (Model* model : character.extraModels)
    {
        ModelDraw part = instance;
        part.model = model;
        part.colour = {extraColour.x, extraColour.y, extraColour.z};
        body.draw(part, base, timeMs);
    }

    // Held items take the full terrain light, whatever flag1 says, so they can be brighter than
    // the character holding them.
    const Vec3 plainItemColour = entry.terrainLight + kindEffectVector(info.effectKind, character.statusLevel);
    HeldWeapons& held = character.heldWeapons;
    const bool holds = held.right.type >= 0 || held.left.type >= 0;
    // Weapons in hand are left out in a safe zone, except on maps 11 to 16. The special item drawn
    // at the end does not follow this rule.
    if (holds && mPlayerModels != nullptr && !(inSafeZone(world, character) && !isCastleMap(map)))
    {
        Vec3 colour = plainItemColour;
        if (character.statusLevel > 5)
        {
            colour = {1.0f, 0.1f, 0.1f};
        }
        else if (between(map, 12, 16) && isCastleTintType(character.type))
        {
            // The integer division forms steps of three maps: 12 to 14 give 1 and a red of 0.5, 15
            // and 16 give 2 and a red of 1.0. A status level above 5 takes precedence.
            colour = {0.5f * static_cast<float>((map - 9) / 3), 0.1f, 0.1f};
        }
        const HeldWeaponsContext itemContext{info.scale, instance.position, colour, alpha, character.statusLevel > 5};
        held.draw(renderer, body, *mPlayerModels, character.pose, itemContext, frameFactor, timeMs, smooth ? 1 : 0,
                  sprites, character.id);
    }

    drawSpecialHeldItem(renderer, body, character, character.pose, instance.position, plainItemColour, alpha, timeMs,
                        smooth, sprites);
}

// Draws the item that a few character types carry on bone 1, hence the demand for at least two
// bones. It evaluates the item's own skeleton into a member used as scratch, turns that pose with
// the bone and submits it with a separate palette.
void WorldCharacters::drawSpecialHeldItem(ModelRenderer& renderer, BodyRenderer& body, const WorldCharacter& character,
                                          std::span<const Matrix3x4> pose, Vec3 position, Vec3 colour, float alpha,
                                          float timeMs, bool smooth, std::vector<Sprite>* sprites)
{
    const SpecialHeldItem item = specialHeldItem(character.type);
    if (item.type < 0 || mPlayerModels == nullptr || pose.size() < 2)
    {
        return;
    }
    const Model* model = mPlayerModels->itemModel(item.type);
    if (model == nullptr || model->skeleton.boneCount() == 0)
    {
        return;
    }
    const Skeleton& skeleton = model->skeleton;
    ActionFrame frame;
    if (item.animated && skeleton.actionCount() > 0)
    {
        frame.action = skeleton.actionCount() > 1 ? 1 : 0;
        const std::int32_t keys = skeleton.actions()[static_cast<std::size_t>(frame.action)].keyCount;
        // The clock advances five keys per second and wraps at the key count: 3000 ms gives 15,
        // which is frame 5 of a 10-key action. fmod keeps the sign, so a negative clock needs the
        // correction below; -3 becomes 7.
        frame.frame = keys > 0 ? std::fmod(timeMs * 0.005f, static_cast<float>(keys)) : 0.0f;
        if (frame.frame < 0.0f)
        {
            frame.frame += static_cast<float>(keys);
        }
    }
    PoseOptions options;
    options.smooth = smooth;
    mSpecialItemPose.resize(skeleton.boneCount());
    skeleton.evaluate(frame, options, mSpecialItemPose);

    // The item hangs at the offset in bone 1's frame, turned with the bone, at its own size.
    const Matrix3x4& bone = pose[1];
    // The offset is scaled by the character's size, because the hand moves with it, whereas the
    // item itself is drawn at its own scale.
    const Vec3 at = position + transformPoint(bone, item.offset) * character.modelInfo.scale;
    Matrix3x4 turn = multiply(bone, placement(item.angles, {}));
    // The bone's translation is already part of `at`. Left in the matrix, it would shift the item
    // a second time.
    turn.at(0, 3) = 0.0f;
    turn.at(1, 3) = 0.0f;
    turn.at(2, 3) = 0.0f;
    for (Matrix3x4& itemBone : mSpecialItemPose)
    {
        itemBone = multiply(turn, itemBone);
    }

    ModelDraw draw;
    draw.model = model;
    draw.paletteBase = renderer.addBonePalette(mSpecialItemPose);
    draw.scale = item.scale;
    draw.position = at;
    ModelDrawOptions pass;
    pass.flags = DrawTextured;
    pass.alpha = alpha;
    applyItemGlow(pass, itemGlowColour(item.type, timeMs));
    drawItemModel(body, draw, pass, ItemRef{item.type, 0, 0}, colour, timeMs, clientInfo(),
                  mPlayerModels->effectTexture(EffectItemLayer));

    if (sprites == nullptr)
    {
        return;
    }
    const Placement where{item.scale, at};
    SpriteSink sink{*sprites, true};
    // Seeding with the character's id as well as the clock gives each holder its own seed input
    // within a frame.
    std::uint32_t state = frameSeed(timeMs, character.id);
    addItemBoneSparkles(item.type, mSpecialItemPose, where, timeMs, glowTextures(*mPlayerModels), state, sink);
    addModelParticles(model, mSpecialItemPose, where, timeMs, *sprites);
}

void WorldCharacters::drawCloth(SpriteBatch& batch) const
{
    for (const auto& pointer : characters)
    {
        const WorldCharacter& character = *pointer;
        if (!character.visible)
        {
            continue;
        }
        if (character.body)
        {
            character.body->drawCloth(batch);
        }
        else if (character.cloth && mPlayerModels != nullptr)
        {
            // The cloth's points come from prepareDraw in this frame's submission, so this has to
            // follow the draw call.
            character.cloth->drawGrid(batch, *mPlayerModels);
        }
    }
}

void WorldCharacters::drawTrails(SpriteBatch& batch, float frameFactor) const
{
    // Without player models the entries stay value-initialised, and the trails are still submitted
    // with them.
    TrailTextures textures{};
    if (mPlayerModels != nullptr)
    {
        for (std::int32_t i = 0; i < 3; ++i)
        {
            textures[static_cast<std::size_t>(i)] = mPlayerModels->trailTexture(i);
        }
    }
    for (const auto& pointer : characters)
    {
        const WorldCharacter& character = *pointer;
        if (!character.visible)
        {
            continue;
        }
        if (character.body)
        {
            character.body->drawTrail(batch, frameFactor, textures);
        }
        else
        {
            drawMotionTrail(batch, character.trail, frameFactor, textures);
        }
    }
}

void WorldCharacters::addMonsterSprites(SpriteBatch& batch, const World& world, float tickFactor, float timeMs,
                                        std::vector<Sprite>& sprites) const
{
    for (const auto& pointer : characters)
    {
        const WorldCharacter& character = *pointer;
        if (!character.visible || character.body)
        {
            continue;
        }
        drawMonsterTrails(character.effectState, tickFactor, effectTextures, batch, sprites);
        // This compares the alpha of the latest tick, not the interpolated one that decides about
        // the shadow.
        if ((character.type == 232 || character.type == 233) && character.alpha >= kCircleAlpha &&
            world.mapNumber != 10)
        {
            addMonsterGroundCircle(batch, world, character.movement.positionAt(tickFactor),
                                   character.movement.angleAt(tickFactor), timeMs, effectTextures);
        }
    }
}

// Returns the id of the nearest character of the asked class whose box the ray hits, or nothing if
// there is none. It works on current tick positions without interpolation and ignores the visible
// mark. Dying characters and traps cannot be picked.
std::optional<std::uint16_t> WorldCharacters::pick(Vec3 origin, Vec3 direction, std::int32_t pickClass,
                                                   const World& world, std::int32_t heroTile) const
{
    std::optional<std::uint16_t> best;
    float bestDistance = 0.0f;
    const std::int32_t map = world.mapNumber;
    for (const auto& pointer : characters)
    {
        const WorldCharacter& character = *pointer;
        // Written as a negated comparison, the alpha test also rejects a value that is not a
        // number.
        if (character.dying > 0 || !(character.alpha > 0.0f) || pickClassOf(character) != pickClass)
        {
            continue;
        }
        if (character.kind == CharacterMonster && isTrap(character.type))
        {
            continue;
        }
        const Vec3 at{character.movement.x, character.movement.y, character.movement.z};
        const std::int32_t tile = world.tileAt(at.x, at.y);
        // On tile 4 of map 0 and tile 3 of map 2, characters can be picked only while the hero
        // stands on the same kind of tile.
        if (((map == 0 && tile == 4) || (map == 2 && tile == 3)) && heroTile != tile)
        {
            continue;
        }
        const bool bodyBox = character.body != nullptr || character.kind == CharacterPlayer;
        // Players and characters with a body object ask for the box of index -1, the others for
        // that of their monster index. The box is moved to the character but not turned with it.
        const CharacterBox box = characterBounds(bodyBox ? -1 : character.modelInfo.monsterIndex);
        if (!rayHitsBox(origin, direction, at + box.min, at + box.max))
        {
            continue;
        }
        const Vec3 d = at - origin;
        // The squared distance from the ray's origin to the character's position is enough for
        // comparing, and it is not the distance to the point hit. On a tie the earlier character
        // in the list wins.
        const float distance = dot(d, d);
        if (!best || distance < bestDistance)
        {
            best = character.id;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace zq
