// Per-user data folder from the environment.
#include "platform/UserFolders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zq::platform
{
namespace
{

// Gathers the candidate folders from the environment, asks the account database for a home when
// HOME is unusable, and leaves the choice to a function that works on its arguments alone. An
// unset variable becomes an empty view, which that choice skips just as it skips a relative path.
std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

bool usable(std::string_view value)
{
    // front() is undefined on an empty view, so the emptiness test has to come first.
    return !value.empty() && value.front() == '/';
}

std::string accountHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit; the buffer then gets 16384 bytes.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
    {
        return {};
    }
    // pw_dir points into the local buffer, so the text is copied into the returned string.
    return found->pw_dir;
}

} // namespace

std::optional<std::filesystem::path> pickLocalAppDataFolder(std::string_view localAppData, std::string_view xdgDataHome,
                                                            std::string_view home)
{
    if (usable(localAppData))
    {
        return std::filesystem::path(localAppData);
    }
    if (usable(xdgDataHome))
    {
        return std::filesystem::path(xdgDataHome);
    }
    if (usable(home))
    {
        return std::filesystem::path(home) / ".local" / "share";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> localAppDataFolder()
{
    std::string_view home = environment("HOME");
    // Lives outside the branch because `home` may view it until the choice is made.
    std::string fallbackHome;
    if (!usable(home))
    {
        fallbackHome = accountHome();
        home = fallbackHome;
    }
    return pickLocalAppDataFolder(environment("LOCALAPPDATA"), environment("XDG_DATA_HOME"), home);
}

} // namespace zq::platform
