// The map creatures' spawns, flocking, steps and drawing: crows, dark flyers, chain spirits and glowing bugs.
#include "effects/MapCreatures.hpp"

#include "effects/CastleGateEffect.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Texture.hpp"
#include "graphics/TextureCache.hpp"
#include "world/AmbientCreatures.hpp"
#include "world/RandomDraw.hpp"
#include "world/World.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Keeps a fixed set of creature slots alive around the hero and draws them. setWorld must come
// first, as it sets the map number that decides whether tick runs flyingStep, crawlingStep or
// neither. Each step refills empty slots, saves the previous state, moves the creatures and frees
// slots that stray too far. Some spawns also add a beam to the shared list, tied to the slot by a
// number that slotPosition resolves. animate advances the model animations apart from the ticks,
// and draw blends the previous and current state without changing either.
constexpr float kLeaveDistance = 1500.0f;
constexpr float kFlyerLeaveDistance = 4000.0f;
constexpr std::string_view kCrowCall = "Sound/eCrow.wav";

// Height is left out on purpose of the rules built on it: a flyer starts 600 below the hero and
// would otherwise use up part of its range.
float horizontalDistance(Vec3 a, Vec3 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

/// Turns a creature towards the mean direction of its close neighbours in the group.
void steerWithFlock(MapCreature& self, std::span<const MapCreature> group)
{
    float sumX = 0.0f;
    float sumY = 0.0f;
    int count = 0;
    for (const MapCreature& other : group)
    {
        if (&other == &self || !other.active)
        {
            continue;
        }
        const float distance = horizontalDistance(self.position, other.position);
        if (distance >= 400.0f)
        {
            continue;
        }
        float vx = 0.0f;
        float vy = 0.0f;
        if (distance >= 80.0f)
        {
            // Two pulls are added: the way the neighbour is going, and the way from here to the
            // point it looks at. With self at x 0 and a neighbour at 100 looking at 175, this
            // gives 75 + 175 = 250. Closer than 80, the other branch points straight away from the
            // neighbour instead.
            vx = (other.look[0] - other.position.x) + (other.look[0] - self.position.x);
            vy = (other.look[1] - other.position.y) + (other.look[1] - self.position.y);
        }
        else
        {
            vx = self.position.x - other.position.x;
            vy = self.position.y - other.position.y;
        }
        const float length = std::hypot(vx, vy);
        // Two creatures on the same spot give a zero vector, which cannot be scaled to length 1;
        // it is still counted but adds nothing.
        if (length > 0.0f)
        {
            sumX += vx / length;
            sumY += vy / length;
        }
        ++count;
    }
    if (count > 0)
    {
        const float n = static_cast<float>(count);
        const std::int32_t target =
            headingDegrees(self.position.x, self.position.y, self.position.x + sumX / n, self.position.y + sumY / n);
        // Steering works in whole degrees, so the fractions of the heading and of the turn rate
        // are cut off. Without neighbours the heading is left as it is.
        self.heading = static_cast<float>(turnTowardsDegrees(static_cast<std::int32_t>(self.heading), target,
                                                             static_cast<std::int32_t>(self.turnRate)));
    }
}

void fadeAlpha(MapCreature& c)
{
    if (c.linearFade)
    {
        if (c.alpha < c.targetAlpha)
        {
            // A full fade takes 20 steps of 0.05. min and max stop exactly at the target, so the
            // value does not swing around it.
            c.alpha = std::min(c.alpha + 0.05f, c.targetAlpha);
        }
        else if (c.alpha > c.targetAlpha)
        {
            c.alpha = std::max(c.alpha - 0.05f, c.targetAlpha);
        }
        c.alpha = std::clamp(c.alpha, 0.0f, 1.0f);
    }
    else
    {
        // Closes a tenth of the remaining gap each tick: from 0 towards 1 it goes 0.1, 0.19,
        // 0.271, fast at first and then ever slower.
        c.alpha += (c.targetAlpha - c.alpha) * 0.1f;
    }
}

/// The clock's whole milliseconds, signed remainder by 8192, without converting huge values to an integer.
float clockPhase(float timeMs)
{
    return std::fmod(std::trunc(timeMs), 8192.0f);
}

} // namespace

