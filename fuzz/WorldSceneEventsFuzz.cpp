// Random session events of every kind with random payloads, interleaved with input steps, frames and ticks, fed
// into a world scene with and without a map over the demo Data folder: nothing crashes or reads out of bounds,
// the early-event queue stays empty while a map is loaded, and the hero exists only with a map.
#include "core/FrameInfo.hpp"
#include "core/Input.hpp"
#include "fuzz/WorldSceneFuzzKit.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneEventQueue.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Kind = zq::SessionEventKind;

using zq::fuzzkit::check;

zq::fuzzkit::WorldSceneEnvironment& environment()
{
    return zq::fuzzkit::environment("zq-world-scene-fuzz");
}

zq::ViewportEntry viewportEntry(FuzzedDataProvider& in)
{
    zq::ViewportEntry entry;
    entry.kind = in.ConsumeIntegralInRange<int>(-1, 4);
    entry.id = in.ConsumeIntegralInRange<std::uint16_t>(0, 40);
    entry.created = in.ConsumeIntegral<std::uint8_t>();
    entry.x = in.ConsumeIntegral<std::uint8_t>();
    entry.y = in.ConsumeIntegral<std::uint8_t>();
    entry.targetX = in.ConsumeIntegral<std::uint8_t>();
    entry.targetY = in.ConsumeIntegral<std::uint8_t>();
    entry.direction = in.ConsumeIntegral<std::uint8_t>();
    entry.stateNibble = in.ConsumeIntegral<std::uint8_t>();
    entry.type = in.ConsumeIntegralInRange<int>(-5, 600);
    for (std::uint8_t& byte : entry.look)
    {
        byte = in.ConsumeIntegral<std::uint8_t>();
    }
    entry.flags = in.ConsumeIntegral<std::uint16_t>();
    entry.name = in.ConsumeRandomLengthString(12);
    return entry;
}

zq::ItemBytes itemBytes(FuzzedDataProvider& in)
{
    zq::ItemBytes bytes{};
    for (std::uint8_t& byte : bytes)
    {
        byte = in.ConsumeIntegral<std::uint8_t>();
    }
    return bytes;
}

zq::SessionEvent randomEvent(FuzzedDataProvider& in)
{
    zq::SessionEvent event(static_cast<Kind>(in.ConsumeIntegralInRange<int>(0, 62)), in.ConsumeIntegral<int>(),
                           in.ConsumeRandomLengthString(20));
    // Map 0 is the one the demo Data holds; loading it is slow, so most map numbers fail to load.
    event.heroInfo.map = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? 0 : in.ConsumeIntegral<std::uint8_t>();
    event.heroInfo.x = in.ConsumeIntegral<std::uint8_t>();
    event.heroInfo.y = in.ConsumeIntegral<std::uint8_t>();
    event.heroInfo.direction = in.ConsumeIntegral<std::uint8_t>();
    event.heroInfo.money = in.ConsumeIntegral<std::uint32_t>();
    event.heroInfo.byte40 = in.ConsumeIntegral<std::uint8_t>();
    event.walk = {in.ConsumeIntegralInRange<std::uint16_t>(0, 40), in.ConsumeIntegral<std::uint8_t>(),
                  in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>()};
    event.position = {in.ConsumeIntegralInRange<std::uint16_t>(0, 40), in.ConsumeIntegral<std::uint8_t>(),
                      in.ConsumeIntegral<std::uint8_t>()};
    const std::size_t entries = in.ConsumeIntegralInRange<std::size_t>(0, 6);
    for (std::size_t i = 0; i < entries; ++i)
    {
        event.viewport.push_back(viewportEntry(in));
        event.removedIds.push_back(in.ConsumeIntegralInRange<std::uint16_t>(0, 40));
    }
    event.action = {in.ConsumeIntegralInRange<std::uint16_t>(0, 40), in.ConsumeIntegral<std::uint8_t>(),
                    in.ConsumeIntegral<std::uint8_t>()};
    event.teleport = {
        in.ConsumeIntegral<std::uint8_t>(), in.ConsumeBool() ? std::uint8_t{0} : in.ConsumeIntegral<std::uint8_t>(),
        in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>()};
    event.moveList.resize(in.ConsumeIntegralInRange<std::size_t>(0, 3));
    event.inventory.resize(in.ConsumeIntegralInRange<std::size_t>(0, 4));
    for (zq::InventorySlot& slot : event.inventory)
    {
        slot.slot = in.ConsumeIntegral<std::uint8_t>();
        slot.item = itemBytes(in);
    }
    for (std::uint8_t& byte : event.skillBar.bytes)
    {
        byte = in.ConsumeIntegral<std::uint8_t>();
    }
    event.buff = {in.ConsumeIntegralInRange<std::uint16_t>(0, 40), in.ConsumeIntegral<std::uint8_t>(),
                  in.ConsumeIntegral<std::uint16_t>()};
    event.equipmentChange.id = in.ConsumeIntegralInRange<std::uint16_t>(0, 40);
    event.equipmentChange.change = itemBytes(in);
    event.appearance.id = in.ConsumeIntegralInRange<std::uint16_t>(0, 40);
    for (std::uint8_t& byte : event.appearance.look)
    {
        byte = in.ConsumeIntegral<std::uint8_t>();
    }
    event.itemMoved = {in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(), itemBytes(in)};
    event.respawn.money = in.ConsumeIntegral<std::uint32_t>();
    return event;
}

