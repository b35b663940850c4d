// The services of a world scene over the demo Data folder for the fuzz targets that drive one: built once per
// process, on the recording graphics backend, with the session and the audio recording.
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
#include "net/ServerSession.hpp"
#include "platform/SdlShim.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/World.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace zq::fuzzkit
{

/// The demo Data folder under the temporary folder `name`, written afresh.
inline std::filesystem::path writeDemoFolder(const std::string& name)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    zq::demodata::writeDemoData(folder / "Data");
    return folder / "Data";
}

/// Every service a world scene is built with, on the recording graphics backend, and the demo map 0 loaded once.
struct WorldSceneEnvironment
{
    explicit WorldSceneEnvironment(const std::string& name)
        : folder(writeDemoFolder(name)), sdl(zq::platform::initSdl(zq::platform::kInitVideo)), data(folder),
          gameData(data, "Eng"), window(name.c_str(), zq::WindowMode{false, false, 640, 480}),
          context(zq::gpu::Environment{}, zq::gpu::Backend::Dummy), samplers(1), textures(data), models(data, textures),
          body(renderer, textures), effects(16384, true, "effects"), canvas(zq::embeddedFont(1), 12.0f), audio(data),
          session(gameData.clientInfo, gameData.encryptionKeys, gameData.decryptionKeys, 0, "machine",
                  [](const std::string&) { return std::optional<std::uint32_t>(); }),
          workers(1), services{data,   gameData, textures, models,   renderer, body,   effects,
                               canvas, audio,    session,  samplers, settings, window, workers}
    {
        session.setRequestRecording(true);
        audio.setRecording(true);
        std::optional<zq::World> loaded = zq::World::load(data, models, textures, 0);
        if (!loaded)
        {
            std::abort();
        }
        demoWorld = std::move(*loaded);
    }

    std::filesystem::path folder;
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
    zq::World demoWorld;
};

} // namespace zq::fuzzkit
