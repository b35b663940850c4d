// The updater's core: status under its mutex, cancellation, waits, the parallel loop and chunk fetching.
#include "launcher/updater/Updater.hpp"

#include "launcher/updater/UpdateChunk.hpp"
#include "platform/ConfinedFiles.hpp"

#include <algorithm>
#include <system_error>

namespace zq
{

// Holds the state a run shares between threads: a status struct guarded by mMutex, and an atomic
// cancel flag that waits, loops and chunk downloads poll. Code changes are made under the mutex
// but reported after it is released, and Failed, once set, stays. Chunk downloads feed their
// arriving byte counts back into that status.
Updater::Updater(UpdaterConfig config) : mConfig(std::move(config)) {}

Updater::~Updater()
{
    // Set before the source is cancelled, so a download broken off by it finds the flag and makes
    // no further attempt.
    mCancel = true;
    if (mConfig.source.cancel)
    {
        mConfig.source.cancel();
    }
    if (mThread.joinable())
    {
        mThread.join();
    }
}

UpdaterStatus Updater::status() const
{
    std::lock_guard lock(mMutex);
    return mStatus;
}

void Updater::reportCode(UpdaterStatusCode before, UpdaterStatusCode after) const
{
    // Callers have released mMutex by now, so the callback may call status() without deadlock.
    if (before != after && mConfig.codeChanged)
    {
        mConfig.codeChanged(after);
    }
}

void Updater::setStatus(UpdaterStatusCode code)
{
    UpdaterStatusCode before;
    {
        std::lock_guard lock(mMutex);
        before = mStatus.code;
        if (before != UpdaterStatusCode::Failed)
        {
            mStatus.code = code;
        }
        // After a failure this turns the requested code back into Failed, equal to `before`, so
        // nothing is reported.
        code = mStatus.code;
    }
    reportCode(before, code);
}

void Updater::fail(const std::string& message)
{
    UpdaterStatusCode before;
    {
        std::lock_guard lock(mMutex);
        before = mStatus.code;
        if (before == UpdaterStatusCode::Failed)
        {
            return;
        }
        mStatus.code = UpdaterStatusCode::Failed;
        mStatus.error = message;
    }
    reportCode(before, UpdaterStatusCode::Failed);
}

void Updater::startPhase(UpdaterStatusCode code, std::uint64_t filesTotal, std::uint64_t bytesTotal)
{
    {
        std::lock_guard lock(mMutex);
        mStatus.filesDone = 0;
        mStatus.filesTotal = filesTotal;
        mStatus.bytesDone = 0;
        mStatus.bytesTotal = bytesTotal;
    }
    setStatus(code);
}

void Updater::waitFor(double seconds) const
{
    zq::waitFor(seconds, mCancel);
}

void Updater::addBytesDone(std::uint64_t bytes)
{
    std::lock_guard lock(mMutex);
    // Stops at the total: with 90 of 100 done, 20 more gives 100.
    mStatus.bytesDone = std::min(mStatus.bytesTotal, mStatus.bytesDone + bytes);
}

void Updater::setCurrentFile(const std::string& path)
{
    std::lock_guard lock(mMutex);
    mStatus.currentFile = path;
}

std::filesystem::path Updater::localPath(const std::string& manifestPath) const
{
    // Manifest paths are UTF-8 with '/' separators, which is what a Linux path holds as well.
    return mConfig.gameFolder / std::filesystem::path(manifestPath);
}

std::filesystem::path Updater::confinementRoot(const std::filesystem::path& path) const
{
    // Compares the paths as text only, with "." and ".." folded away first.
    if (platform::isWithin(mConfig.gameFolder.lexically_normal(), path.lexically_normal()))
    {
        return mConfig.gameFolder;
    }
    return path.parent_path();
}

bool Updater::forEachIndex(std::size_t count, const std::function<bool(std::size_t)>& item)
{
    const std::size_t wanted = static_cast<std::size_t>(std::max(1, mConfig.workerThreads));
    // At least 1, so `threads - 1` below cannot wrap around; 4 wanted for 3 items gives 3, two of
    // them extra.
    const std::size_t threads = count == 0 ? 1 : std::min(wanted, count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> keepGoing{true};
    const auto work = [&]
    {
        for (;;)
        {
            // The atomic increment hands each index to one thread only; items already running when
            // the loop stops still finish.
            const std::size_t index = next.fetch_add(1);
            if (index >= count || !keepGoing || mCancel)
            {
                return;
            }
            if (!item(index))
            {
                keepGoing = false;
            }
        }
    };
    std::vector<std::thread> extra;
    extra.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i)
    {
        try
        {
            extra.emplace_back(work);
        }
        catch (const std::system_error&)
        {
            // Without its workers the loop cannot keep its promise; stop cleanly and say so.
            keepGoing = false;
            // Threads already started are still joined below, and the work() call here returns at
            // once.
            fail("Cannot start the updater's worker threads.");
            break;
        }
    }
    work();
    for (std::thread& thread : extra)
    {
        thread.join();
    }
    // Cancelling gives false even if every item had finished.
    return keepGoing && !mCancel;
}

std::optional<std::vector<std::uint8_t>> Updater::fetchChunk(const ManifestChunk& chunk)
{
    const ChunkRetry retry{mConfig.downloadAttempts, mConfig.retryDelaySeconds};
    return zq::fetchChunk(
        mConfig.source, chunk, retry, mCancel, [this](double seconds) { waitFor(seconds); },
        [this](std::uint64_t bytes) { addBytesDone(bytes); });
}

} // namespace zq
