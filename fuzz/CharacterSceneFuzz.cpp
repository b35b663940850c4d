// Random character lists (odd slots, names, levels, control codes, classes and appearance bytes), creation and
// deletion results, limits, notices and the lost connection, with steps, clicks, keys and typed text, into the
// character scene over the demo Data on the recording backend: the slots stay within 0..4, the indexes and the
// panel phase within their ranges, the dialog's class within the offered ones, and prepare draws every state.
#include "app/core/Audio.hpp"
#include "app/core/DataFolder.hpp"
#include "app/core/FrameInfo.hpp"
#include "app/core/Input.hpp"
#include "app/core/SceneServices.hpp"
#include "app/core/Settings.hpp"
#include "app/core/Window.hpp"
#include "app/core/WorkerPool.hpp"
#include "data/GameData.hpp"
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
#include "scenes/character/CharacterScene.hpp"
#include "tools/demodata/DemoData.hpp"

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// The demo Data in a folder of this process, removed when the process ends.
std::filesystem::path demoFolder()
{
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zq-character-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    zq::demodata::writeDemoData(folder / "Data");
    std::atexit(
        []
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    return folder / "Data";
}

struct Environment
{
    Environment()
        : sdl((setenv("SDL_VIDEODRIVER", "offscreen", 0), zq::platform::initSdl(zq::platform::kInitVideo))),
          data(demoFolder()), gameData(data, "Eng"),
          window("character scene fuzz", zq::WindowMode{false, false, 640, 480}),
          context(zq::gpu::Environment{}, zq::gpu::Backend::Dummy), samplers(1), textures(data), models(data, textures),
          body(renderer, textures), effects(16384, true, "effects"), canvas(zq::embeddedFont(1), 12.0f), audio(data),
          session(gameData.clientInfo, gameData.encryptionKeys, gameData.decryptionKeys, 0, "machine",
                  [](const std::string&) { return std::optional<std::uint32_t>(); }),
          workers(1), services{data,   gameData, textures, models,   renderer, body,   effects,
                               canvas, audio,    session,  samplers, settings, window, workers}
    {
        audio.setRecording(true);
        gameData.texts[380] = "in %d";
        gameData.texts[397] = "delete %s";
    }

    bool sdl;
    zq::DataFolder data;
    zq::GameData gameData;
    zq::Window window;
    zq::GraphicsContext context;
    zq::Samplers samplers;
    zq::TextureCache textures;
    zq::ModelLibrary models;
    zq::ModelRenderer renderer;
    zq::BodyRenderer body;
    zq::SpriteBatch effects;
    zq::UiCanvas canvas;
    zq::Audio audio;
    zq::ServerSession session;
    zq::Settings settings;
    zq::WorkerPool workers;
    zq::SceneServices services;
};

Environment& environment()
{
    static Environment* env = new Environment();
    return *env;
}

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

void checkInvariants(const zq::CharacterScene& scene)
{
    const auto index = [](int i) { return i >= -1 && i < zq::CharacterScene::kSlotCount; };
    check(index(scene.selectedSlot) && index(scene.hoveredSlot) && index(scene.createSlot) && index(scene.deleteSlot));
    check(scene.hoveredSlot == -1 || scene.slotOccupied(scene.hoveredSlot));
    check(scene.panelPhase >= 0 && scene.panelPhase <= 7 && scene.nextPanelPhase >= 0 && scene.nextPanelPhase <= 7);
    check(scene.maxClass() >= 0 && scene.maxClass() <= 3);
    check(scene.previewClass >= 0 && scene.previewClass <= 3);
    check(scene.messageBox.field.length <= zq::CharacterScene::kDeleteCodeChars || !scene.messageBox.prompt);
    check(scene.newCharacterBox.name.length <= 10);
    check(scene.exitCountdown >= 0 && scene.exitCountdown <= zq::CharacterScene::kExitTicks);
    for (std::size_t i = 0; i < scene.slots.size(); ++i)
    {
        if (scene.slots[i])
        {
            check(scene.slots[i]->entry.slot == i && scene.slots[i]->body != nullptr);
        }
    }
}

zq::CharacterListEntry entry(FuzzedDataProvider& in)
{
    zq::CharacterListEntry e;
    e.slot = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint8_t>(0, 6) : in.ConsumeIntegral<std::uint8_t>();
    e.name = in.ConsumeRandomLengthString(12);
    e.level = in.ConsumeIntegral<std::uint16_t>();
    e.controlCode = in.ConsumeIntegral<std::uint8_t>();
    e.classCode = in.ConsumeIntegral<std::uint8_t>();
    for (std::uint8_t& b : e.appearance)
    {
        b = in.ConsumeIntegral<std::uint8_t>();
    }
    return e;
}

zq::SessionEvent event(FuzzedDataProvider& in)
{
    using Kind = zq::SessionEventKind;
    switch (in.ConsumeIntegralInRange<int>(0, 8))
    {
    case 0:
    {
        zq::SessionEvent list(Kind::CharacterList, 0, "");
        list.characters.resize(in.ConsumeIntegralInRange<std::size_t>(0, 8));
        for (zq::CharacterListEntry& e : list.characters)
        {
            e = entry(in);
        }
        return list;
    }
    case 1:
    {
        zq::SessionEvent created(Kind::CharacterCreated, in.ConsumeIntegralInRange<int>(-1, 4), "");
        created.createName = in.ConsumeRandomLengthString(12);
        created.createSlot = in.ConsumeIntegral<std::uint8_t>();
        return created;
    }
    case 2:
        return zq::SessionEvent(Kind::CharacterDeleted, in.ConsumeIntegralInRange<int>(-1, 4), "");
    case 3:
        return zq::SessionEvent(Kind::NoticeDD, in.ConsumeIntegral<int>(), "");
    case 4:
        return zq::SessionEvent(Kind::NoticeDE, in.ConsumeIntegral<int>(), "");
    case 5:
    {
        zq::SessionEvent notice(Kind::Notice, 0, "");
        notice.noticeType = in.ConsumeIntegral<std::uint8_t>();
        notice.noticeText = in.ConsumeRandomLengthString(40);
        return notice;
    }
    case 6:
    {
        zq::SessionEvent close(Kind::ServerNotice, 0, "");
        close.serverNotice = zq::ServerNotice(zq::ServerNoticeKind::ServerClose);
        close.serverNotice.byteA = in.ConsumeIntegralInRange<std::uint8_t>(0, 3);
        return close;
    }
    case 7:
        return zq::SessionEvent(in.ConsumeBool() ? Kind::ConnectionLost : Kind::GameServerFailed, 0, "");
    default:
        return zq::SessionEvent(static_cast<Kind>(in.ConsumeIntegralInRange<int>(0, 58)), in.ConsumeIntegral<int>(),
                                in.ConsumeRandomLengthString(16));
    }
}

zq::FrameInfo frame(FuzzedDataProvider& in)
{
    zq::FrameInfo f;
    f.width = 640;
    f.height = 480;
    f.step = 1.0f / 75.0f;
    f.alpha = in.ConsumeFloatingPointInRange<float>(0.0f, 1.0f);
    f.mouseX = in.ConsumeFloatingPointInRange<float>(-20.0f, 660.0f);
    f.mouseY = in.ConsumeFloatingPointInRange<float>(-20.0f, 500.0f);
    f.leftPressed = in.ConsumeBool() ? 1 : 0;
    f.leftHeld = f.leftPressed;
    f.doubleClick = in.ConsumeBool() && in.ConsumeBool() ? 1 : 0;
    f.time = in.ConsumeFloatingPointInRange<double>(0.0, 1000.0);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Environment& env = environment();
    FuzzedDataProvider in(data, size);
    zq::CharacterSceneSeams seams;
    seams.seed = in.ConsumeIntegral<std::uint32_t>();
    zq::CharacterScene scene(env.services, seams);
    scene.optionsWindow.listFontFamilies = [] { return std::vector<std::string>{"Sans", "Serif"}; };
    int steps = 0;
    while (in.remaining_bytes() > 0 && steps++ < 120 && !scene.quitRequested())
    {
        switch (in.ConsumeIntegralInRange<int>(0, 4))
        {
        case 0:
            env.session.pushEvent(event(in));
            break;
        case 1:
            scene.simulate(in.ConsumeFloatingPointInRange<float>(0.0f, 0.2f));
            break;
        case 2:
        {
            zq::Input input;
            input.pressed[40] = in.ConsumeBool();
            input.pressed[41] = in.ConsumeBool();
            input.pressed[88] = in.ConsumeBool();
            input.repeated[42] = in.ConsumeBool();
            input.text = in.ConsumeRandomLengthString(12);
            scene.handleInput(input, frame(in));
            break;
        }
        case 3:
        {
            // A whole frame: prepare, then the pass with render, which commits it.
            const zq::FrameInfo f = frame(in);
            scene.prepare(f);
            zq::gpu::Swapchain chain;
            chain.width = 640;
            chain.height = 480;
            env.context.beginPass(chain, scene.clearColor());
            scene.render(f);
            env.context.endPass();
            break;
        }
        default:
            // Jump the slides to their ends, so the arrivals happen without many steps.
            scene.panelY = in.ConsumeFloatingPointInRange<float>(-420.0f, 20.0f);
            scene.panelX = in.ConsumeFloatingPointInRange<float>(-220.0f, 0.0f);
            break;
        }
        checkInvariants(scene);
    }
    env.session.takeEvents();
    env.audio.takeRecorded();
    return 0;
}
