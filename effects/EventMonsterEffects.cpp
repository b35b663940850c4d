// The event sky's steps: the darkness, meteors with their wobble, the flying monsters' poses, sparks and draws.
#include "effects/EventMonsterEffects.hpp"

#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Texture.hpp"
#include "graphics/TextureCache.hpp"
#include "world/Particles.hpp"
#include "world/RandomDraw.hpp"
#include "world/World.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Runs two independent populations above a moving centre: flying monsters in a fixed set of slots
// that are reused, and meteors in a growing list. The mode gates only the darkness and new
// arrivals, so whatever is already in flight is stepped regardless of it. tick moves everything
// and records previous positions and trail points, animate advances the monsters' key frames by
// elapsed time, and draw blends between the last two ticks without changing either population.
constexpr float kFramesPerSecond = 12.5f;
constexpr std::int32_t kFlyAction = 7;
constexpr std::string_view kMeteorSound = "Sound/eMeteorite.wav";
constexpr std::string_view kMonsterSound = "Sound/mBullAttack1.wav";

} // namespace

EventMonsterEffects::EventMonsterEffects(ModelLibrary& models, TextureCache& textures)
    : model(models.load("Monster/Monster32.bmd", "Monster/")), shinyTexture(textures.get("Effect/Shiny02.jpg", true)),
      lightningTexture(textures.get("Effect/lightning2.jpg", true))
{
}

EventMonsterEffects::EventMonsterEffects(const Model* monsterModel, const Texture* shiny, const Texture* lightning)
    : model(monsterModel), shinyTexture(shiny), lightningTexture(lightning)
{
}

// Unlike setMode, this also drops the meteors. meteorSerial runs on, so later meteors do not
// repeat the earlier serials.
void EventMonsterEffects::clear()
{
    mode = 0;
    for (EventMonster& slot : slots)
    {
        slot.active = false;
    }
    meteors.clear();
}

// Setting the mode it already has still empties the slots.
void EventMonsterEffects::setMode(std::int32_t newMode)
{
    mode = newMode;
    for (EventMonster& slot : slots)
    {
        slot.active = false;
    }
}

// The three angles a, b and c combine into a vector of length 1, so the offset is 50 units long at
// every tick and only its direction wanders. Serials lie 5371 ticks apart on the same curve:
// serial 1 at tick 0 has the offset of serial 0 at tick 5371, so meteors alive together do not
// wobble in step.
Vec3 meteorWobble(std::int32_t serial, std::int32_t tickNumber)
{
    // 32-bit sums that wrap, as the serials and ticks grow without bound.
    const auto sum = [](std::int64_t a, std::int64_t b)
    { return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(a + b))); };
    // The product is taken unsigned because it may wrap, which would be undefined behaviour in
    // signed arithmetic.
    const std::int64_t k =
        static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(serial) * 5371u));
    const double a = sum(k + tickNumber, 55555) * 0.048;
    const double b = sum(k, tickNumber) * 0.0613;
    const double c = sum(k + tickNumber, 11111) * 0.1113;
    const auto x = static_cast<float>(std::cos(c) * std::sin(b) * std::sin(a) - std::sin(c) * std::cos(a));
    const auto y = static_cast<float>(std::sin(c) * std::sin(b) * std::sin(a) + std::cos(c) * std::cos(a));
    const auto z = static_cast<float>(std::cos(b) * std::sin(a));
    return Vec3{x, y, z} * 50.0f;
}

// Reads the model without a null check, so callers must have made one. The buffer keeps at least
// one matrix even for a skeleton without bones.
void EventMonsterEffects::poseSlot(const EventMonster& slot, float factor, bool smoothKeys,
                                   std::vector<Matrix3x4>& pose) const
{
    const Skeleton& skeleton = model->skeleton;
    pose.resize(std::max<std::size_t>(skeleton.boneCount(), 1));
    PoseOptions options;
    options.smooth = smoothKeys;
    skeleton.evaluate(slot.animation.frameAt(skeleton, factor), options, pose);
}

