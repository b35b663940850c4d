// The updater: brings the game folder to the published release on its own thread and reports its status.
#pragma once

#include "launcher/updater/Manifest.hpp"
#include "launcher/updater/ManifestSignature.hpp"
#include "launcher/updater/UpdateSource.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zq
{

struct InstallPlan;

/// What the updater is doing. Connecting is the start; RestartingLauncher, UpToDate, Offline and Failed
/// are final.
enum class UpdaterStatusCode
{
    Connecting = 0,
    UpdatingLauncher = 1,
    RestartingLauncher = 2,
    CheckingFiles = 3,
    WaitingForGame = 4,
    Downloading = 5,
    Finishing = 6,
    UpToDate = 7,
    Offline = 8,
    Failed = 9,
};

/// A copy of the updater's status, taken under its mutex.
struct UpdaterStatus
{
    UpdaterStatusCode code = UpdaterStatusCode::Connecting;
    std::string releaseVersion;  ///< "version" of the manifest being installed; empty until one was read
    std::uint64_t filesDone = 0; ///< files finished in the current phase
    std::uint64_t filesTotal = 0;
    std::uint64_t filesChecked = 0; ///< files the check of this run has finished; kept through the later phases
    std::uint64_t bytesDone = 0;    ///< packed bytes downloaded or found valid in the current phase
    std::uint64_t bytesTotal = 0;
    std::string currentFile; ///< manifest path of the file being installed
    std::string error;       ///< the first error of the run
};

/// How the launcher's own replacement ended.
enum class LauncherUpdate
{
    Replaced = 0, ///< the new launcher is in place; the run ends with RestartingLauncher
    Skipped = 1,  ///< nothing replaced and nothing failed; the run goes on with the game files
    Failed = 2,   ///< failed (the status says why) or cancelled; the run ends
};

/// Everything an updater needs, copied at construction.
struct UpdaterConfig
{
    std::filesystem::path gameFolder; ///< manifest paths and state files are relative to it
    std::string platform;             ///< release platform id of this build
    PublisherKey publisherKey{};
    UpdateSource source;
    int workerThreads = 4;
    int downloadAttempts = 4;
    float retryDelaySeconds = 1.0f;
    std::function<bool()> isGameRunning; ///< may be empty
    float gameRunningPollSeconds = 1.0f;
    std::filesystem::path launcherPath; ///< the running launcher's file; empty: no self-update
    std::string launcherSystem;         ///< key of this system's launcher entry in the manifest
    /// Unpacks a downloaded launcher archive (file, folder); true when the launcher is in the folder. Empty:
    /// the downloaded file itself is the launcher.
    std::function<bool(const std::filesystem::path&, const std::filesystem::path&)> unpackLauncher;
    bool selfUpdated = false; ///< started right after replacing itself: no self-update in this run

    /// Bytes available on the volume of a path; empty: ask the volume. Tests hand in their own figure.
    std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> availableBytes;
    /// Called on an updater thread, outside the mutex, each time the status code changes.
    std::function<void(UpdaterStatusCode)> codeChanged;
    /// Called before each removal, link and rename of the launcher's swap with a short name of the step; false
    /// stops the swap right there and leaves the files as a kill at that point would (the update then ends
    /// as failed, without a message). Empty: every step runs. Tests use it to cut the swap short.
    std::function<bool(std::string_view step)> launcherSwapStep;
};

/// Keeps one game folder at the published release. Built by the launcher scene, started once, polled every
/// frame through `status`, destroyed to cancel. The operations below `status` are the run's steps; they run
/// on the updater's thread and its worker threads.
class Updater
{
public:
    explicit Updater(UpdaterConfig config);
    /// Cancels the run (also the request in flight) and waits for its thread.
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    /// Starts the run on its own thread; once per object. A thread that cannot be started is a failure.
    void start();
    /// A copy of the status fields.
    UpdaterStatus status() const;

    /// The whole run, from the manifest to the state files; `start` runs it on the updater's thread.
    void run();

    /// Sets the code unless the run has failed already.
    void setStatus(UpdaterStatusCode code);
    /// Records the first failure of the run (code Failed and its message); later ones are dropped.
    void fail(const std::string& message);
    /// Starts a phase: sets the code (unless failed) and zeroes the counters against the given totals.
    void startPhase(UpdaterStatusCode code, std::uint64_t filesTotal, std::uint64_t bytesTotal);
    /// Waits up to `seconds`, returning early once cancelled.
    void waitFor(double seconds) const;
    bool cancelled() const { return mCancel.load(); }

    /// The local file of a manifest path inside the game folder.
    std::filesystem::path localPath(const std::string& manifestPath) const;
    /// Hashes the local copy of every file of this platform in parallel; `hashes` gets one entry per manifest
    /// file, set only for files that exist with exactly the manifest's size.
    void checkFiles(const Manifest& manifest, std::vector<std::optional<std::string>>& hashes);
    /// Runs `item` for each index below `count` on up to workerThreads threads, the calling one included;
    /// after the first false no new item starts. True when every item gave true and nothing was cancelled.
    bool forEachIndex(std::size_t count, const std::function<bool(std::size_t)>& item);
    /// Downloads and verifies one chunk with the configured retries, adding its bytes to bytesDone as they arrive.
    std::optional<std::vector<std::uint8_t>> fetchChunk(const ManifestChunk& chunk);
    /// Installs one file at `local` through its ".part" file, resuming from the whole chunks already there.
    /// False after a failure (the status holds it) or on cancellation.
    bool install(const ManifestFile& file, const std::filesystem::path& local);
    /// Deletes a release's removed path under every spelling of it in the game folder (paths are the same when
    /// their keys are): each file, and each folder that is empty.
    void removeEverySpelling(const std::string& path) const;

    /// True when the running launcher already is this entry's build.
    bool isLauncherCurrent(const LauncherRelease& entry) const;
    /// Downloads the entry next to the running launcher and swaps the two files.
    LauncherUpdate updateLauncher(const LauncherRelease& entry);

private:
    // The manifest and signature texts of the release the run installs, and whether the server gave them.
    struct ReleaseTexts
    {
        std::vector<std::uint8_t> manifest;
        std::vector<std::uint8_t> signature;
        bool online = false;
    };

    // The steps of `run`, in their order (UpdaterRun.cpp). A step that can end the run returns false or nothing
    // then, having set the status (a failure with its message, or a final code) unless the run was cancelled.
    // The copy of the launcher a self-update left behind goes, or comes back when no launcher is in its place.
    void removeOldLauncherCopy() const;
    // The server's signed manifest and signature; without them, the copies the last install kept.
    std::optional<ReleaseTexts> fetchRelease();
    // The copies the last install kept in the game folder, when both are there and the signature checks.
    std::optional<ReleaseTexts> localCopies() const;
    // True (and failed) when the installed release is newer than the server's.
    bool refusesOlderRelease(const Manifest& manifest);
    // Replaces the launcher first when its entry changed; false when the run ends there.
    bool updateLauncherFirst(const Manifest& manifest);
    // The plan from the file check's hashes and the state the last install wrote.
    InstallPlan planFromCheck(const Manifest& manifest, const std::vector<std::optional<std::string>>& hashes) const;
    // An offline run ends here: up to date when nothing has to be fetched, else failed.
    void endOffline(const InstallPlan& plan);
    // False (and failed) when the volume reports too little room for the files to fetch.
    bool hasRoomFor(const InstallPlan& plan);
    // With work to do, waits while the game runs, asking again every poll; false when cancelled meanwhile.
    bool waitForGame(const InstallPlan& plan);
    // Installs the files to fetch on the worker threads; false when one failed or the run was cancelled.
    bool download(const Manifest& manifest, const InstallPlan& plan);
    // The deletions, the execute bits and the state files; ends the run up to date or failed.
    void finish(const Manifest& manifest, const InstallPlan& plan, const ReleaseTexts& texts);
    void setExecuteBits(const Manifest& manifest) const;

    // Adds to bytesDone without passing bytesTotal.
    void addBytesDone(std::uint64_t bytes);
    void setCurrentFile(const std::string& path);
    // The folder a write to `path` must stay inside: the game folder, or for a launcher kept elsewhere its
    // own folder.
    std::filesystem::path confinementRoot(const std::filesystem::path& path) const;
    // The spellings of a path relative to the game folder that exist there: every entry whose path has the
    // same key, found level by level.
    std::vector<std::filesystem::path> spellingsOf(const std::filesystem::path& relative) const;
    // On a case-sensitive file system another spelling of an installed path would shadow it: remove those.
    void removeOtherSpellings(const std::filesystem::path& local) const;
    void reportCode(UpdaterStatusCode before, UpdaterStatusCode after) const;
    // Puts `source` (a new launcher file or folder) at the launcher path, keeping the previous launcher as
    // its old copy; `cleanUp` removes what is left of the download when the swap is given up.
    LauncherUpdate swapInLauncher(const std::filesystem::path& source, const std::function<void()>& cleanUp);

    const UpdaterConfig mConfig;
    std::atomic<bool> mCancel{false};
    mutable std::mutex mMutex;
    UpdaterStatus mStatus;
    std::thread mThread;
};

} // namespace zq
