#include "effects/SkillEffects.hpp"

#include "ScriptedEngine.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zq
{
namespace
{

// A scene stand-in: characters from a map, and logs of sounds, shake and area hits.
struct FakeEffectWorld
{
    std::map<std::uint16_t, Vec3> characters;
    std::vector<std::string_view> sounds;
    CameraShake shake;
    struct AreaHit
    {
        std::int32_t skill;
        Vec3 point;
        std::uint8_t serial;
        std::vector<std::uint16_t> targets;
    };
    std::vector<AreaHit> areaHits;
    int inRadiusCalls = 0;
    std::vector<float> radii;
    std::vector<std::uint16_t> nearby;
    std::map<std::uint16_t, float> facings;
    std::mt19937 rng{7};

    SkillEffectWorld record()
    {
        SkillEffectWorld world;
        world.position = [this](std::uint16_t key) -> std::optional<Vec3>
        {
            const auto it = characters.find(key);
            return it == characters.end() ? std::nullopt : std::optional<Vec3>(it->second);
        };
        world.inRadius = [this](Vec3, float radius, std::uint16_t)
        {
            ++inRadiusCalls;
            radii.push_back(radius);
            return nearby;
        };
        world.facing = [this](std::uint16_t key)
        {
            const auto it = facings.find(key);
            return it == facings.end() ? 0.0f : it->second;
        };
        world.areaHit = [this](std::int32_t skill, Vec3 p, std::uint8_t serial, const std::vector<std::uint16_t>& t) {
            areaHits.push_back({skill, p, serial, t});
        };
        world.sounds = &sounds;
        world.shake = &shake;
        world.rng = &rng;
        return world;
    }
};

// A kind past the named ones: it only moves by its velocity and ages.
constexpr auto kUnnamedKind = static_cast<SkillEffectKind>(60);

SkillEffect& add(SkillEffects& fx, SkillEffectKind kind, std::int32_t life)
{
    SkillEffect& e = fx.addEffect(kind, nullptr, Vec3{}, Vec3{}, Vec3{}, 0);
    e.life = life;
    return e;
}

// Number of engine draws between two states of the same seed.
int drawsMade(std::mt19937 before, const std::mt19937& after)
{
    for (int n = 0; n < 1000; ++n)
    {
        if (before == after)
            return n;
        before();
    }
    return -1;
}

TEST(SkillEffects, LifeCycleAndSearch)
{
    FakeEffectWorld fake;
    SkillEffects fx;
    const std::int32_t id = add(fx, kUnnamedKind, 2).id;
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(fx.effectPosition(id).has_value()); // found while pending
    fx.tick(fake.record());
    ASSERT_EQ(fx.active.size(), 1u);
    EXPECT_EQ(fx.active[0].life, 1);
    const std::int32_t later = add(fx, kUnnamedKind, 5).id;
    fx.tick(fake.record());
    EXPECT_FALSE(fx.effectPosition(id).has_value()); // life ran below 1
    ASSERT_EQ(fx.active.size(), 1u);
    EXPECT_EQ(fx.active[0].id, later);
    EXPECT_FALSE(fx.effectFrame(999).has_value());

    fx.castSerial = 9;
    fx.clear();
    EXPECT_TRUE(fx.active.empty());
    EXPECT_EQ(fx.castSerial, 9);
    EXPECT_EQ(add(fx, kUnnamedKind, 1).id, later + 1); // ids never repeat across map loads
}

TEST(SkillEffects, CapDropsNewestPending)
{
    struct Case
    {
        int active, pending, kept;
    };
    for (const Case c : {Case{190, 30, 10}, Case{200, 5, 0}, Case{210, 1, 0}, Case{100, 50, 50}})
    {
        SkillEffects fx;
        fx.active.resize(static_cast<std::size_t>(c.active));
        std::vector<std::int32_t> ids;
        for (int i = 0; i < c.pending; ++i)
            ids.push_back(add(fx, kUnnamedKind, 5).id);
        fx.capPending();
        ASSERT_EQ(fx.pending.size(), static_cast<std::size_t>(c.kept)) << c.active;
        for (int i = 0; i < c.kept; ++i)
            EXPECT_EQ(fx.pending[static_cast<std::size_t>(i)].id, ids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(fx.active.size(), static_cast<std::size_t>(c.active));
    }
}

TEST(SkillEffects, SpawnsBetweenStepsObeyTheCapToo)
{
    FakeEffectWorld fake;
    SkillEffects fx;
    for (int i = 0; i < 150; ++i)
        add(fx, kUnnamedKind, 100);
    fx.tick(fake.record());
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 100; ++i)
        ids.push_back(add(fx, kUnnamedKind, 100).id);
    fx.tick(fake.record());
    ASSERT_EQ(fx.active.size(), 200u);
    EXPECT_EQ(fx.active[150].id, ids[0]);
    EXPECT_EQ(fx.active[199].id, ids[49]);
}

TEST(SkillEffects, FlickerFadesAtTheEnd)
{
    FakeEffectWorld fake;
    for (const auto& [life, top] : {std::pair{3, 0.6f}, std::pair{1, 0.2f}, std::pair{10, 1.0f}})
    {
        for (int round = 0; round < 40; ++round)
        {
            SkillEffects fx;
            add(fx, kUnnamedKind, life);
            fx.tick(fake.record()); // merge only; stepped now
            // The first step of the effect used life as given.
            const float f = fx.active.empty() ? -1.0f : fx.active[0].flicker;
            if (life == 1)
            {
                EXPECT_TRUE(fx.active.empty());
                continue;
            }
            EXPECT_LE(f, top + 1e-5f) << life;
            EXPECT_GE(f, 0.0f);
            if (life == 10)
            {
                EXPECT_GE(f, 0.7f - 1e-5f);
            }
        }
    }
}

TEST(SkillEffects, FlickerIsADrawnTenthLessAFifthPerStepBelowFive)
{
    // f = ((draw AND 3) + 7) x 0.1, then minus (5 - life) x 0.2 below life 5, never below 0.
    struct Case
    {
        std::uint32_t draw;
        std::int32_t life;
        float flicker;
    };
    for (const Case& c : {Case{3, 10, 1.0f}, Case{4, 10, 0.7f}, Case{6, 5, 0.9f}, Case{3, 4, 0.8f}, Case{1, 3, 0.4f},
                          Case{0, 3, 0.3f}, Case{3, 2, 0.4f}, Case{1, 2, 0.2f}, Case{0, 2, 0.1f}})
    {
        FakeEffectWorld fake;
        fake.rng = test::scriptedEngine({c.draw});
        SkillEffects fx;
        add(fx, kUnnamedKind, c.life);
        fx.tick(fake.record());
        ASSERT_EQ(fx.active.size(), 1u);
        EXPECT_NEAR(fx.active[0].flicker, c.flicker, 1e-5f) << c.draw << " at life " << c.life;
    }
}

TEST(SkillEffects, FlickerNeverNegative)
{
    FakeEffectWorld fake;
    SkillEffects fx;
    add(fx, kUnnamedKind, 2);
    fx.tick(fake.record());
    ASSERT_EQ(fx.active.size(), 1u);
    EXPECT_LE(fx.active[0].flicker, 0.4f + 1e-5f);
    EXPECT_GE(fx.active[0].flicker, 0.0f);
}

TEST(SkillEffects, MotionByKind)
{
    FakeEffectWorld fake;
    const Vec3 v{0.0f, 10.0f, 1.0f};
    const Vec3 turned{-10.0f, 0.0f, 1.0f}; // (0, 10, 1) turned by a heading of 90 degrees
    struct Case
    {
        SkillEffectKind kind;
        Vec3 moved;
    };
    for (const Case c :
         {Case{SkillEffectKind::Laser, turned}, Case{kUnnamedKind, turned}, Case{SkillEffectKind::Spear, v},
          Case{SkillEffectKind::Spinner, v}, Case{SkillEffectKind::FlashBeam, {}},
          Case{SkillEffectKind::SweepTrail, {}}, Case{SkillEffectKind::Charge, {}}})
    {
        SkillEffects fx;
        SkillEffect& e = add(fx, c.kind, 10);
        e.angles = Vec3{0.0f, 0.0f, 90.0f};
        e.velocity = v;
        fx.tick(fake.record());
        ASSERT_EQ(fx.active.size(), 1u);
        const Vec3 p = fx.active[0].position;
        EXPECT_NEAR(p.x, c.moved.x, 1e-3f) << static_cast<int>(c.kind);
        EXPECT_NEAR(p.y, c.moved.y, 1e-3f) << static_cast<int>(c.kind);
        EXPECT_NEAR(p.z, c.moved.z, 1e-3f) << static_cast<int>(c.kind);
        EXPECT_EQ(fx.active[0].previousPosition.x, 0.0f);
    }
}

TEST(SkillEffects, ArrowTenReportsItsMovingAnchor)
{
    FakeEffectWorld fake;
    SkillEffects fx;
    SkillEffect& e = add(fx, SkillEffectKind::Shot, 10);
    e.arrowKind = ArrowKind::FlareBolt;
    e.position = Vec3{5.0f, 5.0f, 5.0f};
    e.anchor = Vec3{100.0f, 0.0f, 0.0f};
    e.velocity = Vec3{0.0f, 20.0f, 0.0f};
    const std::int32_t id = e.id;
    fx.tick(fake.record());
    const auto p = fx.effectPosition(id);
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->x, 100.0f, 1e-3f);
    EXPECT_NEAR(p->y, 20.0f, 1e-3f);
    const auto frame = fx.effectFrame(id);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->position.x, 5.0f); // position stays put
}