zq::FrameInfo randomFrame(FuzzedDataProvider& in)
{
    zq::FrameInfo frame = zq::fuzzkit::randomFrame(in);
    frame.leftPressed = in.ConsumeBool() ? 1 : 0;
    frame.leftHeld = in.ConsumeBool() ? 1 : 0;
    return frame;
}

std::unique_ptr<zq::WorldScene> newScene(bool withMap)
{
    zq::WorldSceneSeams seams;
    seams.seed = 3;
    seams.eventClock = [] { return std::uint64_t{0}; }; // every event of a run is handled in it
    return zq::fuzzkit::newWorldScene(environment(), std::move(seams), 12, withMap);
}

} // namespace

// Building a scene costs far more than a run, so one scene with a map and one without live across runs; the one
// without is built again once an event has given it a map.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zq::fuzzkit::WorldSceneEnvironment& env = environment();
    static zq::fuzzkit::KeptScenes scenes(newScene, zq::fuzzkit::SetBack::Never,
                                          [](const zq::WorldScene& scene, bool withMap)
                                          { return !withMap && scene.mapLoaded(); });
    FuzzedDataProvider in(data, size);
    zq::WorldScene* scene = &scenes.get(in.ConsumeBool());
    scene->testState().character.level = in.ConsumeIntegralInRange<int>(0, 400);
    scene->testState().character.classCode = in.ConsumeIntegral<std::uint8_t>();
    int steps = 0;
    while (in.remaining_bytes() > 0 && steps++ < 40)
    {
        // Events most of the time; a frame's prepare is the dearest step, so it comes least often.
        const int step = in.ConsumeIntegralInRange<int>(0, 9);
        switch (step < 6 ? 0 : step - 5)
        {
        case 0:
        {
            const int count = in.ConsumeIntegralInRange<int>(1, 4);
            for (int i = 0; i < count; ++i)
            {
                env.session.pushEvent(randomEvent(in));
            }
            scene->handleSessionEvents();
            break;
        }
        case 1:
        case 2:
        {
            zq::Input input;
            for (std::size_t key : {12u, 25u, 40u, 41u, 88u, 224u, 225u})
            {
                input.pressed[key] = in.ConsumeBool();
                input.held[key] = input.pressed[key];
            }
            input.buttonPressed[2] = in.ConsumeBool();
            input.buttonHeld[2] = in.ConsumeBool();
            input.text = in.ConsumeRandomLengthString(8);
            scene->handleInput(input, randomFrame(in));
            break;
        }
        case 3:
            scene->simulate(in.ConsumeFloatingPointInRange<float>(0.0f, 0.1f));
            break;
        default:
            env.canvas.beginFrame(640, 480);
            scene->prepare(randomFrame(in));
            break;
        }
        check(!scene->mapLoaded() || scene->testState().eventQueue->appearances.empty());
        check(scene->mapLoaded() == (scene->testState().hero != nullptr) || scene->testState().hero == nullptr);
    }
    env.endInput();
    return 0;
}
