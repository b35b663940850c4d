// The world scene on the software GL driver for the benchmarks: every service of the application on a hidden
// window, a scene on the demo map with the hero placed, monsters around him from the red kit model, and one
// application frame (a step of simulation, prepare, the pass with render, present, the frame-latency wait).
#pragma once

#include "app/core/Audio.hpp"
#include "app/core/DataFolder.hpp"
#include "app/core/FrameInfo.hpp"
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
#include "graphics/RenderDevice.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "net/ViewMessages.hpp"
#include "platform/SdlShim.hpp"
#include "scenes/world/WorldScene.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitObjects.hpp"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zq::bench
{

/// The demo Data with the monster model in a fresh temporary folder named after the program.
inline std::filesystem::path worldStageData(const std::string& name)
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / name;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    demodata::writeDemoData(root / "Data");
    testkit::KitObjectShape shape;
    shape.height = 160.0f;
    shape.halfWidth = 30.0f;
    shape.boneCount = 20;
    shape.textureName = "Monster01.jpg";
    std::filesystem::create_directories(root / "Data/Monster");
    testkit::writeFile((root / "Data/Monster/Monster01.bmd").string(),
                       testkit::bmdFile(testkit::bmdBody(testkit::kitObject(shape)), 10));
    testkit::writeFile((root / "Data/Monster/Monster01.OZJ").string(), testkit::solidOzj(8, 220, 20, 20));
    return root / "Data";
}

/// Workers as the program would make them on the cores this process may run on (taskset counts).
inline int stageWorkerCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(cores - 1, 0, 7);
}

struct WorldStage
{
    /// The world samplers take `anisotropy`; the game's by default.
    WorldStage(const std::string& name, int width, int height, int anisotropy = kWorldAnisotropy)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        platform::initSdl(platform::kInitVideo);
        data = std::make_unique<DataFolder>(worldStageData(name));
        gameData = std::make_unique<GameData>(*data, "Eng");
        window = std::make_unique<Window>(name, WindowMode{false, false, width, height});
        device = std::make_unique<RenderDevice>(window->handle(), false);
        context = std::make_unique<GraphicsContext>(device->environment());
        samplers = std::make_unique<Samplers>(anisotropy);
        textures = std::make_unique<TextureCache>(*data);
        models = std::make_unique<ModelLibrary>(*data, *textures);
        renderer = std::make_unique<ModelRenderer>();
        body = std::make_unique<BodyRenderer>(*renderer, *textures);
        effects = std::make_unique<SpriteBatch>(16384, true, "effects");
        canvas = std::make_unique<UiCanvas>(embeddedFont(1), 12.0f);
        audio = std::make_unique<Audio>(*data);
        session =
            std::make_unique<ServerSession>(gameData->clientInfo, gameData->encryptionKeys, gameData->decryptionKeys, 0,
                                            "bench", [](const std::string&) { return std::optional<std::uint32_t>(); });
        workers = std::make_unique<WorkerPool>(stageWorkerCount());
        services = std::make_unique<SceneServices>(SceneServices{*data, *gameData, *textures, *models, *renderer, *body,
                                                                 *effects, *canvas, *audio, *session, *samplers,
                                                                 settings, *window, *workers});

        CharacterListEntry hero;
        hero.name = "Bench";
        hero.level = 50;
        WorldSceneSeams seams;
        seams.seed = 11;
        seams.localTime = []
        {
            std::tm noon{};
            noon.tm_hour = 12;
            return noon;
        };
        scene = std::make_unique<WorldScene>(*services, hero, std::move(seams));
        std::optional<World> world = World::load(*data, *models, *textures, 0);
        if (world)
        {
            scene->adoptWorld(std::move(*world));
            scene->refreshSkyColour();
            scene->characters.catalog = [](std::int32_t, const ClientInfo&, std::int32_t)
            {
                CharacterModelInfo info;
                info.kind = 5;
                info.path = "Monster/Monster01.bmd";
                info.textureFolder = "Monster/";
                return info;
            };
        }
        frame.width = static_cast<std::uint32_t>(width);
        frame.height = static_cast<std::uint32_t>(height);
        frame.step = 1.0f / 75.0f;
        frame.alpha = 0.5f;
        frame.mouseX = static_cast<float>(width) / 2.0f;
        frame.mouseY = static_cast<float>(height) * 0.4f;
    }

    ~WorldStage()
    {
        scene.reset();
        services.reset();
        workers.reset();
        session.reset();
        audio.reset();
        canvas.reset();
        effects.reset();
        body.reset();
        renderer.reset();
        models.reset();
        textures.reset();
        samplers.reset();
        context.reset();
        device.reset();
        window.reset();
        gameData.reset();
        data.reset();
        platform::quitSdl();
    }

    WorldStage(const WorldStage&) = delete;
    WorldStage& operator=(const WorldStage&) = delete;

    bool loaded() const { return scene->world.has_value(); }

    /// The hero at a cell with `monsters` monsters around him, in rows of ten, `spacing` cells apart (ids from
    /// 1000); the monsters of an earlier placing leave first.
    void placeHero(int cellX, int cellY, int monsters, int spacing = 1)
    {
        for (std::uint16_t id = 1000; id < 1000 + placed; ++id)
        {
            scene->characters.remove(id);
        }
        placed = 0;
        scene->heroMovement.place(CharacterMovement::groundOf(*scene->world), cellX, cellY, 0.0f);
        for (int i = 0; i < monsters; ++i)
        {
            ViewportEntry entry;
            entry.kind = kViewportMonster;
            entry.id = static_cast<std::uint16_t>(1000 + i);
            const int x = cellX + (i % 10 - 5) * spacing;
            const int y = cellY + (i / 10 - 5) * spacing;
            entry.x = entry.targetX = static_cast<std::uint8_t>(std::clamp(x, 0, 255));
            entry.y = entry.targetY = static_cast<std::uint8_t>(std::clamp(y, 0, 255));
            entry.type = 1;
            scene->characters.add(*scene->world, entry, scene->pathFinder, scene->attributeCopy);
            ++placed;
        }
    }

    /// One frame as the main loop runs it, without the waits of the frame limiter.
    void drawFrame()
    {
        scene->simulate(frame.step);
        scene->prepare(frame);
        context->beginPass(device->swapchain(), scene->clearColor());
        scene->render(frame);
        context->endPass();
        device->present();
        device->waitForFrameLatency();
    }

    Settings settings;
    std::unique_ptr<DataFolder> data;
    std::unique_ptr<GameData> gameData;
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<GraphicsContext> context;
    std::unique_ptr<Samplers> samplers;
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<ModelLibrary> models;
    std::unique_ptr<ModelRenderer> renderer;
    std::unique_ptr<BodyRenderer> body;
    std::unique_ptr<SpriteBatch> effects;
    std::unique_ptr<UiCanvas> canvas;
    std::unique_ptr<Audio> audio;
    std::unique_ptr<ServerSession> session;
    std::unique_ptr<WorkerPool> workers;
    std::unique_ptr<SceneServices> services;
    std::unique_ptr<WorldScene> scene;
    FrameInfo frame;
    int placed = 0;
};

} // namespace zq::bench