MapCreatures::MapCreatures(ModelLibrary& models, TextureCache& textures)
    : glow(textures.get("Effect/flare01.jpg", true)), mModels(&models)
{
}

MapCreatures::MapCreatures(const Texture* glowTexture) : glow(glowTexture) {}

// Empties all slots and loads only the model that the new map needs. Models are kept when the map
// changes, and the null checks avoid loading them twice. Beams of the former creatures are not
// touched here; they depend on the owner lookup to end.
void MapCreatures::setWorld(const World& world)
{
    mapNumber = world.mapNumber;
    flying.fill(MapCreature{});
    crawling.fill(MapCreature{});
    eventActive = false;
    // Without a model library the slots are still reset, but nothing is loaded.
    if (mModels == nullptr)
    {
        return;
    }
    if (mapNumber == 8 && bugModel == nullptr)
    {
        bugModel = mModels->load("Object9/Bug02.bmd", "Object9/");
    }
    else if (isCastleMap(mapNumber) && crowModel == nullptr)
    {
        crowModel = mModels->load("Object12/Crow01.bmd", "Object12/");
    }
    else if (mapNumber == 10 && flyerModel == nullptr)
    {
        flyerModel = mModels->load("Monster/Monster32.bmd", "Monster/");
    }
}

// Clears the flying slots whichever way the event switches. While it is active, flyingStep leaves
// empty slots empty; once it ends, the next tick fills them again. The creatures vanish without a
// fade because drawing skips inactive ones.
void MapCreatures::setEventActive(bool active)
{
    eventActive = active;
    for (MapCreature& c : flying)
    {
        c.active = false;
    }
}

std::uint8_t MapCreatures::cellAt(std::span<const std::uint8_t> attributes, std::int32_t x, std::int32_t y)
{
    if (x < 0 || x > 255 || y < 0 || y > 255)
    {
        return kOffGridCell;
    }
    // The grid is stored row by row with 256 cells each: x 3, y 2 is index 515. The length check
    // covers a span that is shorter than the full grid, such as an empty one.
    const auto index = static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x);
    return index < attributes.size() ? attributes[index] : kOffGridCell;
}

std::uint8_t MapCreatures::cellUnder(std::span<const std::uint8_t> attributes, float x, float y)
{
    // A cell is 100 world units wide, so x 250 lies in column 2. The range is tested before the
    // conversion because turning an out-of-range float into an integer is undefined.
    const float cx = x / 100.0f;
    const float cy = y / 100.0f;
    // Cells are truncated towards zero; anything not strictly inside -1..256 (NaN too) is off the grid.
    if (!(cx > -1.0f && cx < 256.0f && cy > -1.0f && cy < 256.0f))
    {
        return kOffGridCell;
    }
    return cellAt(attributes, static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy));
}

// Null stands for both a kind without a model and a model that has not been loaded. playAction,
// animate and drawCreature all take it as a reason to do nothing.
const Model* MapCreatures::modelOf(MapCreatureKind kind) const
{
    switch (kind)
    {
    case MapCreatureKind::Crow:
        return crowModel;
    case MapCreatureKind::Flyer:
        return flyerModel;
    case MapCreatureKind::Bug:
        return bugModel;
    case MapCreatureKind::Spirit: // drawn as flares alone
        break;
    }
    return nullptr;
}

// Starting an action that already runs is ignored. crawlingStep relies on this, since it asks for
// action 0 every tick and would otherwise restart the animation each time.
void MapCreatures::playAction(MapCreature& creature, std::int32_t action) const
{
    const Model* model = modelOf(creature.kind);
    if (model == nullptr || action < 0 || static_cast<std::size_t>(action) >= model->skeleton.actionCount() ||
        action == creature.action)
    {
        return;
    }
    creature.action = action;
    creature.animation.play(model->skeleton, action, false);
}

