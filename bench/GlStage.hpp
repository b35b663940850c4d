// The stage of the benchmarks that draw on the software GL driver: a hidden window with the render device and the
// graphics context, and a Data folder written under the temporary folder (removed at the end) opened with
// samplers and a texture cache.
#pragma once

#include "core/DataFolder.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/RenderDevice.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/TextureCache.hpp"
#include "platform/SdlShim.hpp"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace zq::bench
{

struct GlStage
{
    /// `writeData` fills the Data folder before it is opened; without a window the stage stays empty (said on
    /// stderr) and `ready` is false.
    GlStage(const std::string& name, int width, int height,
            const std::function<void(const std::filesystem::path&)>& writeData)
        : folder(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder);
        writeData(folder);
        // Ctrl+C and a time-out's SIGTERM end the bench, not a quit event nothing reads.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_Init(SDL_INIT_VIDEO);
        platform::requestOpenGlContext();
        window = SDL_CreateWindow(name.c_str(), 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window == nullptr)
        {
            std::fprintf(stderr, "no window: %s\n", SDL_GetError());
            return;
        }
        device = std::make_unique<RenderDevice>(window, false);
        context = std::make_unique<GraphicsContext>(device->environment());
        samplers = std::make_unique<Samplers>(contextWorldAnisotropy()); // as the game has them on this driver
        data = std::make_unique<DataFolder>(folder);
        textures = std::make_unique<TextureCache>(*data);
    }

    GlStage(const GlStage&) = delete;
    GlStage& operator=(const GlStage&) = delete;

    ~GlStage()
    {
        textures.reset();
        samplers.reset();
        context.reset();
        device.reset();
        if (window != nullptr)
        {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    bool ready() const { return device != nullptr; }

    std::filesystem::path folder;
    SDL_Window* window = nullptr;
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<GraphicsContext> context;
    std::unique_ptr<Samplers> samplers;
    std::unique_ptr<DataFolder> data;
    std::unique_ptr<TextureCache> textures;
};

} // namespace zq::bench
