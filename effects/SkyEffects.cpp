// The storm sky's steps: thunder flashes, lightning on the sky and on objects, comets and their puffs, drawing.
#include "effects/SkyEffects.hpp"

#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Texture.hpp"
#include "graphics/TextureCache.hpp"
#include "world/RandomDraw.hpp"
#include "world/World.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zq
{

namespace
{

// Steps the storm sky and turns its state into a cloud model draw and sprites. strikeLightning
// rolls for a flash, lights the world and passes bolts to the beam list; spawnComet now and then
// adds a comet; update moves the comets, which shed the puffs, and ages flash and puffs. animate
// and draw work from that state, and flashTimer decides in both whether the cloud takes part. The
// cloud can show only after a reset, which loads its model. The comets themselves are not drawn,
// only their puffs.
constexpr float kCloudFramesPerSecond = 7.5f;
constexpr int kPuffLife = 50;
constexpr int kCometLife = 400;

float nominalWidth(const Texture* texture)
{
    return texture == nullptr ? 0.0f : textureSpriteSize(*texture, 1.0f);
}

} // namespace

SkyEffects::SkyEffects(ModelLibrary& models, TextureCache& textures)
    : glow(textures.get("Effect/cloudLight.jpg", true)), puff(textures.get("Effect/flare01.jpg", true)),
      mModels(&models)
{
}

SkyEffects::SkyEffects(const Texture* glowTexture, const Texture* puffTexture) : glow(glowTexture), puff(puffTexture) {}

void SkyEffects::reset()
{
    flashPosition = {};
    flashColour = {};
    flashTimer = 0;
    flashAnimation = AnimationState{};
    comets.clear();
    puffs.clear();
    glows.clear();
    objectCounter = 0;
    // Loaded on the first reset and then kept. Without a library the pointer stays null, and
    // animate and draw pass over the cloud.
    if (cloudModel == nullptr && mModels != nullptr)
    {
        cloudModel = mModels->load("Object11/cloud.bmd", "Object11/");
    }
}

void SkyEffects::strikeLightning(World& world, Vec3 hero, MapBeamList& beams, std::mt19937& engine)
{
    // Emptied on each call, flash or not, so a glow lasts only until the next call.
    glows.clear();
    int pick = 0;
    if (randomBelow(engine, 50) == 0)
    {
        const int r = randomBelow(engine, 300);
        // k runs from 0.20 to 0.35 in steps of 0.05; at 0.20 the colour is (0.06, 0.06, 0.0162).
        const float k = 0.05f * static_cast<float>(4 + randomBelow(engine, 4));
        const Vec3 colour{0.3f * k, 0.3f * k, 0.081f * k};
        world.addLight(Vec3{hero.x + static_cast<float>(r - 150), hero.y, 0.0f}, colour, 2);
        flashPosition = {hero.x, hero.y + 200.0f, hero.z - 190.0f};
        flashColour = colour;
        flashTimer = 2;
        flashAnimation.reset(0);
        // The count was left by the previous call, so the first call after a reset keeps pick at 0
        // and strikes no object. A non-zero pick is not an index: it only opens the loop below to
        // the active objects.
        if (objectCounter > 0)
        {
            pick = randomBelow(engine, objectCounter);
        }
        if (randomBelow(engine, 5) == 0)
        {
            const auto ends = mapBeamEndpoints(randomBelow(engine, 4), hero);
            for (int i = 0; i < 2; ++i)
            {
                addSkyBolt(beams, ends[0], ends[1], static_cast<float>(40 + randomBelow(engine, 10)), engine);
            }
        }
    }

    objectCounter = 0;
    for (const WorldObject& object : world.objects)
    {
        if (!object.active)
        {
            continue;
        }
        ++objectCounter;
        if (pick == 0)
        {
            continue;
        }
        // The draw comes before the type test, so each active object uses up one random number
        // whatever its type; swapping the two would change the sequence for a given seed.
        if (randomBelow(engine, 10) == 0 && object.type >= 0 && object.type <= 5)
        {
            const float r = 0.02f * static_cast<float>(randomBelow(engine, 10));
            const float g = 0.02f * static_cast<float>(randomBelow(engine, 10));
            const float b = 0.02f * static_cast<float>(randomBelow(engine, 10));
            glows.push_back({object.position, Vec3{r, g, b}});
            for (int i = 0; i < 2; ++i)
            {
                addObjectBolt(beams, object.position, object.angles, static_cast<float>(10 + randomBelow(engine, 20)),
                              engine);
            }
        }
        else
        {
            // Takes back the increment above: after a strike only the struck objects stay counted,
            // while a call with pick 0 counts all active ones.
            --objectCounter;
        }
    }
}

void SkyEffects::spawnComet(Vec3 hero, std::mt19937& engine)
{
    if (randomBelow(engine, 10) != 0)
    {
        return;
    }
    SkyComet comet;
    comet.position = {hero.x + static_cast<float>(randomBelow(engine, 5000) - 2500),
                      hero.y + static_cast<float>(randomBelow(engine, 5000) - 2500), hero.z - 1000.0f};
    // Speed 4.5 to 6.5 per move, heading 30 degrees, climbing at 70 degrees. For k = 5 the
    // velocity is about (0.86, 1.48, 4.70).
    const double k = 0.5 * (9 + randomBelow(engine, 5));
    const double a = 30.0 * std::numbers::pi / 180.0;
    const double b = 70.0 * std::numbers::pi / 180.0;
    comet.velocity = {static_cast<float>(k * std::sin(a) * std::cos(b)),
                      static_cast<float>(k * std::cos(a) * std::cos(b)), static_cast<float>(k * std::sin(b))};
    comet.life = kCometLife;
    comets.push_back(comet);
}

void SkyEffects::update(std::mt19937& /*engine*/)
{
    if (flashTimer > 0)
    {
        --flashTimer;
    }
    for (SkyComet& comet : comets)
    {
        // Runs until life is even again: from 400 the first pass leaves 399, the second 398. One
        // update thus makes two passes, each with two moves and one puff between them, and a comet
        // lasts at most 200 updates.
        do
        {
            comet.position = comet.position + comet.velocity;
            comet.velocity.z -= 0.01f;
            // At the cap new puffs are dropped, but the comet flies on.
            if (puffs.size() < kMaxPuffs)
            {
                puffs.push_back({comet.position, 3.0f, 3.0f, 0.3f, 0.3f, kPuffLife});
            }
            if (comet.velocity.z < -2.0f)
            {
                // The decrement below makes this -1, which ends the loop and lets the erase after
                // it remove the comet.
                comet.life = 0;
            }
            comet.position = comet.position + comet.velocity;
            --comet.life;
        } while (comet.life >= 1 && comet.life % 2 == 1);
    }
    std::erase_if(comets, [](const SkyComet& c) { return c.life < 1; });
    for (SkyPuff& p : puffs)
    {
        --p.life;
        // The old values are saved before the decay so that draw can blend between steps. Puffs
        // added in this update are aged at once: size 3 becomes 2.85, brightness 0.3 becomes 0.27.
        p.previousSize = p.size;
        p.previousBrightness = p.brightness;
        p.brightness *= 0.9f;
        p.size *= 0.95f;
    }
    std::erase_if(puffs, [](const SkyPuff& p) { return p.life < 1; });
}

void SkyEffects::animate(float dt)
{
    if (flashTimer > 0 && cloudModel != nullptr)
    {
        flashAnimation.advance(cloudModel->skeleton, dt, kCloudFramesPerSecond);
    }
}

void SkyEffects::draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float alpha, float blend,
                      float clockMs, bool smoothKeys, bool skillEffects, bool dynamicEffects,
                      std::vector<Matrix3x4>& bones, std::vector<Sprite>& sprites)
{
    if (skillEffects)
    {
        if (flashTimer > 0 && cloudModel != nullptr)
        {
            const Skeleton& skeleton = cloudModel->skeleton;
            // At least one matrix, even for a skeleton without bones.
            bones.resize(std::max<std::size_t>(skeleton.boneCount(), 1));
            PoseOptions options;
            options.smooth = smoothKeys;
            skeleton.evaluate(flashAnimation.frameAt(skeleton, blend), options, bones);
            const Vec3 light = flashColour + world.lightAt(flashPosition.x, flashPosition.y) * 0.1f;
            ModelDraw instance;
            instance.model = cloudModel;
            instance.paletteBase = renderer.addBonePalette(bones);
            // Scale grows with the camera's added distance: 10 at 0, 20 at 1090. Negative
            // distances count as 0.
            instance.scale = (std::max(extraDistance, 0.0f) + 1090.0f) * 10.0f / 1090.0f;
            instance.position = flashPosition;
            instance.colour = {light.x, light.y, light.z};
            ModelDrawOptions pass;
            pass.flags = DrawTextured;
            pass.alpha = 1.0f;
            body.draw(instance, pass, clockMs);
        }
        for (const SkyGlow& g : glows)
        {
            sprites.push_back(makeSprite(glow, g.position, 0.5f * nominalWidth(glow), g.colour));
        }
    }
    if (dynamicEffects)
    {
        const float width = nominalWidth(puff);
        for (const SkyPuff& p : puffs)
        {
            // Alpha 0 gives the previous step, 1 the current one. The position needs no blending,
            // since puffs stay where they were shed.
            const float grey = p.previousBrightness + (p.brightness - p.previousBrightness) * alpha;
            sprites.push_back(makeSprite(puff, p.position, width * (p.previousSize + (p.size - p.previousSize) * alpha),
                                         Vec3{grey, grey, grey}));
        }
    }
}