void MapCreatures::tick(const World& world, const MapEffectsTick& input, MapBeamList& beams, std::mt19937& engine,
                        std::vector<std::string_view>& sounds)
{
    // The stored map number decides, not the world passed in, so setWorld has to have been called
    // for the same world.
    if (mapNumber >= 10 && mapNumber <= 16)
    {
        flyingStep(world, input, beams, engine, sounds);
    }
    else if (mapNumber == 8)
    {
        crawlingStep(world, input, beams, engine);
    }
}

// Resets the slot completely and picks the kind by map and slot: on map 10 slots 0 to 2 become
// flyers and the others spirits, on the other flying maps all are crows. The caller must pass a
// slot that is free to be overwritten.
void MapCreatures::spawnFlying(std::size_t slot, const World& world, const MapEffectsTick& input, MapBeamList& beams,
                               std::mt19937& engine)
{
    MapCreature& c = flying[slot];
    c = MapCreature{};
    c.active = true;
    const Vec3 hero = input.heroPosition;
    if (mapNumber == 10 && slot <= 2)
    {
        c.kind = MapCreatureKind::Flyer;
        c.alpha = 1.0f;
        c.previousAlpha = 1.0f;
        c.scale = 0.05f * static_cast<float>(6 + randomBelow(engine, 3));
        c.speed = 0.02f * static_cast<float>(10 + randomBelow(engine, 10));
        c.linearFade = false;
        c.action = 7;
        c.turnRate = 0.05f * static_cast<float>(10 + randomBelow(engine, 10));
        c.heading = static_cast<float>(randomBelow(engine, 360));
        // At most 2000 off on each axis, so about 2830 away at the corner, which is still inside
        // the 4000 at which a flyer is removed.
        c.position = {hero.x + static_cast<float>(randomBelow(engine, 4000) - 2000),
                      hero.y + static_cast<float>(randomBelow(engine, 4000) - 2000), hero.z - 600.0f};
        c.animation.reset(7);
        c.animationSpeed = 12.5f;
    }
    else if (mapNumber == 10)
    {
        c.kind = MapCreatureKind::Spirit;
        c.speed = 2.2f;
        // State 2 keeps a spirit out of the shared flock movement in flyingStep, so its own drift
        // is all that moves it.
        c.state = 2;
        c.timer = 9600;
        c.colourOffset = {1.0f, 1.0f, 1.0f};
        c.position = {hero.x + static_cast<float>(randomBelow(engine, 1024) - 512),
                      hero.y + static_cast<float>(randomBelow(engine, 1024) - 512), hero.z};
        // The slot number doubles as the chain's owner number. When no beam slot is free the
        // result is null and the spirit simply lives without a chain.
        addSpiritChain(beams, static_cast<int>(slot), c.position);
        c.heading = static_cast<float>(randomBelow(engine, 360));
        c.animation.reset(0);
        c.animationSpeed = 25.0f;
    }
    else
    {
        c.kind = MapCreatureKind::Crow;
        c.position.x = hero.x + static_cast<float>(randomBelow(engine, 1024) - 512);
        c.position.y = hero.y + static_cast<float>(randomBelow(engine, 1024) - 512);
        c.position.z =
            world.heightAt(c.position.x, c.position.y) + 150.0f + static_cast<float>(randomBelow(engine, 200));
        c.animation.reset(0);
        c.animationSpeed = 25.0f;
    }
    // Makes the first drawn frames start at the spawn point instead of sliding in from the default
    // position.
    c.previousPosition = c.position;
    c.previousHeading = c.heading;
}

