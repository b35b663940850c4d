// The release tool's work: publisher keys, content-addressed chunks, the manifest and its signature.
#pragma once

#include "launcher/updater/ManifestSignature.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zq::tools
{

/// What goes into one release. Paths inside the folders become manifest paths ('/'-separated).
struct ReleaseInput
{
    std::string version;
    std::uint64_t sequence = 0;
    std::filesystem::path commonFolder; ///< files for every platform; may be empty
    std::vector<std::pair<std::string, std::filesystem::path>> platformFolders; ///< (platform id, folder)
    std::vector<std::pair<std::string, std::filesystem::path>> launchers;       ///< (system, launcher file)
    std::string launcherVersion;
    std::vector<std::string> remove;
    std::uint64_t chunkSize = 4194304; ///< unpacked bytes per chunk, 1 to 8 MiB
    int level = 12;                    ///< zstd level
};

/// Writes a new secret key file (the seed as 64 hex digits and a line feed) readable by its owner only.
/// Never replaces an existing file or follows a link. Throws std::runtime_error on failure.
void writeSecretKey(const std::filesystem::path& file, const SigningSeed& seed);

/// Reads a secret key file; refuses one that others may read. Throws std::runtime_error on failure.
SigningSeed readSecretKey(const std::filesystem::path& file);

/// Cuts every file into chunks, stores each new chunk as output/chunks/<sha256> (one zstd frame that
/// records its size), and writes output/manifest.json and its signature output/manifest.sig. The manifest
/// is checked with the launcher's own parser before anything is signed. Throws std::runtime_error with a
/// message naming the problem (an unsafe or protected path, a clash, an unreadable file...).
void buildRelease(const ReleaseInput& input, const SigningSeed& seed, const std::filesystem::path& output);

} // namespace zq::tools
