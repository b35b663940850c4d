// The updater's run on its own thread, step by step: signed manifest, offline fallback, release order,
// self-update, check, plan, disk space, waiting for the game, downloads, removals, execute bits and the state files.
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

// The view borrows the vector's bytes without copying, so the vector must outlive it and stay
// unchanged while it is in use.
std::string_view textOf(const std::vector<std::uint8_t>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

// The thread stays joinable from its start until it is joined, even after run() has returned, so a
// second call in that time does nothing.
void Updater::start()
{
    if (mThread.joinable())
    {
        return; // one run per object
    }
    // The std::thread constructor throws when the system cannot give it a thread; catching that
    // here turns it into a reported failure instead of an exception for the caller.
    try
    {
        mThread = std::thread([this] { run(); });
    }
    catch (const std::system_error&)
    {
        fail("Cannot start the updater.");
    }
}

// Runs on the updater's own thread. A step that cannot go on reports the reason itself or was
// cancelled, so run() only has to return. The state files come last, so a run that stops earlier
// leaves the previous release on record.
void Updater::run()
{
    std::error_code ignored;
    fs::create_directories(mConfig.gameFolder, ignored);
    removeOldLauncherCopy();

    const std::optional<ReleaseTexts> texts = fetchRelease();
    if (!texts)
    {
        return;
    }
    std::string error;
    const std::optional<Manifest> parsed = parseManifest(texts->manifest, &error);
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
    // Both checks are for a release from the server: offline, the manifest is the installed copy
    // itself. The age check goes first, so an older release is refused before it can replace the
    // launcher.
    if (texts->online && (refusesOlderRelease(manifest) || !updateLauncherFirst(manifest)))
    {
        return;
    }

    setStatus(UpdaterStatusCode::CheckingFiles);
    std::vector<std::optional<std::string>> hashes;
    checkFiles(manifest, hashes);
    // checkFiles() returns nothing, so an early end shows only here. Files it did not reach have
    // no hash, and the plan could not tell them from files that gave none.
    if (cancelled() || status().code == UpdaterStatusCode::Failed)
    {
        return;
    }
    const InstallPlan plan = planFromCheck(manifest, hashes);
    if (!texts->online)
    {
        endOffline(plan);
        return;
    }
    // Evaluated left to right, each step only after the one before succeeded: a lack of disk space
    // is reported without first waiting for the game to close.
    if (!hasRoomFor(plan) || !waitForGame(plan) || !download(manifest, plan))
    {
        return;
    }
    finish(manifest, plan, *texts);
}

void Updater::removeOldLauncherCopy() const
{
    // The copy a self-update left behind; the launcher that was replaced no longer runs. When a swap was cut
    // short with nothing at the launcher path, the old copy is the only launcher left: it goes back instead.
    if (mConfig.launcherPath.empty())
    {
        return;
    }
    std::error_code ignored;
    const fs::path old = launcherSibling(mConfig.launcherPath, ".old");
    if (const auto resolved = platform::confinedPath(confinementRoot(old), old, false))
    {
        // symlink_status does not follow links, so even a link with a missing target counts as
        // something at the launcher path, and the old copy is then removed rather than moved over
        // it.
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

// The signature is verified on every read, so a missing, altered or mismatched pair counts as no
// local copies at all.
std::optional<Updater::ReleaseTexts> Updater::localCopies() const
{
    const fs::path& game = mConfig.gameFolder;
    auto manifest = readWholeFile(game / kManifestCopyName);
    auto signature = readWholeFile(game / kSignatureCopyName);
    if (!manifest || !signature || !verifyManifestSignature(mConfig.publisherKey, *manifest, textOf(*signature)))
    {
        return std::nullopt;
    }
    return ReleaseTexts{std::move(*manifest), std::move(*signature), false};
}

std::optional<Updater::ReleaseTexts> Updater::fetchRelease()
{
    // Set by the manifest's fetch and used only to choose between the two failure messages below.
    bool answered = false;
    std::optional<std::vector<std::uint8_t>> manifest;
    std::optional<std::vector<std::uint8_t>> signature;
    if (mConfig.source.fetch)
    {
        manifest = mConfig.source.fetch("manifest.json", kManifestLimit, &answered);
        if (manifest)
        {
            signature = mConfig.source.fetch("manifest.sig", kSignatureLimit, nullptr);
        }
    }
    if (manifest && signature)
    {
        // A release the server gives must be signed; the local copies are no fallback for a bad one.
        if (!verifyManifestSignature(mConfig.publisherKey, *manifest, textOf(*signature)))
        {
            fail("The update server's release is not signed by the publisher.");
            return std::nullopt;
        }
        return ReleaseTexts{std::move(*manifest), std::move(*signature), true};
    }
    std::optional<ReleaseTexts> local = localCopies();
    // Tested before the failure below, so that a cancelled fetch is not reported as an unreachable
    // server.
    if (cancelled())
    {
        return std::nullopt;
    }
    if (!local)
    {
        fail(answered ? "The update server has no release yet (no manifest.json)." : "Cannot reach the update server.");
    }
    return local;
}

bool Updater::refusesOlderRelease(const Manifest& manifest)
{
    const auto local = localCopies();
    if (!local)
    {
        return false;
    }
    const auto installed = parseManifest(local->manifest);
    // The sequence number decides, not the version text. With 7 installed, an offered 7 goes on,
    // so the same release can be checked and repaired again, while 6 is refused.
    if (!installed || manifest.sequence >= installed->sequence)
    {
        return false;
    }
    // The refused release is not installed: the panel goes on showing the version that is.
    {
        std::lock_guard lock(mMutex);
        mStatus.releaseVersion = installed->version;
    }
    fail("The update server's release " + manifest.version + " is older than the installed " + installed->version +
         ".");
    return true;
}

// True lets the run go on with this launcher; false ends it.
bool Updater::updateLauncherFirst(const Manifest& manifest)
{
    const auto entry = manifest.launchers.find(mConfig.launcherSystem);
    // selfUpdated keeps a launcher that has just been updated from replacing itself again, which
    // could otherwise restart without end if it still did not match its entry.
    if (mConfig.launcherPath.empty() || mConfig.selfUpdated || entry == manifest.launchers.end() ||
        isLauncherCurrent(entry->second))
    {
        return true;
    }
    switch (updateLauncher(entry->second))
    {
    case LauncherUpdate::Replaced:
        setStatus(UpdaterStatusCode::RestartingLauncher);
        return false;
    // A skipped update does not stop the run, unless a failure was reported on the way.
    case LauncherUpdate::Skipped:
        return status().code != UpdaterStatusCode::Failed;
    case LauncherUpdate::Failed:
        return false;
    }
    return false;
}

InstallPlan Updater::planFromCheck(const Manifest& manifest,
                                   const std::vector<std::optional<std::string>>& hashes) const
{
    std::optional<LauncherState> previous;
    if (const auto stateText = readWholeFile(mConfig.gameFolder / kStateFileName))
    {
        previous = parseLauncherState(textOf(*stateText));
    }
    // The index comes from the element's address, so the planner must pass references into
    // manifest.files, not copies: the fourth element gives 3. The hashes have the same order and
    // length as that list.
    return planInstall(
        manifest, mConfig.platform,
        [&](const ManifestFile& file) { return hashes[static_cast<std::size_t>(&file - manifest.files.data())]; },
        previous);
}

// Without the server the run can only confirm that nothing has to be fetched. Removals, execute
// bits and state files are left alone.
void Updater::endOffline(const InstallPlan& plan)
{
    if (plan.fetch.empty())
    {
        setStatus(UpdaterStatusCode::Offline);
        return;
    }
    const std::size_t missing = plan.fetch.size();
    fail("Cannot reach the update server, and " + std::to_string(missing) +
         (missing == 1 ? " file needs it." : " files need it."));
}

bool Updater::hasRoomFor(const InstallPlan& plan)
{
    if (plan.fetch.empty())
    {
        return true;
    }
    const fs::path& game = mConfig.gameFolder;
    // A function in the configuration takes the place of the platform's query. When the free space
    // is unknown, the run goes on.
    const auto available = mConfig.availableBytes ? mConfig.availableBytes(game) : platform::availableBytes(game);
    const std::uint64_t needed = plan.unpackedBytes + kSpaceReserve;
    if (available && *available < needed)
    {
        // Rounded up, so the message never names too little: 1048577 bytes are shown as 2 MB.
        fail("Not enough disk space: " + std::to_string((needed + kMebibyte - 1) / kMebibyte) + " MB" + " are needed.");
        return false;
    }
    return true;
}

bool Updater::waitForGame(const InstallPlan& plan)
{
    // With nothing to fetch or remove, a running game is no obstacle.
    if ((plan.fetch.empty() && plan.removals.empty()) || !mConfig.isGameRunning)
    {
        return true;
    }
    while (!cancelled() && mConfig.isGameRunning())
    {
        setStatus(UpdaterStatusCode::WaitingForGame);
        waitFor(mConfig.gameRunningPollSeconds);
    }
    // The loop ends when the game closes or the run is cancelled; only the first may go on.
    return !cancelled();
}

bool Updater::download(const Manifest& manifest, const InstallPlan& plan)
{
    if (plan.fetch.empty())
    {
        return true;
    }
    // The total is in packed bytes because install() counts each chunk by its packed size.
    startPhase(UpdaterStatusCode::Downloading, plan.fetch.size(), plan.packedBytes);
    return forEachIndex(plan.fetch.size(),
                        [&](std::size_t i)
                        {
                            // plan.fetch holds indices into manifest.files, so the plan must come
                            // from this same manifest.
                            const ManifestFile& file = manifest.files[plan.fetch[i]];
                            return install(file, localPath(file.path));
                        });
}

void Updater::finish(const Manifest& manifest, const InstallPlan& plan, const ReleaseTexts& texts)
{
    setStatus(UpdaterStatusCode::Finishing);
    for (const std::string& path : plan.removals)
    {
        removeEverySpelling(path);
    }
    setExecuteBits(manifest);

    const std::string stateText = formatLauncherState(plan.state);
    const fs::path& game = mConfig.gameFolder;
    // The first failed write skips the rest. The manifest copy is what later runs compare a
    // release's sequence with, so it is replaced only after the downloads and removals.
    const bool written =
        writeFileAtomically(game / kStateFileName,
                            std::span(reinterpret_cast<const std::uint8_t*>(stateText.data()), stateText.size())) &&
        writeFileAtomically(game / kManifestCopyName, texts.manifest) &&
        writeFileAtomically(game / kSignatureCopyName, texts.signature);
    if (!written)
    {
        fail("Cannot write the launcher's state in the client's folder.");
        return;
    }
    setCurrentFile("");
    setStatus(UpdaterStatusCode::UpToDate);
}

void Updater::setExecuteBits(const Manifest& manifest) const
{
    // Programs need their execute bits, also when they were found current (an earlier copy may lack them).
    std::error_code ignored;
    for (const ManifestFile& file : manifest.files)
    {
        if (!file.executable || !matchesPlatform(file, mConfig.platform))
        {
            continue;
        }
        const auto resolved = platform::confinedPath(mConfig.gameFolder, localPath(file.path), false);
        // Checked without following links, so only a regular file gets its bits changed.
        if (!resolved || !fs::is_regular_file(fs::symlink_status(*resolved, ignored)))
        {
            continue;
        }
        const fs::perms perms = fs::status(*resolved, ignored).permissions();
        fs::perms execute = fs::perms::none;
        // Each class that may read may also execute: 0644 becomes 0755, and 0640 becomes 0750. The
        // bits are only added, so no existing permission is lost.
        execute |= (perms & fs::perms::owner_read) != fs::perms::none ? fs::perms::owner_exec : fs::perms::none;
        execute |= (perms & fs::perms::group_read) != fs::perms::none ? fs::perms::group_exec : fs::perms::none;
        execute |= (perms & fs::perms::others_read) != fs::perms::none ? fs::perms::others_exec : fs::perms::none;
        fs::permissions(*resolved, execute, fs::perm_options::add, ignored);
    }
}

} // namespace zq
