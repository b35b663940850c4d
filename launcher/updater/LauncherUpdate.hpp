// Names beside the running launcher and where an unpacked launcher build lies.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zq
{

/// The launcher's sibling with another extension: the extension (from the file name's last '.', unless that
/// is its first character) is replaced by `extension`, and with it any tail of the name from its first ':'.
/// "launcher.exe" with ".new" gives "launcher.new"; a name without extension, as "launcher", gets one added.
std::filesystem::path launcherSibling(const std::filesystem::path& launcher, std::string_view extension);

/// In the unpack folder: the entry named like the launcher when there is one, else its only entry when it
/// holds exactly one; nothing otherwise (also when the folder cannot be listed).
std::optional<std::filesystem::path> findUnpackedLauncher(const std::filesystem::path& folder,
                                                          const std::filesystem::path& launcherName);

} // namespace zq
