// A scene stand-in for the skill-effect steps: flat ground, a light grid, particles and joints, characters
// with facings, bones and state flags, and logs of sounds, shake, area hits and timers.
#pragma once

#include "effects/Joints.hpp"
#include "effects/SkillEffects.hpp"
#include "world/Particles.hpp"
#include "world/World.hpp"

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zq::test
{

// The world that record() returns points back into this object, through raw pointers and through
// lambdas that capture `this`, so the scene must stay alive and at the same address while that
// world is in use. The lambdas look the maps and sets up at call time, so a test may change a
// character, bone or flag between steps and the next step sees it.
struct StepScene
{
    struct AreaHit
    {
        std::int32_t skill;
        Vec3 point;
        std::uint8_t serial;
        std::vector<std::uint16_t> targets;
        // Copied from lastRadius, so it is the radius of the latest inRadius query before the hit,
        // or 0 if none has run.
        float radius;
    };

    World map;
    Particles particles{3};
    Joints joints;
    std::mt19937 rng;
    // Views only: the text behind each entry must outlive this log, as a string literal does.
    std::vector<std::string_view> sounds;
    CameraShake shake;
    std::map<std::uint16_t, Vec3> characters;
    std::map<std::uint16_t, float> facings;
    std::map<std::pair<std::uint16_t, std::int32_t>, Vec3> bones;
    std::map<std::uint16_t, std::uint16_t> stateFlags;
    std::set<std::uint16_t> busyKeys;
    std::vector<std::uint16_t> nearby; ///< what a radius query answers
    std::vector<AreaHit> areaHits;
    // Counts inRadius calls only; firstInRadius leaves it and lastRadius alone.
    int radiusQueries = 0;
    float lastRadius = 0.0f;
    std::vector<std::uint16_t> timers;

    // Both grids need their full kMapCells size before a step reads a height or adds light. The
    // light starts black, so whatever a test finds there later was added by the steps.
    explicit StepScene(float ground = 0.0f, std::uint32_t seed = 1) : rng(seed)
    {
        map.heights.assign(kMapCells, ground);
        map.currentLight.assign(kMapCells, Vec3{});
    }

    SkillEffectWorld record()
    {
        SkillEffectWorld world;
        world.world = &map;
        world.position = [this](std::uint16_t key) -> std::optional<Vec3>
        {
            const auto it = characters.find(key);
            return it == characters.end() ? std::nullopt : std::optional<Vec3>(it->second);
        };
        // An unknown key faces 0 here, whereas an unknown key has no position at all, so a test
        // that forgets to set a facing gets no sign of it.
        world.facing = [this](std::uint16_t key)
        {
            const auto it = facings.find(key);
            return it == facings.end() ? 0.0f : it->second;
        };
        world.busy = [this](std::uint16_t key) { return busyKeys.count(key) != 0; };
        // The offset is added as it stands, without turning it by the character's facing or by the
        // bone.
        world.bonePoint = [this](std::uint16_t key, std::int32_t bone, Vec3 offset) -> std::optional<Vec3>
        {
            const auto it = bones.find({key, bone});
            return it == bones.end() ? std::nullopt : std::optional<Vec3>(it->second + offset);
        };
        // The centre and the excluded key are ignored: the answer is `nearby` exactly as the test
        // filled it. The radius is kept so that a following areaHit can log it.
        world.inRadius = [this](Vec3, float radius, std::uint16_t)
        {
            ++radiusQueries;
            lastRadius = radius;
            return nearby;
        };
        world.areaHit = [this](std::int32_t skill, Vec3 p, std::uint8_t serial, const std::vector<std::uint16_t>& t) {
            areaHits.push_back({skill, p, serial, t, lastRadius});
        };
        // Unlike inRadius this one measures, on the ground plane only and with the edge included.
        // The map runs in rising key order, so the lowest key in range wins, not the nearest: with
        // key 2 at distance 90 and key 5 at 10, a radius of 100 gives 2.
        world.firstInRadius = [this](Vec3 p, float radius, std::uint16_t excluded) -> std::optional<std::uint16_t>
        {
            for (const auto& [key, at] : characters)
                if (key != excluded && std::hypot(at.x - p.x, at.y - p.y) <= radius)
                    return key;
            return std::nullopt;
        };
        // All bits of the mask must be set: flags 6 with mask 3 share only bit 2, so the answer is
        // false. A key without an entry is false even for mask 0.
        world.hasStateFlags = [this](std::uint16_t key, std::uint16_t mask)
        {
            const auto it = stateFlags.find(key);
            return it != stateFlags.end() && (it->second & mask) == mask;
        };
        world.startShock = [this](std::uint16_t key) { timers.push_back(key); };
        world.sounds = &sounds;
        world.shake = &shake;
        world.particles = &particles;
        world.joints = &joints;
        world.rng = &rng;
        return world;
    }

    int count(std::string_view sound) const
    {
        int n = 0;
        for (const std::string_view s : sounds)
            n += s == sound ? 1 : 0;
        return n;
    }
};

// Looks at the one list it is given, so effects still in `pending` need a call of their own.
inline int countKind(const std::vector<SkillEffect>& list, SkillEffectKind kind)
{
    int n = 0;
    for (const SkillEffect& e : list)
        n += e.kind == kind ? 1 : 0;
    return n;
}

inline int countParticles(const Particles& particles, std::int32_t type)
{
    int n = 0;
    for (const Particle& p : particles.particles())
        n += p.type == type ? 1 : 0;
    return n;
}

/// The light grid that the given lights leave on an empty map.
struct LightList
{
    World reference;
    LightList()
    {
        reference.heights.assign(kMapCells, 0.0f);
        reference.currentLight.assign(kMapCells, Vec3{});
    }
    void add(Vec3 at, Vec3 colour, std::int32_t radius) { reference.addLight(at, colour, radius); }
    /// The largest difference from a grid, per channel and cell.
    float differenceFrom(const World& map) const
    {
        // Cells are compared by index, so the map must hold at least as many as the reference. The
        // absolute value catches missing and surplus light alike, and 0 means that the grids match
        // exactly.
        float worst = 0.0f;
        for (std::size_t i = 0; i < reference.currentLight.size(); ++i)
        {
            const Vec3 d = reference.currentLight[i] - map.currentLight[i];
            worst = std::max({worst, std::abs(d.x), std::abs(d.y), std::abs(d.z)});
        }
        return worst;
    }
};

// The life is set after addEffect returns, so it replaces whatever life the effect was created
// with. The result refers to the stored effect, which lets a test adjust more fields.
inline SkillEffect& addAt(SkillEffects& fx, SkillEffectKind kind, Vec3 at, std::int32_t life, std::int32_t subtype = 0)
{
    SkillEffect& e = fx.addEffect(kind, nullptr, at, Vec3{}, Vec3{1.0f, 1.0f, 1.0f}, subtype);
    e.life = life;
    return e;
}

// Searches both lists, so an effect is found whether it is active already or still pending. The
// pointer leads into `fx` itself, not to a copy.
inline const SkillEffect* findId(const SkillEffects& fx, std::int32_t id)
{
    for (const SkillEffect& e : fx.active)
        if (e.id == id)
            return &e;
    for (const SkillEffect& e : fx.pending)
        if (e.id == id)
            return &e;
    return nullptr;
}

} // namespace zq::test
