// The updater's run on its own thread: signed manifest, offline fallback, release order, self-update,
// check, plan, disk space, waiting for the game, downloads, removals, execute bits and the state files.
#include "launcher/updater/InstallPlan.hpp"
#include "launcher/updater/LauncherState.hpp"
#include "launcher/updater/LauncherUpdate.hpp"
#include "launcher/updater/Updater.hpp"
#include "platform/ConfinedFiles.hpp"

#include <system_error>

namespace zq
{
namespace fs = std::filesystem;

namespace
{

constexpr std::uint64_t kManifestLimit = 67108864; // 64 MiB
constexpr std::uint64_t kSignatureLimit = 1024;
constexpr std::uint64_t kSpaceReserve = 67108864; // kept free beyond the files themselves
constexpr std::uint64_t kMebibyte = 1048576;

using Bytes = std::vector<std::uint8_t>;

std::string_view textOf(const Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

void Updater::start()
{
    if (mThread.joinable())
    {
        return; // one run per object
    }
    try
    {
        mThread = std::thread([this] { run(); });
    }
    catch (const std::system_error&)
    {
        fail("Cannot start the updater.");
    }
}

void Updater::run()
{
    std::error_code ignored;
    const fs::path& game = mConfig.gameFolder;
    fs::create_directories(game, ignored);

    // The copy a self-update left behind; the launcher that was replaced no longer runs. When a swap was cut
    // short with nothing at the launcher path, the old copy is the only launcher left: it goes back instead.
    if (!mConfig.launcherPath.empty())
    {
        const fs::path old = launcherSibling(mConfig.launcherPath, ".old");
        if (const auto resolved = platform::confinedPath(confinementRoot(old), old, false))
        {
            if (fs::exists(fs::symlink_status(mConfig.launcherPath, ignored)))
            {
                fs::remove_all(*resolved, ignored);
            }
            else if (fs::exists(fs::symlink_status(*resolved, ignored)))
            {
                fs::rename(*resolved, mConfig.launcherPath, ignored);
            }
        }
    }

    bool answered = false;
    std::optional<Bytes> manifestText;
    std::optional<Bytes> signatureText;
    if (mConfig.source.fetch)
    {
        manifestText = mConfig.source.fetch("manifest.json", kManifestLimit, &answered);
        if (manifestText)
        {
            signatureText = mConfig.source.fetch("manifest.sig", kSignatureLimit, nullptr);
        }
    }
    const bool online = manifestText && signatureText;
    const auto readLocalCopies = [&]() -> std::optional<std::pair<Bytes, Bytes>>
    {
        auto manifest = readWholeFile(game / kManifestCopyName);
        auto signature = readWholeFile(game / kSignatureCopyName);
        if (!manifest || !signature || !verifyManifestSignature(mConfig.publisherKey, *manifest, textOf(*signature)))
        {
            return std::nullopt;
        }
        return std::pair(std::move(*manifest), std::move(*signature));
    };
    if (online)
    {
        if (!verifyManifestSignature(mConfig.publisherKey, *manifestText, textOf(*signatureText)))
        {
            fail("The update server's release is not signed by the publisher.");
            return;
        }
    }
    else
    {
        auto local = readLocalCopies();
        if (cancelled())
        {
            return;
        }
        if (!local)
        {
            fail(answered ? "The update server has no release yet (no manifest.json)."
                          : "Cannot reach the update server.");
            return;
        }
        manifestText = std::move(local->first);
        signatureText = std::move(local->second);
    }

    std::string error;
    const std::optional<Manifest> parsed = parseManifest(*manifestText, &error);
    if (!parsed)
    {
        fail("The release cannot be read: " + error);
        return;
    }
    const Manifest& manifest = *parsed;
    {
        std::lock_guard lock(mMutex);
        mStatus.releaseVersion = manifest.version;
    }

    if (online)
    {
        if (const auto local = readLocalCopies())
        {
            if (const auto installed = parseManifest(local->first);
                installed && manifest.sequence < installed->sequence)
            {
                // The refused release is not installed: the panel goes on showing the version that is.
                {
                    std::lock_guard lock(mMutex);
                    mStatus.releaseVersion = installed->version;
                }
                fail("The update server's release " + manifest.version + " is older than the installed " +
                     installed->version + ".");
                return;
            }
        }
        const auto entry = manifest.launchers.find(mConfig.launcherSystem);
        if (!mConfig.launcherPath.empty() && !mConfig.selfUpdated && entry != manifest.launchers.end() &&
            !isLauncherCurrent(entry->second))
        {
            switch (updateLauncher(entry->second))
            {
            case LauncherUpdate::Replaced:
                setStatus(UpdaterStatusCode::RestartingLauncher);
                return;
            case LauncherUpdate::Skipped:
                if (status().code == UpdaterStatusCode::Failed)
                {
                    return;
                }
                break;
            case LauncherUpdate::Failed:
                return;
            }
        }
    }

    setStatus(UpdaterStatusCode::CheckingFiles);
    std::vector<std::optional<std::string>> hashes;
    checkFiles(manifest, hashes);
    if (cancelled() || status().code == UpdaterStatusCode::Failed)
    {
        return;
    }

    std::optional<LauncherState> previous;
    if (const auto stateText = readWholeFile(game / kStateFileName))
    {
        previous = parseLauncherState(textOf(*stateText));
    }
    const InstallPlan plan = planInstall(
        manifest, mConfig.platform,
        [&](const ManifestFile& file) { return hashes[static_cast<std::size_t>(&file - manifest.files.data())]; },
        previous);

    if (!online)
    {
        if (plan.fetch.empty())
        {
            setStatus(UpdaterStatusCode::Offline);
        }
        else
        {
            const std::size_t missing = plan.fetch.size();
            fail("Cannot reach the update server, and " + std::to_string(missing) +
                 (missing == 1 ? " file needs it." : " files need it."));
        }
        return;
    }

    if (!plan.fetch.empty())
    {
        const auto available = mConfig.availableBytes ? mConfig.availableBytes(game) : platform::availableBytes(game);
        const std::uint64_t needed = plan.unpackedBytes + kSpaceReserve;
        if (available && *available < needed)
        {
            fail("Not enough disk space: " + std::to_string((needed + kMebibyte - 1) / kMebibyte) + " MB" +
                 " are needed.");
            return;
        }
    }

    if ((!plan.fetch.empty() || !plan.removals.empty()) && mConfig.isGameRunning)
    {
        while (!cancelled() && mConfig.isGameRunning())
        {
            setStatus(UpdaterStatusCode::WaitingForGame);
            waitFor(mConfig.gameRunningPollSeconds);
        }
        if (cancelled())
        {
            return;
        }
    }

    if (!plan.fetch.empty())
    {
        startPhase(UpdaterStatusCode::Downloading, plan.fetch.size(), plan.packedBytes);
        const bool installed = forEachIndex(plan.fetch.size(),
                                            [&](std::size_t i)
                                            {
                                                const ManifestFile& file = manifest.files[plan.fetch[i]];
                                                return install(file, localPath(file.path));
                                            });
        if (!installed)
        {
            return;
        }
    }

    setStatus(UpdaterStatusCode::Finishing);
    for (const std::string& path : plan.removals)
    {
        removeEverySpelling(path);
    }

    // Programs need their execute bits, also when they were found current (an earlier copy may lack them).
    for (const ManifestFile& file : manifest.files)
    {
        if (!file.executable || !matchesPlatform(file, mConfig.platform))
        {
            continue;
        }
        const auto resolved = platform::confinedPath(game, localPath(file.path), false);
        if (!resolved || !fs::is_regular_file(fs::symlink_status(*resolved, ignored)))
        {
            continue;
        }
        const fs::perms perms = fs::status(*resolved, ignored).permissions();
        fs::perms execute = fs::perms::none;
        execute |= (perms & fs::perms::owner_read) != fs::perms::none ? fs::perms::owner_exec : fs::perms::none;
        execute |= (perms & fs::perms::group_read) != fs::perms::none ? fs::perms::group_exec : fs::perms::none;
        execute |= (perms & fs::perms::others_read) != fs::perms::none ? fs::perms::others_exec : fs::perms::none;
        fs::permissions(*resolved, execute, fs::perm_options::add, ignored);
    }

    const std::string stateText = formatLauncherState(plan.state);
    const bool written =
        writeFileAtomically(game / kStateFileName,
                            std::span(reinterpret_cast<const std::uint8_t*>(stateText.data()), stateText.size())) &&
        writeFileAtomically(game / kManifestCopyName, *manifestText) &&
        writeFileAtomically(game / kSignatureCopyName, *signatureText);
    if (!written)
    {
        fail("Cannot write the launcher's state in the client's folder.");
        return;
    }
    setCurrentFile("");
    setStatus(UpdaterStatusCode::UpToDate);
}

} // namespace zq
