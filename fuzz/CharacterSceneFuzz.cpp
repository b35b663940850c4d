// Random character lists (odd slots, names, levels, control codes, classes and appearance bytes), creation and
// deletion results, limits, notices and the lost connection, with steps, clicks, keys and typed text, into the
// character scene over the demo Data on the recording backend: the slots stay within 0..4, the indexes and the
// panel phase within their ranges, the dialog's class within the offered ones, and prepare draws every state.
#include "core/FrameInfo.hpp"
#include "core/Input.hpp"
#include "fuzz/WorldSceneFuzzKit.hpp"
#include "scenes/character/CharacterScene.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Environment = zq::fuzzkit::WorldSceneEnvironment;

Environment& environment()
{
    static Environment* env = []
    {
        auto* made = new Environment("zq-character-fuzz", zq::fuzzkit::DemoWorld::None);
        made->gameData.texts[380] = "in %d";
        made->gameData.texts[397] = "delete %s";
        return made;
    }();
    return *env;
}

using zq::fuzzkit::check;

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

std::unique_ptr<zq::CharacterScene> newScene(Environment& env)
{
    zq::CharacterSceneSeams seams;
    seams.seed = 0;
    auto scene = std::make_unique<zq::CharacterScene>(env.services, seams);
    scene->optionsWindow.listFontFamilies = [] { return std::vector<std::string>{"Sans", "Serif"}; };
    return scene;
}

/// Seeds the kept scene's engines as building it with this seed would: its own, then the camera's, then the
/// particles', counting up from the seed.
void seedScene(zq::CharacterScene& scene, std::uint32_t seed)
{
    scene.seams.seed = seed + 3;
    scene.random.seed(seed);
    scene.camera = zq::SceneCamera(1, false, seed + 1);
    scene.particles = zq::Particles(seed + 2);
}

/// Sets back, after a run, what it can change in the kept scene to the values of `fresh`: the animations, slots,
/// widgets and state. The loaded models and pictures and the scratch buffers stay.
void resetScene(zq::CharacterScene& scene, const zq::CharacterScene& fresh)
{
    using zq::fuzzkit::restore;
    restore(scene.platformAnimation, fresh.platformAnimation);
    restore(scene.previewAnimation, fresh.previewAnimation);
    scene.previewClass = fresh.previewClass;
    for (std::optional<zq::CharacterSlot>& slot : scene.slots)
    {
        slot.reset();
    }
    restore(scene.emitterScratch, fresh.emitterScratch);
    scene.tickAccumulator = fresh.tickAccumulator;
    restore(scene.newCharacterBox, fresh.newCharacterBox);
    restore(scene.messageBox, fresh.messageBox);
    scene.messagePurpose = fresh.messagePurpose;
    restore(scene.menu, fresh.menu);
    restore(scene.optionsWindow, fresh.optionsWindow);
    scene.optionSwitches = fresh.optionSwitches;
    restore(scene.chatWindow, fresh.chatWindow);
    scene.exitCountdown = fresh.exitCountdown;
    scene.listReceived = fresh.listReceived;
    scene.anyBlocked = fresh.anyBlocked;
    scene.selectedSlot = fresh.selectedSlot;
    scene.hoveredSlot = fresh.hoveredSlot;
    scene.createSlot = fresh.createSlot;
    scene.deleteSlot = fresh.deleteSlot;
    scene.createResult = fresh.createResult;
    scene.deleteResult = fresh.deleteResult;
    scene.deleteLevelLimit = fresh.deleteLevelLimit;
    scene.classLimit = fresh.classLimit;
    scene.panelPhase = fresh.panelPhase;
    scene.nextPanelPhase = fresh.nextPanelPhase;
    scene.panelY = fresh.panelY;
    scene.panelPrevY = fresh.panelPrevY;
    scene.panelX = fresh.panelX;
    scene.panelPrevX = fresh.panelPrevX;
    scene.backToLogin = fresh.backToLogin;
    scene.enterWorld = fresh.enterWorld;
    scene.quit = fresh.quit;
    scene.elapsed = fresh.elapsed;
    scene.previewActive = fresh.previewActive;
    scene.previewView = fresh.previewView;
}

} // namespace

// Building the scene costs far more than a run (its chat window alone takes 120 blank lines), so one scene lives
// across runs and is set back after each; a second one, never run, holds the values it is set back to.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Environment& env = environment();
    static const std::unique_ptr<zq::CharacterScene> fresh = newScene(env);
    static const std::unique_ptr<zq::CharacterScene> kept = newScene(env);
    static const zq::Settings settings = env.settings;
    FuzzedDataProvider in(data, size);
    zq::CharacterScene& scene = *kept;
    seedScene(scene, in.ConsumeIntegral<std::uint32_t>());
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
            input.pressed[zq::keys::kReturn] = in.ConsumeBool();
            input.pressed[zq::keys::kEscape] = in.ConsumeBool();
            input.pressed[zq::keys::kKeypadEnter] = in.ConsumeBool();
            input.repeated[zq::keys::kBackspace] = in.ConsumeBool();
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
    resetScene(scene, *fresh);
    env.settings = settings;
    env.endInput();
    return 0;
}
