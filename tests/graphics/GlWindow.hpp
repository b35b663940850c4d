// A hidden OpenGL window with the render device and graphics context on it, for tests that draw.
#pragma once

#include "graphics/GraphicsContext.hpp"
#include "graphics/RenderDevice.hpp"
#include "platform/SdlShim.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace zq::testing
{

class GlWindow
{
public:
    GlWindow(int width, int height, Uint32 extraFlags = SDL_WINDOW_OPENGL)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            ADD_FAILURE() << "SDL video: " << SDL_GetError();
            return;
        }
        platform::requestOpenGlContext();
        window = SDL_CreateWindow("graphics test", 0, 0, width, height, SDL_WINDOW_HIDDEN | extraFlags);
        if (window == nullptr)
        {
            ADD_FAILURE() << "window: " << SDL_GetError();
        }
    }

    ~GlWindow()
    {
        context.reset();
        device.reset();
        if (window != nullptr)
        {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    /// Makes the device and the graphics context on the window.
    void start()
    {
        device = std::make_unique<RenderDevice>(window, true);
        context = std::make_unique<GraphicsContext>(device->environment());
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<GraphicsContext> context;
};

} // namespace zq::testing
