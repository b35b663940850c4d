// Install planning and whole-file hashing.
#include "launcher/updater/InstallPlan.hpp"

#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/PathRules.hpp"
#include "launcher/updater/Sha256.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <set>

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

namespace
{

// Closes a descriptor on every path.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
        {
            ::close(fd);
        }
    }
};

} // namespace

std::optional<std::string> fileSha256(const std::filesystem::path& path, std::uint64_t expectedSize)
{
    // One descriptor and one status for the regular-file and size checks (the descriptor follows links);
    // non-blocking, so that a named pipe in the way is refused instead of waited on.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat status
    {
    };
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) != expectedSize)
    {
        return std::nullopt;
    }
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Each thread keeps its 1 MiB block buffer between files: the file check hashes thousands of small files
    // on a few workers, where a fresh zeroed buffer per file would cost more than the hashing.
    constexpr std::size_t kBlock = 1048576;
    thread_local const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kBlock]);
    Sha256 hash;
    for (;;)
    {
        const ssize_t got = ::read(file.fd, buffer.get(), kBlock);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got < 0)
        {
            return std::nullopt;
        }
        if (got == 0)
        {
            break;
        }
        hash.update(std::span<const std::uint8_t>(buffer.get(), static_cast<std::size_t>(got)));
    }
    return digestHex(hash.finish());
}

} // namespace zq
