// The running program's launcher setup, with the system calls it makes through the platform layer.
#include "launcher/LauncherSetup.hpp"

#include "core/BasePath.hpp"
#include "launcher/CommandLine.hpp"
#include "launcher/GameLaunch.hpp"
#include "launcher/StartUp.hpp"
#include "launcher/updater/DeploymentSettings.hpp"
#include "platform/ModulePath.hpp"
#include "platform/SdlShim.hpp"

#include <memory>

namespace zq
{

// Gathers the running program's launcher settings in one value. Folder, key and flags are read
// once, during this call, while the system calls are stored as callables that run each time they
// are invoked. Members not set here keep their defaults, so the seed and local time stay empty.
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
    // std::function needs a copyable target, so the cursor is held by shared_ptr: copies of the
    // setup share one cursor.
    setup.showHandCursor = [cursor = std::make_shared<platform::HandCursor>()](bool hand) { cursor->show(hand); };
    return setup;
}

} // namespace zq
