// Random kinds, subtypes, widths, links and caller adjustments against a scene whose lookups fail at random:
// no crash, no sanitizer report and never more than 500 active joints after a tick.
#include "effects/Joints.hpp"
#include "fuzz/FuzzInput.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>

namespace
{

using zq::fuzzkit::check;

using Input = zq::fuzzkit::ByteInput;

} // namespace

// Input bytes are used in a fixed order: two seeds, a failure rate and a mask of callbacks, then
// operations until the bytes run out or 64 ticks have passed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    std::mt19937 engine(in.byte());
    // A generator of its own decides the failures, so a failed lookup doesn't shift the numbers
    // that spawn and tick draw from engine.
    std::mt19937 failures(in.byte());
    const std::uint8_t failRate = in.byte();
    // The low eight bits of a draw give 0 to 255, so a rate of 0 never fails, 64 fails about one
    // lookup in four and 255 still lets one in 256 through.
    const auto fails = [&failures, failRate]() { return (failures() & 0xFFu) < failRate; };

    zq::JointWorld world;
    world.position = [&](std::uint16_t key) -> std::optional<zq::Vec3>
    {
        if (fails())
        {
            return std::nullopt;
        }
        return zq::Vec3{static_cast<float>(key % 7) * 100.0f, 50.0f, 0.0f};
    };
    world.effectPosition = [&](std::int32_t id) -> std::optional<zq::Vec3>
    {
        if (fails())
        {
            return std::nullopt;
        }
        // The remainder keeps the sign of id, so x runs from -320 to 320: id -3 gives -240.
        return zq::Vec3{static_cast<float>(id % 5) * 80.0f, -40.0f, 100.0f};
    };
    world.effectFrame = [&](std::int32_t id) -> std::optional<zq::EffectFrame>
    {
        if (fails())
        {
            return std::nullopt;
        }
        return zq::EffectFrame{zq::Vec3{static_cast<float>(id), 0.0f, 0.0f}, zq::Vec3{}, zq::Vec3{10.0f, 20.0f, 30.0f}};
    };
    world.groundHeight = [](float, float) { return 0.0f; };
    world.addLight = [](zq::Vec3, zq::Vec3, std::int32_t) {};
    world.sparks = [](zq::Vec3, zq::Vec3) {};
    world.laser = [](const zq::Joint&) {};
    world.energyBurst = [](zq::Vec3, zq::Vec3, zq::Vec3, std::int32_t) {};
    // Bits 0 to 3 each install one more callback, while bit 4 takes away the effectFrame set
    // above; a mask of 15 leaves all five assigned.
    const std::uint8_t optional = in.byte();
    if (optional & 1u)
    {
        world.jointEffect = [](const zq::Joint&) {};
    }
    if (optional & 2u)
    {
        world.burst = [](zq::Vec3, zq::Vec3, zq::Vec3) {};
    }
    if (optional & 4u)
    {
        world.action = [&](std::uint16_t key) -> std::optional<std::int32_t>
        { return fails() ? std::nullopt : std::optional<std::int32_t>(key % 64); };
    }
    if (optional & 8u)
    {
        world.retarget = [](std::int32_t, zq::Vec3) {};
    }
    if (optional & 16u)
    {
        world.effectFrame = nullptr;
    }

    zq::Joints joints;
    int ticks = 0;
    while (!in.empty() && ticks < 64)
    {
        const std::uint8_t op = in.byte();
        // The operation byte sets the mix: 0 to 199 spawn, 200 to 249 tick and 250 to 255 remove.
        // It also gives the size of the batch, so 39 spawns 40 joints and 40 spawns one.
        if (op < 200)
        {
            const int count = 1 + (op % 40);
            for (int i = 0; i < count; ++i)
            {
                // Two values on either side of the kinds, which only the generic step takes.
                const auto kind = static_cast<zq::JointKind>(static_cast<std::int32_t>(in.byte() % 16) - 2);
                const std::int32_t subtype = static_cast<std::int32_t>(in.byte() % 16) - 2;
                // Braces evaluate their elements from left to right, so the same input gives the
                // same coordinates with every compiler.
                const zq::Vec3 position{in.signedFloat(2000.0f), in.signedFloat(2000.0f), in.signedFloat(500.0f)};
                const zq::Vec3 anchor{in.signedFloat(2000.0f), in.signedFloat(2000.0f), in.signedFloat(500.0f)};
                const zq::Vec3 angles{in.signedFloat(360.0f), 0.0f, in.signedFloat(360.0f)};
                const std::uint8_t flags = in.byte();
                const zq::JointLink link{in.byte(), (flags & 1u) != 0, static_cast<std::int32_t>(in.byte()),
                                         (flags & 2u) != 0};
                const float width = static_cast<float>(in.byte()) * 0.5f;
                zq::Joint& joint = joints.spawn(kind, subtype, position, angles, link, anchor, width, engine);
                joint.retargets = (flags & 4u) != 0;
                joint.sendsHits = (flags & 8u) != 0;
                if (flags & 16u)
                {
                    // Gives -4 to 55, so zero and negative tail limits reach the tick too.
                    joint.maxTail = static_cast<std::int32_t>(in.byte() % 60) - 4;
                }
                if (flags & 32u)
                {
                    // Gives -8 to 247, so a joint can enter its first tick with its life already
                    // at or below zero.
                    joint.life = static_cast<std::int32_t>(in.byte()) - 8;
                }
            }
        }
        else if (op < 250)
        {
            // The clock follows the tick count alone, 40 ms a tick, so time never runs backwards
            // however the operations are mixed.
            world.clockMs = static_cast<float>(ticks) * 40.0f;
            world.step = ticks;
            joints.tick(world, engine);
            // Both rules are checked right after a tick, not after a spawn or a removal.
            check(joints.active.size() <= zq::Joints::kMaxActive);
            check(joints.pending.empty());
            ++ticks;
        }
        else
        {
            joints.remove(zq::JointKind::Orbit, in.byte() % 6, in.byte());
        }
    }
    return 0;
}
