// Relocation to the per-user folder, process starts, relaunch and the game-running test.
#include "launcher/StartUp.hpp"

#include "launcher/CommandLine.hpp"
#include "platform/ConfinedFiles.hpp"
#include "platform/FreshFile.hpp"
#include "platform/ModulePath.hpp"
#include "platform/Process.hpp"
#include "platform/ProcessTable.hpp"
#include "platform/ProgramNames.hpp"
#include "platform/SystemIds.hpp"
#include "platform/UserFolders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace zq
{
namespace
{

namespace fs = std::filesystem;

bool sameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

// Moves `from` to `to` only when nothing is at `to`: an existing per-user copy is never replaced.
bool renameWithoutReplacing(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
    {
        return false;
    }
    // File systems without the flag: a hard link refuses an existing name just the same.
    if (::link(from.c_str(), to.c_str()) != 0)
    {
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

// Copies the program to `target` through a temporary sibling that is complete, flushed and executable before
// it takes the target's name, so that a half-written copy can never be started.
bool copyProgram(const fs::path& source, const fs::path& target)
{
    platform::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in)
    {
        return false;
    }
    fs::path temp = target;
    temp += ".part";
    platform::UniqueFd out = platform::createFreshFile(temp, 0700);
    if (!out)
    {
        return false;
    }
    bool ok = true;
    std::array<std::uint8_t, 65536> buffer{};
    while (ok)
    {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }
        ok = platform::writeAll(out.get(), std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
    }
    ok = ok && ::fsync(out.get()) == 0 && ::fchmod(out.get(), 0755) == 0;
    ok = out.close() && ok;
    ok = ok && renameWithoutReplacing(temp, target);
    if (!ok)
    {
        ::unlink(temp.c_str());
        return false;
    }
    platform::syncFolder(target.parent_path());
    return true;
}

// Only a copy that nobody else could have put there or changed is started.
bool safeToStart(const fs::path& copy)
{
    struct stat info
    {
    };
    if (::lstat(copy.c_str(), &info) != 0)
    {
        return false;
    }
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::vector<std::string> relaunchArgumentsFor(bool selfUpdated, bool play)
{
    std::vector<std::string> arguments;
    if (selfUpdated)
    {
        arguments.emplace_back("--self-updated");
    }
    if (play)
    {
        arguments.emplace_back("--play");
    }
    return arguments;
}

std::vector<std::string> relaunchArguments(bool selfUpdated)
{
    return relaunchArgumentsFor(selfUpdated, playRequested());
}

bool startProcess(const fs::path& program, const fs::path& workingFolder, const std::vector<std::string>& arguments)
{
    std::vector<std::string> vector;
    vector.reserve(arguments.size() + 1);
    vector.push_back(program.native());
    vector.insert(vector.end(), arguments.begin(), arguments.end());
    // The child is not waited for: the callers end this process right after a successful start.
    return platform::startChild(vector, workingFolder).has_value();
}

bool relaunch(bool selfUpdated)
{
    const fs::path path = modulePath();
    if (path.empty())
    {
        return false;
    }
    return startProcess(path, parentFolder(path), relaunchArguments(selfUpdated));
}

bool probeFolderWritable(const fs::path& folder)
{
    const fs::path probe = folder / kWriteProbeName;
    platform::UniqueFd fd = platform::createFreshFile(probe, 0600);
    if (!fd)
    {
        return false;
    }
    fd.close();
    ::unlink(probe.c_str());
    return true;
}

bool relocate(const RelocationRequest& request)
{
    if (request.programFile.empty())
    {
        return false;
    }
    const fs::path programFolder = parentFolder(request.programFile);
    if (!request.folderWritable || request.folderWritable(programFolder))
    {
        return false;
    }
    const auto base = platform::localAppDataFolder();
    if (!base)
    {
        return false;
    }
    const fs::path targetFolder = *base / kPerUserFolderName;
    if (sameFolder(programFolder, targetFolder))
    {
        return false;
    }
    std::error_code ignored;
    fs::create_directories(targetFolder, ignored);

    const fs::path target = targetFolder / fileName(request.programFile);
    struct stat info
    {
    };
    if (::lstat(target.c_str(), &info) != 0)
    {
        // A copy from an earlier run is never replaced: it keeps itself up to date through its own updater.
        copyProgram(request.programFile, target);
    }
    if (!safeToStart(target))
    {
        return false;
    }
    return startProcess(target, targetFolder, request.arguments);
}

bool relocateIfReadOnly()
{
    // A per-user copy never gets "--self-updated": it was not just replaced, it was just made.
    return relocate({modulePath(), relaunchArguments(false), probeFolderWritable});
}

std::string platformId()
{
    return platform::platformId();
}

std::string_view launcherSystem()
{
    return platform::kLauncherSystem;
}

bool isGameRunningBeside(const fs::path& programFile)
{
    if (programFile.empty())
    {
        return false;
    }
    return platform::isExecutableRunning(parentFolder(programFile) / platform::kGameExecutable);
}

bool isGameRunning()
{
    return isGameRunningBeside(modulePath());
}

} // namespace zq
