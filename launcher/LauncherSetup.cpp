// The running program's launcher setup, with the system calls it makes through SDL.
#include "launcher/LauncherSetup.hpp"

#include "app/core/BasePath.hpp"
#include "launcher/CommandLine.hpp"
#include "launcher/GameLaunch.hpp"
#include "launcher/StartUp.hpp"
#include "launcher/updater/DeploymentSettings.hpp"
#include "platform/ModulePath.hpp"

#include <SDL.h>

namespace zq
{

namespace
{

void openInBrowser(const std::string& url)
{
    SDL_OpenURL(url.c_str());
}

void setHandCursor(bool hand)
{
    // Made once and kept for the life of the process; the default cursor belongs to SDL.
    static SDL_Cursor* pointer = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    SDL_Cursor* cursor = hand ? pointer : SDL_GetDefaultCursor();
    if (cursor != nullptr)
    {
        SDL_SetCursor(cursor);
    }
}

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
    setup.openUrl = openInBrowser;
    setup.showHandCursor = setHandCursor;
    return setup;
}

} // namespace zq
