// The skill effect container: adding effects, lookups by id, the tick that steps each kind, the stains, the cap.
#include "effects/SkillEffects.hpp"

#include "effects/Joints.hpp"
#include "effects/SkillEffectRules.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/TextureCache.hpp"
#include "world/Particles.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace zq
{
namespace
{

using skillrules::draw;

// Keeps the low bits of one draw, so a mask of 15 gives 0 to 15 inclusive. Masks of the form 2^k -
// 1 leave no gaps. The signed result lets callers subtract, as in drawMasked(engine, 7) - 4.
std::int32_t drawMasked(std::mt19937& engine, std::uint32_t mask)
{
    return static_cast<std::int32_t>(draw(engine) & mask);
}
// Gives 0 to n - 1, so the upper bound is excluded. n must not be zero, since it is the divisor.
std::int32_t drawBelow(std::mt19937& engine, std::uint32_t n)
{
    return static_cast<std::int32_t>(draw(engine) % n);
}

} // namespace

// Textures are fetched once here, while models are loaded when an effect is spawned. Only a
// pointer to the model library is kept, so the library must outlive this container.
SkillEffects::SkillEffects(ModelLibrary& models, TextureCache& textures) : modelLibrary(&models)
{
    shiny03Texture = textures.get("Effect/Shiny03.jpg", true);
    spark03Texture = textures.get("Effect/Spark03.jpg", true);
    flame01Texture = textures.get("Effect/Flame01.jpg", true);
    magicGroundTexture = textures.get("Effect/Magic_Ground2.jpg", true);
    flareTexture = textures.get("Effect/flare01.jpg", true);
    shiny02Texture = textures.get("Effect/Shiny02.jpg", true);
    lightningTexture = textures.get("Effect/lightning2.jpg", true);
    bab2Texture = textures.get("Effect/bab2.jpg", true);
    bloodTexture = textures.get("Effect/blood01.tga", true);
    magicCircleTexture = textures.get("Effect/Magic_Circle1.jpg", true);
}

// nextId is not reset, so an id held from before the clear does not match an effect added
// afterwards.
void SkillEffects::clear()
{
    active.clear();
    pending.clear();
    stains.clear();
}

// Queues the effect in pending, which lets a step call this while tick walks active. Life, scale
// and speed are left to the caller. The returned reference points into pending, so finish with it
// before adding another effect or capping the list.
SkillEffect& SkillEffects::addEffect(SkillEffectKind kind, Model* model, Vec3 position, Vec3 angles, Vec3 lightColour,
                                     std::int32_t subtype)
{
    SkillEffect& effect = pending.emplace_back();
    effect.id = nextId++;
    effect.subtype = subtype;
    effect.position = position;
    // Both positions start equal, so a new effect shows no movement before its first step. Code
    // that shifts the position after this call must update both, as the ice shard does.
    effect.previousPosition = position;
    effect.kind = kind;
    effect.angles = angles;
    effect.model = model;
    effect.lightColour = lightColour;
    return effect;
}

// Runs one step: queued effects join active, each is stepped, animated, moved and aged, then the
// dead are removed. An effect spawned by a step waits in pending and gets its own first step on
// the next tick.
void SkillEffects::tick(const SkillEffectWorld& world)
{
    // Effects spawned between steps obey the same cap, so no step starts with more than 200.
    capPending();
    active.insert(active.end(), std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
    pending.clear();
    // A tick without game data keeps the pointer from an earlier one. It is not owned, so the data
    // must stay alive between ticks.
    if (world.gameData != nullptr)
        gameData = world.gameData;

    std::mt19937& engine = engineOf(world);
    // A kind's step appends to pending only, so iterating active stays valid.
    for (SkillEffect& effect : active)
    {
        // Saves the state from before the step, so it has to come ahead of tickEffect, which may
        // change these values.
        effect.previousPosition = effect.position;
        effect.previousAngles = effect.angles;
        effect.previousLightColour = effect.lightColour;
        effect.previousScale = effect.scale;
        effect.previousAlpha = effect.alpha;
        effect.previousBrightness = effect.brightness;
        effect.previousScrollU = effect.scrollU;
        effect.previousScrollV = effect.scrollV;
        effect.previousFlicker = effect.flicker;

        // The flicker is 0.7, 0.8, 0.9 or 1.0, and it fades over the last four steps. At life 3 it
        // loses 0.4, giving 0.3 to 0.6; at life 1 it loses 0.8, and the clamp stops it going
        // negative.
        float f = static_cast<float>((draw(engine) & 3U) + 7U) * 0.1f;
        if (effect.life < 5)
            f = std::max(0.0f, f - static_cast<float>(5 - effect.life) * 0.2f);

        tickEffect(effect, world, f);

        // A model that failed to load leaves a null pointer here; the effect still moves and ages
        // without animation.
        if (effect.model != nullptr)
        {
            if (effect.animationSpeed > 0.0f)
                effect.animation.advance(effect.model->skeleton, 0.04f, effect.animationSpeed * 25.0f);
            else
                effect.animation.advance(effect.model->skeleton, 0.0f, 0.0f);
        }
        // Stored after the step, so during tickEffect the field still holds the last tick's value
        // and the new one arrives as the argument.
        effect.flicker = f;

        // Movement depends on the kind. A flare bolt moves its anchor instead of its position,
        // spears and spinners add velocity in world axes, and the default turns velocity by the
        // effect's angles first. The four kinds excluded below get no movement here; a thrown
        // weapon, for one, computes its position in its own step and uses velocity as an offset.
        if (effect.kind == SkillEffectKind::Shot && effect.arrowKind == ArrowKind::FlareBolt)
            effect.anchor = effect.anchor + rotate(rotationFromAngles(effect.angles), effect.velocity);
        else if (effect.kind == SkillEffectKind::Spear || effect.kind == SkillEffectKind::Spinner)
            effect.position = effect.position + effect.velocity;
        else if (effect.kind != SkillEffectKind::FlashBeam && effect.kind != SkillEffectKind::SweepTrail &&
                 effect.kind != SkillEffectKind::ThrownWeapon && effect.kind != SkillEffectKind::Charge)
            effect.position = effect.position + rotate(rotationFromAngles(effect.angles), effect.velocity);
        // Life drops after the step, so an effect given life 3 is stepped at 3, 2 and 1 and then
        // removed. A step that sets life to 0 ends its effect in the same tick.
        --effect.life;
    }
    std::erase_if(active, [](const SkillEffect& e) { return e.life < 1; });

    tickStains();
    // Runs after the dead are erased, so the places they free can go to effects spawned in this
    // tick.
    capPending();
}

// Limits active and pending together, dropping from the end of pending, so the newest requests are
// lost and running effects are untouched. With a cap of 200, 190 active and 15 pending, the last
// five pending are dropped.
void SkillEffects::capPending()
{
    if (active.size() + pending.size() > kMaxEffects)
        pending.resize(active.size() >= kMaxEffects ? 0 : kMaxEffects - active.size());
}

// Searches pending as well, so an id works as soon as the effect is added. The pointer is good
// only until the lists change; keep the id across ticks and expect null once the effect has died
// or been dropped by the cap.
const SkillEffect* SkillEffects::find(std::int32_t id) const
{
    for (const SkillEffect& e : active)
        if (e.id == id)
            return &e;
    for (const SkillEffect& e : pending)
        if (e.id == id)
            return &e;
    return nullptr;
}

std::optional<Vec3> SkillEffects::effectPosition(std::int32_t id) const
{
    const SkillEffect* e = find(id);
    if (e == nullptr)
        return std::nullopt;
    // Must match the movement rule in tick: a flare bolt travels by its anchor, so its position
    // would not follow the flight.
    return e->kind == SkillEffectKind::Shot && e->arrowKind == ArrowKind::FlareBolt ? e->anchor : e->position;
}

// Returns copies, so the result stays usable after the effect is gone.
std::optional<EffectFrame> SkillEffects::effectFrame(std::int32_t id) const
{
    const SkillEffect* e = find(id);
    if (e == nullptr)
        return std::nullopt;
    return EffectFrame{e->position, e->anchor, e->savedAngles};
}

// May return null, for instance without a library. addEffect accepts that, and tick skips the
// animation.
Model* SkillEffects::loadSkillModel(const char* path) const
{
    return modelLibrary != nullptr ? modelLibrary->load(path, "Skill/") : nullptr;
}

// The given z angle is replaced by a random heading. The order of the draws matters to anyone
// relying on a seeded sequence: stone takes one extra draw to pick its model, and a lifted shard
// takes none for its sideways speed.
void SkillEffects::spawnShard(const Vec3& position, const Vec3& angles, const Vec3& lightColour, std::int32_t subtype,
                              std::mt19937& engine, bool ice)
{
    const char* path = "Skill/Ice02.bmd";
    if (!ice)
        path = (draw(engine) & 1U) != 0 ? "Skill/Stone02.bmd" : "Skill/Stone01.bmd";
    SkillEffect& e = addEffect(SkillEffectKind::Shard, loadSkillModel(path), position, angles, lightColour, subtype);
    // Life is 32 to 47 steps and scale 0.8 to 1.1.
    e.life = 32 + drawMasked(engine, 15);
    e.scale = static_cast<float>(8 + drawMasked(engine, 3)) * 0.1f;
    e.angles.z = static_cast<float>(drawBelow(engine, 360));
    // A lifted shard starts with no sideways speed; the others get 6.4 to 31.9.
    const float speed = subtype == ShardLifted ? 0.0f : static_cast<float>(64 + drawMasked(engine, 255)) * 0.1f;
    e.velocity = rotate(rotationFromAngles(e.angles), Vec3{0.0f, speed, 0.0f});
    e.ice = ice;
    e.verticalSpeed = static_cast<float>(8 + drawMasked(engine, 15));
    if (ice)
    {
        e.brightMesh = 0;
        e.brightness = 0.3f;
        // The ice shard is raised after addEffect has copied the start position, so
        // previousPosition is set again; otherwise its first step would appear to begin 50 units
        // lower.
        e.position.z += 50.0f;
        e.previousPosition = e.position;
    }
}

// Without a random engine nothing is spawned, as the shard's values are drawn from it.
void SkillEffects::spawnShard(const Vec3& position, const Vec3& angles, const Vec3& lightColour, std::int32_t subtype,
                              const SkillEffectWorld& world, bool ice)
{
    if (world.rng == nullptr)
        return;
    spawnShard(position, angles, lightColour, subtype, *world.rng, ice);
}

void spawnShards(SkillEffects& effects, const Vec3& position, const Vec3& angles, const Vec3& lightColour,
                 std::mt19937& engine)
{
    effects.spawnShard(position, angles, lightColour, ShardBouncing, engine, false);
}

// Same ranges as spawnShard, but the caller chooses the model, the subtype is fixed at 0 and
// noTrail is set.
void SkillEffects::spawnModelShard(const char* path, const Vec3& position, const Vec3& angles, const Vec3& lightColour,
                                   std::mt19937& engine)
{
    SkillEffect& e = addEffect(SkillEffectKind::Shard, loadSkillModel(path), position, angles, lightColour, 0);
    e.life = 32 + drawMasked(engine, 15);
    e.scale = static_cast<float>(8 + drawMasked(engine, 3)) * 0.1f;
    e.angles.z = static_cast<float>(drawBelow(engine, 360));
    const float speed = static_cast<float>(64 + drawMasked(engine, 255)) * 0.1f;
    e.velocity = rotate(rotationFromAngles(e.angles), Vec3{0.0f, speed, 0.0f});
    e.noTrail = true;
    e.verticalSpeed = static_cast<float>(8 + drawMasked(engine, 15));
}

// Turns one character entry into stains or shards. The stains go straight to their own list, while
// shards go through pending and count towards the effect cap.
void SkillEffects::spawnDebris(const CharacterEffectEntry& entry, SkillEffectWorld& world)
{
    if (world.rng == nullptr)
        return;
    std::mt19937& engine = *world.rng;
    const Vec3 angles{0.0f, 0.0f, entry.heading};
    const Vec3 p = entry.position;
    switch (entry.kind)
    {
    case DebrisKind::Blood:
        // Each entry asks for two stains. When the list is full, the first request only frees a
        // place and the second fills it, so one new stain appears.
        for (const Vec3& point : {entry.firstPoint, entry.secondPoint})
        {
            SkillEffectPieceRequest request;
            request.position = point;
            request.rotation = static_cast<float>(drawBelow(engine, 360));
            request.colour = entry.colour;
            request.size = static_cast<float>(8 + drawMasked(engine, 3)) * 0.1f;
            addStain(request, engine);
        }
        break;
    case DebrisKind::Bones:
        spawnModelShard("Skill/Bone01.bmd", Vec3{p.x, p.y, p.z + 150.0f}, angles, entry.colour, engine);
        for (int i = 0; i < 10; ++i)
            spawnModelShard("Skill/Bone02.bmd", Vec3{p.x, p.y, p.z + 100.0f}, angles, entry.colour, engine);
        break;
    case DebrisKind::Stones:
        for (int i = 0; i < 16; ++i)
        {
            // Stones are scattered from -64 to +63 in x and y and 0 to 179 upwards, with the two
            // models alternating, eight of each.
            const float x = p.x + static_cast<float>(drawMasked(engine, 127) - 64);
            const float y = p.y + static_cast<float>(drawMasked(engine, 127) - 64);
            const float z = p.z + static_cast<float>(drawBelow(engine, 180));
            spawnModelShard(i % 2 == 0 ? "Skill/BigStone01.bmd" : "Skill/BigStone02.bmd", Vec3{x, y, z}, angles,
                            entry.colour, engine);
        }
        break;
    case DebrisKind::Ice:
        for (int i = 0; i < 10; ++i)
            spawnShard(p, angles, entry.colour, ShardBouncing, engine, true);
        break;
    }
}

// Stains live outside the effect lists and have their own cap. Among equally short-lived stains
// the earliest in the list is the one removed.
void SkillEffects::addStain(const SkillEffectPieceRequest& request, std::mt19937& engine)
{
    if (stains.size() >= kMaxStains)
    {
        // At the cap a request only frees the shortest-lived stain; the next request takes the place.
        const auto shortest = std::min_element(
            stains.begin(), stains.end(), [](const GroundStain& a, const GroundStain& b) { return a.life < b.life; });
        stains.erase(shortest);
        return;
    }
    GroundStain& stain = stains.emplace_back();
    stain.position = request.position;
    stain.rotation = request.rotation;
    stain.colour = request.colour;
    stain.size = request.size;
    stain.previousSize = request.size;
    stain.alpha = 1.0f;
    stain.previousAlpha = 1.0f;
    // At 50 to 81 steps, a new stain stays fully opaque until its life falls below 50.
    stain.life = 50 + drawMasked(engine, 31);
}

// Ages, grows and fades the stains. The requested colour lasts only until the first pass, which
// sets the fixed dark red.
void SkillEffects::tickStains()
{
    for (GroundStain& stain : stains)
    {
        --stain.life;
        stain.previousSize = stain.size;
        stain.previousAlpha = stain.alpha;
        stain.colour = Vec3{0.1f, 0.0f, 0.0f};
        stain.size += 0.004f;
        // The fade runs over the last 49 steps: life 49 gives alpha 0.98 and life 1 gives 0.02, so
        // the stain is almost invisible when it is removed at 0.
        if (stain.life < 50)
            stain.alpha = static_cast<float>(stain.life) * 0.02f;
    }
    std::erase_if(stains, [](const GroundStain& s) { return s.life <= 0; });
}

// Tells whether a ground crack must be left out at this point. Without a world, or with no cell
// data for the point, the answer is no.
bool crackBlocked(const World* world, Vec3 point)
{
    if (world == nullptr)
        return false;
    // A cell is 100 units wide in a grid of 256 by 256 stored row by row. The point (1234, 5678)
    // is column 12, row 56, index 56 * 256 + 12 = 14348. The mask wraps coordinates outside the
    // grid, so x = -150 becomes column 255.
    const auto column = static_cast<std::uint32_t>(static_cast<std::int32_t>(point.x * 0.01f)) & 0xFFU;
    const auto row = static_cast<std::uint32_t>(static_cast<std::int32_t>(point.y * 0.01f)) & 0xFFU;
    const std::size_t index = row * 256U + column;
    const auto& cells = world->attributes.cells;
    if (index >= cells.size())
        return false;
    constexpr std::uint8_t kBlocked = 0x04 | 0x08 | 0x10;
    // All three bits must be set together; a cell with just one or two of them does not block.
    return (cells[index] & kBlocked) == kBlocked;
}

// Returns true when at least one target was found, even if no areaHit callable is there to receive
// it. An effect without sendsHits leaves before the search, so it never reports.
bool SkillEffects::reportAreaHit(const SkillEffect& effect, Vec3 point, float radius, const SkillEffectWorld& world)
{
    if (!effect.sendsHits || !world.inRadius)
        return false;
    const std::vector<std::uint16_t> targets = world.inRadius(point, radius, effect.extraTargetKey);
    if (targets.empty())
        return false;
    if (world.areaHit)
        world.areaHit(effect.skill, point, effect.hitSerial, targets);
    return true;
}

// The number selects the model file, is stored as the subtype that stepEarthQuake switches on, and
// sets the brightness mesh and life. Only the file name clamps a negative number to 0; the subtype
// keeps it.
SkillEffect& SkillEffects::spawnEarthQuakePiece(std::int32_t number, Vec3 position, Vec3 angles, float scale,
                                                Vec3 lightColour)
{
    const std::string path = numberedModelPath("Skill/EarthQuake", static_cast<unsigned>(std::max(number, 0)));
    Model* model = modelLibrary != nullptr ? modelLibrary->load(path, "Skill/") : nullptr;
    SkillEffect& e = addEffect(SkillEffectKind::GroundCrack, model, position, angles, lightColour, number);
    e.scale = scale;
    e.brightMesh = number == 3 || number == 6 ? -1 : 0;
    // These lives tie in with the thresholds in stepEarthQuake. Piece 2 gets 20 because its
    // brightness there is computed from 20 - life, so a different life would shift its fade-in.
    e.life = number == 2 ? 20 : (number == 5 || number == 7 || number == 8) ? 40 : 35;
    return e;
}

// Picks a spot 0 to 149 units away in a random direction. As the distance itself is drawn evenly,
// shards fall more densely near the centre.
void SkillEffects::scatterShard(const SkillEffect& effect, const SkillEffectWorld& world)
{
    if (world.rng == nullptr)
        return;
    std::mt19937& engine = *world.rng;
    const float distance = static_cast<float>(drawBelow(engine, 150));
    const float heading = static_cast<float>(drawBelow(engine, 360));
    const Vec3 at = effect.position + rotate(rotationFromAngles(Vec3{0.0f, 0.0f, heading}), Vec3{0.0f, distance, 0.0f});
    spawnShard(at, effect.angles, effect.lightColour, ShardBouncing, engine, false);
}

// Lays two pieces on the same spot at the same scale; both live 35 steps but follow different
// brightness curves.
void SkillEffects::spawnItemEventEffect(Vec3 position)
{
    spawnEarthQuakePiece(6, position, Vec3{}, 0.55f, Vec3{});
    spawnEarthQuakePiece(4, position, Vec3{}, 0.55f, Vec3{});
}

// Drives brightness and sinking from the remaining life. Subtypes 2, 5 and 8 leave the switch with
// break and go on to the scrolling texture and red light; the others return before that.
void SkillEffects::stepEarthQuake(SkillEffect& effect, const SkillEffectWorld& world, float flicker)
{
    std::mt19937& engine = engineOf(world);
    const auto c = static_cast<float>(effect.life);
    const std::int32_t life = effect.life;
    switch (effect.subtype)
    {
    case 1:
        effect.brightness = c / 30.0f;
        // Shakes the camera by -0.4 to 0.3 on every third step while life is at least 16. For a
        // piece starting at 35 that means lives 33, 30, 27, 24, 21 and 18.
        if (life < 10)
            effect.position.z -= 0.5f;
        else if (life >= 16 && life % 3 == 0 && world.shake != nullptr)
            world.shake->current = static_cast<float>(drawMasked(engine, 7) - 4) * 0.1f;
        return;
    case 4:
    case 7:
        effect.brightness = c / 30.0f;
        if (life < 10)
            effect.position.z -= 0.5f;
        return;
    case 3:
    case 6:
        effect.brightness = 0.01f * c;
        if (life < 13)
            effect.position.z -= 0.5f;
        return;
    case 2:
        // Fades in and out: brightness is 0 at life 20, 1.0 at life 10 and 0.9 at life 9.
        effect.brightness = 0.1f * (life < 10 ? c : 20.0f - c);
        if (life < 5)
            effect.position.z -= 0.5f;
        else if (life < 10 && drawBelow(engine, 10) == 0)
            scatterShard(effect, world);
        break;
    case 5:
    case 8:
        effect.brightness = 0.1f * (life < 30 ? c : 40.0f - c);
        if (life < 15)
            effect.position.z -= 0.5f;
        if (effect.subtype == 5 && life >= 5 && life <= 29 && drawBelow(engine, 15) == 0)
            scatterShard(effect, world);
        break;
    default:
        return;
    }
    // Moves from -0.2 at life 20 towards 0 as the piece runs out.
    effect.scrollU = -0.01f * c;
    if (world.world != nullptr)
        world.world->addLight(effect.position, Vec3{flicker, 0.0f, 0.0f}, 1);
}

// A timeline keyed on remaining life: tails at 13, impact at 3, spreading cracks and the hit at 2,
// and the swing on other steps. Life 13 also goes on to the swing, while 3 and 2 return before it.
// Changing how life counts down would skip or repeat these events.
void SkillEffects::stepThrownWeapon(SkillEffect& effect, const SkillEffectWorld& world)
{
    std::mt19937& engine = engineOf(world);
    const std::int32_t life = effect.life;
    // Follows the character's current facing when there is one to ask; otherwise uses the saved
    // angle turned by half a circle.
    const float heading =
        effect.hasCharacter && world.facing ? world.facing(effect.characterKey) : effect.savedAngles.z - 180.0f;
    const Matrix3x4 turn = rotationFromAngles(Vec3{0.0f, 0.0f, heading});
    const auto ground = [&world](float x, float y)
    { return world.world != nullptr ? world.world->heightAt(x, y) : 0.0f; };
    const auto play = [&world](const char* path)
    {
        if (world.sounds != nullptr)
            world.sounds->emplace_back(path);
    };

    if (life == 13)
    {
        const Vec3 base = effect.position + rotate(turn, Vec3{-25.0f, -40.0f, 0.0f});
        Model* tail = loadSkillModel("Skill/Tail.bmd");
        const Vec3 grey{0.5f, 0.5f, 0.5f};
        for (int i = 0; i < 4; ++i)
            addEffect(SkillEffectKind::FallingTail, tail, Vec3{base.x, base.y, base.z - 50.0f * static_cast<float>(i)},
                      Vec3{0, 0, 45}, grey, 0);
        const float x2 = base.x + 20.0f + static_cast<float>(drawBelow(engine, 30));
        const float z2 = base.z - 250.0f + static_cast<float>(drawBelow(engine, 500));
        for (int j = 0; j < 4; ++j)
            addEffect(SkillEffectKind::FallingTail, tail, Vec3{x2, base.y, z2 - 30.0f * static_cast<float>(j)},
                      Vec3{0, 0, 45}, grey, 0);
        // Sets up all eight tails after they are added, which avoids holding references while
        // pending grows. The life == 0 test picks pieces not yet set up, so tails queued earlier
        // with life 6 are left alone.
        for (SkillEffect& e : pending)
            if (e.kind == SkillEffectKind::FallingTail && e.life == 0)
            {
                e.brightMesh = -2;
                e.life = 6;
                e.scale = 1.0f;
                e.verticalSpeed = 80.0f;
            }
        play("Sound/sHellFire.wav");
    }
    else if (life == 3)
    {
        const Vec3 p = effect.position + rotate(turn, Vec3{-25.0f, -80.0f, 0.0f});
        const float g = ground(p.x, p.y) + 25.0f;
        // Until now the anchor was the centre of the swing. It becomes the impact point here,
        // which the next step needs for its cracks and hit; the swing no longer runs by then.
        effect.anchor = Vec3{p.x, p.y, g};
        const Vec3 white{1.0f, 1.0f, 1.0f};
        if (world.particles != nullptr)
            world.particles->spawn(ParticleType::Explosion, Vec3{p.x, p.y, g}, Vec3{}, white, 0, 0.5f, world.clockMs,
                                   engine, Vec3{});
        play("Sound/eExplosion.wav");
        for (int i = 0; i < 8; ++i)
        {
            const float qx = p.x - 10.0f + static_cast<float>(drawBelow(engine, 20));
            const float qy = p.y - 10.0f + static_cast<float>(drawBelow(engine, 20));
            const Vec3 q{qx, qy, g};
            const float ax = effect.angles.x - 60.0f + static_cast<float>(drawBelow(engine, 60));
            const float az = effect.angles.z + 90.0f + static_cast<float>(drawBelow(engine, 30));
            const Vec3 a{ax, effect.angles.y, az};
            if (world.joints != nullptr)
                world.joints->spawn(JointKind::Spark, SparkPlain, q, a, JointLink{}, q, 10.0f, engine);
            if (i == 0 && world.particles != nullptr)
                world.particles->spawn(ParticleType::Spark, q, a, white, 0, 1.0f, world.clockMs, engine, Vec3{});
        }
        SkillEffect& flash = addEffect(SkillEffectKind::Flashing, loadSkillModel("Skill/Flashing.bmd"),
                                       Vec3{p.x, p.y, g - 15.0f}, Vec3{}, white, 0);
        flash.brightMesh = 0;
        flash.brightness = 1.5f;
        flash.scale = 0.5f;
        flash.life = 15;
        const Vec3 light = effect.lightColour;
        // g is 25 above the ground, so these pieces lie 2 below it, while the flash above sits 10
        // over it.
        for (const std::int32_t n : {3, 1, 2})
            spawnEarthQuakePiece(n, Vec3{p.x, p.y, g - 27.0f}, Vec3{}, 1.5f, light);
        // Five spots 72 degrees apart, with the subtype as a starting angle in degrees, each 100
        // to 249 units from the impact. Blocked spots are skipped, and pieces 4 and 5 share place,
        // turn and scale so that they overlap.
        for (const int k : {0, 72, 144, 216, 288})
        {
            const float reach = 100.0f + static_cast<float>(drawBelow(engine, 150));
            const Vec3 c = p + rotate(rotationFromAngles(Vec3{0.0f, 0.0f, static_cast<float>(effect.subtype + k)}),
                                      Vec3{0.0f, reach, 0.0f});
            if (crackBlocked(world.world, c))
                continue;
            const Vec3 at{c.x, c.y, ground(c.x, c.y) + 3.0f};
            const float turnZ = 30.0f + static_cast<float>(drawBelow(engine, 30));
            const float scale = static_cast<float>(40 + drawBelow(engine, 50)) * 0.01f;
            spawnEarthQuakePiece(4, at, Vec3{0.0f, 0.0f, turnZ}, scale, light);
            spawnEarthQuakePiece(5, at, Vec3{0.0f, 0.0f, turnZ}, scale, light);
        }
        return;
    }
    else if (life == 2)
    {
        // Five branches start at the impact point and grow by four segments each, so up to 40
        // pieces are queued and the effect cap may cut the last ones.
        std::array<Vec3, 5> points;
        points.fill(effect.anchor);
        std::array<float, 5> turned{};
        for (int w = 0; w < 4; ++w)
        {
            const float reach = 85.0f + static_cast<float>(drawBelow(engine, 15));
            // The branch bends one way, back, then the first way again, and the fourth bend is
            // random. This gives a zigzag instead of a curl.
            const std::int32_t side = w < 3 ? w : drawMasked(engine, 1);
            for (std::size_t i = 0; i < points.size(); ++i)
            {
                const float change = 50.0f + static_cast<float>(drawBelow(engine, 30));
                // The bend adds up across segments. A first change of +60 and a second of -55
                // leave 5, so the second segment points roughly along the branch's base direction,
                // which is 62 to 71 degrees times its index.
                turned[i] += side % 2 != 0 ? -change : change;
                const float d =
                    static_cast<float>((62 + drawBelow(engine, 10)) * static_cast<std::int32_t>(i)) + turned[i];
                points[i] = points[i] + rotate(rotationFromAngles(Vec3{0.0f, 0.0f, d}), Vec3{0.0f, reach, 0.0f});
                // The point has already moved on, so a blocked segment leaves a gap and the branch
                // continues from beyond it.
                if (crackBlocked(world.world, points[i]))
                    continue;
                points[i].z = ground(points[i].x, points[i].y) + 3.0f;
                spawnEarthQuakePiece(7, points[i], Vec3{0.0f, 0.0f, d + 270.0f}, 1.0f, effect.lightColour);
                spawnEarthQuakePiece(8, points[i], Vec3{0.0f, 0.0f, d + 270.0f}, 1.0f, effect.lightColour);
            }
        }
        // Ends the weapon in this tick, so the cracks and the hit happen once and no swing step
        // follows at life 1.
        effect.life = 0;
        reportAreaHit(effect, effect.anchor, 300.0f, world);
        return;
    }

    // The swing around the anchor.
    float c = static_cast<float>(life);
    float d = 15.0f;
    // For lives 10 to 15 the sideways offset is held: sin(7.5 * 18 = 135 degrees) * 260 is about
    // 184. Outside this range it follows the life, for example sin(60 degrees) * 260, about 225,
    // at life 16.
    if (life >= 10 && life <= 15)
    {
        // Flips the vertical offset once on entering the held phase; running this on each step of
        // the range would make the weapon jump up and down.
        if (life == 15)
            effect.verticalSpeed = -effect.verticalSpeed;
        c = 12.5f;
        d = 18.0f;
    }
    effect.angles.x += 80.0f;
    effect.velocity.y = std::sin((20.0f - c) * d * std::numbers::pi_v<float> / 180.0f) * 260.0f;
    // The exact float comparison works because whole-number lives can never equal 12.5; only the
    // held phase sets it. The height offset falls by 8 per step there and rises by 8 otherwise.
    effect.verticalSpeed += c == 12.5f ? -8.0f : 8.0f;
    // Position is rebuilt from the anchor on each swing step, so velocity and verticalSpeed act as
    // offsets here, not as speeds. That is why tick must not add velocity for this kind.
    effect.position = effect.anchor + rotate(rotationFromAngles(effect.savedAngles), effect.velocity) +
                      Vec3{0.0f, 0.0f, effect.verticalSpeed + 200.0f};
}

} // namespace zq
