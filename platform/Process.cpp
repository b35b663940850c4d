// Child processes through posix_spawn and waitpid.
#include "platform/Process.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <vector>

extern char** environ;

namespace zq::platform
{
namespace
{

// The spawn attributes and file actions, released whatever happens.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    bool haveActions = false;
    bool haveAttributes = false;

    SpawnSetup() = default;
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup()
    {
        if (haveActions)
        {
            posix_spawn_file_actions_destroy(&actions);
        }
        if (haveAttributes)
        {
            posix_spawnattr_destroy(&attributes);
        }
    }

    bool prepare(const std::filesystem::path& workingFolder)
    {
        haveActions = posix_spawn_file_actions_init(&actions) == 0;
        haveAttributes = haveActions && posix_spawnattr_init(&attributes) == 0;
        if (!haveAttributes)
        {
            return false;
        }
        // Descriptors the program holds open (sockets, files) are not the child's business.
        if (posix_spawn_file_actions_addclosefrom_np(&actions, 3) != 0)
        {
            return false;
        }
        if (!workingFolder.empty() && posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) != 0)
        {
            return false;
        }
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        return posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
               posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
               posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
    }
};

} // namespace

std::optional<pid_t> startChild(std::span<const std::string> arguments, const std::filesystem::path& workingFolder)
{
    if (arguments.empty() || arguments.front().empty())
    {
        return std::nullopt;
    }
    std::vector<char*> vector;
    vector.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
    {
        // posix_spawn takes char* const[] for historical reasons; it does not write through them.
        vector.push_back(const_cast<char*>(argument.c_str()));
    }
    vector.push_back(nullptr);

    SpawnSetup setup;
    if (!setup.prepare(workingFolder))
    {
        return std::nullopt;
    }
    pid_t pid = 0;
    // glibc reports a failed change of folder or exec as the result, so a returned pid is a running program.
    if (posix_spawn(&pid, vector.front(), &setup.actions, &setup.attributes, vector.data(), environ) != 0)
    {
        return std::nullopt;
    }
    return pid;
}

std::optional<int> waitChild(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            return std::nullopt;
        }
    }
    if (!WIFEXITED(status))
    {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

} // namespace zq::platform
