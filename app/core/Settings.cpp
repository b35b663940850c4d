// Settings table: read with defaults, migration and clamps; written in the fixed order; saved safely.
#include "app/core/Settings.hpp"

#include "app/core/IniFile.hpp"
#include "platform/SaveFile.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

namespace zq
{
namespace
{

std::optional<std::string> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        return std::nullopt;
    }
    return bytes;
}

IniFile readIni(const std::string& path)
{
    const auto bytes = readWholeFile(path);
    return bytes ? IniFile::parse(*bytes) : IniFile{};
}

// Config.ini goes through the crash-safe save; a folder that refuses the temporary file while the file
// itself is writable still gets the new values written in place.
void writeIni(const IniFile& ini, const std::string& path)
{
    platform::saveFileOrOverwrite(path, ini.text());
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

Settings loadSettings(const std::string& path)
{
    const std::optional<std::string> bytes = readWholeFile(path);
    IniFile ini = bytes ? IniFile::parse(*bytes) : IniFile{};
    const Settings settings = Settings::readFrom(ini);
    settings.writeTo(ini);
    // A file already in its normal form is left as it is: writing the same bytes again at every start
    // would only cost a write and a rename.
    const std::string text = ini.text();
    if (!bytes || *bytes != text)
    {
        platform::saveFileOrOverwrite(path, text);
    }
    return settings;
}

void saveSettings(const Settings& settings, const std::string& path)
{
    IniFile ini = readIni(path);
    settings.writeTo(ini);
    writeIni(ini, path);
}

} // namespace zq