TEST(SkillShards, SubtypeOneHasNoSpeedAndOneDrawFewer)
{
    SkillEffects fx;
    std::mt19937 a(3), b(3);
    const std::mt19937 start(3);
    fx.spawnShard(Vec3{}, Vec3{}, Vec3{1, 1, 1}, 0, a, false);
    fx.spawnShard(Vec3{}, Vec3{}, Vec3{1, 1, 1}, 1, b, false);
    EXPECT_EQ(drawsMade(start, a), 6);
    EXPECT_EQ(drawsMade(start, b), 5);
    ASSERT_EQ(fx.pending.size(), 2u);
    const SkillEffect& moving = fx.pending[0];
    const SkillEffect& still = fx.pending[1];
    EXPECT_EQ(moving.kind, SkillEffectKind::Shard);
    EXPECT_GT(std::hypot(moving.velocity.x, moving.velocity.y), 6.3f);
    EXPECT_EQ(still.velocity.x, 0.0f);
    EXPECT_EQ(still.velocity.y, 0.0f);
    EXPECT_GE(still.life, 32);
    EXPECT_LE(still.life, 47);
    EXPECT_GE(still.verticalSpeed, 8.0f);
    EXPECT_LE(still.verticalSpeed, 23.0f);
}

TEST(SkillShards, IceStartsFiftyUp)
{
    SkillEffects fx;
    std::mt19937 engine(4);
    const std::mt19937 start(4);
    fx.spawnShard(Vec3{1, 2, 3}, Vec3{10, 0, 0}, Vec3{1, 1, 1}, 0, engine, true);
    EXPECT_EQ(drawsMade(start, engine), 5); // no model draw for ice
    const SkillEffect& e = fx.pending.at(0);
    EXPECT_EQ(e.position.z, 53.0f);
    EXPECT_EQ(e.previousPosition.z, 53.0f);
    EXPECT_TRUE(e.ice);
    EXPECT_EQ(e.brightMesh, 0);
    EXPECT_FLOAT_EQ(e.brightness, 0.3f);
    EXPECT_EQ(e.angles.x, 10.0f);
}

