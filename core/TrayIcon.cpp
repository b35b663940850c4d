// Tray icon state machine over the platform's tray layer.
#include "core/TrayIcon.hpp"

#include "platform/TrayLayer.hpp"

#include <SDL.h>

namespace zq
{

TrayIcon::TrayIcon(SDL_Window* window) : mWindow(window), mState(std::make_unique<platform::TrayLayer>()) {}

TrayIcon::~TrayIcon()
{
    if (mHidden)
    {
        mState->removeIcon();
    }
}

void TrayIcon::toggle(std::string_view title)
{
    if (mHidden)
    {
        mState->removeIcon();
        SDL_ShowWindow(mWindow);
        SDL_RaiseWindow(mWindow);
        mHidden = false;
        return;
    }
    mHidden = hide(title);
}

bool TrayIcon::hide(std::string_view title)
{
    mState->takeRestoreRequest(); // a click from before this hide must not restore at once
    if (!mState->ready() || !mState->addIcon(title, title, "I'm Here"))
    {
        return false;
    }
    SDL_HideWindow(mWindow);
    return true;
}

void TrayIcon::poll()
{
    if (mHidden && mState->takeRestoreRequest())
    {
        toggle("");
    }
}

void TrayIcon::balloon(std::string_view title, std::string_view text)
{
    if (mHidden)
    {
        mState->showBalloon(title, text);
    }
}

} // namespace zq
