// Starting a program as a child process with an argument vector (never through a shell), and waiting for it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace zq::platform
{

/// Starts the program at `arguments[0]` (a path; the search path is never consulted) with exactly these
/// arguments, the caller's environment and `workingFolder` as its current folder. The child keeps the
/// standard input, output and error and nothing else: every other descriptor is closed, and signal
/// dispositions and the signal mask start at their defaults. Gives the process id, or nothing when the
/// program could not be started (missing, not executable, bad folder, no arguments).
std::optional<pid_t> startChild(std::span<const std::string> arguments, const std::filesystem::path& workingFolder);

/// Waits for a child started by startChild to end; its exit code, or nothing when it could not be waited
/// for or was ended by a signal.
std::optional<int> waitChild(pid_t pid);

} // namespace zq::platform