TEST(SkillDebris, PiecesByKind)
{
    FakeEffectWorld fake;
    for (const auto& [kind, count] :
         {std::pair{DebrisKind::Bones, 11}, std::pair{DebrisKind::Stones, 16}, std::pair{DebrisKind::Ice, 10}})
    {
        SkillEffects fx;
        CharacterEffectEntry entry;
        entry.kind = kind;
        entry.position = Vec3{1000, 1000, 0};
        SkillEffectWorld world = fake.record();
        fx.spawnDebris(entry, world);
        EXPECT_EQ(fx.pending.size(), static_cast<std::size_t>(count)) << static_cast<int>(kind);
        for (const SkillEffect& e : fx.pending)
        {
            EXPECT_EQ(e.kind, SkillEffectKind::Shard);
            EXPECT_EQ(e.noTrail, kind != DebrisKind::Ice);
            EXPECT_EQ(e.ice, kind == DebrisKind::Ice);
        }
        EXPECT_TRUE(fx.stains.empty());
    }
}

SkillEffects fullOfStains(std::mt19937& engine)
{
    SkillEffects fx;
    for (int i = 0; i < 100; ++i)
        fx.addStain(SkillEffectPieceRequest{Vec3{float(i), 0, 0}, 0, Vec3{1, 1, 1}, 1.0f}, engine);
    for (int i = 0; i < 100; ++i)
        fx.stains[static_cast<std::size_t>(i)].life = 60 + (i % 7);
    fx.stains[40].life = 55;
    fx.stains[70].life = 55;
    return fx;
}

