// Random combat and skill events (ids, kinds, skills, cells), characters around the hero and ticks, fed into a
// world scene with and without a map over the demo Data folder: nothing crashes or reads out of bounds, and a
// fired skill hit never stays pending.
#include "app/core/Audio.hpp"
#include "app/core/DataFolder.hpp"
#include "app/core/FrameInfo.hpp"
#include "app/core/Input.hpp"
#include "app/core/SceneServices.hpp"
#include "app/core/Settings.hpp"
#include "app/core/Window.hpp"
#include "app/core/WorkerPool.hpp"
#include "data/GameData.hpp"
#include "fuzz/WorldSceneFuzzKit.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "platform/SdlShim.hpp"
#include "scenes/world/WorldScene.hpp"
#include "tools/demodata/DemoData.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Kind = zq::SessionEventKind;

using Environment = zq::fuzzkit::WorldSceneEnvironment;

Environment& environment()
{
    static Environment* env = new Environment("zq-world-combat-fuzz");
    return *env;
}

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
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

std::unique_ptr<zq::WorldScene> newScene(Environment& env, bool withMap)
{
    zq::WorldSceneSeams seams;
    seams.seed = 5;
    zq::CharacterListEntry hero;
    hero.name = "Fuzzer";
    hero.level = 12;
    auto scene = std::make_unique<zq::WorldScene>(env.services, hero, std::move(seams));
    if (withMap)
    {
        scene->adoptWorld(zq::World(env.demoWorld));
        scene->heroMovement.place(zq::CharacterMovement::groundOf(*scene->world), 125, 127, 0.0f);
    }
    return scene;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Environment& env = environment();
    static std::unique_ptr<zq::WorldScene> scenes[2];
    FuzzedDataProvider in(data, size);
    const bool withMap = in.ConsumeBool();
    std::unique_ptr<zq::WorldScene>& slot = scenes[withMap ? 1 : 0];
    if (!slot || (!withMap && slot->mapLoaded()) || (withMap && !slot->mapLoaded()))
    {
        slot = newScene(env, withMap);
    }
    zq::WorldScene* scene = slot.get();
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
            for (const zq::PendingHit& hit : scene->pendingHits)
            {
                check(hit.delay >= 0 || hit.hitFrame > 0.0f);
            }
        }
    }
    env.endInput();
    return 0;
}
