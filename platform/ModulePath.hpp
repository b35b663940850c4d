// The program's own file and the two path helpers that split it.
#pragma once

#include <filesystem>
#include <optional>

namespace zq
{

/// Full path of the program's own file, as it was when first asked (the start-up asks before anything else
/// runs); empty on failure. Kept because the kernel's link follows renames: after a self-update has moved
/// the running file to its ".old" sibling, the program's path must still name the launcher file.
std::filesystem::path modulePath();

/// The same value, for the updater's configuration.
std::filesystem::path launcherPath();

/// The path without its last component and without the '/' separators in front of it; the root stays
/// ("/a//b" gives "/a", "/a" gives "/", "a" gives "").
std::filesystem::path parentFolder(const std::filesystem::path& path);

/// The last component: the text after the last '/' ("/a/b" gives "b", "/a/" gives "").
std::filesystem::path fileName(const std::filesystem::path& path);

namespace platform
{

/// The whole target of a symbolic link however long it is (the buffer grows until it fits); nothing when
/// the link cannot be read.
std::optional<std::filesystem::path> readLinkWhole(const std::filesystem::path& link);

} // namespace platform

} // namespace zq
