// The per-user folder for application data that stands in for the local application-data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zq::platform
{

/// The per-user data folder: LOCALAPPDATA when set, else XDG_DATA_HOME, else ".local/share" in the home
/// folder (HOME, else the account's home). Empty or relative values are skipped, as the XDG rules ask, so
/// that the result never depends on the current folder. Nothing when no candidate is usable.
std::optional<std::filesystem::path> localAppDataFolder();

/// The choice itself, from the three values (empty meaning unset); for tests.
std::optional<std::filesystem::path> pickLocalAppDataFolder(std::string_view localAppData, std::string_view xdgDataHome,
                                                            std::string_view home);

} // namespace zq::platform
