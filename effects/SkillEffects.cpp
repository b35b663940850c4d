#include "effects/SkillEffects.hpp"

#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/TextureCache.hpp"
#include "world/WorldCharacters.hpp"

#include <algorithm>

namespace zq
{
namespace
{

std::uint32_t draw(std::mt19937& engine)
{
    return static_cast<std::uint32_t>(engine());
}
std::int32_t drawMasked(std::mt19937& engine, std::uint32_t mask)
{
    return static_cast<std::int32_t>(draw(engine) & mask);
}
std::int32_t drawBelow(std::mt19937& engine, std::uint32_t n)
{
    return static_cast<std::int32_t>(draw(engine) % n);
}

} // namespace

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

void SkillEffects::clear()
{
    active.clear();
    pending.clear();
    stains.clear();
}

SkillEffect& SkillEffects::addEffect(std::int32_t kind, Model* model, Vec3 position, Vec3 angles, Vec3 lightColour,
                                     std::int32_t subtype)
{
    SkillEffect& effect = pending.emplace_back();
    effect.id = nextId++;
    effect.subtype = subtype;
    effect.position = position;
    effect.previousPosition = position;
    effect.kind = kind;
    effect.angles = angles;
    effect.model = model;
    effect.lightColour = lightColour;
    return effect;
}

void SkillEffects::tick(const SkillEffectWorld& world)
{
    active.insert(active.end(), std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
    pending.clear();
    if (world.gameData != nullptr)
        gameData = world.gameData;

    std::mt19937 fallback;
    std::mt19937& engine = world.rng != nullptr ? *world.rng : fallback;
    // A kind's step appends to pending only, so iterating active stays valid.
    for (SkillEffect& effect : active)
    {
        effect.previousPosition = effect.position;
        effect.previousAngles = effect.angles;
        effect.previousLightColour = effect.lightColour;
        effect.previousScale = effect.scale;
        effect.previousAlpha = effect.alpha;
        effect.previousBrightness = effect.brightness;
        effect.previousScrollU = effect.scrollU;
        effect.previousScrollV = effect.scrollV;
        effect.previousFlicker = effect.flicker;

        float f = static_cast<float>((draw(engine) & 3U) + 7U) * 0.1f;
        if (effect.life < 5)
            f = std::max(0.0f, f - static_cast<float>(5 - effect.life) * 0.2f);

        tickEffect(effect, world, f);

        if (effect.model != nullptr)
        {
            if (effect.animationSpeed > 0.0f)
                effect.animation.advance(effect.model->skeleton, 0.04f, effect.animationSpeed * 25.0f);
            else
                effect.animation.advance(effect.model->skeleton, 0.0f, 0.0f);
        }
        effect.flicker = f;

        if (effect.kind == 19 && effect.arrowKind == 10)
            effect.anchor = effect.anchor + rotate(rotationFromAngles(effect.angles), effect.velocity);
        else if (effect.kind == 38 || effect.kind == 47)
            effect.position = effect.position + effect.velocity;
        else if (effect.kind != 15 && effect.kind != 21 && effect.kind != 22 && effect.kind != 28)
            effect.position = effect.position + rotate(rotationFromAngles(effect.angles), effect.velocity);
        --effect.life;
    }
    std::erase_if(active, [](const SkillEffect& e) { return e.life < 1; });

    tickStains();
    capPending();
}

void SkillEffects::capPending()
{
    if (active.size() + pending.size() > kMaxEffects)
        pending.resize(active.size() >= kMaxEffects ? 0 : kMaxEffects - active.size());
}

void SkillEffects::tickEffect(SkillEffect& effect, const SkillEffectWorld& world, float flicker)
{
    (void)world;
    (void)flicker;
    switch (effect.kind)
    {
    default:
        break;
    }
}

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
    return e->kind == 19 && e->arrowKind == 10 ? e->anchor : e->position;
}

std::optional<EffectFrame> SkillEffects::effectFrame(std::int32_t id) const
{
    const SkillEffect* e = find(id);
    if (e == nullptr)
        return std::nullopt;
    return EffectFrame{e->position, e->anchor, e->savedAngles};
}

Model* SkillEffects::loadSkillModel(const char* path) const
{
    return modelLibrary != nullptr ? modelLibrary->load(path, "Skill/") : nullptr;
}

void SkillEffects::spawnShard(const Vec3& position, const Vec3& angles, const Vec3& lightColour, std::int32_t subtype,
                              std::mt19937& engine, bool ice)
{
    const char* path = "Skill/Ice02.bmd";
    if (!ice)
        path = (draw(engine) & 1U) != 0 ? "Skill/Stone02.bmd" : "Skill/Stone01.bmd";
    SkillEffect& e = addEffect(7, loadSkillModel(path), position, angles, lightColour, subtype);
    e.life = 32 + drawMasked(engine, 15);
    e.scale = static_cast<float>(8 + drawMasked(engine, 3)) * 0.1f;
    e.angles.z = static_cast<float>(drawBelow(engine, 360));
    const float speed = subtype == 1 ? 0.0f : static_cast<float>(64 + drawMasked(engine, 255)) * 0.1f;
    e.velocity = rotate(rotationFromAngles(e.angles), Vec3{0.0f, speed, 0.0f});
    e.ice = ice;
    e.verticalSpeed = static_cast<float>(8 + drawMasked(engine, 15));
    if (ice)
    {
        e.brightMesh = 0;
        e.brightness = 0.3f;
        e.position.z += 50.0f;
        e.previousPosition = e.position;
    }
}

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
    effects.spawnShard(position, angles, lightColour, 0, engine, false);
}

