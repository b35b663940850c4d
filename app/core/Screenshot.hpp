// Screenshot names, the folder they go to, and writing an encoded frame to disk.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace zq
{

/// The current local time.
std::tm localTimeNow();

/// The name told to the scene: "Screen(MM_DD-hh_mm)-0000.jpg".
std::string screenshotNoticeName(const std::tm& local);

/// The name of the written file: "[YYYY-MM-DD]hh-mm-ss.jpg". Two pictures in one second share it.
std::string screenshotFileName(const std::tm& local);

/// The settings folder, or the client information's folder text ('\' read as '/') joined to it; an absolute
/// text replaces the settings folder.
std::filesystem::path screenshotFolder(const std::filesystem::path& settingsFolder, std::string_view folderText);

/// Encodes width x height RGB pixels at quality 100 and writes them as `screenshotFileName(local)` inside
/// folder, creating missing folders. The file is written under a temporary name and renamed over any older
/// file of that name, so a failed write never leaves a broken picture. Failures go to SDL's log; the return
/// value tells whether the picture was written.
bool saveScreenshot(const std::filesystem::path& folder, int width, int height, std::span<const std::uint8_t> rgb,
                    const std::tm& local);

} // namespace zq
