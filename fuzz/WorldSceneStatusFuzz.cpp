// Random status events of every sub-kind (random keys, bytes and texts in the code page), players in view, the
// war request's answer, the emote action, menu logouts, ticks and frames, fed into a world scene with and
// without a map over the demo Data folder: nothing crashes or reads out of bounds, the map's event state is only
// ever 0, 1 or 3, and the marked guild is the opponent exactly while a war runs.
#include "core/FrameInfo.hpp"
#include "fuzz/WorldSceneFuzzKit.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneChaosMix.hpp"
#include "scenes/world/WorldSceneEventMaps.hpp"
#include "tests/net/SessionTestAccess.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace
{

using Environment = zq::fuzzkit::WorldSceneEnvironment;
using Kind = zq::SessionEventKind;
using zq::fuzzkit::check;

constexpr std::uint16_t kOwnId = 7;

Environment& environment()
{
    return zq::fuzzkit::environment("zq-world-status-fuzz");
}

zq::SessionEvent statusEvent(FuzzedDataProvider& in)
{
    zq::SessionEvent event(Kind::ServerNotice, 0, {});
    zq::ServerNotice& notice = event.serverNotice;
    notice.kind = static_cast<zq::ServerNoticeKind>(in.ConsumeIntegralInRange<int>(0, 16));
    notice.id = in.ConsumeIntegralInRange<std::uint16_t>(0, 12);
    // Bytes near the values the sub-kinds single out come often; any byte may come.
    notice.byteA =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint8_t>(0, 7) : in.ConsumeIntegral<std::uint8_t>();
    notice.byteB = in.ConsumeIntegral<std::uint8_t>();
    notice.byteC = in.ConsumeIntegral<std::uint8_t>();
    notice.byteD = in.ConsumeIntegral<std::uint8_t>();
    notice.byteE = in.ConsumeIntegral<std::uint8_t>();
    notice.value16 = in.ConsumeIntegral<std::uint16_t>();
    notice.text = in.ConsumeRandomLengthString(12);
    notice.text2 = in.ConsumeRandomLengthString(12);
    if (in.ConsumeBool())
    {
        notice.byteA = static_cast<std::uint8_t>(200 + in.ConsumeIntegralInRange<int>(0, 4));
    }
    return event;
}

zq::SessionEvent playersInView(FuzzedDataProvider& in)
{
    zq::SessionEvent event(Kind::CharactersInView, 0, {});
    const int count = in.ConsumeIntegralInRange<int>(1, 3);
    for (int i = 0; i < count; ++i)
    {
        zq::ViewportEntry entry;
        entry.kind = in.ConsumeIntegralInRange<int>(0, 1);
        entry.id = in.ConsumeIntegralInRange<std::uint16_t>(8, 12);
        entry.x = in.ConsumeIntegralInRange<std::uint8_t>(120, 130);
        entry.y = in.ConsumeIntegralInRange<std::uint8_t>(120, 130);
        entry.targetX = entry.x;
        entry.targetY = entry.y;
        entry.type = in.ConsumeIntegralInRange<int>(0, 300);
        entry.name = in.ConsumeRandomLengthString(10);
        event.viewport.push_back(entry);
    }
    return event;
}

// One whole frame on a fresh canvas.
void drawFrame(Environment& env, zq::WorldScene& scene, float alpha)
{
    env.canvas.beginFrame(640, 480);
    zq::fuzzkit::renderFrame(env, scene, zq::fuzzkit::sceneFrame(alpha));
}

std::unique_ptr<zq::WorldScene> newScene(bool withMap)
{
    Environment& env = environment();
    zq::WorldSceneSeams seams;
    seams.seed = 5;
    seams.eventClock = [] { return std::uint64_t{0}; }; // every event of a run is handled in it
    seams.settingsFolder = (env.scratch / "settings-").string();
    auto scene = zq::fuzzkit::newWorldScene(env, std::move(seams), 40);
    if (withMap)
    {
        // The enter-world event loads the demo map and builds the hero's body, once per process.
        zq::SessionEvent enter(Kind::EnterWorld, 0, {});
        enter.heroInfo.map = 0;
        enter.heroInfo.x = 125;
        enter.heroInfo.y = 127;
        env.session.pushEvent(std::move(enter));
        scene->handleSessionEvents();
        // The map change waits for the loading screen's frame and runs in the next.
        for (int i = 0; i < 2; ++i)
        {
            drawFrame(env, *scene, 0.0f);
        }
        check(scene->mapLoaded() && scene->testState().hero != nullptr);
    }
    return scene;
}

} // namespace

// Building a scene (and loading its map) costs far more than a run, so one scene of each kind lives across runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Environment& env = environment();
    zq::SessionTestAccess::setObjectIndex(env.session, kOwnId);
    static zq::fuzzkit::KeptScenes scenes(newScene, zq::fuzzkit::SetBack::AfterEachRun);
    FuzzedDataProvider in(data, size);
    const bool withMap = in.ConsumeBool();
    zq::WorldScene* scene = &scenes.get(withMap);
    int steps = 0;
    // A frame's prepare lights the whole map and is the dearest step by far: one frame per run at most.
    bool framed = false;
    while (in.remaining_bytes() > 0 && steps++ < 40)
    {
        switch (in.ConsumeIntegralInRange<int>(0, 11))
        {
        case 0:
            env.session.pushEvent(playersInView(in));
            scene->handleSessionEvents();
            break;
        case 1:
            scene->answerWarRequest(in.ConsumeBool());
            break;
        case 2:
            scene->heroAction(in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>());
            break;
        case 3:
            scene->testState().chaosMix->window.isOpen = in.ConsumeBool();
            scene->requestLogout(in.ConsumeIntegralInRange<int>(380, 386));
            scene->testState().chaosMix->window.isOpen = false;
            break;
        case 4:
            scene->simulate(in.ConsumeFloatingPointInRange<float>(0.0f, 0.1f));
            break;
        case 5:
            if (!framed)
            {
                drawFrame(env, *scene, in.ConsumeFloatingPointInRange<float>(0.0f, 1.0f));
                framed = true;
            }
            break;
        default:
        {
            const int count = in.ConsumeIntegralInRange<int>(1, 4);
            for (int i = 0; i < count; ++i)
            {
                env.session.pushEvent(statusEvent(in));
            }
            scene->handleSessionEvents();
            break;
        }
        }
        const int state = scene->testState().eventMaps->mapState;
        check(state == 0 || state == 1 || state == 3);
        const zq::GuildWarBoard& board = scene->testState().eventMaps->warBoard;
        const std::optional<std::string>& marked = scene->testState().guildRegistry.markedGuild;
        check(marked.has_value() == (board.active && !board.opponent.empty()));
        check(!marked || *marked == board.opponent);
        check(board.rows(scene->ownGuildName()).size() <= 2);
    }
    // The scene without a map must stay without one; the logout answers' flags do not end it here.
    check(withMap || !scene->mapLoaded());
    scene->testState().joints.pending.clear();
    // The next run starts from the scene as built: what this one added would otherwise grow run after run.
    scenes.setBack(withMap);
    scene->testState().eventMaps->warBoard = {};
    scene->testState().fireworks.clear();
    scene->testState().eventMaps->mapState = 0;
    env.endInput();
    return 0;
}