TEST(SkillStains, AtTheCapARequestOnlyMakesRoom)
{
    std::mt19937 engine(5);
    SkillEffects fx = fullOfStains(engine);
    fx.addStain(SkillEffectPieceRequest{Vec3{500, 0, 0}, 0, Vec3{}, 1.0f}, engine);
    ASSERT_EQ(fx.stains.size(), 99u);
    EXPECT_EQ(fx.stains[40].position.x, 41.0f); // the first of the two shortest went
    EXPECT_EQ(fx.stains[69].life, 55);
    EXPECT_EQ(fx.stains.front().position.x, 0.0f); // not the oldest, which lives longer
    fx.addStain(SkillEffectPieceRequest{Vec3{500, 0, 0}, 0, Vec3{}, 1.0f}, engine);
    ASSERT_EQ(fx.stains.size(), 100u);
    EXPECT_EQ(fx.stains.back().position.x, 500.0f);

    // A blood entry makes two stains by the same rule: the first frees a place, the second fills it.
    FakeEffectWorld fake;
    SkillEffects blood = fullOfStains(engine);
    CharacterEffectEntry entry;
    entry.kind = DebrisKind::Blood;
    entry.firstPoint = Vec3{700, 0, 0};
    entry.secondPoint = Vec3{800, 0, 0};
    SkillEffectWorld world = fake.record();
    blood.spawnDebris(entry, world);
    ASSERT_EQ(blood.stains.size(), 100u);
    EXPECT_EQ(blood.stains.back().position.x, 800.0f);
    EXPECT_EQ(blood.stains[40].position.x, 41.0f);
    EXPECT_EQ(blood.stains.front().position.x, 0.0f);
    EXPECT_TRUE(blood.pending.empty());
}

TEST(SkillStains, AgeingFadesAndDarkens)
{
    SkillEffects fx;
    fx.stains.push_back(GroundStain{Vec3{}, 0, Vec3{1, 1, 1}, 1.0f, 1.0f, 50, 1.0f, 1.0f});
    fx.stains.push_back(GroundStain{Vec3{}, 0, Vec3{0, 1, 0}, 1.0f, 1.0f, 81, 1.0f, 1.0f});
    fx.tickStains();
    EXPECT_FLOAT_EQ(fx.stains[0].alpha, 0.98f);
    EXPECT_FLOAT_EQ(fx.stains[0].previousAlpha, 1.0f);
    EXPECT_FLOAT_EQ(fx.stains[0].size, 1.004f);
    for (const GroundStain& s : fx.stains)
    {
        EXPECT_EQ(s.colour.x, 0.1f);
        EXPECT_EQ(s.colour.y, 0.0f);
        EXPECT_EQ(s.colour.z, 0.0f);
    }
    for (int step = 2; step <= 31; ++step)
    {
        fx.tickStains();
        EXPECT_EQ(fx.stains.back().alpha, 1.0f) << step;
    }
    fx.tickStains();
    EXPECT_FLOAT_EQ(fx.stains.back().alpha, 0.98f);
    for (int step = 0; step < 49; ++step)
        fx.tickStains();
    EXPECT_TRUE(fx.stains.empty());
}

