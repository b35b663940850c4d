// Steps random skill effects (kinds, subtypes, arrow kinds, lives, counters and links) and random arrows and
// storm stages against a scene that knows nobody: its callbacks answer absent or are left out, and the map,
// particles and joints may be missing. No crash, no sanitizer report, at most 200 effects after a tick.
#include "effects/Joints.hpp"
#include "effects/SkillEffects.hpp"
#include "fuzz/FuzzInput.hpp"
#include "world/Particles.hpp"
#include "world/World.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

using zq::fuzzkit::check;

// Turns input bytes into the numbers an effect is made of. Both vector helpers draw inside braces,
// which C++ evaluates left to right, so the same bytes always give the same x, y and z.
class Input : public zq::fuzzkit::ByteInput
{
public:
    using ByteInput::ByteInput;
    // Gives low up to low + count - 1, so the second argument is a count and not an upper bound:
    // small(-2, 56) gives -2 to 53. The count must be above 0, and one above 256 would leave the
    // top values out of reach of a single byte.
    std::int32_t small(std::int32_t low, std::int32_t count) { return low + static_cast<std::int32_t>(byte()) % count; }
    zq::Vec3 point() { return zq::Vec3{signedFloat(30000.0f), signedFloat(30000.0f), signedFloat(800.0f)}; }
    zq::Vec3 angles() { return zq::Vec3{signedFloat(360.0f), signedFloat(360.0f), signedFloat(720.0f)}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    // The draws start without a length check, even for an empty input, so ByteInput has to give a
    // value past its end.
    std::mt19937 engine(in.byte());
    const std::uint8_t setup = in.byte();

    // One map for all runs: allocating its grids every run would make the runs slow.
    static zq::World loaded = []
    {
        // Heights and light get one entry per map cell here. The map is static, so its heights are
        // filled again below from the input rather than left over from the run before.
        zq::World w;
        w.heights.assign(zq::kMapCells, 0.0f);
        w.currentLight.assign(zq::kMapCells, zq::Vec3{});
        return w;
    }();
    static zq::World blank;
    // Bit 0 picks the map and bit 1, further down, decides whether the effects get one at all.
    // That makes three cases: no map, a map whose grids were not allocated here, and a full one.
    zq::World& map = (setup & 1) != 0 ? loaded : blank;
    if ((setup & 1) != 0)
        std::fill(loaded.heights.begin(), loaded.heights.end(), static_cast<float>(in.byte()));
    zq::Particles particles(in.byte());
    zq::Joints joints;
    std::vector<std::string_view> sounds;
    zq::CameraShake shake;

    zq::SkillEffectWorld world;
    world.world = (setup & 2) != 0 ? &map : nullptr;
    world.particles = (setup & 4) != 0 ? &particles : nullptr;
    world.joints = (setup & 8) != 0 ? &joints : nullptr;
    world.rng = (setup & 16) != 0 ? &engine : nullptr;
    world.sounds = &sounds;
    world.shake = (setup & 32) != 0 ? &shake : nullptr;
    // The callbacks are set together or not at all. For example, setup 67 (64 + 2 + 1) gives the
    // full map and every callback below, but no particles, joints, random engine or camera shake.
    if ((setup & 64) != 0)
    {
        world.position = [](std::uint16_t) -> std::optional<zq::Vec3> { return std::nullopt; };
        world.facing = [](std::uint16_t) { return 0.0f; };
        world.busy = [](std::uint16_t) { return false; };
        world.hasBody = [](std::uint16_t) { return false; };
        world.bonePoint = [](std::uint16_t, std::int32_t, zq::Vec3) -> std::optional<zq::Vec3> { return std::nullopt; };
        world.inRadius = [](zq::Vec3, float, std::uint16_t) { return std::vector<std::uint16_t>{}; };
        // The radius queries here find nobody, so a reported area hit could only carry targets
        // that the scene never gave out.
        world.areaHit = [](std::int32_t, zq::Vec3, std::uint8_t, const std::vector<std::uint16_t>&) { check(false); };
        world.firstInRadius = [](zq::Vec3, float, std::uint16_t) -> std::optional<std::uint16_t>
        { return std::nullopt; };
        world.hasStateFlags = [](std::uint16_t, std::uint16_t) { return false; };
        world.startShock = [](std::uint16_t) {};
    }

    zq::SkillEffects effects;
    // One budget for the whole input, shared by all its tick steps, however many of them the bytes
    // ask for.
    int ticksLeft = 48;
    while (!in.empty())
    {
        switch (in.byte() % 6)
        {
        case 0:
        case 1:
        {
            zq::SkillEffect& e = effects.addEffect(static_cast<zq::SkillEffectKind>(in.small(-2, 56)), nullptr,
                                                   in.point(), in.angles(), zq::Vec3{1, 1, 1}, in.small(-2, 14));
            // The fields are overwritten after addEffect has set the effect up, so the steps also
            // meet combinations that no spawn produces, such as a negative life or step count.
            e.life = in.small(-3, 64);
            e.velocity = zq::Vec3{in.signedFloat(80.0f), in.signedFloat(80.0f), in.signedFloat(80.0f)};
            e.verticalSpeed = in.signedFloat(60.0f);
            e.scale = in.signedFloat(4.0f);
            e.arrowKind = static_cast<zq::ArrowKind>(in.small(-2, 20));
            e.piercing = in.byte() & 1;
            e.sendsHits = (in.byte() & 1) != 0;
            e.hasCharacter = (in.byte() & 1) != 0;
            e.characterKey = in.byte();
            e.hasTimerKey = (in.byte() & 1) != 0;
            e.skill = in.small(48, 8);
            e.kindParameter = in.small(-3, 40);
            e.stepCount = in.small(-3, 20);
            // Links are plain numbers from -1 to 38, drawn without looking at which effects exist,
            // so a parent may be missing.
            e.parentId = in.small(-1, 40);
            e.itemType = in.small(-1, 200);
            e.anchor = in.point();
            e.animation.current.frame = in.signedFloat(10.0f);
            break;
        }
        case 2:
        {
            zq::SkillCast shot;
            shot.skill = in.small(50, 4);
            shot.casterKey = in.byte();
            shot.ownCast = (in.byte() & 1) != 0;
            effects.spawnArrow(static_cast<zq::ArrowKind>(in.small(-2, 20)), in.point(), in.angles(), shot,
                               in.byte() & 1, world);
            break;
        }
        case 3:
            effects.spawnPiercing(in.small(0, 40), in.point(), in.angles(), zq::Vec3{1, 1, 1}, world, in.byte() & 1);
            break;
        case 4:
            effects.meteorStormStep(in.point(), in.signedFloat(720.0f), in.small(-3, 28), world);
            break;
        default:
            // A bounded number of steps per input keeps the runs fast enough to explore the kinds.
            for (int i = in.byte() % 4; i >= 0 && ticksLeft > 0; --i, --ticksLeft)
            {
                effects.tick(world);
                // Checked only after a tick, and over both lists together, because spawns between
                // ticks are not held to the limit here.
                check(effects.active.size() + effects.pending.size() <= zq::SkillEffects::kMaxEffects);
            }
            // The scene empties these lists every step.
            sounds.clear();
            joints.pending.clear();
            particles.clear();
            break;
        }
    }
    return 0;
}
