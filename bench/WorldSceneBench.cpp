// The world scene on the software GL driver: a whole frame of the demo map with 100 characters around the hero
// (one application step of simulation, prepare, the pass with render, present), reported beside the 13.3 ms of
// one 1/75 s step, and one world tick alone; each with the heap allocations it makes once warm (a figure, not a
// gate). The frame's time (real time, in ms) stands beside budget_ms. The driver's thread count comes from
// LP_NUM_THREADS (scripts/env.sh sets 2).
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
#include "tests/support/AllocationCounter.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitObjects.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kHeroX = 125;
constexpr int kHeroY = 127;
constexpr double kStepMs = 1000.0 / 75.0;

std::filesystem::path benchData()
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "zq-world-scene-bench";
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    zq::demodata::writeDemoData(root / "Data");
    zq::testkit::KitObjectShape shape;
    shape.height = 160.0f;
    shape.halfWidth = 30.0f;
    shape.boneCount = 20;
    shape.textureName = "Monster01.jpg";
    std::filesystem::create_directories(root / "Data/Monster");
    zq::testkit::writeFile((root / "Data/Monster/Monster01.bmd").string(),
                           zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitObject(shape)), 10));
    zq::testkit::writeFile((root / "Data/Monster/Monster01.OZJ").string(), zq::testkit::solidOzj(8, 220, 20, 20));
    return root / "Data";
}

// Every service of the application, on a hidden GL window, and a scene on the demo map with 100 monsters.
struct Stage
{
    Stage()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        zq::platform::initSdl(zq::platform::kInitVideo);
        data = std::make_unique<zq::DataFolder>(benchData());
        gameData = std::make_unique<zq::GameData>(*data, "Eng");
        window = std::make_unique<zq::Window>("world scene bench", zq::WindowMode{false, false, kWidth, kHeight});
        device = std::make_unique<zq::RenderDevice>(window->handle(), false);
        context = std::make_unique<zq::GraphicsContext>(device->environment());
        samplers = std::make_unique<zq::Samplers>(1);
        textures = std::make_unique<zq::TextureCache>(*data);
        models = std::make_unique<zq::ModelLibrary>(*data, *textures);
        renderer = std::make_unique<zq::ModelRenderer>();
        body = std::make_unique<zq::BodyRenderer>(*renderer, *textures);
        effects = std::make_unique<zq::SpriteBatch>(16384, true, "effects");
        canvas = std::make_unique<zq::UiCanvas>(zq::embeddedFont(1), 12.0f);
        audio = std::make_unique<zq::Audio>(*data);
        session = std::make_unique<zq::ServerSession>(
            gameData->clientInfo, gameData->encryptionKeys, gameData->decryptionKeys, 0, "bench",
            [](const std::string&) { return std::optional<std::uint32_t>(); });
        workers = std::make_unique<zq::WorkerPool>(2);
        services = std::make_unique<zq::SceneServices>(
            zq::SceneServices{*data, *gameData, *textures, *models, *renderer, *body, *effects, *canvas, *audio,
                              *session, *samplers, settings, *window, *workers});