void SkillEffects::spawnModelShard(const char* path, const Vec3& position, const Vec3& angles, const Vec3& lightColour,
                                   std::mt19937& engine)
{
    SkillEffect& e = addEffect(7, loadSkillModel(path), position, angles, lightColour, 0);
    e.life = 32 + drawMasked(engine, 15);
    e.scale = static_cast<float>(8 + drawMasked(engine, 3)) * 0.1f;
    e.angles.z = static_cast<float>(drawBelow(engine, 360));
    const float speed = static_cast<float>(64 + drawMasked(engine, 255)) * 0.1f;
    e.velocity = rotate(rotationFromAngles(e.angles), Vec3{0.0f, speed, 0.0f});
    e.noTrail = true;
    e.verticalSpeed = static_cast<float>(8 + drawMasked(engine, 15));
}

void SkillEffects::spawnDebris(const CharacterEffectEntry& entry, SkillEffectWorld& world)
{
    if (world.rng == nullptr)
        return;
    std::mt19937& engine = *world.rng;
    const Vec3 angles{0.0f, 0.0f, entry.heading};
    const Vec3 p = entry.position;
    switch (entry.kind)
    {
    case 0:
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
    case 1:
        spawnModelShard("Skill/Bone01.bmd", Vec3{p.x, p.y, p.z + 150.0f}, angles, entry.colour, engine);
        for (int i = 0; i < 10; ++i)
            spawnModelShard("Skill/Bone02.bmd", Vec3{p.x, p.y, p.z + 100.0f}, angles, entry.colour, engine);
        break;
    case 2:
        for (int i = 0; i < 16; ++i)
        {
            const float x = p.x + static_cast<float>(drawMasked(engine, 127) - 64);
            const float y = p.y + static_cast<float>(drawMasked(engine, 127) - 64);
            const float z = p.z + static_cast<float>(drawBelow(engine, 180));
            spawnModelShard(i % 2 == 0 ? "Skill/BigStone01.bmd" : "Skill/BigStone02.bmd", Vec3{x, y, z}, angles,
                            entry.colour, engine);
        }
        break;
    case 3:
        for (int i = 0; i < 10; ++i)
            spawnShard(p, angles, entry.colour, 0, engine, true);
        break;
    default:
        break;
    }
}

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
    stain.life = 50 + drawMasked(engine, 31);
}

void SkillEffects::tickStains()
{
    for (GroundStain& stain : stains)
    {
        --stain.life;
        stain.previousSize = stain.size;
        stain.previousAlpha = stain.alpha;
        stain.colour = Vec3{0.1f, 0.0f, 0.0f};
        stain.size += 0.004f;
        if (stain.life < 50)
            stain.alpha = static_cast<float>(stain.life) * 0.02f;
    }
    std::erase_if(stains, [](const GroundStain& s) { return s.life <= 0; });
}

} // namespace zq