// Needs at least 12 bones for index 11 and otherwise falls back to the position itself. The
// position is a parameter because tick passes the stepped one and draw the blended one; the bone
// offset is scaled to match the drawn model.
Vec3 EventMonsterEffects::mouthPoint(const EventMonster& slot, Vec3 position, const std::vector<Matrix3x4>& pose) const
{
    if (model == nullptr || model->skeleton.boneCount() <= 11 || pose.size() <= 11)
    {
        return position;
    }
    return position + transformPoint(pose[11], Vec3{0.0f, -50.0f, 0.0f}) * slot.scale;
}

void EventMonsterEffects::tick(World& world, Vec3 centre, std::int32_t tickNumber, std::mt19937& engine,
                               Particles& particles, float clockMs, std::vector<std::string_view>& sounds)
{
    if (mode != 0)
    {
        if (randomBelow(engine, 40) == 0)
        {
            EventMeteor meteor;
            const float x = centre.x + static_cast<float>(randomBelow(engine, 600) - 200);
            const float y = centre.y + static_cast<float>(randomBelow(engine, 400) + 200);
            meteor.position = {x, y, centre.z + 300.0f};
            meteor.previousPosition = meteor.position;
            meteor.serial = meteorSerial++;
            meteors.push_back(meteor);
            sounds.push_back(kMeteorSound);
        }
        // Negative components take light away around the centre.
        world.addLight(centre, Vec3{-0.3f, -0.3f, -0.2f}, 16);
    }

    const Vec3 step = rotate(rotationFromAngles(Vec3{0.0f, 0.0f, -90.0f}), Vec3{40.0f, 0.0f, 0.0f});
    for (EventMonster& slot : slots)
    {
        if (!slot.active)
        {
            // The order of the tests matters for the random sequence: with the mode off or no
            // model, an empty slot draws no number. Otherwise each empty slot has one chance in
            // 300 per tick.
            if (mode == 0 || model == nullptr || randomBelow(engine, 300) != 0)
            {
                continue;
            }
            // Overwriting the whole slot clears what its last monster left behind. The new one is
            // not skipped but takes its first step below in this same tick.
            slot = EventMonster{};
            slot.active = true;
            slot.scale = static_cast<float>(6 + randomBelow(engine, 3)) * 0.1f;
            slot.life = 128 + static_cast<std::int32_t>(engine() & 127u);
            slot.phase = static_cast<float>(randomBelow(engine, 10)) * 0.1f;
            slot.glowing = mode == 3;
            const float x = centre.x + static_cast<float>(randomBelow(engine, 600) - 100);
            const float y = centre.y + static_cast<float>(randomBelow(engine, 400) + 200);
            slot.position = {x, y, centre.z + 300.0f};
            slot.previousPosition = slot.position;
            slot.animation.reset(kFlyAction);
        }
        slot.previousPosition = slot.position;
        slot.position = slot.position + step * slot.scale;
        // Height follows the ground and bobs between 300 and 400 above it, replacing the z of the
        // spawn point. At scale 0.6 the phase grows by 0.03 a tick, so one bob, a half turn of the
        // sine, takes about 105 ticks.
        slot.position.z =
            world.heightAt(slot.position.x, slot.position.y) + 400.0f - 100.0f * std::abs(std::sin(slot.phase));
        --slot.life;
        if (slot.life <= 0)
        {
            slot.active = false;
        }
        slot.phase += slot.scale * 0.05f;
        if ((engine() & 127u) == 0)
        {
            sounds.push_back(kMonsterSound);
        }
        if (slot.active && model != nullptr)
        {
            // The pose goes into the member buffer, which the next monster overwrites, so the
            // mouth point has to be taken straight away.
            poseSlot(slot, 1.0f, true, bones);
            particles.spawn(ParticleFire, mouthPoint(slot, slot.position, bones), Vec3{}, Vec3{1.0f, 1.0f, 1.0f}, 0,
                            1.0f, clockMs, engine, Vec3{});
        }
    }

    for (EventMeteor& meteor : meteors)
    {
        meteor.previousPosition = meteor.position;
        meteor.trailCount = 0;
        // Taken once per tick, so both half-steps share it. It is added to the sparks and trail
        // points but never to the meteor's position, which keeps a straight path.
        const Vec3 wobble = meteorWobble(meteor.serial, tickNumber);
        // Two half-steps of 12 units each: a life of 80 lasts 40 ticks and covers 960 units. At
        // most two rounds run, which is what the trail arrays hold.
        for (int half = 0; half < 2 && meteor.life > 0; ++half)
        {
            float brightness = static_cast<float>(7 + static_cast<int>(engine() & 3u)) * 0.1f;
            if (meteor.life < 5)
            {
                // The last four half-steps dim: life 4 takes off 0.2 and life 1 takes off 0.8,
                // where a draw of 0.7 would go below zero without the max.
                brightness = std::max(0.0f, brightness - static_cast<float>(5 - meteor.life) * 0.2f);
            }
            world.addLight(meteor.position, Vec3{brightness, 0.1f * brightness, 0.0f}, 2);
            const Vec3 q = meteor.position + wobble;
            particles.spawn(ParticleFire, q, Vec3{}, Vec3{1.0f, 1.0f, 1.0f}, 8, 0.75f, clockMs, engine, Vec3{});
            const auto index = static_cast<std::size_t>(meteor.trailCount);
            meteor.trail[index] = q;
            meteor.trailAngles[index] = static_cast<float>(randomBelow(engine, 360));
            meteor.position.y -= 12.0f;
            ++meteor.trailCount;
            --meteor.life;
        }
    }
    // A meteor that used up its life in this tick goes at once, so its last trail points are not
    // drawn.
    std::erase_if(meteors, [](const EventMeteor& m) { return m.life <= 0; });
}

