// Every service a scene is built with, in the application's order, over a Data folder already written, on the
// recording graphics backend: what the scene fuzz targets and the scene benchmarks drive a scene with.
#pragma once

#include "app/core/Audio.hpp"
#include "app/core/DataFolder.hpp"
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
#include "graphics/gpu/Gpu.hpp"
#include "net/ServerSession.hpp"
#include "platform/SdlShim.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace zq::test
{

struct RecordingSceneServices
{
    /// SDL's video is started here (the caller picks its driver); the window of `title` is 640 x 480, the session
    /// names the machine `machine` and one worker runs the pool.
    RecordingSceneServices(std::filesystem::path dataFolder, const std::string& title,
                           const std::string& machine = "machine")
        : folder(std::move(dataFolder)), sdl(platform::initSdl(platform::kInitVideo)), data(folder),
          gameData(data, "Eng"), window(title.c_str(), WindowMode{false, false, 640, 480}),
          context(gpu::Environment{}, gpu::Backend::Dummy), samplers(1), textures(data), models(data, textures),
          body(renderer, textures), effects(16384, true, "effects"), canvas(embeddedFont(1), 12.0f), audio(data),
          session(gameData.clientInfo, gameData.encryptionKeys, gameData.decryptionKeys, 0, machine,
                  [](const std::string&) { return std::optional<std::uint32_t>(); }),
          workers(1), services{data,   gameData, textures, models,   renderer, body,   effects,
                               canvas, audio,    session,  samplers, settings, window, workers}
    {
    }

    std::filesystem::path folder;
    bool sdl;
    DataFolder data;
    GameData gameData;
    Window window;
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
