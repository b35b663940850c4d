// Random spawns, debris entries, stain requests and ticks of the skill effects against a scene whose answers are
// random: no crash, no sanitizer report, at most 200 effects after a tick and never more than 100 stains.
#include "effects/SkillEffects.hpp"
#include "fuzz/FuzzInput.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

using zq::fuzzkit::check;

// Adds one helper that serves for places and angles alike, so angles far beyond a full turn reach
// the effects as well.
class Input : public zq::fuzzkit::ByteInput
{
public:
    using ByteInput::ByteInput;
    zq::Vec3 point() { return zq::Vec3{signedFloat(30000.0f), signedFloat(30000.0f), signedFloat(500.0f)}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    std::mt19937 engine(in.byte());
    // The scene's answers come from an engine of their own. The effects draw from the other one,
    // so a change in how many numbers they use does not shift the sequence of answers.
    std::mt19937 answers(in.byte());
    zq::World map;
    // Half of the setups leave the attribute cells as World builds them, so the effects also run
    // on a map without this grid filled in.
    if ((in.byte() & 1) != 0)
    {
        map.attributes.cells.resize(256 * 256);
        for (auto& cell : map.attributes.cells)
            cell = static_cast<std::uint8_t>(answers() & 0x1C);
    }
    std::vector<std::string_view> sounds;
    zq::CameraShake shake;
    zq::SkillEffectWorld world;
    world.world = &map;
    world.rng = &engine;
    world.sounds = &sounds;
    world.shake = &shake;
    world.facing = [&answers](std::uint16_t) { return static_cast<float>(answers() % 720) - 360.0f; };
    world.position = [&answers](std::uint16_t) -> std::optional<zq::Vec3>
    {
        // The low bit makes about half of the lookups fail. The same key can be found in one call
        // and be missing in the next, as if the character had left between two steps.
        if ((answers() & 1) != 0)
            return std::nullopt;
        return zq::Vec3{static_cast<float>(answers() % 25600), static_cast<float>(answers() % 25600), 0.0f};
    };
    world.inRadius = [&answers](zq::Vec3, float, std::uint16_t)
    {
        // Zero to five keys, drawn freely, so a key may repeat or belong to nobody.
        std::vector<std::uint16_t> keys(answers() % 6);
        for (auto& key : keys)
            key = static_cast<std::uint16_t>(answers());
        return keys;
    };
    world.areaHit = [](std::int32_t, zq::Vec3, std::uint8_t, const std::vector<std::uint16_t>& targets)
    { check(targets.size() <= 5); };

    zq::SkillEffects effects;
    while (!in.empty())
    {
        switch (in.byte() % 8)
        {
        case 0:
        {
            // The kind is any number from 0 to 63 and the subtype 0 to 11, paired without regard
            // to which pairs are in use.
            zq::SkillEffect& e = effects.addEffect(static_cast<zq::SkillEffectKind>(in.byte() % 64), nullptr,
                                                   in.point(), in.point(), zq::Vec3{1, 1, 1}, in.byte() % 12);
            e.life = in.byte() % 60;
            e.velocity = zq::Vec3{in.signedFloat(50.0f), in.signedFloat(50.0f), in.signedFloat(50.0f)};
            e.anchor = in.point();
            e.sendsHits = (in.byte() & 1) != 0;
            e.hasCharacter = (in.byte() & 1) != 0;
            e.arrowKind = static_cast<zq::ArrowKind>(in.byte() % 16);
            break;
        }
        case 1:
            effects.spawnShard(in.point(), in.point(), zq::Vec3{1, 1, 1}, in.byte() % 3, engine, (in.byte() & 1) != 0);
            break;
        case 2:
        {
            zq::CharacterEffectEntry entry;
            entry.kind = static_cast<zq::DebrisKind>(in.byte() % 4);
            entry.position = in.point();
            entry.heading = in.signedFloat(360.0f);
            entry.firstPoint = in.point();
            entry.secondPoint = in.point();
            effects.spawnDebris(entry, world);
            break;
        }
        case 3:
        {
            const std::uint8_t count = in.byte();
            // Up to 255 stains in one step, so a single step can pass the limit of stains and
            // reach the code that has to keep the list within it.
            for (int i = 0; i < count; ++i)
                effects.addStain(zq::SkillEffectPieceRequest{in.point(), in.signedFloat(360.0f), zq::Vec3{}, 1.0f},
                                 engine);
            break;
        }
        case 4:
            effects.spawnEarthQuakePiece(in.byte() % 12, in.point(), zq::Vec3{}, 1.0f, zq::Vec3{1, 0, 0});
            break;
        case 5:
            effects.spawnItemEventEffect(in.point());
            break;
        case 6:
            // Clearing in the middle of an input lets the later steps start again from an emptied
            // state while the map and both engines carry on.
            effects.clear();
            break;
        default:
            // One to four ticks, as the loop also runs for i = 0.
            for (int i = in.byte() % 4; i >= 0; --i)
            {
                effects.tick(world);
                check(effects.active.size() + effects.pending.size() <= zq::SkillEffects::kMaxEffects);
            }
            break;
        }
        // Stains are checked after every step, unlike effects, which are counted only after a
        // tick.
        check(effects.stains.size() <= zq::SkillEffects::kMaxStains);
    }
    return 0;
}
