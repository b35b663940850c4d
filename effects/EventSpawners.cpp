// The small effects the world scene raises for server events and world-object requests that belong to no skill:
// ground rings, burning patches, hit sparks, ice crystals, the cast glow, the bound aura, the magic circle of an
// arriving character and the pillar of light. Their life after birth is the per-kind step.
#include "effects/EffectConstants.hpp"
#include "effects/SkillEffectRules.hpp"
#include "effects/SkillEffects.hpp"
#include "graphics/ModelLibrary.hpp"

#include <algorithm>
#include <array>

namespace zq
{

using namespace skillrules;

namespace
{

using effectconstants::kWhite;

/// Stable removal from both lists, so the survivors keep their order of addition.
template <typename Match>
void removeEffects(std::vector<SkillEffect>& active, std::vector<SkillEffect>& pending, Match match)
{
    std::erase_if(active, match);
    std::erase_if(pending, match);
}

} // namespace

void SkillEffects::spawnLinked(Vec3 position, Vec3 angles)
{
    addEffect(SkillEffectKind::GroundRing, nullptr, position, angles, Vec3{}, 0).life = 20;
}

void SkillEffects::spawnLinkedStep(Vec3 position, Vec3 angles)
{
    addEffect(SkillEffectKind::Flames, nullptr, position, angles, Vec3{}, 0).life = 40;
}

void spawnHitParticles(Vec3 position, Vec3 angles, const SkillEffectWorld& world)
{
    particle(world, ParticleBrightSpark, 0, position, angles, kWhite, 1.0f);
    for (int i = 0; i < 20; ++i)
        particle(world, ParticleSpark, 0, position, angles, kWhite, 1.0f);
}

void SkillEffects::spawnIceCrystals(std::uint16_t key, Vec3 position, float heading, Vec3 lightColour,
                                    const SkillEffectWorld& world)
{
    // A new freeze replaces the crystal that turns round the character; the ones lying beside it stay.
    removeEffects(active, pending,
                  [key](const SkillEffect& e)
                  {
                      return e.kind == SkillEffectKind::IceCrystal && e.subtype == CrystalTurning && e.hasCharacter &&
                             e.characterKey == key;
                  });

    std::mt19937& engine = engineOf(world);
    Model* model = modelLibrary != nullptr ? modelLibrary->load("Skill/Ice01.bmd", "Skill/") : nullptr;
    for (const std::int32_t subtype : {CrystalTurning, CrystalLying})
    {
        const float turn = subtype == CrystalTurning ? heading : heading + 180.0f;
        SkillEffect& crystal =
            addEffect(SkillEffectKind::IceCrystal, model, position, Vec3{-20.0f, 0.0f, turn}, lightColour, subtype);
        crystal.life = 20;
        crystal.scale = 0.8f;
        crystal.previousScale = 0.8f;
        crystal.brightMesh = 0;
        crystal.brightness = 0.5f;
        crystal.previousBrightness = 0.5f;
        crystal.verticalSpeed = 5.0f;
        crystal.savedAngles = Vec3{0.0f, 0.0f, belowF(engine, 360)};
        crystal.previousLightColour = lightColour;
        crystal.characterKey = key;
        crystal.hasCharacter = true;
        for (int i = 0; i < 3; ++i)
        {
            const float x = position.x + maskedF(engine, 63) - 32.0f;
            const float y = position.y + maskedF(engine, 63) - 32.0f;
            const float z = position.z + maskedF(engine, 127) + 32.0f;
            particle(world, ParticleSmoke, 0, Vec3{x, y, z}, Vec3{-20.0f, 0.0f, 0.0f}, lightColour, 1.0f);
        }
    }
}

void SkillEffects::spawnCastEffect(std::uint16_t key)
{
    // Scale 0 keeps it invisible until its first step has put it in the caster's hand.
    SkillEffect& glow = addEffect(SkillEffectKind::CastGlow, nullptr, Vec3{}, Vec3{}, kWhite, 0);
    glow.life = 18;
    glow.scale = 0.0f;
    glow.previousScale = 0.0f;
    glow.characterKey = key;
    glow.hasCharacter = true;
}

void SkillEffects::spawnAttackEffect(std::uint16_t key, Vec3 position)
{
    removeEffects(active, pending,
                  [key](const SkillEffect& e)
                  { return e.kind == SkillEffectKind::BoneSparks && e.hasCharacter && e.characterKey == key; });
    SkillEffect& aura = addEffect(SkillEffectKind::BoneSparks, nullptr, position, Vec3{}, Vec3{}, 1);
    aura.characterKey = key;
    aura.hasCharacter = true;
    aura.life = 10;
}

void SkillEffects::spawnMagicCircle(std::uint16_t key, Vec3 position, float heading, Vec3 lightColour,
                                    const SkillEffectWorld& world)
{
    Model* model = modelLibrary != nullptr ? modelLibrary->load("Skill/MagicCircle01.bmd", "Skill/") : nullptr;
    const Vec3 angles{0.0f, 0.0f, heading};
    SkillEffect& circle = addEffect(SkillEffectKind::MagicCircle, model, position, angles, lightColour, 0);
    circle.life = 30;
    circle.scale = 0.7f;
    circle.previousScale = 0.7f;
    circle.brightMesh = -2;
    circle.animationSpeed = 0.1f;
    circle.characterKey = key;
    circle.hasCharacter = true;
    particle(world, ParticleLightning, 2, position + Vec3{0.0f, 0.0f, 80.0f}, angles, lightColour, 1.0f);
}

void SkillEffects::spawnMagicBurst(Vec3 position, const SkillEffectWorld& world)
{
    addEffect(SkillEffectKind::LightPillar, nullptr, position, Vec3{}, Vec3{}, 0).life = 10;
    sound(world, "Sound/sMagic.wav");
}

} // namespace zq