void MapCreatures::flyingStep(const World& world, const MapEffectsTick& input, MapBeamList& beams, std::mt19937& engine,
                              std::vector<std::string_view>& sounds)
{
    const Vec3 hero = input.heroPosition;
    // The world's own grid: the scene's copy marks the hero's own cell as occupied.
    const std::uint8_t heroCell = cellUnder(world.attributes.cells, hero.x, hero.y);
    for (std::size_t slot = 0; slot < kFlyingSlots; ++slot)
    {
        MapCreature& c = flying[slot];
        if (!c.active)
        {
            if (eventActive)
            {
                continue;
            }
            spawnFlying(slot, world, input, beams, engine);
            if (c.kind == MapCreatureKind::Flyer)
            {
                // Ends the step for all later slots too, and the new flyer does not move yet. On a
                // fresh map 10 the first three ticks each add one flyer, and the spirits appear
                // together from the fourth.
                return; // one flyer a tick
            }
        }
        // These copies have to be taken before anything moves, since drawing blends from them to
        // the new values.
        c.previousPosition = c.position;
        c.previousAlpha = c.alpha;
        c.previousFlicker = c.flicker;
        c.previousHeading = c.heading;

        if (c.kind == MapCreatureKind::Crow)
        {
            // Crow states run 0 flying, 1 coming down, 2 on the ground, 3 taking off, then 0
            // again. The tests are separate ifs, so a crow may pass through several states in one
            // tick.
            if (c.state == 0)
            {
                const float distance = horizontalDistance(c.position, hero);
                // A landing can begin only in the first 2048 ms of each 8192 ms cycle and with the
                // hero between 200 and 400 away, so landings come in waves.
                if (clockPhase(input.timeMs) < 2048.0f && distance >= 200.0f && distance <= 400.0f)
                {
                    c.state = 1;
                }
                c.speed = 1.0f;
                c.position.z += static_cast<float>(randomBelow(engine, 16) - 8);
                // Between 200 and 600 the last climb stays in force. A crow coming out of state 3
                // therefore keeps rising by 20 a tick until it passes 600 and is sent down.
                if (c.position.z < 200.0f)
                {
                    c.climb = 10.0f;
                }
                else if (c.position.z > 600.0f)
                {
                    c.climb = -10.0f;
                }
            }
            if (c.state == 1)
            {
                c.climb = -20.0f;
                const float ground = world.heightAt(c.position.x, c.position.y);
                // Touchdown is noticed once the crow has sunk below the ground, so it is lifted
                // back onto the surface before it stops.
                if (ground > c.position.z)
                {
                    c.position.z = ground;
                    c.state = 2;
                    c.speed = 0.05f * static_cast<float>(6 + randomBelow(engine, 4));
                    playAction(c, 1);
                }
            }
            if (c.state == 2)
            {
                // A crow on the ground leaves when the hero's action number is above 12, or by a
                // chance of 1 in 256 each tick.
                if (input.heroAction > 12 || (engine() & 0xFFu) == 0)
                {
                    c.state = 3;
                    c.speed = 1.1f;
                    c.climb = 20.0f;
                    playAction(c, 0);
                }
            }
            if (c.state == 3)
            {
                // Speed also serves as the take-off timer: from 1.1 down to 1.0 at 0.005 a tick is
                // about 20 ticks, or some 400 units of climb.
                c.speed -= 0.005f;
                c.position.z += static_cast<float>(randomBelow(engine, 16) - 8);
                if (c.speed <= 1.0f)
                {
                    c.state = 0;
                }
            }
        }
        else if (c.kind == MapCreatureKind::Spirit)
        {
            // The heading is in degrees but the spirit's drift reads it as radians.
            c.position.x += std::sin(c.heading) * c.speed;
            c.position.y -= std::cos(c.heading) * c.speed;
            c.heading += waveNoise(input.tickCounter, static_cast<std::int32_t>(slot));
            // Besides the distance rule, a spirit ends by a chance of 1 in 5120 each tick. Its
            // slot is refilled on the next one unless an event is active.
            if (horizontalDistance(c.position, hero) >= kLeaveDistance || randomBelow(engine, 5120) == 0)
            {
                c.active = false;
            }
        }

        // Creatures in state 2 skip this whole block, including the distance rule, so a crow on
        // the ground is not removed however far the hero walks.
        if (c.state != 2)
        {
            steerWithFlock(c, flying);
            // The step goes 25 times the speed along the heading and climb straight up, as the
            // rotation is about the vertical axis only.
            const Vec3 step =
                rotate(rotationFromAngles(Vec3{0.0f, 0.0f, c.heading}), Vec3{25.0f * c.speed, 0.0f, c.climb});
            c.position = c.position + step;
            // Three steps ahead of the new position. The neighbours read this in steerWithFlock,
            // so it has to be set after the move.
            c.look = {c.position.x + 3.0f * step.x, c.position.y + 3.0f * step.y};
            const float distance = horizontalDistance(c.position, hero);
            if (c.kind == MapCreatureKind::Flyer)
            {
                c.active = c.active && distance < kFlyerLeaveDistance;
            }
            else if (distance >= kLeaveDistance || (engine() & 511u) == 0)
            {
                c.active = false;
            }
        }

        --c.timer;
        // The hero's cell has to be exactly 1, with no other bit set. The random draw comes last,
        // so it is made only for crows that meet the other conditions.
        if (c.kind == MapCreatureKind::Crow && horizontalDistance(c.position, hero) <= 600.0f && heroCell == 1 &&
            (engine() & 127u) == 0)
        {
            // The list holds views, not copies. That works because the name is a constant that
            // lives as long as the program.
            sounds.push_back(kCrowCall);
        }
        fadeAlpha(c);
        if (c.kind == MapCreatureKind::Crow)
        {
            c.flicker = 0.01f * static_cast<float>(128 + randomBelow(engine, 32));
        }
    }
}

