// Process-level start-up: moving to a per-user copy when the program folder is read-only, starting programs,
// relaunching, and whether the game of this installation runs.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// Name of the write probe made in the program folder.
inline constexpr std::string_view kWriteProbeName = "launcher-write.probe";
/// Name of the per-user folder the program copies itself into.
inline constexpr std::string_view kPerUserFolderName = "VO Vovivi";

/// The arguments for a new launcher process: "--self-updated" when `selfUpdated`, then "--play" when the play
/// flag is set; in this order, possibly none.
std::vector<std::string> relaunchArguments(bool selfUpdated);
/// The same from both flags given.
std::vector<std::string> relaunchArgumentsFor(bool selfUpdated, bool play);

/// Starts `program` with `arguments` (after its own path) in `workingFolder` and does not wait for it; true
/// when the process was created. The arguments reach the program exactly, never through a shell.
bool startProcess(const std::filesystem::path& program, const std::filesystem::path& workingFolder,
                  const std::vector<std::string>& arguments);

/// Starts the program's own file again in its folder with relaunchArguments(selfUpdated); false when the
/// own path is unknown or the start failed.
bool relaunch(bool selfUpdated);

/// True when the program's folder is not writable and a per-user copy of the program was started, so that
/// this process must end. Every failure gives false: the program then runs in place.
bool relocateIfReadOnly();

/// True when writing into `folder` works: a fresh probe file can be made there (then removed). A stale probe
/// left by a crash is removed first; a planted link in its place is never written through.
bool probeFolderWritable(const std::filesystem::path& folder);

/// What relocation works from; relocateIfReadOnly fills it from the running program.
struct RelocationRequest
{
    std::filesystem::path programFile;                                ///< the program's own file
    std::vector<std::string> arguments;                               ///< for the per-user copy
    std::function<bool(const std::filesystem::path&)> folderWritable; ///< the write probe
};

/// Relocation for a given program file: when its folder is not writable, copies it into the per-user folder
/// "VO Vovivi" (unless a copy is there already) and starts that copy there; true when the copy was started.
/// Runs in place (false) when the folder is writable, no per-user folder is known, the program already runs
/// from it, the copy cannot be made, or an existing copy is not a regular file owned by this user and closed
/// to writes by others.
bool relocate(const RelocationRequest& request);

/// The release platform of this machine ("linux-x64" or "linux-arm64") for the updater's configuration.
std::string platformId();
/// The key under which the update manifest lists the launcher for this system ("linux").
std::string_view launcherSystem();

/// True while the game executable beside the program (in its folder) runs; false when the own path is
/// unknown. Safe to call from the updater's thread.
bool isGameRunning();
/// The same for a given program file.
bool isGameRunningBeside(const std::filesystem::path& programFile);

} // namespace zq
