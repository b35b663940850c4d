// A headless run of the demo map: thirty kit monsters of the types with skill visuals cast over and over, and the
// world step's monster part runs as the world scene runs it (characters, monster effects handed to the skill
// effects, skill effects, joints with the bound joint context, particles). Caps hold after every tick, every
// pending skill effect ends in time, and the run repeats itself exactly from the same seeds.
#include "effects/Joints.hpp"
#include "effects/SkillEffects.hpp"
#include "graphics/ModelLibrary.hpp"
#include "net/ViewMessages.hpp"
#include "tests/effects/EffectBridges.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/PathFinder.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

// Runs one simulation twice with equal seeds and compares the outcomes. The fixture's run() builds
// a world, places the monsters, then loops over ticks: it starts the casts that are due, steps the
// characters, lets their effects reach the skill effects through a spawner, then steps effects,
// joints and particles. A lambda builds the context those steps share, from locals of run(), with
// the clock and step of the moment. The state left after the last tick is folded into three
// checksums, and counts gathered on the way show that the scene was busy.
constexpr int kMonsters = 30;
constexpr int kTicks = 300;
constexpr std::array<int, kMonsters> kTypes{34, 35, 37, 38, 42, 45, 46, 48, 49, 53, 54,  57,  59,  61,  63,
                                            66, 67, 70, 71, 72, 73, 75, 77, 89, 95, 103, 112, 124, 136, 151};
// Monster i picks entry (tick / 20 + i) % 6, so neighbours differ and a monster moves on by one
// entry every 20 ticks: monster 1 picks 17 at tick 13 and 50 at tick 33.
constexpr std::array<std::int32_t, 6> kSkills{3, 17, 50, 6, 43, 1};

/// FNV-1a over 32-bit words.
struct Checksum
{
    std::uint64_t value = 1469598103934665603ULL;

    void add(std::uint32_t word)
    {
        // Feeds the low byte first: 0x01020304 goes in as 04, 03, 02, 01. The result depends on
        // the order, so the same effects listed in another order give another value.
        for (int i = 0; i < 4; ++i)
        {
            value ^= (word >> (8 * i)) & 0xFFU;
            value *= 1099511628211ULL;
        }
    }
    void add(std::int32_t word) { add(static_cast<std::uint32_t>(word)); }
    // Hashes the bit pattern, so the comparison is exact: the smallest rounding difference shows,
    // and 0.0 and -0.0 count as different.
    void add(float f) { add(std::bit_cast<std::uint32_t>(f)); }
    void add(Vec3 v)
    {
        add(v.x);
        add(v.y);
        add(v.z);
    }
};

struct RunResult
{
    std::uint64_t effects = 0;
    std::uint64_t joints = 0;
    std::uint64_t particles = 0;
    int casts = 0;
    int contexts = 0;
    std::size_t mostEffects = 0;
    std::size_t mostJoints = 0;
    std::size_t mostParticles = 0;
    std::size_t sounds = 0;
    int lateSteps = 0; ///< ticks on which a pending effect was older than 15 ticks
};

