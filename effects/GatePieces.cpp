// The fragments that a dying gate or stone coffin throws off, and the few a hit on a coffin knocks loose: tumbling
// pieces of the building's model (SkillEffectKind::GatePiece and SkillEffectKind::CoffinPiece) under the same
// 200-effect ceiling as every skill effect.
#include "effects/SkillEffectRules.hpp"
#include "effects/SkillEffects.hpp"
#include "graphics/ModelLibrary.hpp"

namespace zq
{

using namespace skillrules;

namespace
{

// Throws off model fragments as skill effects. Gate and coffin spawners both end in spawnFragment,
// which takes the models and lowest speed from a look record and draws size, lifetime, flight and
// tumble at random. It reports false only when the effect ceiling is reached, and the scattering
// loops then stop, because their further attempts would fail as well.
constexpr Vec3 kGateLight{0.2f, 0.2f, 0.2f};
constexpr Vec3 kCoffinLight{1.0f, 1.0f, 1.0f};

/// How the two kinds of fragment differ.
struct FragmentLook
{
    SkillEffectKind kind;
    const char* modelFirst;  ///< variant true
    const char* modelSecond; ///< variant false
    // Gate pieces start at 64, so at least 6.4 units per step; coffin pieces start at 32, so at
    // least 3.2.
    std::int32_t slowest;    ///< tenths of a unit per step before the masked draw is added
    bool risingVariant;      ///< the variant that gets FragmentRising and the extra rise
};

constexpr FragmentLook kGateLook{SkillEffectKind::GatePiece, "Object12/Gate01.bmd", "Object12/Gate02.bmd", 64, true};
constexpr FragmentLook kCoffinLook{SkillEffectKind::CoffinPiece, "Object12/StoneCoffin01.bmd",
                                   "Object12/StoneCoffin02.bmd", 32, false};

} // namespace

bool SkillEffects::spawnFragment(bool gate, bool variant, Vec3 position, Vec3 angles, Vec3 lightColour,
                                 std::mt19937& engine)
{
    // Active and pending effects count together, so a batch spawned within one step cannot pass
    // the ceiling while it waits. Refusing here comes before the random draws of the piece.
    if (active.size() + pending.size() >= kMaxEffects)
        return false;
    const FragmentLook& look = gate ? kGateLook : kCoffinLook;
    const char* path = variant ? look.modelFirst : look.modelSecond;
    // Without a model library the piece is still added, with a null model.
    Model* model = modelLibrary != nullptr ? modelLibrary->load(path, "Monster/") : nullptr;
    SkillEffect& e =
        addEffect(look.kind, model, position + Vec3{0.0f, 0.0f, 50.0f}, gate ? Vec3{} : angles, lightColour, 0);
    const float speed = static_cast<float>(look.slowest + masked(engine, 127)) * 0.1f;
    e.life = 32 + masked(engine, 15);
    e.scale = static_cast<float>(8 + masked(engine, 3)) * 0.1f;
    e.previousScale = e.scale;
    const float heading = belowF(engine, 360);
    // The heading is random for both kinds, but a coffin piece keeps the x and y tilt passed in,
    // while a gate piece flies from an upright frame.
    const Vec3 turn = gate ? Vec3{0.0f, 0.0f, heading} : Vec3{angles.x, angles.y, heading};
    e.velocity = turned(turn, Vec3{0.0f, speed, 0.0f});
    e.verticalSpeed = 2.0f + belowF(engine, 5);
    // The rising variant is true for gates and false for coffins. Its vertical speed starts at 2
    // to below 12, against 2 to below 7 for the other.
    if (variant == look.risingVariant)
    {
        e.subtype = FragmentRising;
        e.verticalSpeed += belowF(engine, 5);
    }
    // The final orientation replaces the angles given to addEffect and is independent of the
    // flight direction, which is already fixed in velocity. Copying it to previousAngles keeps the
    // first blended frame from turning out of an older pose.
    const float a = belowF(engine, 360);
    const float b = belowF(engine, 360);
    const float c = belowF(engine, 360);
    e.angles = Vec3{a, b, c};
    e.previousAngles = e.angles;
    e.animationSpeed = 0.0f;
    return true;
}

bool SkillEffects::spawnGatePiece(bool variant, Vec3 position, Vec3 lightColour, std::mt19937& engine)
{
    return spawnFragment(true, variant, position, Vec3{}, lightColour, engine);
}

bool SkillEffects::spawnCoffinPiece(bool variant, Vec3 position, Vec3 angles, Vec3 lightColour, std::mt19937& engine)
{
    return spawnFragment(false, variant, position, angles, lightColour, engine);
}

void SkillEffects::scatterGateFragments(std::span<const Vec3> points, const SkillEffectWorld& world)
{
    std::mt19937& engine = engineOf(world);
    for (const Vec3& point : points)
    {
        // The two draws are separate, so one point may throw both models, one or none. The spawn
        // is tried only when its draw hits, so the return is taken only at the ceiling.
        if (draw(engine) % 12U == 0 && !spawnGatePiece(false, point, kGateLight, engine))
            return;
        if (draw(engine) % 50U == 0 && !spawnGatePiece(true, point, kGateLight, engine))
            return;
    }
}

void SkillEffects::randomCoffins(std::span<const Vec3> points, const SkillEffectWorld& world)
{
    std::mt19937& engine = engineOf(world);
    for (const Vec3& point : points)
    {
        // Coffins are denser than gates: one in two for the second model and one in ten for the
        // first.
        if (draw(engine) % 2U == 0 && !spawnCoffinPiece(false, point, Vec3{}, kCoffinLight, engine))
            return;
        if (draw(engine) % 10U == 0 && !spawnCoffinPiece(true, point, Vec3{}, kCoffinLight, engine))
            return;
    }
}

void SkillEffects::spawnCoffinBurst(Vec3 position, Vec3 angles, Vec3 lightColour, const SkillEffectWorld& world)
{
    std::mt19937& engine = engineOf(world);
    // Five tries at one in two give 2.5 pieces on average.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (draw(engine) % 2U != 0)
            continue;
        // spawnFragment adds another 50, so a piece starts 100 to below 130 units above the given
        // position.
        const Vec3 at{position.x, position.y, position.z + 50.0f + belowF(engine, 30)};
        if (!spawnCoffinPiece(false, at, angles, lightColour, engine))
            return;
    }
}

} // namespace zq
