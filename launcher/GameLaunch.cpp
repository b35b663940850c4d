// Launch ticket file and game start.
#include "launcher/GameLaunch.hpp"

#include "core/BasePath.hpp"
#include "core/Text.hpp"
#include "platform/FreshFile.hpp"
#include "platform/Process.hpp"
#include "platform/ProgramNames.hpp"
#include "platform/SecureRandom.hpp"

#include <array>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace zq
{

// Starts the game with a fresh secret: random bytes become hex text, which goes both into a file
// in the program folder and into the child's only argument. launchGameFrom checks the executable,
// writes the ticket and then spawns without waiting. The file is written before the start, so it
// is already in place when the new process runs.
std::string writeLaunchTicket(const std::string& folder)
{
    std::array<std::uint8_t, 16> bytes{};
    if (!secureRandom(bytes))
    {
        return {};
    }
    std::string ticket = toHex(bytes);
    bytes.fill(0);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::filesystem::path path = folder + std::string(kLaunchTicketName);
    // Other users must not read the ticket: the file is made 0600 under a fresh temporary name.
    if (!platform::saveFileAtomically(path, launchTicketText(ticket, seconds), ".part", 0600))
    {
        return {};
    }
    return ticket;
}

bool spawnProcess(const std::vector<std::string>& arguments, const std::string& workingFolder, bool wait)
{
    const auto pid = platform::startChild(arguments, workingFolder);
    if (!pid)
    {
        return false;
    }
    if (!wait)
    {
        return true;
    }
    return platform::waitChild(*pid) == 0;
}

bool launchGameFrom(const std::string& folder)
{
    if (folder.empty())
    {
        return false;
    }
    const std::string game = folder + std::string(platform::kGameExecutable);
    std::error_code error;
    // With an error_code, a filesystem error gives false instead of throwing and ends like a
    // missing file.
    if (!std::filesystem::exists(game, error))
    {
        return false;
    }
    const std::string ticket = writeLaunchTicket(folder);
    if (ticket.empty())
    {
        return false;
    }
    if (!spawnProcess({game, std::string(kLaunchTicketArgument) + ticket}, folder, false))
    {
        // Without a process the ticket has no use; a failed removal is ignored because the result
        // is false either way.
        std::filesystem::remove(folder + std::string(kLaunchTicketName), error);
        return false;
    }
    return true;
}

bool launchGame()
{
    return launchGameFrom(basePath());
}

} // namespace zq
