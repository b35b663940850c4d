/*
 * Checks what the skill effect spawners leave behind: records, particles and sounds. A spawn call
 * puts its record in `pending`; `tick` then moves it to `active` and runs its first step. The
 * tests therefore read a record before the tick for its starting values and after it for what a
 * step adds. StepScene supplies character positions, state flags and bones, and collects
 * particles, sounds and query counts. Replacement tests depend on call order, because an earlier
 * effect must already be active when the later one is spawned.
 */
#include "EffectModelsRig.hpp"
#include "SkillStepScene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zq
{
namespace
{

using test::countParticles;
using test::StepScene;

constexpr Vec3 kSpot{5000.0f, 6000.0f, 40.0f};

// Searches both lists, because an old effect may be active while its successor is still pending. A
// subtype of -1 matches any subtype. Records without a character are skipped even if their key
// happens to equal `key`.
int countOf(const SkillEffects& fx, SkillEffectKind kind, std::uint16_t key, std::int32_t subtype = -1)
{
    int n = 0;
    for (const std::vector<SkillEffect>* list : {&fx.active, &fx.pending})
        for (const SkillEffect& e : *list)
            n += e.kind == kind && e.hasCharacter && e.characterKey == key && (subtype < 0 || e.subtype == subtype) ? 1
                                                                                                                    : 0;
    return n;
}

TEST(EventSpawners, IceCrystalsReplaceOnlyTheTurningCrystal)
{
    test::EffectModelsRig rig{"Skill/Ice01.bmd"};
    SkillEffects& fx = rig.effects;
    StepScene scene;
    scene.characters[7] = kSpot;
    scene.characters[8] = kSpot + Vec3{500.0f, 0, 0};
    scene.stateFlags[7] = 0x20;
    scene.stateFlags[8] = 0x20;
    const Vec3 frost{0.3f, 0.5f, 0.9f};

    fx.spawnIceCrystals(7, kSpot, 30.0f, frost, scene.record());
    fx.spawnIceCrystals(8, scene.characters[8], 0.0f, frost, scene.record());
    // Two casts, two crystals a cast and three puffs a crystal make 12.
    EXPECT_EQ(countParticles(scene.particles, 1), 12);
    fx.tick(scene.record()); // the first crystals are active now
    // Both marks are taken between the tick and the third cast, so the puffs and ids checked below
    // belong to that cast alone.
    const std::size_t particlesBefore = scene.particles.size();
    const std::int32_t firstNewId = fx.nextId;
    fx.spawnIceCrystals(7, kSpot, 60.0f, frost, scene.record());

    // The new cast brings one crystal of each subtype. Character 7 ends with one of subtype 1, so
    // the old one went, but with two of subtype 2, so the old one there stayed.
    EXPECT_EQ(countOf(fx, SkillEffectKind::IceCrystal, 7, 1), 1);
    EXPECT_EQ(countOf(fx, SkillEffectKind::IceCrystal, 7, 2), 2);
    EXPECT_EQ(countOf(fx, SkillEffectKind::IceCrystal, 8, 1), 1); // another character's crystals stay
    EXPECT_EQ(countOf(fx, SkillEffectKind::IceCrystal, 8, 2), 1);
    ASSERT_EQ(fx.pending.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        const SkillEffect& e = fx.pending[i];
        EXPECT_EQ(e.id, firstNewId + static_cast<std::int32_t>(i));
        EXPECT_EQ(e.subtype, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(test::modelPath(e), "Skill/Ice01.bmd");
        // The second crystal faces the opposite way: a heading of 60 gives 60 and 60 + 180 = 240.
        EXPECT_EQ(e.angles, (Vec3{-20.0f, 0.0f, i == 0 ? 60.0f : 240.0f}));
        EXPECT_EQ(e.position, kSpot);
        EXPECT_EQ(e.lightColour, frost);
        EXPECT_EQ(e.previousLightColour, frost);
        EXPECT_EQ(e.life, 20);
        EXPECT_EQ(e.scale, 0.8f);
        EXPECT_EQ(e.previousScale, 0.8f);
        EXPECT_EQ(e.brightMesh, 0);
        EXPECT_EQ(e.brightness, 0.5f);
        EXPECT_EQ(e.previousBrightness, 0.5f);
        EXPECT_EQ(e.verticalSpeed, 5.0f);
        EXPECT_EQ(e.savedAngles.x, 0.0f);
        // The saved heading is a whole number of degrees from 0 to 359, so the test fixes its
        // range and wholeness instead of one value.
        EXPECT_GE(e.savedAngles.z, 0.0f);
        EXPECT_LT(e.savedAngles.z, 360.0f);
        EXPECT_EQ(e.savedAngles.z, std::floor(e.savedAngles.z));
    }
    // Three puffs of frost after each crystal, scattered round and above the character.
    const auto& all = scene.particles.particles();
    ASSERT_EQ(all.size() - particlesBefore, 6u);
    for (std::size_t i = particlesBefore; i < all.size(); ++i)
    {
        const Particle& p = all[i];
        EXPECT_EQ(p.type, 1);
        EXPECT_EQ(p.subtype, 0);
        // The bounds fit whole offsets: -32 to 31 sideways is 64 values, 32 to 159 upwards is 128.
        EXPECT_GE(p.position.x, kSpot.x - 32.0f);
        EXPECT_LE(p.position.x, kSpot.x + 31.0f);
        EXPECT_GE(p.position.y, kSpot.y - 32.0f);
        EXPECT_LE(p.position.y, kSpot.y + 31.0f);
        EXPECT_GE(p.position.z, kSpot.z + 32.0f);
        EXPECT_LE(p.position.z, kSpot.z + 159.0f);
    }
}

TEST(EventSpawners, AuraReplacesTheCharactersEarlierAura)
{
    StepScene scene;
    scene.characters[3] = kSpot;
    scene.stateFlags[3] = 16;
    for (const std::int32_t bone : {25, 26, 27, 20, 34, 35, 36, 0})
        scene.bones[{3, bone}] = kSpot + Vec3{0, 0, 100.0f};
    SkillEffects fx;
    fx.spawnAttackEffect(3, kSpot);
    fx.spawnAttackEffect(4, kSpot);
    fx.tick(scene.record()); // active; aura 4 dies without its state flag
    ASSERT_EQ(countOf(fx, SkillEffectKind::BoneSparks, 3), 1);
    // Character 4 gets its new aura before character 3 is spawned again, so its count below shows
    // that replacing is tied to the character.
    fx.spawnAttackEffect(4, kSpot);
    // The first of these two calls meets an aura that is already active, the second meets one
    // still pending. A single aura left over means both lists are searched.
    fx.spawnAttackEffect(3, kSpot + Vec3{1.0f, 0, 0});
    fx.spawnAttackEffect(3, kSpot + Vec3{2.0f, 0, 0});
    EXPECT_EQ(countOf(fx, SkillEffectKind::BoneSparks, 3), 1);
    EXPECT_EQ(countOf(fx, SkillEffectKind::BoneSparks, 4), 1);
    const SkillEffect& aura = fx.pending.back();
    EXPECT_EQ(aura.characterKey, 3);
    EXPECT_EQ(aura.subtype, 1);
    EXPECT_EQ(aura.life, 10);
    EXPECT_EQ(aura.position, (kSpot + Vec3{2.0f, 0, 0}));
    EXPECT_EQ(aura.model, nullptr);
    EXPECT_EQ(aura.lightColour, Vec3{});
    // The bone sparks of the first aura's step stay: only kind 29 is replaced.
    EXPECT_GT(test::countKind(fx.pending, SkillEffectKind::RisingSpark) +
                  test::countKind(fx.active, SkillEffectKind::RisingSpark),
              0);
}

TEST(EventSpawners, CastGlowGrowsOnlyInItsStep)
{
    StepScene scene;
    scene.bones[{5, 33}] = kSpot + Vec3{0, 0, 120.0f};
    SkillEffects fx;
    // The spawner gets a key but no scene, so the position stays zero until the first step reads
    // the bone.
    fx.spawnCastEffect(5);
    ASSERT_EQ(fx.pending.size(), 1u);
    {
        const SkillEffect& glow = fx.pending[0];
        EXPECT_EQ(glow.kind, SkillEffectKind::CastGlow);
        EXPECT_EQ(glow.life, 18);
        EXPECT_EQ(glow.lightColour, (Vec3{1.0f, 1.0f, 1.0f}));
        EXPECT_EQ(glow.position, Vec3{});
        // Drawn at its pending state, a glow of scale 0 shows nothing.
        EXPECT_EQ(glow.scale, 0.0f);
        EXPECT_EQ(glow.previousScale, 0.0f);
        EXPECT_FALSE(glow.interpolatePending);
        EXPECT_TRUE(glow.hasCharacter);
        EXPECT_EQ(glow.characterKey, 5);
    }
    fx.tick(scene.record());
    const SkillEffect& glow = fx.active.at(0);
    EXPECT_EQ(glow.previousScale, 0.0f);
    // One step takes the scale from 0 to 3 x sin 170 degrees, about 0.52, while the previous scale
    // is still 0.
    EXPECT_NEAR(glow.scale, 3.0f * std::sin(170.0f * 3.14159265f / 180.0f), 1e-5f);
    EXPECT_EQ(glow.position, (kSpot + Vec3{0, -120.0f, 120.0f}));
}

TEST(EventSpawners, HitSparksAreTwentyOneParticlesAtOnePoint)
{
    StepScene scene;
    spawnHitParticles(kSpot, Vec3{0, 0, 45.0f}, scene.record());
    const auto& all = scene.particles.particles();
    ASSERT_EQ(all.size(), 21u);
    // One particle of type 6 comes first; with the 20 of type 2 that makes 21.
    EXPECT_EQ(all[0].type, 6);
    EXPECT_EQ(countParticles(scene.particles, 2), 20);
    for (const Particle& p : all)
    {
        EXPECT_EQ(p.position, kSpot);
        EXPECT_EQ(p.subtype, 0);
    }
}

TEST(EventSpawners, PlainSpawnersAddOneRecordEach)
{
    test::EffectModelsRig rig{"Skill/MagicCircle01.bmd"};
    SkillEffects& fx = rig.effects;
    StepScene scene;
    const Vec3 tilt{10.0f, 0.0f, 135.0f};
    // The order of these four calls fixes the order of `expected` and the ids 1 to 4, so a call
    // added or moved here needs the table changed as well.
    fx.spawnLinked(kSpot, tilt);
    fx.spawnLinkedStep(kSpot, tilt);
    fx.spawnMagicBurst(kSpot, scene.record());
    fx.spawnMagicCircle(9, kSpot, 200.0f, Vec3{0.1f, 0.2f, 0.3f}, scene.record());
    ASSERT_EQ(fx.pending.size(), 4u);

    struct Expect
    {
        SkillEffectKind kind;
        std::int32_t life;
        Vec3 angles;
        Vec3 light;
        const char* model;
    };
    // The first two spawners keep the tilt whole, the pillar starts with no angles, and the circle
    // puts its single heading of 200 into z.
    const Expect expected[] = {
        {SkillEffectKind::GroundRing, 20, tilt, Vec3{}, ""},
        {SkillEffectKind::Flames, 40, tilt, Vec3{}, ""},
        {SkillEffectKind::LightPillar, 10, Vec3{}, Vec3{}, ""},
        {SkillEffectKind::MagicCircle, 30, Vec3{0, 0, 200.0f}, Vec3{0.1f, 0.2f, 0.3f}, "Skill/MagicCircle01.bmd"}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        const SkillEffect& e = fx.pending[i];
        const Expect& x = expected[i];
        EXPECT_EQ(e.kind, x.kind) << i;
        EXPECT_EQ(e.subtype, 0) << i;
        EXPECT_EQ(e.life, x.life) << i;
        EXPECT_EQ(e.position, kSpot) << i;
        EXPECT_EQ(e.angles, x.angles) << i;
        EXPECT_EQ(e.lightColour, x.light) << i;
        EXPECT_EQ(test::modelPath(e), x.model) << i;
        EXPECT_EQ(e.id, static_cast<std::int32_t>(i + 1));
    }
    const SkillEffect& circle = fx.pending[3];
    EXPECT_EQ(circle.scale, 0.7f);
    EXPECT_EQ(circle.previousScale, 0.7f);
    EXPECT_EQ(circle.brightMesh, -2);
    EXPECT_EQ(circle.animationSpeed, 0.1f);
    EXPECT_TRUE(circle.hasCharacter);
    EXPECT_EQ(circle.characterKey, 9);
    EXPECT_FALSE(fx.pending[0].hasCharacter);

    // One sound and one particle are all that the four calls produce together.
    EXPECT_EQ(scene.sounds, std::vector<std::string_view>{"Sound/sMagic.wav"});
    const auto& particles = scene.particles.particles();
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles[0].type, 11);
    EXPECT_EQ(particles[0].subtype, 2);
    EXPECT_EQ(particles[0].position, (kSpot + Vec3{0, 0, 80.0f}));
    EXPECT_EQ(particles[0].angles, (Vec3{0, 0, 200.0f}));
}

TEST(EventSpawners, PillarAndBurningPatchRunTheirSteps)
{
    StepScene scene;
    SkillEffects fx;
    fx.spawnMagicBurst(kSpot, scene.record());
    fx.tick(scene.record());
    EXPECT_EQ(countParticles(scene.particles, 6), 18); // the pillar of light

    // A separate scene and effect list keep the pillar's particles and steps out of the fire's
    // counts.
    StepScene fire;
    SkillEffects patch;
    patch.spawnLinkedStep(kSpot, Vec3{});
    patch.tick(fire.record());
    EXPECT_EQ(countParticles(fire.particles, 8), 6);
    EXPECT_EQ(fire.radiusQueries, 0); // nobody's own effect: no area hits
}

} // namespace
} // namespace zq