std::array<Vec3, 2> mapBeamEndpoints(int index, Vec3 position)
{
    struct Entry
    {
        float a, b;
        bool mirrored;
        float c;
        float d, e;
    };
    static constexpr std::array<Entry, 4> kEntries{{
        {-400.0f, -1000.0f, false, 240.0f, -200.0f, -1000.0f},
        {-300.0f, -400.0f, true, 210.0f, -500.0f, -1000.0f},
        {-200.0f, -400.0f, false, 235.0f, -1000.0f, -1500.0f},
        {-200.0f, 400.0f, false, 200.0f, -600.0f, -1200.0f},
    }};
    // The second modulo brings negative indices into range: -1 gives 3, and 5 gives 1.
    const Entry& entry = kEntries[static_cast<std::size_t>(((index % 4) + 4) % 4)];
    const Vec3 offset = rotate(rotationFromAngles(Vec3{0.0f, 0.0f, -45.0f}), Vec3{entry.a, entry.b, 0.0f});
    const Vec3 centre = entry.mirrored ? position - offset : position + offset;
    // Half of the bolt, laid off to both sides of the centre. Entry 0 has a half length of about
    // 1020, so its ends lie about 2040 apart.
    const Vec3 h = rotate(rotationFromAngles(Vec3{0.0f, 0.0f, entry.c}), Vec3{entry.d, entry.e, 0.0f});
    Vec3 p1 = centre + h;
    Vec3 p2 = centre - h;
    p1.z -= 300.0f;
    p2.z -= 300.0f;
    return {p1, p2};
}

} // namespace zq
