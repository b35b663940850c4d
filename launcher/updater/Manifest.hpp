// The release manifest: every file of a release as content-addressed chunks, launcher builds, removals.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// Largest unpacked chunk: 8 MiB.
inline constexpr std::uint64_t kMaxChunkSize = 8388608;

/// Release platform ids a manifest may name. The Linux ids stand beside the Windows and macOS ones.
inline constexpr std::string_view kPlatformIds[] = {"windows-x64", "windows-arm64", "macos", "linux-x64",
                                                    "linux-arm64"};
/// Operating systems a manifest may carry a launcher for.
inline constexpr std::string_view kLauncherSystems[] = {"windows", "macos", "linux"};

/// One piece of a file as stored on the update server.
struct ManifestChunk
{
    std::string sha256;       ///< digest of the unpacked bytes, 64 lower-case hex digits; its name on the server
    std::uint64_t size = 0;   ///< unpacked length, 1..kMaxChunkSize
    std::uint64_t packed = 0; ///< length of the stored zstd frame, at least 1

    bool operator==(const ManifestChunk&) const = default;
};

/// One file of the release.
struct ManifestFile
{
    std::string path;     ///< '/'-separated, relative to the game folder, safe and not protected
    std::string platform; ///< empty: every platform; else one of kPlatformIds
    std::uint64_t size = 0;
    std::string sha256;                ///< digest of the whole file
    std::vector<ManifestChunk> chunks; ///< in order; their sizes add up to `size`
    bool executable = false;

    bool operator==(const ManifestFile&) const = default;
};

/// The launcher build for one operating system.
struct LauncherRelease
{
    std::string version; ///< may be empty
    std::string file;    ///< plain file name in the game folder
    std::uint64_t size = 0;
    std::string sha256;
    std::vector<ManifestChunk> chunks;

    bool operator==(const LauncherRelease&) const = default;
};

/// A parsed and validated release.
struct Manifest
{
    int format = 1;
    std::string version;                              ///< never empty
    std::uint64_t sequence = 0;                       ///< release order; 0 when the document has none
    std::map<std::string, LauncherRelease> launchers; ///< by system name
    std::vector<ManifestFile> files;                  ///< document order, all platforms
    std::vector<std::string> remove;                  ///< paths installations delete, document order
};

/// Parses and validates a manifest. On failure gives nothing and, when `error` is given, stores the message
/// of the first failed check there (for example "missing \"version\"" or "unsafe path a/../b"); on success
/// `error` is left untouched. Never throws for malformed input.
std::optional<Manifest> parseManifest(std::span<const std::uint8_t> text, std::string* error = nullptr);
/// The same for text already held as a string.
std::optional<Manifest> parseManifest(std::string_view text, std::string* error = nullptr);

/// True when the file belongs to every platform or exactly to `platformId`.
bool matchesPlatform(const ManifestFile& file, std::string_view platformId);

} // namespace zq
