// Random combat and skill events (ids, kinds, skills, cells), characters around the hero and ticks, fed into a
// world scene with and without a map over the demo Data folder: nothing crashes or reads out of bounds, and a
// fired skill hit never stays pending.
#include "fuzz/WorldSceneFuzzKit.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneSkillHits.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using Kind = zq::SessionEventKind;

using zq::fuzzkit::check;

zq::fuzzkit::WorldSceneEnvironment& environment()
{
    return zq::fuzzkit::environment("zq-world-combat-fuzz");
}

zq::SessionEvent combatEvent(FuzzedDataProvider& in)
{
    static constexpr Kind kKinds[] = {Kind::Hit,       Kind::Death,         Kind::ExperienceGained, Kind::Respawn,
                                      Kind::SkillCast, Kind::AreaSkillCast, Kind::CharactersInView};
    zq::SessionEvent event(in.PickValueInArray(kKinds), 0, {});
    const auto id = [&in, &env = environment()]
    {
        // The hero's own key now and then, else a small id that characters in view may hold.
        return in.ConsumeIntegralInRange<int>(0, 5) == 0 ? env.session.objectIndex()
                                                         : in.ConsumeIntegralInRange<std::uint16_t>(0, 12);
    };
    event.hit = {id(),
                 in.ConsumeIntegral<std::uint8_t>(),
                 in.ConsumeIntegral<std::uint8_t>(),
                 in.ConsumeIntegral<std::uint32_t>(),
                 in.ConsumeIntegral<std::uint32_t>(),
                 in.ConsumeIntegralInRange<std::uint16_t>(0, 0xFFF)};
    event.death.id = id();
    event.experience.id = in.ConsumeBool() ? 0x7FFF : id();
    event.experience.flag = in.ConsumeIntegral<std::uint8_t>();
    event.experience.value2 = in.ConsumeIntegral<std::uint16_t>();
    event.experience.amount = in.ConsumeIntegral<std::uint32_t>();
    // Map 0 is the demo map; other numbers fail to load.
    event.respawn = {in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(),
                     in.ConsumeBool() ? std::uint8_t{0} : in.ConsumeIntegral<std::uint8_t>(),
                     in.ConsumeIntegral<std::uint8_t>()};
    event.skillCast = {in.ConsumeIntegral<std::uint8_t>(), id(), id(), in.ConsumeIntegral<std::uint8_t>()};
    event.areaCast = {in.ConsumeIntegral<std::uint8_t>(), id(), in.ConsumeIntegral<std::uint8_t>(),
                      in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>()};
    const std::size_t entries = in.ConsumeIntegralInRange<std::size_t>(0, 3);
    for (std::size_t i = 0; i < entries; ++i)
    {
        zq::ViewportEntry entry;
        entry.kind = in.ConsumeIntegralInRange<int>(0, 2);
        entry.id = in.ConsumeIntegralInRange<std::uint16_t>(0, 12);
        entry.x = entry.targetX = static_cast<std::uint8_t>(125 + in.ConsumeIntegralInRange<int>(-6, 6));
        entry.y = entry.targetY = static_cast<std::uint8_t>(127 + in.ConsumeIntegralInRange<int>(-6, 6));
        entry.type = in.ConsumeIntegralInRange<int>(0, 300);
        event.viewport.push_back(entry);
    }
    return event;
}

std::unique_ptr<zq::WorldScene> newScene(bool withMap)
{
    zq::WorldSceneSeams seams;
    seams.seed = 5;
    return zq::fuzzkit::newWorldScene(environment(), std::move(seams), 12, withMap);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zq::fuzzkit::WorldSceneEnvironment& env = environment();
    // A scene that lost or gained its map is built again.
    static zq::fuzzkit::KeptScenes scenes(newScene, zq::fuzzkit::SetBack::Never,
                                          [](const zq::WorldScene& scene, bool withMap)
                                          { return scene.mapLoaded() != withMap; });
    FuzzedDataProvider in(data, size);
    zq::WorldScene* scene = &scenes.get(in.ConsumeBool());
    int steps = 0;
    while (in.remaining_bytes() > 0 && steps++ < 40)
    {
        if (in.ConsumeIntegralInRange<int>(0, 3) != 0)
        {
            env.session.pushEvent(combatEvent(in));
            scene->handleSessionEvents();
        }
        else if (scene->mapLoaded())
        {
            scene->dyingStep();
            scene->pendingHitsTick();
            scene->heartbeatTick();
            for (const zq::PendingHit& hit : scene->testState().skillHits->pending)
            {
                check(hit.delay >= 0 || hit.hitFrame > 0.0f);
            }
        }
    }
    env.endInput();
    return 0;
}
