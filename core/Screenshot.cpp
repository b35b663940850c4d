// Screenshot naming and saving; the picture reaches its final name only once it is completely on disk.
#include "core/Screenshot.hpp"

#include "core/Constants.hpp"
#include "core/JpegEncoder.hpp"
#include "core/WorkerPool.hpp"
#include "platform/Log.hpp"
#include "platform/SaveFile.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zq
{

std::tm localTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct; localtime would hand out a shared one that a call
    // on another thread may overwrite.
    localtime_r(&now, &local);
    return local;
}

std::string screenshotFileName(const std::tm& local, int copy)
{
    char text[64];
    // tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 prints as 2024-01.
    std::snprintf(text, sizeof text, "[%04d-%02d-%02d]%02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string name = text;
    if (copy > 0)
    {
        name += "_" + std::to_string(copy + 1);
    }
    return name + ".jpg";
}

std::filesystem::path screenshotFolder(const std::filesystem::path& settingsFolder, std::string_view folderText)
{
    // Joining an empty path would leave a trailing separator on the settings folder.
    if (folderText.empty())
    {
        return settingsFolder;
    }
    std::string text(folderText);
    // Where '/' is the only separator, a backslash is an ordinary character and "a\b" would name a
    // single folder.
    std::replace(text.begin(), text.end(), '\\', '/');
    return settingsFolder / std::filesystem::path(text);
}

namespace
{

/// A picture not saved, for `reason`: logged, and the outcome the scene is told.
ScreenshotOutcome notSaved(const std::filesystem::path& target, std::string reason)
{
    platform::logError("Screenshot %s not saved: %s", target.c_str(), reason.c_str());
    return ScreenshotOutcome{false, std::move(reason), target.filename().string()};
}

} // namespace

ScreenshotOutcome saveScreenshot(const std::filesystem::path& folder, int width, int height,
                                 std::span<const std::uint8_t> rgb, const std::tm& local)
{
    const std::filesystem::path target = folder / screenshotFileName(local);
    const auto failed = [&target](std::string reason) { return notSaved(target, std::move(reason)); };
    const std::vector<std::uint8_t> data = encodeJpeg(width, height, rgb, 100);
    if (data.empty())
    {
        return failed("the captured frame is " + std::to_string(width) + "x" + std::to_string(height));
    }
    // An error here is not reported by itself: if the folder is still missing, the save below
    // fails and supplies the reason.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    // The view copies nothing, so data has to stay alive and unchanged until the save returns.
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    const platform::NewFile saved =
        platform::saveNewFile([&](int copy) { return (folder / screenshotFileName(local, copy)).string(); },
                              constants::kScreenshotsPerSecond, bytes);
    switch (saved.result)
    {
    case platform::SaveResult::Saved:
        // Taken from the saved path, not from target: with the plain name occupied, the picture
        // may have landed on "_2" or later.
        return {true, {}, std::filesystem::path(saved.path).filename().string()};
    case platform::SaveResult::NoTemporary:
    case platform::SaveResult::Failed:
        break;
    }
    // The system's reason, as the settings save gives it: a full disk says so.
    return failed(saved.namesTaken ? "every name of that second is taken"
                                   : platform::saveFailureText(saved.result, saved.error));
}

void ScreenshotWriter::save(std::optional<Image> capture, std::filesystem::path folder, const std::tm& local)
{
    // A promise can only be moved; behind a shared_ptr it does not stop the task lambda from being
    // copied, and it lives until the last holder lets go.
    auto promise = std::make_shared<std::promise<ScreenshotOutcome>>();
    // Queued before the task is posted, so the queue keeps the order of the calls whichever worker
    // finishes first.
    mPending.push_back({screenshotFileName(local), promise->get_future()});
    if (!capture)
    {
        // Told as a failed write is, in its place among the pictures still being written.
        promise->set_value(notSaved(folder / screenshotFileName(local), std::string(kFrameNotRead)));
        return;
    }
    // The task owns its captures and does not hold `this`, so it can still run after the writer is
    // gone.
    mWorkers.post(
        [promise, capture = std::move(*capture), folder = std::move(folder), local]
        {
            try
            {
                promise->set_value(saveScreenshot(folder, capture.width, capture.height, capture.pixels, local));
            }
            catch (...)
            {
                // Kept in the promise, the exception comes out again at get() in takeFinished.
                promise->set_exception(std::current_exception());
            }
        });
}

std::optional<ScreenshotOutcome> ScreenshotWriter::takeFinished()
{
    // A zero wait only polls. If the second picture finishes before the first, it is held back
    // until the first has been taken.
    if (mPending.empty() || mPending.front().outcome.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    {
        return std::nullopt;
    }
    // The entry leaves the queue before get(), which may throw; a failed picture is thus reported
    // once and cannot block those behind it.
    Pending done = std::move(mPending.front());
    mPending.pop_front();
    try
    {
        return done.outcome.get();
    }
    catch (const std::exception& error)
    {
        return ScreenshotOutcome{false, error.what(), std::move(done.fileName)};
    }
}

bool ScreenshotWriter::waitForOldest()
{
    if (mPending.empty())
    {
        return false;
    }
    // Waiting does not consume the result: the entry stays queued for takeFinished, and calling
    // this again without it returns at once for the same picture.
    mPending.front().outcome.wait();
    return true;
}

} // namespace zq
