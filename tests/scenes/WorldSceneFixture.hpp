// The services of a world scene over the demo Data folder, on the recording graphics backend or on a real
// (offscreen) OpenGL window, with the interface canvas, the audio and the session recording what they get.
#pragma once

#include "core/FrameInfo.hpp"
#include "data/GameData.hpp"
#include "graphics/RenderDevice.hpp"
#include "net/CharacterListEntry.hpp"
#include "net/ServerSession.hpp"
#include "net/SessionEvent.hpp"
#include "net/ViewMessages.hpp"
#include "scenes/world/WorldScene.hpp"
#include "tests/support/DemoDataCopy.hpp"
#include "tests/support/KitMonster.hpp"
#include "tests/support/SceneServicesStage.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/SoundWriters.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zq::test
{

/// The demo Data folder, written once per test program into the first test's scratch folder (each test runs in
/// a program of its own under ctest, so parallel tests never share it).
inline const std::filesystem::path& demoDataFolder()
{
    static const std::filesystem::path root = []
    {
        const std::filesystem::path folder = scratchFolder();
        copyDemoData(folder / "Data");
        // Two ambient loops, so that the scene's loops really play.
        for (const char* loop : {"Sound/aWind.wav", "Sound/aRain.wav"})
        {
            const std::vector<std::uint8_t> wav = testkit::toneWav(300.0, 0.5, 4000);
            std::ofstream(folder / "Data" / loop, std::ios::binary)
                .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        }
        writeKitMonster(folder / "Data"); // for the frame tests
        return folder / "Data";
    }();
    return root;
}

/// A noon sky for every scene of the tests.
inline std::tm noon()
{
    std::tm time{};
    time.tm_hour = 12;
    return time;
}

/// Every service a scene is built with, over the demo Data folder, recording the session's requests and the sounds.
class SceneKit : public SceneServicesStage
{
public:
    /// `realGraphics`: an OpenGL device on the window; else the recording backend draws nothing.
    explicit SceneKit(bool realGraphics, int width = 640, int height = 480)
        : SceneServicesStage(demoDataFolder(), {.title = "world scene test",
                                                .width = width,
                                                .height = height,
                                                .realGraphics = realGraphics,
                                                .workers = 2})
    {
        session.setRequestRecording(true);
        audio.setRecording(true);
        // Texts by number ("Text 474"), so that a line or a box names the text it shows whatever the demo's
        // wording; the emote keywords and the two name markers stay as the demo has them.
        for (std::size_t id = 0; id < gameData.texts.size(); ++id)
        {
            if ((id < 270 || id > 347) && id != 457 && id != 458)
            {
                gameData.texts[id] = "Text " + std::to_string(id);
            }
        }
    }

    /// The character the tests enter the world with.
    static CharacterListEntry hero()
    {
        CharacterListEntry entry;
        entry.slot = 0;
        entry.name = "Tester";
        entry.level = 12;
        entry.classCode = 0;
        return entry;
    }

    FrameInfo frame(float alpha = 0.0f) const
    {
        FrameInfo info;
        const PixelSize size = window.sizeInPixels();
        info.width = size.width;
        info.height = size.height;
        info.alpha = alpha;
        info.step = 1.0f / 75.0f;
        info.mouseX = 10.0f;
        info.mouseY = 10.0f;
        return info;
    }

    /// One whole frame: prepare, then the pass with render; with `capture` on a real device, the frame read back.
    std::optional<Image> drawFrame(WorldScene& scene, const FrameInfo& info, bool capture = false)
    {
        scene.prepare(info);
        gpu::Swapchain chain;
        chain.width = static_cast<int>(info.width);
        chain.height = static_cast<int>(info.height);
        if (device)
        {
            chain = device->swapchain();
            if (capture)
            {
                device->requestCapture();
            }
        }
        context.beginPass(chain, scene.clearColor());
        scene.render(info);
        context.endPass();
        if (device)
        {
            device->present();
            if (capture)
            {
                return device->takeCapture();
            }
        }
        return std::nullopt;
    }

    /// The demo map 0.
    World demoWorld()
    {
        std::optional<World> loaded = World::load(data, models, textures, 0);
        EXPECT_TRUE(loaded.has_value());
        return loaded ? std::move(*loaded) : World{};
    }
};

/// The viewport entry of a monster or NPC of `type` standing at cell (x, y).
inline ViewportEntry monsterEntry(std::uint16_t id, int type, std::uint8_t x, std::uint8_t y)
{
    ViewportEntry entry;
    entry.kind = kViewportMonster;
    entry.id = id;
    entry.type = type;
    entry.x = entry.targetX = x;
    entry.y = entry.targetY = y;
    return entry;
}

/// A monster or NPC of `type` standing at cell (x, y), brought into the scene's view as the server does: through a
/// characters-in-view event of the session, handled at once. Null when the scene did not add it.
inline WorldCharacter* bringIntoView(SceneKit& kit, WorldScene& scene, std::uint16_t id, int type, std::uint8_t x,
                                     std::uint8_t y)
{
    SessionEvent event(SessionEventKind::CharactersInView, 0, {});
    event.viewport = {monsterEntry(id, type, x, y)};
    kit.session.pushEvent(std::move(event));
    scene.handleSessionEvents();
    return scene.testState().characters.find(id);
}

/// A scene with a fixed seed and a noon sky, whose event clock stands still: every event handed to it is
/// handled in the same frame, however slow the machine.
inline std::unique_ptr<WorldScene> makeScene(SceneKit& kit)
{
    WorldSceneSeams seams;
    seams.seed = 7;
    seams.localTime = noon;
    seams.eventClock = [] { return std::uint64_t{0}; };
    return std::make_unique<WorldScene>(kit.services, SceneKit::hero(), std::move(seams));
}

} // namespace zq::test