void MapCreatures::crawlingStep(const World& world, const MapEffectsTick& input, MapBeamList& beams,
                                std::mt19937& engine)
{
    const Vec3 hero = input.heroPosition;
    for (std::size_t slot = 0; slot < kCrawlingSlots; ++slot)
    {
        MapCreature& c = crawling[slot];
        if (!c.active)
        {
            const float x = hero.x + static_cast<float>(randomBelow(engine, 1024) - 512);
            const float y = hero.y + static_cast<float>(randomBelow(engine, 1024) - 512);
            // The occupied bit is masked out, so a cell with nothing but that bit is accepted.
            // Each empty slot gets one try a tick, and a rejected place means waiting for the
            // next.
            if ((cellUnder(input.attributes, x, y) & ~kCellOccupied) != 0)
            {
                continue;
            }
            c = MapCreature{};
            c.active = true;
            c.kind = MapCreatureKind::Bug;
            c.scale = 0.1f * static_cast<float>(8 + randomBelow(engine, 4));
            c.position = {x, y, hero.z};
            c.previousPosition = c.position;
            c.turnRate = 9.0f;
            c.timer = 100;
            // Small bugs are quicker: scale 0.8 gives 3.125 and scale 1.1 about 2.27. The
            // animation speed is derived from it, so the legs keep pace with the movement.
            c.speed = 2.5f / c.scale;
            c.animationSpeed = c.speed * 0.5f * 25.0f;
            // Trail owners are numbered after the flying slots, so the two groups never share a
            // number. slotPosition undoes this offset.
            addCreatureTrail(beams, static_cast<int>(slot + kFlyingSlots), c.position);
        }
        c.previousPosition = c.position;
        c.previousHeading = c.heading;
        c.previousAlpha = c.alpha;
        playAction(c, 0);

        // A positive timer means walking; otherwise the bug rests, and neither the cell nor the
        // distance rule is applied to it.
        if (c.timer > 0)
        {
            steerWithFlock(c, crawling);
            const float length = static_cast<float>(6 + randomBelow(engine, 4)) * c.speed;
            const Vec3 step = rotate(rotationFromAngles(Vec3{0.0f, 0.0f, c.heading}), Vec3{length, 0.0f, 0.0f});
            c.position.x += step.x;
            c.position.y += step.y;
            // Puts the bug on the ground after the sideways move; this also replaces the hero's
            // height it was spawned with.
            c.position.z = world.heightAt(c.position.x, c.position.y);
            c.look = {c.position.x + 3.0f * step.x, c.position.y + 3.0f * step.y};
            const std::uint8_t cell = cellUnder(input.attributes, c.position.x, c.position.y);
            if ((cell & 0xF8u) != 0 || cell == 1)
            {
                // The bug turns round but is not moved back, so its next step has to carry it out.
                // If it does, stuck falls to 0 again; if it is still blocked, stuck reaches 2 and
                // the slot is freed.
                c.heading = std::fmod(c.heading + 180.0f, 360.0f);
                ++c.stuck;
            }
            else if (c.stuck > 0)
            {
                --c.stuck;
            }
            if (c.stuck > 1 || horizontalDistance(c.position, hero) >= kLeaveDistance)
            {
                c.active = false;
            }
        }
        --c.timer;
        // A resting bug gets a new walk by a chance of 1 in 64 each tick, lasting up to 127 ticks.
        // A draw of 0 leaves it at rest.
        if (c.timer < 1 && (engine() & 63u) == 0)
        {
            c.timer = randomBelow(engine, 128);
        }
        fadeAlpha(c);
    }
}

