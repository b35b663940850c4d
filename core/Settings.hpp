// The player's settings and their file "Config.ini": defaults, ranges, legacy keys, load and save.
#pragma once

#include "core/WindowMode.hpp"
#include "platform/SaveFile.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace zq
{

class IniFile;

/// Key names of the nine [Antilag] flags with their index in `Settings::antilag`; reader and writer share it.
inline constexpr std::array<std::pair<std::string_view, int>, 9> kAntilagKeys{{
    {"DeleteWings", 0},
    {"DeleteShadows", 1},
    {"DeleteObjects", 2},
    {"DeleteFloor", 3},
    {"DeleteSkills", 4},
    {"DeleteStaticEffects", 5},
    {"DeleteDynamicEffects", 6},
    {"DeleteInterface", 7},
    {"DeleteHealthBar", 8},
}};

/// The values of "Config.ini". A default-constructed record holds exactly the defaults. Integers read from
/// the file are clamped to the ranges noted beside them; saving writes what the record holds.
struct Settings
{
    WindowMode window;                ///< [Window] Fullscreen, Borderless, Width 640..16384, Height 480..16384
    bool vsync = true;                ///< [Graphics] VSync
    std::int32_t frameRate = 0;       ///< [Graphics] FrameRate 0..1000, 0 = no cap; legacy key MaxFPS
    bool showFps = false;             ///< [Graphics] ShowFPS
    std::int32_t soundVolume = 80;    ///< [Sound] SoundVolume 0..100
    std::int32_t musicVolume = 60;    ///< [Sound] MusicVolume 0..100
    std::string fontName = "Verdana"; ///< [Font] FontName
    std::int32_t fontHeight = 13;     ///< [Font] FontHeight 8..32
    bool fontBold = false;            ///< [Font] FontBold
    bool fontItalic = false;          ///< [Font] FontItalic
    std::array<bool, 9> antilag{};    ///< [Antilag], keys in `kAntilagKeys`
    std::int32_t miniMapAlpha = 10;   ///< [MiniMap] Alpha 3..10
    std::int32_t miniMapZoom = 0;     ///< [MiniMap] ZoomLevel 0..6
    std::string account;              ///< [User] Account
    std::string language = "Eng";     ///< [Game] Language

    bool operator==(const Settings&) const = default;

    /// Every field from `ini` with its default, Graphics/MaxFPS standing in for a missing FrameRate, then
    /// the integers clamped to their ranges.
    static Settings readFrom(const IniFile& ini);
    /// Sets every key in the fixed order (sections Window, Graphics, Sound, Font, Antilag, MiniMap, User,
    /// Game) and removes the legacy keys MaxFPS, AnimationCurves, Anisotropy and DataPath. Keys and sections
    /// already present keep their places; other keys are left alone.
    void writeTo(IniFile& ini) const;
};

/// Reads the settings from the file at `path` (defaults when it is missing) and writes the file straight back
/// in normal form, keeping keys and sections the program does not know. A file that exists but cannot be
/// read (no permission, a read error, not a regular file, over 1 MiB) gives the defaults and is left as it
/// is, said once on standard error, and `fileKept` (when given) becomes true: the caller then must not save
/// during this run. Never fails or throws: a write that cannot be done leaves the old file (or none).
Settings loadSettings(const std::string& path, bool* fileKept = nullptr);

/// Writes a whole file crash-safely (platform::saveFile), leaving errno telling why when it fails; a test hands
/// in one that fails.
using SettingsSaver = std::function<platform::SaveResult(const std::string& path, std::string_view bytes)>;

/// How an exit save ended: saved, or why not (for the log and the player; the old file is left as it was).
struct SettingsSaveOutcome
{
    bool saved = true;
    std::string reason;
};

/// Reads the file again, writes the settings into it (no clamping) and saves it with `saver` (empty:
/// platform::saveFile), so that keys written by others since the start survive. A file that cannot be read is
/// not replaced. Never throws; a save that did not happen says why (in the system's words where it gave a
/// reason), and this run's changes are then lost.
SettingsSaveOutcome saveSettings(const Settings& settings, const std::string& path, const SettingsSaver& saver = {});

} // namespace zq
