// Random event messages (every record kind with random values, rows, castle records and cell rectangles),
// interleaved with the event box's and event windows' input steps, the event map tick on the castle and flash
// maps, and frames, fed into a world scene with and without a map: nothing crashes or reads out of bounds, the
// box never holds more than its eleven rows, and the castle state and the clock stay the same.
#include "core/FrameInfo.hpp"
#include "core/Input.hpp"
#include "fuzz/WorldSceneFuzzKit.hpp"
#include "net/EventMessages.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneEventWindowState.hpp"
#include "scenes/world/WorldSceneOptionsWindow.hpp"
#include "ui/UiMouse.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

using zq::fuzzkit::check;

zq::fuzzkit::WorldSceneEnvironment& environment()
{
    return zq::fuzzkit::environment("zq-world-scene-event-windows-fuzz");
}

zq::EventNotice randomNotice(FuzzedDataProvider& in)
{
    zq::EventNotice notice;
    // A few kinds past both ends: they must change nothing.
    notice.kind = static_cast<zq::EventNoticeKind>(in.ConsumeIntegralInRange<int>(-1, 20));
    // The values hold what the messages can carry: a byte, and a byte or a 16-bit number.
    notice.value = in.ConsumeIntegral<std::uint8_t>();
    notice.value2 = in.ConsumeIntegral<std::uint16_t>();
    notice.text = in.ConsumeRandomLengthString(16);
    const std::size_t pairs = in.ConsumeIntegralInRange<std::size_t>(0, 14);
    for (std::size_t i = 0; i < pairs; ++i)
    {
        notice.pairs.emplace_back(in.ConsumeIntegral<std::uint32_t>(), in.ConsumeIntegral<std::uint32_t>());
    }
    const std::size_t rows = in.ConsumeIntegralInRange<std::size_t>(0, 15);
    for (std::size_t i = 0; i < rows; ++i)
    {
        notice.scores.push_back({in.ConsumeRandomLengthString(12), in.ConsumeIntegral<std::uint32_t>(),
                                 in.ConsumeIntegral<std::uint32_t>(), in.ConsumeIntegral<std::uint32_t>()});
    }
    notice.state = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 5) : in.ConsumeIntegral<std::uint8_t>();
    notice.stateValues = {in.ConsumeIntegral<std::uint16_t>(), in.ConsumeIntegral<std::uint16_t>(),
                          in.ConsumeIntegral<std::uint16_t>(), in.ConsumeIntegral<std::int16_t>(),
                          in.ConsumeIntegral<std::uint8_t>()};
    notice.rectangleForm = in.ConsumeBool() ? 1 : 0;
    // The no-ground bit rebuilds the whole terrain mesh, the dearest step by far: keep it rare.
    notice.attribute = in.ConsumeIntegral<std::uint8_t>();
    if (in.ConsumeIntegralInRange<int>(0, 31) != 0)
    {
        notice.attribute = static_cast<std::uint8_t>(notice.attribute & ~8u);
    }
    notice.attributeFlag = in.ConsumeBool() ? 1 : 0;
    const std::size_t rectangles = in.ConsumeIntegralInRange<std::size_t>(0, 4);
    for (std::size_t i = 0; i < rectangles; ++i)
    {
        notice.rectangles.push_back({in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(),
                                     in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>()});
    }
    const std::size_t timers = in.ConsumeIntegralInRange<std::size_t>(0, 6);
    for (std::size_t i = 0; i < timers; ++i)
    {
        notice.ranking.push_back(
            {in.ConsumeRandomLengthString(32), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>()});
    }
    for (int& value : notice.values)
    {
        value = in.ConsumeIntegral<int>();
    }
    const std::size_t names = in.ConsumeIntegralInRange<std::size_t>(0, 4);
    for (std::size_t i = 0; i < names; ++i)
    {
        notice.names.push_back(in.ConsumeRandomLengthString(13));
    }
    return notice;
}

