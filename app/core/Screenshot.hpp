// Screenshot names, the folder they go to, writing an encoded frame to disk, and the writer that does it on the
// worker pool.
#pragma once

#include "app/core/Image.hpp"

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

/// A picture's short name by the minute: "Screen(MM_DD-hh_mm)-0000.jpg". No file carries it: the scene is told
/// `screenshotFileName`, the name the picture is written under.
std::string screenshotNoticeName(const std::tm& local);

/// The name of the written file: "[YYYY-MM-DD]hh-mm-ss.jpg". Two pictures in one second share it.
std::string screenshotFileName(const std::tm& local);

/// The settings folder, or the client information's folder text ('\' read as '/') joined to it; an absolute
/// text replaces the settings folder.
std::filesystem::path screenshotFolder(const std::filesystem::path& settingsFolder, std::string_view folderText);

/// How a save ended: written, or the reason it was not (as the log line gives it after "not saved: ").
struct ScreenshotOutcome
{
    bool saved = false;
    std::string reason;
};

/// Encodes width x height RGB pixels at quality 100 and writes them as `screenshotFileName(local)` inside
/// folder, creating missing folders. The file is written under a temporary name and renamed over any older
/// file of that name, so a failed write never leaves a broken picture. Failures go to SDL's log as well.
ScreenshotOutcome saveScreenshot(const std::filesystem::path& folder, int width, int height,
                                 std::span<const std::uint8_t> rgb, const std::tm& local);

/// What became of a picture handed to the writer.
struct ScreenshotReport
{
    std::string noticeName; ///< the name the scene is told
    ScreenshotOutcome outcome;
};

/// Encodes and writes captured frames on the worker pool, so that the frame a screenshot is taken in costs no
/// more than the others. Main thread only. A picture handed over is written even when the writer goes first:
/// the pool runs its waiting tasks before it stops.
class ScreenshotWriter
{
public:
    explicit ScreenshotWriter(WorkerPool& workers) : mWorkers(workers) {}

    /// Hands the capture over; it is saved with saveScreenshot(folder, ..., local).
    void save(Image capture, std::filesystem::path folder, const std::tm& local, std::string noticeName);
    /// The oldest picture handed over once it is done, or nothing while it is still being written (so reports
    /// come in the order the pictures were taken).
    std::optional<ScreenshotReport> takeFinished();
    /// Waits until the oldest picture handed over is done; false when none is waiting.
    bool waitForOldest();

private:
    struct Pending
    {
        std::string noticeName;
        std::future<ScreenshotOutcome> outcome;
    };

    WorkerPool& mWorkers;
    std::deque<Pending> mPending;
};

} // namespace zq