void EventMonsterEffects::animate(float dt)
{
    if (model == nullptr)
    {
        return;
    }
    for (EventMonster& slot : slots)
    {
        if (slot.active)
        {
            slot.animation.advance(model->skeleton, dt, kFramesPerSecond);
        }
    }
}

void EventMonsterEffects::draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float t, float blend,
                               float clockMs, bool smoothKeys, bool shadows, const VisibilityTest& visible,
                               std::vector<Matrix3x4>& pose, std::vector<Sprite>& sprites)
{
    for (const EventMonster& slot : slots)
    {
        if (model == nullptr || !slot.active)
        {
            continue;
        }
        const Vec3 p = lerp(slot.previousPosition, slot.position, t);
        // An empty test function means that nothing is culled.
        if (visible && !visible(p))
        {
            continue;
        }
        // The caller's buffer is refilled for each monster; the bone palette, mouth point and
        // shadow below all rely on it still holding this one's pose.
        poseSlot(slot, blend, smoothKeys, pose);
        const Vec3 light = world.lightAt(p.x, p.y) + Vec3{0.5f, 0.5f, 0.5f};
        ModelDraw instance;
        instance.model = model;
        instance.paletteBase = renderer.addBonePalette(pose);
        instance.scale = slot.scale;
        instance.position = p;
        instance.colour = {light.x, light.y, light.z};
        instance.lit = true;
        ModelDrawOptions pass;
        pass.flags = DrawTextured;
        pass.alpha = 1.0f;
        body.draw(instance, pass, clockMs);
        if (slot.glowing)
        {
            // The glow adds two orange passes over the textured one by changing the same instance,
            // so the base pass has to come first.
            instance.colour = {1.0f, 0.5f, 0.0f};
            pass.flags = DrawAdditive | DrawShiny;
            body.draw(instance, pass, clockMs);
            pass.flags = DrawAdditive | DrawChrome;
            body.draw(instance, pass, clockMs);
        }

        sprites.push_back(textureSprite(lightningTexture, mouthPoint(slot, p, pose), 1.0f, Vec3{1.0f, 0.0f, 0.0f}));

        if (shadows)
        {
            body.drawLiftedShadow(instance, pose, world.heightAt(p.x, p.y));
        }
    }

    for (const EventMeteor& meteor : meteors)
    {
        // Trail points were recorded before their half-steps, so they are carried forward by the
        // tick's movement: a full tick moves 24 units along -y, and t = 0.5 shifts both points by
        // 12.
        const Vec3 moved = (meteor.position - meteor.previousPosition) * t;
        for (std::int32_t i = 0; i < meteor.trailCount; ++i)
        {
            sprites.push_back(textureSprite(shinyTexture, meteor.trail[static_cast<std::size_t>(i)] + moved, 0.9f,
                                            Vec3{1.0f, 1.0f, 1.0f}, meteor.trailAngles[static_cast<std::size_t>(i)]));
        }
    }
}

} // namespace zq
