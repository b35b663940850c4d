// Starting the game executable beside the launcher with a one-time launch ticket.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// Name of the ticket file in the program folder.
inline constexpr std::string_view kLaunchTicketName = "launch-ticket";
/// The game's only argument is this prefix followed by the ticket.
inline constexpr std::string_view kLaunchTicketArgument = "--launch-ticket=";

/// Makes a ticket (32 lower-case hexadecimal digits from 16 secure random bytes) and writes the file
/// "launch-ticket" in `folder` (UTF-8, ending in a separator): the ticket, a space, the Unix seconds and a
/// line feed. The file is readable by this user only and replaces an earlier one in one step; a failed write
/// leaves neither a partial file nor a temporary one. Gives the ticket, or an empty string on failure.
/// The ticket is a secret: nothing here logs it.
std::string writeLaunchTicket(const std::string& folder);

/// Starts a process: `arguments[0]` is the program's path, the rest its arguments, exactly as given; it runs
/// in `workingFolder`. With `wait` false, true when the process was created (it is not waited for: the
/// launcher quits right after); with `wait` true, waits and gives true only for exit code 0.
bool spawnProcess(const std::vector<std::string>& arguments, const std::string& workingFolder, bool wait);

/// Starts the game executable from the program folder with a fresh ticket; true when its process was created.
bool launchGame();
/// The same for a given program folder (UTF-8, ending in a separator): false when it is empty, holds no game
/// executable, or the ticket cannot be written; a failed start removes the ticket file again.
bool launchGameFrom(const std::string& folder);

} // namespace zq
