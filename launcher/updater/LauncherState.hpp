// The launcher's state files in the game folder: what was installed last, read and written whole.
#pragma once

#include "core/WholeFile.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// File names of the state kept in the game folder.
inline constexpr std::string_view kStateFileName = "launcher-state.json";
inline constexpr std::string_view kManifestCopyName = "launcher-manifest.json";
inline constexpr std::string_view kSignatureCopyName = "launcher-manifest.sig";
inline constexpr std::string_view kLauncherReleaseFileName = "launcher-release.txt";

/// The release installed last and the files of this platform it put in place.
struct LauncherState
{
    std::string version;            ///< "version" of the installed manifest
    std::vector<std::string> files; ///< manifest paths of this platform, in manifest order

    bool operator==(const LauncherState&) const = default;
};

/// The state as "launcher-state.json" holds it: members "format" (1), "version" and "files" in that order,
/// two spaces of indentation per level, one member or element per line, UTF-8 kept as it is (only quotation
/// marks, backslashes and control characters escaped), "[]" for an empty list, and a final line feed.
std::string formatLauncherState(const LauncherState& state);

/// Reads a state text: an object whose "format" is the whole number 1, whose "version" is a string and
/// whose "files" is a list of strings; other members are ignored. Anything else gives nothing.
std::optional<LauncherState> parseLauncherState(std::string_view text);

/// Replaces the file with exactly `bytes` through a new temporary file beside it (its name followed by
/// ".tmp" and a unique tail, created exclusively and never through a link), flushed to disk before the
/// rename and the folder after it. True when the file now holds the bytes; on false the old file is
/// unchanged and no temporary is left behind.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

} // namespace zq
