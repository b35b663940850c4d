// Settings table: read with defaults, migration and clamps; written in the fixed order; saved safely.
#include "core/Settings.hpp"

#include "core/IniFile.hpp"
#include "platform/SaveFile.hpp"

#include <algorithm>
#include <cerrno>
#include <iostream>

namespace zq
{
namespace
{

// A settings file is a few kilobytes; anything beyond this is no settings file.
constexpr std::size_t kMaxSettingsBytes = 1048576;

// Config.ini goes through the crash-safe save only, so that every save replaces the whole file. A link to
// the user's own file is saved through; temporary files of savers that died are cleared first.
platform::SaveResult writeIni(const IniFile& ini, const std::string& path, const SettingsSaver& saver = {})
{
    const std::string target = platform::saveTarget(path);
    platform::removeStaleTemporaries(target);
    errno = 0; // a failed save leaves its reason here
    return saver ? saver(target, ini.text()) : platform::saveFile(target, ini.text());
}

void reportUnreadable(const std::string& path, const platform::SmallFile& file, const char* consequence)
{
    std::cerr << "Cannot read " << path << " (" << file.reason << "): " << consequence << "\n";
}

} // namespace

Settings Settings::readFrom(const IniFile& ini)
{
    const Settings d;
    Settings s;
    s.window.fullscreen = ini.getBool("Window", "Fullscreen", d.window.fullscreen);
    s.window.borderless = ini.getBool("Window", "Borderless", d.window.borderless);
    s.window.width = std::clamp(ini.getInt("Window", "Width", d.window.width), 640, 16384);
    s.window.height = std::clamp(ini.getInt("Window", "Height", d.window.height), 480, 16384);
    s.vsync = ini.getBool("Graphics", "VSync", d.vsync);
    // An old file's MaxFPS carries over when it has no FrameRate yet.
    const std::int32_t legacyCap = ini.getInt("Graphics", "MaxFPS", d.frameRate);
    s.frameRate = std::clamp(ini.getInt("Graphics", "FrameRate", legacyCap), 0, 1000);
    s.showFps = ini.getBool("Graphics", "ShowFPS", d.showFps);
    s.soundVolume = std::clamp(ini.getInt("Sound", "SoundVolume", d.soundVolume), 0, 100);
    s.musicVolume = std::clamp(ini.getInt("Sound", "MusicVolume", d.musicVolume), 0, 100);
    s.fontName = ini.getString("Font", "FontName", d.fontName);
    s.fontHeight = std::clamp(ini.getInt("Font", "FontHeight", d.fontHeight), 8, 32);
    s.fontBold = ini.getBool("Font", "FontBold", d.fontBold);
    s.fontItalic = ini.getBool("Font", "FontItalic", d.fontItalic);
    for (const auto& [key, index] : kAntilagKeys)
    {
        const auto i = static_cast<std::size_t>(index);
        s.antilag[i] = ini.getBool("Antilag", key, d.antilag[i]);
    }
    s.miniMapAlpha = std::clamp(ini.getInt("MiniMap", "Alpha", d.miniMapAlpha), 3, 10);
    s.miniMapZoom = std::clamp(ini.getInt("MiniMap", "ZoomLevel", d.miniMapZoom), 0, 6);
    s.account = ini.getString("User", "Account", d.account);
    s.language = ini.getString("Game", "Language", d.language);
    return s;
}

void Settings::writeTo(IniFile& ini) const
{
    ini.setBool("Window", "Fullscreen", window.fullscreen);
    ini.setBool("Window", "Borderless", window.borderless);
    ini.setInt("Window", "Width", window.width);
    ini.setInt("Window", "Height", window.height);

    ini.setBool("Graphics", "VSync", vsync);
    ini.setInt("Graphics", "FrameRate", frameRate);
    ini.remove("Graphics", "MaxFPS");
    ini.setBool("Graphics", "ShowFPS", showFps);
    ini.remove("Graphics", "AnimationCurves");
    ini.remove("Graphics", "Anisotropy");

    ini.setInt("Sound", "SoundVolume", soundVolume);
    ini.setInt("Sound", "MusicVolume", musicVolume);

    ini.set("Font", "FontName", fontName);
    ini.setInt("Font", "FontHeight", fontHeight);
    ini.setBool("Font", "FontBold", fontBold);
    ini.setBool("Font", "FontItalic", fontItalic);

    for (const auto& [key, index] : kAntilagKeys)
    {
        ini.setBool("Antilag", key, antilag[static_cast<std::size_t>(index)]);
    }

    ini.setInt("MiniMap", "Alpha", miniMapAlpha);
    ini.setInt("MiniMap", "ZoomLevel", miniMapZoom);

    ini.set("User", "Account", account);

    ini.remove("Game", "DataPath");
    ini.set("Game", "Language", language);
}

Settings loadSettings(const std::string& path, bool* fileKept)
{
    const platform::SmallFile file = platform::readSmallFile(path, kMaxSettingsBytes);
    const bool read = file.status == platform::ReadStatus::Read;
    IniFile ini = read ? IniFile::parse(file.bytes) : IniFile{};
    const Settings settings = Settings::readFrom(ini);
    const bool keep = file.status == platform::ReadStatus::Unreadable;
    if (fileKept)
    {
        *fileKept = keep;
    }
    if (keep)
    {
        // Writing the defaults would destroy whatever the file holds; it stays as it is for this run.
        reportUnreadable(path, file, "the program runs on the default settings and leaves the file as it is.");
        return settings;
    }
    settings.writeTo(ini);
    // A file already in its normal form is left as it is: writing the same bytes again at every start
    // would only cost a write and a rename.
    if (!read || file.bytes != ini.text())
    {
        writeIni(ini, path);
    }
    return settings;
}

SettingsSaveOutcome saveSettings(const Settings& settings, const std::string& path, const SettingsSaver& saver)
{
    const platform::SmallFile file = platform::readSmallFile(path, kMaxSettingsBytes);
    if (file.status == platform::ReadStatus::Unreadable)
    {
        // What the file holds would be lost with it.
        return {false, "the file cannot be read (" + file.reason + ")"};
    }
    IniFile ini = file.status == platform::ReadStatus::Read ? IniFile::parse(file.bytes) : IniFile{};
    settings.writeTo(ini);
    const platform::SaveResult result = writeIni(ini, path, saver);
    if (result == platform::SaveResult::Saved)
    {
        return {};
    }
    // The system's reason where it gave one ("no space left on device"), else what failed.
    return {false, platform::saveFailureText(result, errno)};
}

} // namespace zq