void MapCreatures::animate(float dt)
{
    auto advance = [this, dt](MapCreature& c)
    {
        const Model* model = modelOf(c.kind);
        if (c.active && model != nullptr)
        {
            c.animation.advance(model->skeleton, dt, c.animationSpeed);
        }
    };
    std::for_each(flying.begin(), flying.end(), advance);
    std::for_each(crawling.begin(), crawling.end(), advance);
}

// Gives flying slots the lower numbers and crawling slots those after them, matching the owner
// numbers set at spawn. None for an inactive slot is what ends a beam. A slot may be refilled on
// the very next tick, so a lookup made only after that would tie the old beam to the new creature.
std::optional<Vec3> MapCreatures::slotPosition(int index) const
{
    if (index >= 0 && index < static_cast<int>(kFlyingSlots))
    {
        const MapCreature& c = flying[static_cast<std::size_t>(index)];
        return c.active ? std::optional<Vec3>(c.position) : std::nullopt;
    }
    if (index >= static_cast<int>(kFlyingSlots) && index < static_cast<int>(kFlyingSlots + kCrawlingSlots))
    {
        const MapCreature& c = crawling[static_cast<std::size_t>(index) - kFlyingSlots];
        return c.active ? std::optional<Vec3>(c.position) : std::nullopt;
    }
    return std::nullopt;
}

void MapCreatures::draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float alpha, float blend,
                        float clockMs, bool smoothKeys, bool shadows, const VisibilityTest& visible,
                        std::vector<Matrix3x4>& bones, std::vector<Sprite>& sprites) const
{
    for (const MapCreature& c : flying)
    {
        drawCreature(renderer, body, world, c, alpha, blend, clockMs, smoothKeys, shadows, visible, bones, sprites);
    }
    for (const MapCreature& c : crawling)
    {
        drawCreature(renderer, body, world, c, alpha, blend, clockMs, smoothKeys, shadows, visible, bones, sprites);
    }
}