class MonsterSkillRunTest : public ::testing::Test
{
protected:
    // Apart from g and the library, which both runs share, the state stepped here is local, and
    // the generators are seeded with seed, seed + 1 and seed + 2. That lets a second call with the
    // same seed give the same result.
    RunResult run(std::uint32_t seed)
    {
        std::optional<World> loaded = World::load(*g.data, library, *g.cache, 0);
        // EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one; the early return below keeps the missing world from being
        // dereferenced.
        EXPECT_TRUE(loaded.has_value());
        if (!loaded)
            return {};
        World& world = *loaded;
        std::vector<std::uint8_t> grid = world.attributes.cells;
        PathFinder finder;

        WorldCharacters characters(&library, nullptr, nullptr, g.cache.get());
        characters.rng.seed(seed);
        SkillEffects effects(library, *g.cache);
        Particles particles(seed + 1);
        Joints joints;
        std::mt19937 engine(seed + 2);
        std::vector<std::string_view> sounds;
        CameraShake shake;
        float clockMs = 0.0f;
        std::int32_t step = 0;

        for (int i = 0; i < kMonsters; ++i)
        {
            CharacterModelInfo row;
            row.kind = i % 2; // monster models and NPC models
            row.monsterIndex = 0;
            row.path = "Monster/Monster01.bmd";
            row.flag4 = i % 4 < 2; // half play an action for skill 50
            // The row is captured by value because it dies with this loop pass, and the catalog is
            // replaced before each add so that the call finds this monster's row.
            characters.catalog = [row](int, const ClientInfo&, int) { return row; };
            ViewportEntry entry;
            entry.kind = kViewportMonster;
            entry.id = static_cast<std::uint16_t>(100 + i);
            entry.type = kTypes[static_cast<std::size_t>(i)];
            entry.x = static_cast<std::uint8_t>(40 + 4 * (i % 10));
            entry.y = static_cast<std::uint8_t>(40 + 4 * (i / 10));
            entry.targetX = entry.x;
            entry.targetY = entry.y;
            entry.direction = static_cast<std::uint8_t>(1 + i % 8);
            characters.add(world, entry, finder, grid);
            WorldCharacter& added = *characters.characters.back();
            EXPECT_NE(added.model, nullptr);
            added.visible = i % 3 != 0; // a third stays off screen
        }

        const auto position = [&characters](std::uint16_t key) -> std::optional<Vec3>
        {
            const WorldCharacter* c = characters.find(key);
            if (c == nullptr)
                return std::nullopt;
            return Vec3{c->movement.x, c->movement.y, c->movement.z};
        };
        RunResult result;
        const auto effectWorld = [&]
        {
            // The lambda captures by reference, so a call picks up clockMs and step as they are
            // then; a context kept from an earlier tick would carry old values. The pointers lead
            // to locals of run(), so no context may outlive it.
            SkillEffectWorld w;
            w.world = &world;
            w.position = position;
            w.facing = [&characters](std::uint16_t key)
            {
                const WorldCharacter* c = characters.find(key);
                return c != nullptr ? c->movement.heading : 0.0f;
            };
            w.busy = [](std::uint16_t) { return false; };
            w.hasBody = [](std::uint16_t) { return false; };
            w.inRadius = [&characters](Vec3 centre, float radius, std::uint16_t except)
            { return characters.findInRadius(centre, radius, except, 5); };
            w.areaHit = [](std::int32_t, Vec3, std::uint8_t, const std::vector<std::uint16_t>&) {};
            w.firstInRadius = [&characters](Vec3 centre, float radius, std::uint16_t except)
            { return characters.firstInRadius(centre, radius, except); };
            w.sounds = &sounds;
            w.shake = &shake;
            w.clockMs = clockMs;
            w.step = step;
            w.particles = &particles;
            w.joints = &joints;
            w.rng = &engine;
            return w;
        };
        TickOutputSpawner spawner{effects, particles, joints, engine, effectWorld};

        std::array<int, kMonsters> castAt{};
        for (int tick = 0; tick < kTicks; ++tick)
        {
            step = tick;
            clockMs = 40.0f * static_cast<float>(tick);
            spawner.clockMs = clockMs;
            for (int i = 0; i < kMonsters; ++i)
            {
                WorldCharacter& monster = *characters.characters[static_cast<std::size_t>(i)];
                // Gives a monster one chance in 20 ticks, spread over the ticks: monster 0 at 0,
                // 20, 40, monster 1 at 13, 33, 53. A chance is skipped while the last effect is
                // pending, so castAt keeps the tick at which that effect was started.
                if (monster.effectState.pending.step == 0 && (tick + 7 * i) % 20 == 0)
                {
                    const std::int32_t skill = kSkills[static_cast<std::size_t>((tick / 20 + i) % kSkills.size())];
                    const auto target = static_cast<std::uint16_t>(100 + (i + 1) % kMonsters);
                    characters.startSkillAction(monster.id, 3, 1.0f, std::nullopt, skill, target);
                    castAt[static_cast<std::size_t>(i)] = tick;
                    ++result.casts;
                }
            }

            // The world step's monster part, in the scene's order.
            std::swap(world.currentLight, world.previousLight);
            // The swap has just brought in the light of two ticks ago; refilling from staticLight
            // drops it, so that old light does not carry over into this tick.
            world.currentLight = world.staticLight;
            characters.tick(world, finder, grid);
            characters.animate(0.04f, engine);
            // Passed by reference so that contextsBuilt, read after the loop, grows on this
            // spawner and not on a copy.
            characters.monsterEffectsTick(world, clockMs, std::ref(spawner));
            for (int i = 0; i < kMonsters; ++i)
            {
                const WorldCharacter& monster = *characters.characters[static_cast<std::size_t>(i)];
                // The tick of the cast counts as the first, so a difference of 14 is the fifteenth
                // tick. The check follows monsterEffectsTick, so an effect that ends on this tick
                // is not late.
                if (monster.effectState.pending.step != 0 && tick - castAt[static_cast<std::size_t>(i)] >= 14)
                    ++result.lateSteps;
            }
            const SkillEffectWorld stepWorld = effectWorld();
            effects.tick(stepWorld);
            EXPECT_LE(effects.active.size() + effects.pending.size(), SkillEffects::kMaxEffects) << tick;
            joints.tick(boundJointWorld(effects, stepWorld), engine);
            EXPECT_LE(joints.active.size(), Joints::kMaxActive) << tick;
            EXPECT_LE(effects.active.size(), SkillEffects::kMaxEffects) << tick;
            particles.tick([&world](float x, float y) { return world.heightAt(x, y); },
                           [&world](Vec3 at, Vec3 colour, std::int32_t radius) { world.addLight(at, colour, radius); },
                           {});
            result.mostEffects = std::max(result.mostEffects, effects.active.size() + effects.pending.size());
            result.mostJoints = std::max(result.mostJoints, joints.active.size());
            result.mostParticles = std::max(result.mostParticles, particles.size());
            result.sounds += sounds.size() + characters.sounds.take().size();
            // Emptied after counting, or the next tick would count these sounds again.
            sounds.clear();
        }

        Checksum e;
        for (const std::vector<SkillEffect>* list : {&effects.active, &effects.pending})
            for (const SkillEffect& effect : *list)
            {
                e.add(effect.id);
                e.add(static_cast<std::int32_t>(effect.kind));
                e.add(effect.life);
                e.add(effect.position);
            }
        Checksum j;
        for (const Joint& joint : joints.active)
        {
            j.add(static_cast<std::int32_t>(joint.kind));
            j.add(joint.subtype);
            j.add(joint.life);
            j.add(joint.position);
        }
        Checksum p;
        for (const Particle& particle : particles.particles())
        {
            p.add(particle.type);
            p.add(particle.position);
        }
        result.effects = e.value;
        result.joints = j.value;
        result.particles = p.value;
        result.contexts = spawner.contextsBuilt;
        return result;
    }

