// Screenshot names, the folder they go to, writing an encoded frame to disk, and the writer that does it on the
// worker pool.
#pragma once

#include "core/Image.hpp"

#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zq
{

class WorkerPool;

/// The current local time.
std::tm localTimeNow();

/// The name of the written file: "[YYYY-MM-DD]hh-mm-ss.jpg" for `copy` 0; a later picture of the same second
/// gets copy 1, 2, ... and the name "[YYYY-MM-DD]hh-mm-ss_2.jpg", "_3", and so on.
std::string screenshotFileName(const std::tm& local, int copy = 0);

/// The settings folder, or the client information's folder text ('\' read as '/') joined to it; an absolute
/// text replaces the settings folder.
std::filesystem::path screenshotFolder(const std::filesystem::path& settingsFolder, std::string_view folderText);

/// How a save ended: written, or the reason it was not (as the log line gives it after "not saved: ").
struct ScreenshotOutcome
{
    bool saved = false;
    std::string reason;
    /// The name of the written file, which the scene is told; for a picture not saved, the name it was meant for.
    std::string fileName;
};

/// Encodes width x height RGB pixels at quality 100 and writes them inside folder, creating missing folders, as
/// `screenshotFileName(local)`, or, when a file holds that name, as the first free later copy of that second: no
/// older picture is replaced. The file is written under a temporary name and moved to its name once complete, so a
/// failed write never leaves a broken picture. Failures go to SDL's log as well.
ScreenshotOutcome saveScreenshot(const std::filesystem::path& folder, int width, int height,
                                 std::span<const std::uint8_t> rgb, const std::tm& local);

/// Encodes and writes captured frames on the worker pool, so that the frame a screenshot is taken in costs no
/// more than the others. Main thread only. A picture handed over is written even when the writer goes first:
/// the pool runs its waiting tasks before it stops.
class ScreenshotWriter
{
public:
    explicit ScreenshotWriter(WorkerPool& workers) : mWorkers(workers) {}

    /// The reason told for a picture whose capture came back empty (the graphics driver failed the read-back).
    static constexpr std::string_view kFrameNotRead = "the frame could not be read from the screen";

    /// Hands the capture over; it is saved with saveScreenshot(folder, ..., local). An empty capture is reported as
    /// not saved, for kFrameNotRead, in its turn.
    void save(std::optional<Image> capture, std::filesystem::path folder, const std::tm& local);
    /// What became of the oldest picture handed over once it is done, or nothing while it is still being written
    /// (so reports come in the order the pictures were taken).
    std::optional<ScreenshotOutcome> takeFinished();
    /// Waits until the oldest picture handed over is done; false when none is waiting. The game polls
    /// takeFinished every frame instead; tests and the benchmark wait here for a written picture.
    bool waitForOldest();

private:
    struct Pending
    {
        std::string fileName; // the name meant, reported should the save throw
        std::future<ScreenshotOutcome> outcome;
    };

    WorkerPool& mWorkers;
    std::deque<Pending> mPending;
};

} // namespace zq
