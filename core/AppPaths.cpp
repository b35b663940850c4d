// Settings folder choice with the write probe, the preference-folder fallback and the Data folder search.
#include "core/AppPaths.hpp"

#include "core/BasePath.hpp"
#include "platform/SdlShim.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace zq
{
namespace
{

namespace fs = std::filesystem;

bool isDirectory(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

std::string withSeparator(std::string folder)
{
    if (folder.empty())
    {
        return "./";
    }
    if (folder.back() != '/')
    {
        folder += '/';
    }
    return folder;
}

} // namespace

AppPaths appPaths()
{
    return appPaths(canWriteSettings);
}

AppPaths appPaths(const SettingsWritableCheck& canWrite)
{
    AppPaths paths;
    paths.base = basePath();
    if (!paths.base.empty() && canWrite(paths.base))
    {
        paths.settingsFolder = paths.base;
    }
    else
    {
        paths.settingsFolder = platform::prefPath("", "stellwick");
        if (paths.settingsFolder.empty())
        {
            throw std::runtime_error("Cannot create the settings folder: " + platform::sdlError());
        }
    }
    paths.configPath = paths.settingsFolder + "Config.ini";
    return paths;
}

bool canWriteSettings(const std::string& folder)
{
    const std::string cfg = folder + "Config.ini";
    std::error_code ec;
    const auto status = fs::symlink_status(fs::path(cfg), ec);
    if (!ec && fs::exists(status))
    {
        // Without blocking: a named pipe in its place would otherwise hold the start until someone reads it.
        const int fd = ::open(cfg.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
        {
            return false;
        }
        ::close(fd);
    }
    // Every save writes a new file beside Config.ini and renames it over the old one: the folder must take
    // new files, even when Config.ini itself could be written in place.
    const std::string probePath = folder + "Config.ini.probe";
    bool opened = false;
    {
        std::ofstream probe(fs::path(probePath), std::ios::binary | std::ios::trunc);
        opened = probe.is_open();
    }
    fs::remove(fs::path(probePath), ec);
    return opened;
}

std::string findDataFolder(const AppPaths& paths)
{
    std::string candidate = paths.base + "Data";
    const std::string bundle = bundleParentFolder(paths.base);
    if (!bundle.empty() && !isDirectory(candidate) && isDirectory(bundle + "Data"))
    {
        candidate = bundle + "Data";
    }
    if (isDirectory(candidate))
    {
        return candidate;
    }
    throw std::runtime_error("The game's Data folder was not found:\n" + candidate +
                             "\n\nPut the program next to the Data folder.");
}

std::string bundleParentFolder(const std::string& base)
{
    const fs::path p1 = fs::path(base).parent_path();
    const fs::path p2 = p1.parent_path();
    const fs::path p3 = p2.parent_path();
    if (p1.filename() != "Resources" || p2.filename() != "Contents" || p3.extension() != ".app")
    {
        return {};
    }
    return withSeparator(p3.parent_path().string());
}

} // namespace zq
