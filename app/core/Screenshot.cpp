// Screenshot naming and saving; the picture reaches its final name only once it is completely on disk.
#include "app/core/Screenshot.hpp"

#include "app/core/JpegEncoder.hpp"
#include "platform/SaveFile.hpp"

#include <SDL_log.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

namespace zq
{

// Names pictures from a calendar time and writes a captured frame as a JPEG. saveScreenshot
// derives the file name from the time it is given, encodes before touching the disk, and creates
// the folder only when there are bytes to write. Nothing is kept between calls.
std::tm localTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string screenshotNoticeName(const std::tm& local)
{
    char text[64];
    // tm_mon counts from 0, hence the + 1: 5 March, 14:07 gives "Screen(03_05-14_07)-0000.jpg".
    // The last number is fixed at 0, so pictures of the same minute share this name.
    std::snprintf(text, sizeof text, "Screen(%02d_%02d-%02d_%02d)-%04d.jpg", local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, 0);
    return text;
}

std::string screenshotFileName(const std::tm& local)
{
    char text[64];
    // tm_year counts from 1900, so 124 prints as 2024.
    std::snprintf(text, sizeof text, "[%04d-%02d-%02d]%02d-%02d-%02d.jpg", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::filesystem::path screenshotFolder(const std::filesystem::path& settingsFolder, std::string_view folderText)
{
    if (folderText.empty())
    {
        return settingsFolder;
    }
    std::string text(folderText);
    std::replace(text.begin(), text.end(), '\\', '/');
    return settingsFolder / std::filesystem::path(text);
}

bool saveScreenshot(const std::filesystem::path& folder, int width, int height, std::span<const std::uint8_t> rgb,
                    const std::tm& local)
{
    const std::filesystem::path target = folder / screenshotFileName(local);
    const std::vector<std::uint8_t> data = encodeJpeg(width, height, rgb, 100);
    // An empty result is how a failed encoding shows; returning here leaves the disk untouched.
    if (data.empty())
    {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Screenshot %s not saved: the captured frame is %dx%d",
                     target.c_str(), width, height);
        return false;
    }
    std::error_code ignored;
    // The error_code overload does not throw for a folder that cannot be made; the save below then
    // fails and logs it.
    std::filesystem::create_directories(folder, ignored);

    // The view borrows data's bytes, so data has to stay alive and unchanged until saveFile
    // returns.
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    switch (platform::saveFile(target.string(), bytes))
    {
    case platform::SaveResult::Saved:
        return true;
    case platform::SaveResult::NoTemporary:
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Screenshot %s not saved: the folder cannot be written",
                     target.c_str());
        return false;
    case platform::SaveResult::Failed:
        break;
    }
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Screenshot %s not saved: writing the file failed", target.c_str());
    return false;
}

} // namespace zq
