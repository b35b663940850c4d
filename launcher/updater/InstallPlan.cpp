// Install planning and whole-file hashing.
#include "launcher/updater/InstallPlan.hpp"

#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/PathRules.hpp"
#include "launcher/updater/Sha256.hpp"

#include <fstream>
#include <set>
#include <system_error>

namespace zq
{

InstallPlan planInstall(const Manifest& manifest, std::string_view platformId, const LocalHashLookup& localHash,
                        const std::optional<LauncherState>& previous)
{
    InstallPlan plan;
    plan.state.version = manifest.version;
    std::set<std::string> listed;
    std::set<std::string> chunks;
    for (std::size_t i = 0; i < manifest.files.size(); ++i)
    {
        const ManifestFile& file = manifest.files[i];
        if (!matchesPlatform(file, platformId))
        {
            continue;
        }
        listed.insert(pathKey(file.path));
        plan.state.files.push_back(file.path);
        const std::optional<std::string> hash = localHash ? localHash(file) : std::nullopt;
        if (hash && *hash == file.sha256)
        {
            continue;
        }
        plan.fetch.push_back(i);
        plan.unpackedBytes += file.size;
        for (const ManifestChunk& chunk : file.chunks)
        {
            if (chunks.insert(chunk.sha256).second)
            {
                plan.packedBytes += chunk.packed;
            }
        }
    }
    std::set<std::string> removed;
    const auto consider = [&](const std::string& path)
    {
        const std::string key = pathKey(path);
        if (listed.contains(key) || !isSafePath(path) || isProtectedPath(path) || !removed.insert(key).second)
        {
            return;
        }
        plan.removals.push_back(path);
    };
    if (previous)
    {
        for (const std::string& path : previous->files)
        {
            consider(path);
        }
    }
    for (const std::string& path : manifest.remove)
    {
        consider(path);
    }
    return plan;
}

std::optional<std::string> fileSha256(const std::filesystem::path& path, std::uint64_t expectedSize)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size != expectedSize)
    {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return std::nullopt;
    }
    constexpr std::size_t kBlock = 1048576;
    std::vector<std::uint8_t> buffer(kBlock);
    Sha256 hash;
    while (in)
    {
        in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        hash.update(std::span<const std::uint8_t>(buffer.data(), got));
    }
    if (in.bad())
    {
        return std::nullopt;
    }
    return digestHex(hash.finish());
}

} // namespace zq