TEST(SkillStains, AddedStainLivesFiftyToEightyOne)
{
    std::mt19937 engine(11);
    SkillEffects fx;
    for (int i = 0; i < 60; ++i)
        fx.addStain(SkillEffectPieceRequest{Vec3{}, 30.0f, Vec3{1, 0, 0}, 0.9f}, engine);
    for (const GroundStain& s : fx.stains)
    {
        EXPECT_GE(s.life, 50);
        EXPECT_LE(s.life, 81);
        EXPECT_EQ(s.alpha, 1.0f);
        EXPECT_EQ(s.previousSize, 0.9f);
    }
}

TEST(SkillAreaHit, OnlyOwnEffectsAskAndReport)
{
    FakeEffectWorld fake;
    SkillEffects fx;
    SkillEffect effect;
    effect.skill = 42;
    effect.hitSerial = 17;
    fake.nearby = {3, 9};
    SkillEffectWorld world = fake.record();
    EXPECT_FALSE(fx.reportAreaHit(effect, Vec3{100, 200, 0}, 150.0f, world));
    EXPECT_EQ(fake.inRadiusCalls, 0);

    effect.sendsHits = true;
    EXPECT_TRUE(fx.reportAreaHit(effect, Vec3{100, 200, 0}, 450.0f, world));
    ASSERT_EQ(fake.areaHits.size(), 1u);
    EXPECT_EQ(fake.areaHits[0].skill, 42);
    EXPECT_EQ(fake.areaHits[0].serial, 17);
    EXPECT_EQ(fake.areaHits[0].targets, fake.nearby);
    EXPECT_EQ(fake.radii.back(), 450.0f);

    fake.nearby.clear();
    EXPECT_FALSE(fx.reportAreaHit(effect, Vec3{}, 150.0f, world));
    EXPECT_EQ(fake.areaHits.size(), 1u);
}

TEST(SkillEarthQuake, PieceLifeAndBrightMesh)
{
    SkillEffects fx;
    struct Case
    {
        std::int32_t number, life, brightMesh;
    };
    for (const Case c : {Case{0, 35, 0}, Case{1, 35, 0}, Case{2, 20, 0}, Case{3, 35, -1}, Case{4, 35, 0},
                         Case{5, 40, 0}, Case{6, 35, -1}, Case{7, 40, 0}, Case{8, 40, 0}, Case{12, 35, 0}})
    {
        const SkillEffect& e = fx.spawnEarthQuakePiece(c.number, Vec3{1, 2, 3}, Vec3{}, 0.7f, Vec3{1, 0, 0});
        EXPECT_EQ(e.kind, SkillEffectKind::GroundCrack);
        EXPECT_EQ(e.subtype, c.number);
        EXPECT_EQ(e.life, c.life) << c.number;
        EXPECT_EQ(e.brightMesh, c.brightMesh) << c.number;
        EXPECT_EQ(e.scale, 0.7f);
    }
    fx.pending.clear();
    fx.spawnItemEventEffect(Vec3{5, 5, 5});
    ASSERT_EQ(fx.pending.size(), 2u);
    EXPECT_EQ(fx.pending[0].subtype, 6);
    EXPECT_EQ(fx.pending[1].subtype, 4);
    EXPECT_FLOAT_EQ(fx.pending[1].scale, 0.55f);
}

TEST(SkillEarthQuake, PiecesGlowSinkAndShake)
{
    FakeEffectWorld fake;
    SkillEffects fx;
    fx.spawnEarthQuakePiece(1, Vec3{0, 0, 10}, Vec3{}, 1.0f, Vec3{}).life = 18;
    fx.spawnEarthQuakePiece(3, Vec3{0, 0, 10}, Vec3{}, 1.0f, Vec3{}).life = 12;
    fx.spawnEarthQuakePiece(8, Vec3{0, 0, 10}, Vec3{}, 1.0f, Vec3{}).life = 35;
    fake.shake.current = 9.0f;
    fx.tick(fake.record());
    ASSERT_EQ(fx.active.size(), 3u);
    EXPECT_GE(fake.shake.current, -0.4f);
    EXPECT_LE(fake.shake.current, 0.3f + 1e-6f);
    EXPECT_FLOAT_EQ(fx.active[0].brightness, 18.0f / 30.0f);
    EXPECT_EQ(fx.active[0].position.z, 10.0f);
    EXPECT_FLOAT_EQ(fx.active[1].brightness, 0.12f);
    EXPECT_EQ(fx.active[1].position.z, 9.5f); // sinks below 13
    EXPECT_FLOAT_EQ(fx.active[2].brightness, 0.5f);
    EXPECT_FLOAT_EQ(fx.active[2].scrollU, -0.35f);
}

