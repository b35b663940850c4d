// The launcher's replacement of its own file: probe, download beside it, swap, old copy kept.
#include "launcher/updater/LauncherUpdate.hpp"

#include "launcher/updater/InstallPlan.hpp"
#include "launcher/updater/LauncherState.hpp"
#include "launcher/updater/Updater.hpp"
#include "platform/ConfinedFiles.hpp"

#include <numeric>
#include <system_error>

namespace zq
{
namespace fs = std::filesystem;

namespace
{

void removeAll(const fs::path& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

} // namespace

fs::path launcherSibling(const fs::path& launcher, std::string_view extension)
{
    std::string name = launcher.filename().string();
    if (const auto colon = name.find(':'); colon != std::string::npos)
    {
        name.erase(colon);
    }
    if (name != "." && name != "..")
    {
        const auto dot = name.rfind('.');
        if (dot != std::string::npos && dot != 0)
        {
            name.erase(dot);
        }
    }
    name += extension;
    return launcher.parent_path() / name;
}

std::optional<fs::path> findUnpackedLauncher(const fs::path& folder, const fs::path& launcherName)
{
    std::error_code error;
    const fs::path named = folder / launcherName;
    if (fs::exists(fs::symlink_status(named, error)))
    {
        return named;
    }
    std::optional<fs::path> only;
    int entries = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        only = it->path();
        ++entries;
    }
    if (error || entries != 1)
    {
        return std::nullopt;
    }
    return only;
}

bool Updater::isLauncherCurrent(const LauncherRelease& entry) const
{
    if (!mConfig.unpackLauncher)
    {
        return fileSha256(mConfig.launcherPath, entry.size) == entry.sha256;
    }
    const auto recorded = readWholeFile(mConfig.gameFolder / kLauncherReleaseFileName);
    std::error_code error;
    return recorded && fs::exists(fs::symlink_status(mConfig.launcherPath, error)) &&
           std::string(recorded->begin(), recorded->end()) == entry.sha256;
}

LauncherUpdate Updater::updateLauncher(const LauncherRelease& entry)
{
    const std::uint64_t packed =
        std::accumulate(entry.chunks.begin(), entry.chunks.end(), std::uint64_t{0},
                        [](std::uint64_t sum, const ManifestChunk& c) { return sum + c.packed; });
    startPhase(UpdaterStatusCode::UpdatingLauncher, 1, packed);

    const fs::path& launcher = mConfig.launcherPath;
    if (!platform::canCreateFile(launcherSibling(launcher, ".probe")))
    {
        return LauncherUpdate::Skipped;
    }
    const fs::path newFile = launcherSibling(launcher, ".new");
    ManifestFile file;
    file.path = entry.file;
    file.size = entry.size;
    file.sha256 = entry.sha256;
    file.chunks = entry.chunks;
    if (!install(file, newFile))
    {
        return LauncherUpdate::Failed;
    }

    std::optional<fs::path> source = newFile;
    std::optional<fs::path> unpacked;
    if (mConfig.unpackLauncher)
    {
        unpacked = launcherSibling(launcher, ".unpacked");
        removeAll(*unpacked);
        std::error_code ignored;
        fs::create_directories(*unpacked, ignored);
        source = mConfig.unpackLauncher(newFile, *unpacked) ? findUnpackedLauncher(*unpacked, launcher.filename())
                                                            : std::nullopt;
        fs::remove(newFile, ignored);
        if (!source)
        {
            removeAll(*unpacked);
            return LauncherUpdate::Skipped;
        }
    }
    const auto cleanUp = [&]
    {
        std::error_code ignored;
        if (unpacked)
        {
            removeAll(*unpacked);
        }
        else
        {
            fs::remove(newFile, ignored);
        }
    };

    // The download is made with the default file mode; the new launcher must start like the old one did.
    std::error_code error;
    const fs::file_status running = fs::status(launcher, error);
    if (!error && fs::is_regular_file(fs::symlink_status(*source, error)))
    {
        fs::permissions(*source, running.permissions(), fs::perm_options::replace, error);
    }

    const fs::path old = launcherSibling(launcher, ".old");
    removeAll(old);
    fs::rename(launcher, old, error);
    if (error)
    {
        cleanUp();
        return LauncherUpdate::Skipped;
    }
    fs::rename(*source, launcher, error);
    if (error)
    {
        fs::rename(old, launcher, error);
        if (!error)
        {
            cleanUp();
            return LauncherUpdate::Skipped;
        }
        fail("The launcher could not be replaced; its old copy is " + old.filename().string() + ".");
        return LauncherUpdate::Failed;
    }
    platform::syncFolder(launcher.parent_path());
    if (unpacked)
    {
        removeAll(*unpacked);
        const std::string_view digest = entry.sha256;
        writeFileAtomically(mConfig.gameFolder / kLauncherReleaseFileName,
                            std::span(reinterpret_cast<const std::uint8_t*>(digest.data()), digest.size()));
    }
    return LauncherUpdate::Replaced;
}

} // namespace zq
