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

LauncherUpdate Updater::swapInLauncher(const fs::path& source, const std::function<void()>& cleanUp)
{
    // Each step below changes one name at a time, ordered so that the launcher path always holds a whole
    // launcher: a kill between two steps never leaves the user without one.
    const auto step = [this](std::string_view name)
    { return !mConfig.launcherSwapStep || mConfig.launcherSwapStep(name); };
    const fs::path& launcher = mConfig.launcherPath;
    std::error_code error;
    const fs::path old = launcherSibling(launcher, ".old");
    if (!step("remove old copy"))
    {
        return LauncherUpdate::Failed;
    }
    removeAll(old);
    const fs::file_status present = fs::symlink_status(launcher, error);
    if (!fs::exists(present))
    {
        // Nothing to keep: the new launcher only has to take the empty place.
        if (!step("rename new launcher"))
        {
            return LauncherUpdate::Failed;
        }
        fs::rename(source, launcher, error);
        if (error)
        {
            cleanUp();
            return LauncherUpdate::Skipped;
        }
    }
    else if (fs::is_regular_file(fs::symlink_status(source, error)) && !fs::is_directory(present))
    {
        // The old copy becomes a second name of the running launcher's file, then the new file replaces the
        // launcher's name in one rename.
        if (!step("link old copy"))
        {
            return LauncherUpdate::Failed;
        }
        fs::create_hard_link(launcher, old, error);
        if (error)
        {
            // A file system without hard links: a copy serves as the old copy just as well.
            error.clear();
            fs::copy_file(launcher, old, error);
        }
        if (error)
        {
            removeAll(old);
            cleanUp();
            return LauncherUpdate::Skipped;
        }
        if (!step("rename new launcher"))
        {
            return LauncherUpdate::Failed;
        }
        fs::rename(source, launcher, error);
        if (error)
        {
            // The launcher is untouched; its second name goes again.
            if (!step("remove old copy"))
            {
                return LauncherUpdate::Failed;
            }
            removeAll(old);
            cleanUp();
            return LauncherUpdate::Skipped;
        }
    }
    else
    {
        if (!step("exchange launchers"))
        {
            return LauncherUpdate::Failed;
        }
        if (platform::exchangePaths(source, launcher))
        {
            // A launcher folder (or a folder in the launcher's place) swapped in one step; the previous one,
            // now at the source's name, becomes the old copy.
            if (!step("rename old copy"))
            {
                return LauncherUpdate::Failed;
            }
            fs::rename(source, old, error);
        }
        else
        {
            // The file system cannot swap in one step: move the launcher aside first. A kill between the two
            // renames leaves only the old copy, which the next run moves back (see `run`).
            if (!step("rename launcher to old copy"))
            {
                return LauncherUpdate::Failed;
            }
            fs::rename(launcher, old, error);
            if (error)
            {
                cleanUp();
                return LauncherUpdate::Skipped;
            }
            if (!step("rename new launcher"))
            {
                return LauncherUpdate::Failed;
            }
            fs::rename(source, launcher, error);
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
        }
    }
    return LauncherUpdate::Replaced;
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

    const LauncherUpdate swapped = swapInLauncher(*source, cleanUp);
    if (swapped != LauncherUpdate::Replaced)
    {
        return swapped;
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