TEST(SkillEarthQuake, BlockedCellNeedsAllThreeBits)
{
    World world;
    world.attributes.cells.assign(256 * 256, 0);
    world.attributes.cells[3 * 256 + 2] = 0x1C;
    world.attributes.cells[3 * 256 + 4] = 0x0C;
    EXPECT_TRUE(crackBlocked(&world, Vec3{250, 399, 0}));
    EXPECT_TRUE(crackBlocked(&world, Vec3{250 + 25600, 399, 0})); // the column wraps at 256
    EXPECT_FALSE(crackBlocked(&world, Vec3{450, 350, 0}));
    EXPECT_FALSE(crackBlocked(&world, Vec3{150, 350, 0}));
    EXPECT_FALSE(crackBlocked(nullptr, Vec3{250, 350, 0}));
    World empty;
    EXPECT_FALSE(crackBlocked(&empty, Vec3{250, 350, 0}));
}

struct ThrowLog
{
    std::map<std::int32_t, int> tailsAt;  // life -> kind-23 effects made in that step
    std::map<std::int32_t, int> piecesAt; // life -> kind-25 effects made in that step
    std::vector<std::int32_t> lives;
    bool stillThere = false;
};

ThrowLog throwWeapon(FakeEffectWorld& fake, World* map, Vec3& anchorOut, std::size_t& areaHits)
{
    SkillEffects fx;
    SkillEffect& e = add(fx, SkillEffectKind::ThrownWeapon, 20);
    e.anchor = Vec3{1000, 1000, 0};
    e.sendsHits = true;
    e.skill = 42;
    e.hitSerial = 5;
    e.savedAngles = Vec3{0, 0, 180};
    const std::int32_t id = e.id;
    ThrowLog log;
    SkillEffectWorld world = fake.record();
    world.world = map;
    for (int step = 0; step < 25; ++step)
    {
        // Keep only the weapon, so that what a step leaves in pending is what that step made.
        fx.pending.erase(
            std::remove_if(fx.pending.begin(), fx.pending.end(), [id](const SkillEffect& p) { return p.id != id; }),
            fx.pending.end());
        std::erase_if(fx.active, [id](const SkillEffect& a) { return a.id != id; });
        if (fx.active.empty() && fx.pending.empty())
            break;
        const std::int32_t current = fx.active.empty() ? fx.pending[0].life : fx.active[0].life;
        fx.tick(world);
        log.lives.push_back(current);
        for (const SkillEffect& p : fx.pending)
        {
            if (p.kind == SkillEffectKind::FallingTail)
                ++log.tailsAt[current];
            if (p.kind == SkillEffectKind::GroundCrack)
                ++log.piecesAt[current];
        }
        for (const SkillEffect& a : fx.active)
            if (a.id == id)
                anchorOut = a.anchor;
    }
    areaHits = fake.areaHits.size();
    log.stillThere = fx.effectPosition(id).has_value();
    return log;
}

TEST(SkillThrownWeapon, SwingsThrowsImpactsAndCracks)
{
    FakeEffectWorld fake;
    fake.nearby = {77};
    Vec3 anchor;
    std::size_t hits = 0;
    const ThrowLog log = throwWeapon(fake, nullptr, anchor, hits);
    // Life 20 is stepped first (the merge step); the last step runs at life 2.
    ASSERT_FALSE(log.lives.empty());
    EXPECT_EQ(log.lives.back(), 2);
    EXPECT_EQ(log.tailsAt.size(), 1u);
    EXPECT_EQ(log.tailsAt.count(13), 1u);
    EXPECT_EQ(log.tailsAt.at(13), 8);
    EXPECT_EQ(log.piecesAt.count(3), 1u);
    EXPECT_EQ(log.piecesAt.at(3), 3 + 10); // three at the impact, two for each of five points
    EXPECT_EQ(log.piecesAt.at(2), 40);     // four waves of five points, two pieces each
    EXPECT_FALSE(log.stillThere);          // its own step set life 0: gone after that same step
    ASSERT_EQ(hits, 1u);
    EXPECT_EQ(fake.areaHits[0].skill, 42);
    EXPECT_EQ(fake.areaHits[0].serial, 5);
    EXPECT_EQ(fake.radii.back(), 300.0f);
    // The impact point lies 80 ahead of the weapon with the ground 25 above the (flat) terrain.
    EXPECT_EQ(fake.areaHits[0].point.z, 25.0f);
    EXPECT_EQ(fake.sounds, (std::vector<std::string_view>{"Sound/sHellFire.wav", "Sound/eExplosion.wav"}));
}

