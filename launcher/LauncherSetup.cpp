// The running program's launcher setup, with the system calls it makes through SDL.
#include "launcher/LauncherSetup.hpp"

#include "app/core/BasePath.hpp"
#include "launcher/CommandLine.hpp"
#include "launcher/GameLaunch.hpp"
#include "launcher/StartUp.hpp"
#include "launcher/updater/DeploymentSettings.hpp"
#include "platform/ModulePath.hpp"
#include "platform/SdlShim.hpp"

#include <SDL.h>

#include <memory>

namespace zq
{

namespace
{

// The pointer cursor is made on first use and released with the scene that used it, before SDL stops (SDL
// frees its cursors when it quits, so one kept past that would dangle in a later run).
class HandCursor
{
public:
    HandCursor() = default;
    HandCursor(const HandCursor&) = delete;
    HandCursor& operator=(const HandCursor&) = delete;
    ~HandCursor()
    {
        if (mPointer != nullptr)
        {
            SDL_SetCursor(SDL_GetDefaultCursor());
            SDL_FreeCursor(mPointer);
        }
    }

    void show(bool hand)
    {
        if (hand && mPointer == nullptr)
        {
            mPointer = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        }
        SDL_Cursor* cursor = hand ? mPointer : SDL_GetDefaultCursor();
        if (cursor != nullptr)
        {
            SDL_SetCursor(cursor);
        }
    }

private:
    SDL_Cursor* mPointer = nullptr;
};

} // namespace

LauncherSetup programLauncherSetup()
{
    LauncherSetup setup;
    setup.basePath = basePath();
    setup.publisherKey = builtInPublisherKey();
    setup.siteAddress = std::string(siteAddress());
    setup.platform = platformId();
    setup.launcherSystem = std::string(launcherSystem());
    setup.launcherPath = launcherPath();
    setup.selfUpdated = startedSelfUpdated();
    setup.play = playRequested();
    setup.isGameRunning = [] { return isGameRunning(); };
    setup.relaunch = [](bool selfUpdated) { return relaunch(selfUpdated); };
    setup.launchGame = [] { return launchGame(); };
    setup.openUrl = [](const std::string& url, std::string& reason) { return platform::openUrl(url, reason); };
    setup.showHandCursor = [cursor = std::make_shared<HandCursor>()](bool hand) { cursor->show(hand); };
    return setup;
}

} // namespace zq
