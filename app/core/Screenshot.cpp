// Screenshot naming and saving; the picture reaches its final name only once it is completely on disk.
#include "app/core/Screenshot.hpp"

#include "app/core/JpegEncoder.hpp"

#include <SDL_log.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace zq
{

namespace
{

// Writes all bytes to a new file at path and flushes them to the disk; an errno value on failure.
int writeWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        return errno;
    }
    int error = 0;
    std::size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            error = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0)
    {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0)
    {
        error = errno;
    }
    return error;
}

} // namespace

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
    std::snprintf(text, sizeof text, "Screen(%02d_%02d-%02d_%02d)-%04d.jpg", local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, 0);
    return text;
}

std::string screenshotFileName(const std::tm& local)
{
    char text[64];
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
    if (data.empty())
    {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Screenshot %s not saved: the captured frame is %dx%d",
                     target.c_str(), width, height);
        return false;
    }
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    std::filesystem::path temporary = target;
    temporary += ".tmp";
    int error = writeWholeFile(temporary, data);
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0)
    {
        error = errno;
    }
    if (error != 0)
    {
        std::filesystem::remove(temporary, ignored);
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Screenshot %s not saved: %s", target.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

} // namespace zq