        zq::CharacterListEntry hero;
        hero.name = "Bench";
        hero.level = 50;
        zq::WorldSceneSeams seams;
        seams.seed = 11;
        seams.localTime = []
        {
            std::tm noon{};
            noon.tm_hour = 12;
            return noon;
        };
        scene = std::make_unique<zq::WorldScene>(*services, hero, std::move(seams));
        std::optional<zq::World> world = zq::World::load(*data, *models, *textures, 0);
        if (world)
        {
            scene->adoptWorld(std::move(*world));
            scene->heroMovement.place(zq::CharacterMovement::groundOf(*scene->world), kHeroX, kHeroY, 0.0f);
            scene->refreshSkyColour();
            scene->characters.catalog = [](std::int32_t, const zq::ClientInfo&, std::int32_t)
            {
                zq::CharacterModelInfo info;
                info.kind = 5;
                info.path = "Monster/Monster01.bmd";
                info.textureFolder = "Monster/";
                return info;
            };
            for (int i = 0; i < 100; ++i)
            {
                zq::ViewportEntry entry;
                entry.kind = zq::kViewportMonster;
                entry.id = static_cast<std::uint16_t>(1000 + i);
                entry.x = entry.targetX = static_cast<std::uint8_t>(kHeroX - 5 + i % 10);
                entry.y = entry.targetY = static_cast<std::uint8_t>(kHeroY - 5 + i / 10);
                entry.type = 1;
                scene->characters.add(*scene->world, entry, scene->pathFinder, scene->attributeCopy);
            }
        }
        frame.width = kWidth;
        frame.height = kHeight;
        frame.step = 1.0f / 75.0f;
        frame.alpha = 0.5f;
        frame.mouseX = 320.0f;
        frame.mouseY = 200.0f;
    }

    ~Stage()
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
        zq::platform::quitSdl();
    }

    void drawFrame()
    {
        scene->simulate(frame.step);
        scene->prepare(frame);
        context->beginPass(device->swapchain(), scene->clearColor());
        scene->render(frame);
        context->endPass();
        device->present();
    }

    zq::Settings settings;
    std::unique_ptr<zq::DataFolder> data;
    std::unique_ptr<zq::GameData> gameData;
    std::unique_ptr<zq::Window> window;
    std::unique_ptr<zq::RenderDevice> device;
    std::unique_ptr<zq::GraphicsContext> context;
    std::unique_ptr<zq::Samplers> samplers;
    std::unique_ptr<zq::TextureCache> textures;
    std::unique_ptr<zq::ModelLibrary> models;
    std::unique_ptr<zq::ModelRenderer> renderer;
    std::unique_ptr<zq::BodyRenderer> body;
    std::unique_ptr<zq::SpriteBatch> effects;
    std::unique_ptr<zq::UiCanvas> canvas;
    std::unique_ptr<zq::Audio> audio;
    std::unique_ptr<zq::ServerSession> session;
    std::unique_ptr<zq::WorkerPool> workers;
    std::unique_ptr<zq::SceneServices> services;
    std::unique_ptr<zq::WorldScene> scene;
    zq::FrameInfo frame;
};

void BM_WorldSceneFrame(benchmark::State& state)
{
    Stage stage;
    if (!stage.scene->world)
    {
        state.SkipWithError("the demo map did not load");
        return;
    }
    for (int i = 0; i < 5; ++i)
    {
        stage.drawFrame(); // warm: textures, pipelines, list capacities
    }
    const std::size_t before = zq::test::allocationsOnThisThread();
    stage.drawFrame();
    const auto warmAllocations = static_cast<double>(zq::test::allocationsOnThisThread() - before);
    for (auto _ : state)
    {
        stage.drawFrame();
    }
    state.counters["budget_ms"] = kStepMs;
    state.counters["characters"] = static_cast<double>(stage.scene->characters.characters.size());
    state.counters["warm_frame_allocations"] = warmAllocations;
}
BENCHMARK(BM_WorldSceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldSceneTick(benchmark::State& state)
{
    Stage stage;
    if (!stage.scene->world)
    {
        state.SkipWithError("the demo map did not load");
        return;
    }
    for (int i = 0; i < 25; ++i)
    {
        stage.scene->simulate(0.04f); // warm
    }
    const std::size_t before = zq::test::allocationsOnThisThread();
    stage.scene->simulate(0.04f);
    const auto warmAllocations = static_cast<double>(zq::test::allocationsOnThisThread() - before);
    for (auto _ : state)
    {
        stage.scene->simulate(0.04f);
    }
    state.counters["warm_tick_allocations"] = warmAllocations;
}
BENCHMARK(BM_WorldSceneTick)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