void MapCreatures::drawCreature(ModelRenderer& renderer, BodyRenderer& body, const World& world, const MapCreature& c,
                                float alpha, float blend, float clockMs, bool smoothKeys, bool shadows,
                                const VisibilityTest& visible, std::vector<Matrix3x4>& bones,
                                std::vector<Sprite>& sprites) const
{
    const Model* model = modelOf(c.kind);
    if (!c.active || model == nullptr)
    {
        return;
    }
    const float shownAlpha = c.previousAlpha + (c.alpha - c.previousAlpha) * alpha;
    const Vec3 position = lerp(c.previousPosition, c.position, alpha);
    // Tested before the pose is computed, so hidden creatures cost little. An empty visibility
    // test lets everything through.
    if (shownAlpha < 0.01f || (visible && !visible(position)))
    {
        return;
    }
    const float heading = lerpDegrees(c.previousHeading, c.heading, alpha);

    const Skeleton& skeleton = model->skeleton;
    // At least one matrix is kept, so a model without bones still has an entry for the palette.
    // The buffer belongs to the caller and is overwritten for each creature.
    bones.resize(std::max<std::size_t>(skeleton.boneCount(), 1));
    PoseOptions options;
    // Movement follows the rotated x axis. The extra 90 degrees bring a model that faces -y into
    // line with it.
    options.angles = {0.0f, 0.0f, heading + 90.0f};
    options.smooth = smoothKeys;
    skeleton.evaluate(c.animation.frameAt(skeleton, blend), options, bones);

    Vec3 colour = world.lightAt(position.x, position.y) + c.colourOffset;
    if (c.kind == MapCreatureKind::Flyer)
    {
        // On map 10 a flyer takes a fixed dark blue in place of the light at its position; on a
        // map without an entry the light colour stays.
        if (const auto fixed = objectLightColour(mapNumber, 31))
        {
            colour = *fixed;
        }
    }
    ModelDraw instance;
    instance.model = model;
    // The palette has to be added before the draw, which finds the bones through this base.
    instance.paletteBase = renderer.addBonePalette(bones);
    instance.scale = c.scale;
    instance.position = position;
    instance.colour = {colour.x, colour.y, colour.z};
    ModelDrawOptions pass;
    pass.flags = DrawTextured;
    pass.alpha = shownAlpha;
    body.draw(instance, pass, clockMs);

    if (c.kind == MapCreatureKind::Crow && skeleton.boneCount() >= 2 && bones.size() >= 2)
    {
        const float f = c.previousFlicker + (c.flicker - c.previousFlicker) * alpha;
        for (const float s : {-1.0f, 1.0f})
        {
            // Two small glows sit 5 units to either side of bone 1, scaled with the crow. The
            // flicker drives red, green follows at a fifth of it, and blue stays 0.
            sprites.push_back(textureSprite(glow,
                                            position + transformPoint(bones[1], Vec3{5.0f * s, 0.0f, 0.0f}) * c.scale,
                                            0.1f, Vec3{f, 0.2f * f, 0.0f}));
        }
    }

    if (shadows)
    {
        // Uses the same bones again, so they must not be overwritten between the body and the
        // shadow.
        body.drawLiftedShadow(instance, bones, world.heightAt(position.x, position.y));
    }
}

// Multiplies two slow waves of a into a value within -0.01 to 0.01. b shifts both phases, so slots
// drift differently in the same tick. Working in double avoids integer overflow in the products.
float waveNoise(std::int32_t a, std::int32_t b)
{
    const double da = a;
    const double db = b;
    return static_cast<float>(std::cos((da + 34571.0 + 41273.0 * db) * 0.0003) *
                              std::sin((da + 17732.0 + 5161.0 * db) * 0.0003) * 0.01);
}

// Returns a colour for just two pairs of map and object type. None tells the caller to keep the
// colour it already has.
std::optional<Vec3> objectLightColour(std::int32_t map, std::int32_t objectType)
{
    if (map == 10 && objectType == 31)
    {
        return Vec3{0.02f, 0.05f, 0.15f};
    }
    if (map == 9 && objectType == 18)
    {
        return Vec3{0.0f, 0.3f, 1.0f};
    }
    return std::nullopt;
}

} // namespace zq
