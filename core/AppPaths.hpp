// The program folder, the settings folder with "Config.ini", and the search for the game's Data folder.
#pragma once

#include <functional>
#include <string>

namespace zq
{

/// The places decided before anything is read. Folder strings end in a separator, so file names are
/// appended directly; all are UTF-8.
struct AppPaths
{
    std::string base;           ///< program folder as SDL reports it; empty when SDL gives none
    std::string settingsFolder; ///< where Config.ini, the chat macros and screenshots live
    std::string configPath;     ///< settingsFolder + "Config.ini"
};

/// Decides whether settings can be written in a folder (`canWriteSettings` in the program). Tests pass
/// their own answer: a process running as root passes every permission check.
using SettingsWritableCheck = std::function<bool(const std::string& folder)>;

/// The settings folder is the program folder when settings can be written there, else SDL's per-user
/// preference folder "stellwick" (created by SDL). Throws std::runtime_error "Cannot create the settings
/// folder: " + SDL's error when neither is available.
AppPaths appPaths();
AppPaths appPaths(const SettingsWritableCheck& canWrite);

/// When "Config.ini" exists in `folder` (file, folder or link) it must open for appending (nothing is
/// written); and a probe file "Config.ini.probe" must be creatable there (saves replace the whole file
/// through a new file beside it); the probe is removed.
bool canWriteSettings(const std::string& folder);

/// The game role's Data folder: base + "Data", or the Data folder beside an application bundle that holds
/// the program when base has none. Throws std::runtime_error naming the searched path when neither exists.
std::string findDataFolder(const AppPaths& paths);

/// The folder holding the application bundle when `base` is ".../X.app/Contents/Resources/" (components
/// compared case-sensitively), with a trailing separator; empty otherwise.
std::string bundleParentFolder(const std::string& base);

} // namespace zq
