// Every service a scene is built with, in the application's order, over a Data folder already written: on the
// recording graphics backend, which draws nothing, or on an OpenGL device of the window. What the scene tests, the
// scene fuzz targets and the scene benchmarks drive a scene with.
#pragma once

#include "core/Audio.hpp"
#include "core/DataFolder.hpp"
#include "core/SceneServices.hpp"
#include "core/Settings.hpp"
#include "core/Window.hpp"
#include "core/WorkerPool.hpp"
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
#include "graphics/gpu/Gpu.hpp"
#include "net/ServerSession.hpp"
#include "platform/SdlShim.hpp"
#include "tests/support/TestClientInfo.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace zq::test
{

/// SDL's video on the offscreen driver (unless the environment names another), started before and stopped after
/// everything else of a stage.
struct SdlVideo
{
    SdlVideo()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        started = platform::initSdl(platform::kInitVideo);
    }
    ~SdlVideo()
    {
        if (started)
        {
            platform::quitSdl();
        }
    }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
    bool started = false;
};

/// How a stage's services are made.
struct SceneServicesOptions
{
    std::string title = "scene";     ///< the window's
    std::string machine = "machine"; ///< the name the session gives the machine
    int width = 640;
    int height = 480;
    bool realGraphics = false; ///< an OpenGL device on the window; else the recording backend draws nothing
    int workers = 1;
    int anisotropy = 1; ///< the world samplers'; 0 for the game's on this context
};

struct SceneServicesStage
{
    SceneServicesStage(std::filesystem::path dataFolder, const SceneServicesOptions& options)
        : folder(std::move(dataFolder)), data(folder), gameData(data, "Eng"),
          window(options.title.c_str(), WindowMode{false, false, options.width, options.height}),
          device(options.realGraphics ? std::make_unique<RenderDevice>(window.handle(), false) : nullptr),
          context(options.realGraphics ? device->environment() : gpu::Environment{},
                  options.realGraphics ? gpu::Backend::Default : gpu::Backend::Dummy),
          samplers(options.anisotropy > 0 ? options.anisotropy : contextWorldAnisotropy()), textures(data),
          models(data, textures), body(renderer, textures), effects(16384, true, "effects"),
          canvas(embeddedFont(1), 12.0f), audio(data),
          session(gameData.clientInfo, gameData.encryptionKeys, gameData.decryptionKeys, 0, options.machine, noPing),
          workers(options.workers), services{data,   gameData, textures, models,   renderer, body,   effects,
                                             canvas, audio,    session,  samplers, settings, window, workers}
    {
    }

    SdlVideo video;
    std::filesystem::path folder;
    DataFolder data;
    GameData gameData;
    Window window;
    std::unique_ptr<RenderDevice> device;
    GraphicsContext context;
    Samplers samplers;
    TextureCache textures;
    ModelLibrary models;
    ModelRenderer renderer;
    BodyRenderer body;
    SpriteBatch effects;
    UiCanvas canvas;
    Audio audio;
    ServerSession session;
    Settings settings;
    WorkerPool workers;
    SceneServices services;
};

} // namespace zq::test
