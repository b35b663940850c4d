// Shared entry code.
#include "app/ProgramEntry.hpp"

#include "launcher/CommandLine.hpp"
#include "launcher/StartUp.hpp"
#include "platform/SdlShim.hpp"

#include <exception>
#include <string>
#include <utility>

namespace zq
{

int runApplication(platform::Role role, ApplicationOptions options)
{
    try
    {
        Application application(role, std::move(options));
        return application.run();
    }
    catch (const QuitDuringLoad&)
    {
        // Asked to end while the start's loads ran: nothing was played, nothing is said.
        return 0;
    }
    catch (const std::exception& error)
    {
        platform::showErrorBox(std::string(platform::kProgramTitle), error.what());
        return 1;
    }
}

int programMain(platform::Role role, int argc, char** argv)
{
    parseCommandLine(argc, argv);
    // Only the launcher moves to a per-user copy; the game runs where the launcher started it.
    if (role == platform::Role::Launcher && relocateIfReadOnly())
    {
        return 0;
    }
    return runApplication(role);
}

} // namespace zq
