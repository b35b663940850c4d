// Names of the two executables and the role each one starts; everything that starts or looks for them uses these.
#pragma once

#include <string_view>

namespace zq::platform
{

// The role an executable builds its application object in.
enum class Role
{
    Game = 0,     ///< the game itself ("main")
    Launcher = 1, ///< the launcher and updater ("launcher")
};

/// File name of the launcher executable in the program folder.
inline constexpr std::string_view kLauncherExecutable = "launcher";
/// File name of the game executable in the program folder.
inline constexpr std::string_view kGameExecutable = "main";

/// Title of the program's own windows and of its error message box.
inline constexpr std::string_view kProgramTitle = "VO Vovivi";

} // namespace zq::platform