    DummyGraphics g{[](const std::filesystem::path& root)
                    {
                        demodata::writeDemoMap(root);
                        demodata::writeDemoMonsters(root);
                    }};
    // Declared after g because it is built from g's data and cache, and members are constructed in
    // declaration order.
    ModelLibrary library{*g.data, *g.cache};
};

TEST_F(MonsterSkillRunTest, CastingMonstersStayWithinTheCapsAndRepeatFromTheirSeeds)
{
    const RunResult first = run(21);
    EXPECT_EQ(first.lateSteps, 0) << "every pending effect ends within 15 ticks of being set";
    // In 300 ticks each of the 30 monsters gets 15 chances, 450 together, so this bound leaves
    // room for up to 149 skipped ones.
    EXPECT_GT(first.casts, 300);
    EXPECT_GT(first.contexts, 100);
    // On empty lists the cap checks inside run() would pass without testing anything; these lower
    // bounds show that the lists filled.
    EXPECT_GT(first.mostEffects, 20U);
    EXPECT_GT(first.mostJoints, 20U);
    EXPECT_GT(first.mostParticles, 20U);
    EXPECT_GT(first.sounds, 0U);

    const RunResult second = run(21);
    EXPECT_EQ(second.effects, first.effects);
    EXPECT_EQ(second.joints, first.joints);
    EXPECT_EQ(second.particles, first.particles);
    EXPECT_EQ(second.casts, first.casts);
}

} // namespace
} // namespace zq::test
