// What an update has to do: the files to fetch, the paths to delete, the byte totals and the new state.
#pragma once

#include "launcher/updater/LauncherState.hpp"
#include "launcher/updater/Manifest.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

struct InstallPlan
{
    std::vector<std::size_t> fetch;    ///< indices of manifest files to install, in manifest order
    std::vector<std::string> removals; ///< paths to delete, previous state first, then "remove"
    std::uint64_t packedBytes = 0;     ///< packed lengths of the distinct chunks of the files to fetch
    std::uint64_t unpackedBytes = 0;   ///< sizes of the files to fetch
    LauncherState state;               ///< what to record after success
};

/// The hash of a manifest file's local copy, when it has one of the right size.
using LocalHashLookup = std::function<std::optional<std::string>(const ManifestFile&)>;

/// Plans the update of this platform's files from the local hashes and the previously installed state.
/// Deletion candidates that the release lists, that are unsafe or protected, or that repeat an earlier
/// candidate (compared by path key) are left out.
InstallPlan planInstall(const Manifest& manifest, std::string_view platformId, const LocalHashLookup& localHash,
                        const std::optional<LauncherState>& previous);

/// SHA-256 of a regular file (links followed) as 64 lower-case hex digits, read in 1 MiB blocks; nothing
/// when it is missing, not a regular file, unreadable, or not exactly `expectedSize` bytes long (then it is
/// not read at all).
std::optional<std::string> fileSha256(const std::filesystem::path& path, std::uint64_t expectedSize);

} // namespace zq
