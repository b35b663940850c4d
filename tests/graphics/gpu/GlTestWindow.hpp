// A hidden SDL window with an OpenGL 3.3 core context for tests that draw through the GL backend.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

namespace zq::gpu::testing
{

// Owns SDL's video subsystem, a hidden window and its GL context for the object's lifetime. If
// starting video, the window or the context fails, a test failure is recorded and ready() stays
// false, so check it before making GL calls.
class GlTestWindow
{
public:
    GlTestWindow(int width, int height)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            ADD_FAILURE() << "SDL video: " << SDL_GetError();
            return;
        }
        // SDL reads these attributes when it creates the window and context, so they must be set
        // first.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        mWindow = SDL_CreateWindow("gpu test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (mWindow == nullptr)
        {
            ADD_FAILURE() << "window: " << SDL_GetError();
            return;
        }
        mContext = SDL_GL_CreateContext(mWindow);
        if (mContext == nullptr)
        {
            ADD_FAILURE() << "GL context: " << SDL_GetError();
        }
    }

    // Releases in reverse order, as the context belongs to the window. The null checks cover a
    // constructor that returned early.
    ~GlTestWindow()
    {
        if (mContext != nullptr)
        {
            SDL_GL_DeleteContext(mContext);
        }
        if (mWindow != nullptr)
        {
            SDL_DestroyWindow(mWindow);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    GlTestWindow(const GlTestWindow&) = delete;
    GlTestWindow& operator=(const GlTestWindow&) = delete;

    bool ready() const { return mContext != nullptr; }

private:
    SDL_Window* mWindow = nullptr;
    SDL_GLContext mContext = nullptr;
};

} // namespace zq::gpu::testing