zq::UiMouse randomMouse(FuzzedDataProvider& in)
{
    zq::UiMouse mouse;
    mouse.x = in.ConsumeFloatingPointInRange<float>(-10.0f, 650.0f);
    mouse.y = in.ConsumeFloatingPointInRange<float>(-10.0f, 490.0f);
    mouse.clicked = in.ConsumeBool();
    mouse.held = mouse.clicked || in.ConsumeBool();
    return mouse;
}

std::unique_ptr<zq::WorldScene> newScene(bool withMap)
{
    zq::WorldSceneSeams seams;
    seams.seed = 5;
    return zq::fuzzkit::newWorldScene(environment(), std::move(seams), 120, withMap);
}

} // namespace

// One scene with a map and one without live across runs: building a scene costs far more than a run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zq::fuzzkit::WorldSceneEnvironment& env = environment();
    static zq::fuzzkit::KeptScenes scenes(newScene, zq::fuzzkit::SetBack::Never);
    FuzzedDataProvider in(data, size);
    const bool withMap = in.ConsumeBool();
    zq::WorldScene* scene = &scenes.get(withMap);
    if (scene->testState().world)
    {
        // The castle maps open gates, map 9 flashes; the demo map stands in for each.
        constexpr int kMaps[] = {0, 9, 12};
        scene->testState().world->mapNumber = kMaps[in.ConsumeIntegralInRange<int>(0, 2)];
    }
    scene->testState().character.classCode = in.ConsumeIntegral<std::uint8_t>();
    scene->testState().optionsWindow->window.visible = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    int steps = 0;
    while (in.remaining_bytes() > 0 && steps++ < 24)
    {
        switch (in.ConsumeIntegralInRange<int>(0, 9))
        {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        {
            zq::SessionEvent event(zq::SessionEventKind::EventNotice, 0, {});
            event.notice = randomNotice(in);
            scene->handleEventMessage(event);
            break;
        }
        case 5:
        case 6:
        {
            zq::Input input;
            for (std::size_t key : {40u, 41u, 88u})
            {
                input.pressed[key] = in.ConsumeBool();
            }
            input.text = in.ConsumeRandomLengthString(4);
            zq::UiMouse mouse = randomMouse(in);
            if (!scene->handleEventMessageBox(mouse, input))
            {
                scene->handleEventWindowsMouse(mouse, input);
            }
            break;
        }
        case 7:
            scene->openEventWindow(in.ConsumeBool());
            break;
        case 8:
            scene->testState().currentClockMs = in.ConsumeFloatingPointInRange<float>(0.0f, 100000.0f);
            scene->eventMapTick();
            break;
        default:
        {
            env.canvas.beginFrame(640, 480);
            const zq::UiMouse mouse = randomMouse(in);
            zq::FrameInfo frame;
            frame.width = 640;
            frame.height = 480;
            // The frame draws the clock in its first interface layer, beside the event windows.
            scene->testState().eventWindows->windows.clock.prepare(
                env.canvas, env.services.gameData, scene->testState().sceneTime, scene->inEventCastle());
            scene->prepareEventWindows(mouse, frame);
            scene->prepareEventOverlay(mouse, frame);
            break;
        }
        }
        const zq::EventMessageBox& box = scene->testState().eventWindows->windows.dialog.box;
        check(box.rowCount() <= zq::EventMessageBox::kMaxRows);
        if (scene->testState().world)
        {
            const zq::EventClock& clock = scene->testState().eventWindows->windows.clock;
            check(scene->castleState()[0] == clock.state && scene->castleState()[1] == clock.secondsLeft);
        }
        check(scene->mapLoaded() == withMap);
    }
    scene->testState().optionsWindow->window.visible = false;
    env.session.takeRecordedRequests();
    env.session.takeEvents();
    env.audio.takeRecorded();
    return 0;
}