TEST(SkillThrownWeapon, TailsLeaveFromBesideTheWeapon)
{
    // Heading 90 (the saved z less 180) turns the offset (-25, -40, 0) into (40, -25, 0).
    FakeEffectWorld fake;
    SkillEffects fx;
    SkillEffect& e = add(fx, SkillEffectKind::ThrownWeapon, 13);
    e.position = Vec3{1000, 2000, 300};
    e.savedAngles = Vec3{0, 0, 270};
    fx.tick(fake.record());
    std::vector<Vec3> tails;
    for (const SkillEffect& p : fx.pending)
        if (p.kind == SkillEffectKind::FallingTail)
            tails.push_back(p.position);
    ASSERT_EQ(tails.size(), 8u);
    const Vec3 base{1040, 1975, 300};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(tails[i].x, base.x, 1e-3f) << i;
        EXPECT_NEAR(tails[i].y, base.y, 1e-3f) << i;
        EXPECT_NEAR(tails[i].z, base.z - 50.0f * static_cast<float>(i), 1e-3f) << i;
    }
    // The second four hang in a column 20 to 49 further along x, somewhere within 250 of the base's height.
    EXPECT_GE(tails[4].x, base.x + 20.0f - 1e-3f);
    EXPECT_LE(tails[4].x, base.x + 49.0f + 1e-3f);
    EXPECT_GE(tails[4].z, base.z - 250.0f - 1e-3f);
    EXPECT_LE(tails[4].z, base.z + 249.0f + 1e-3f);
    for (std::size_t j = 4; j < 8; ++j)
    {
        EXPECT_EQ(tails[j].x, tails[4].x) << j;
        EXPECT_NEAR(tails[j].y, base.y, 1e-3f) << j;
        EXPECT_NEAR(tails[j].z, tails[4].z - 30.0f * static_cast<float>(j - 4), 1e-3f) << j;
    }
}

TEST(SkillThrownWeapon, BlockedCracksLeaveNoPiecesButStillHit)
{
    FakeEffectWorld fake;
    fake.nearby = {77};
    World map;
    map.attributes.cells.assign(256 * 256, 0x1C);
    Vec3 anchor;
    std::size_t hits = 0;
    const ThrowLog log = throwWeapon(fake, &map, anchor, hits);
    EXPECT_EQ(log.piecesAt.at(3), 3); // only the three at the impact
    EXPECT_EQ(log.piecesAt.count(2), 0u);
    EXPECT_EQ(hits, 1u);
}

TEST(SkillThrownWeapon, SwingCircleUsesTheHeldPhase)
{
    FakeEffectWorld fake;
    SkillEffects fx;
    SkillEffect& e = add(fx, SkillEffectKind::ThrownWeapon, 15);
    e.anchor = Vec3{0, 0, 0};
    e.verticalSpeed = 10.0f;
    fx.tick(fake.record());
    ASSERT_EQ(fx.active.size(), 1u);
    const SkillEffect& s = fx.active[0];
    // At 15 the vertical speed flips, then falls by 8; the held phase c 12.5, d 18 gives sin(135 degrees).
    EXPECT_FLOAT_EQ(s.verticalSpeed, -18.0f);
    EXPECT_NEAR(s.velocity.y, std::sin(135.0f * 3.14159265f / 180.0f) * 260.0f, 1e-3f);
    EXPECT_NEAR(s.position.z, -18.0f + 200.0f, 1e-3f);
    EXPECT_EQ(s.angles.x, 80.0f);
}

} // namespace
} // namespace zq
