// The file check and the install of one file through its ".part" file, resuming from whole chunks.
#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/InstallPlan.hpp"
#include "launcher/updater/PathRules.hpp"
#include "launcher/updater/Sha256.hpp"
#include "launcher/updater/Updater.hpp"
#include "platform/ConfinedFiles.hpp"

#include <system_error>

namespace zq
{
namespace fs = std::filesystem;

void Updater::checkFiles(const Manifest& manifest, std::vector<std::optional<std::string>>& hashes)
{
    std::vector<std::size_t> mine;
    for (std::size_t i = 0; i < manifest.files.size(); ++i)
    {
        if (matchesPlatform(manifest.files[i], mConfig.platform))
        {
            mine.push_back(i);
        }
    }
    {
        std::lock_guard lock(mMutex);
        mStatus.filesDone = 0;
        mStatus.filesTotal = mine.size();
    }
    hashes.assign(manifest.files.size(), std::nullopt);
    forEachIndex(mine.size(),
                 [&](std::size_t i)
                 {
                     const ManifestFile& file = manifest.files[mine[i]];
                     hashes[mine[i]] = fileSha256(localPath(file.path), file.size);
                     std::lock_guard lock(mMutex);
                     ++mStatus.filesDone;
                     ++mStatus.filesChecked;
                     return true;
                 });
}

bool Updater::install(const ManifestFile& file, const fs::path& local)
{
    setCurrentFile(file.path);
    const std::string cannotWrite = "Cannot write " + file.path + ".";
    // Every folder on the way must resolve inside the game folder, or be the user's own linked folder that no
    // one else can write, so a link cannot carry the write elsewhere; the file is then reached through the
    // resolved folder.
    std::string refusal;
    const std::optional<fs::path> target = platform::confinedPath(confinementRoot(local), local, true, &refusal);
    if (!target)
    {
        fail(refusal.empty() ? cannotWrite : "Cannot write " + file.path + ": " + refusal + ".");
        return false;
    }
    fs::path part = *target;
    part += ".part";
    std::optional<platform::DownloadFile> out = platform::DownloadFile::open(part);
    if (!out)
    {
        fail(cannotWrite);
        return false;
    }

    // Resume: keep the whole chunks that are already there and check out, cut away the rest.
    std::uint64_t verified = 0;
    std::size_t next = 0;
    std::vector<std::uint8_t> buffer;
    for (; next < file.chunks.size(); ++next)
    {
        const ManifestChunk& chunk = file.chunks[next];
        buffer.resize(chunk.size);
        const std::optional<std::size_t> got = out->read(buffer);
        if (!got || *got != chunk.size || digestHex(sha256(buffer)) != chunk.sha256)
        {
            break;
        }
        verified += chunk.size;
        addBytesDone(chunk.packed);
    }
    buffer.clear();
    buffer.shrink_to_fit();
    if (!out->truncate(verified))
    {
        fail(cannotWrite);
        return false;
    }

    const std::string diskFull = "Cannot write " + file.path + " (is the disk full?).";
    for (; next < file.chunks.size(); ++next)
    {
        const ManifestChunk& chunk = file.chunks[next];
        const std::optional<std::vector<std::uint8_t>> data = fetchChunk(chunk);
        if (!data)
        {
            if (!cancelled())
            {
                fail("Cannot download " + file.path + ".");
            }
            return false;
        }
        // Its bytes were counted as they arrived.
        if (!out->write(*data))
        {
            fail(diskFull);
            return false;
        }
    }
    // The data must be on the disk before the rename makes it the file, or a crash could leave a torn file
    // under the final name.
    if (!out->sync() || !out->close())
    {
        fail(diskFull);
        return false;
    }
    out.reset();

    if (fileSha256(part, file.size) != file.sha256)
    {
        std::error_code ignored;
        fs::remove(part, ignored);
        fail("The download of " + file.path + " does not check.");
        return false;
    }
    std::error_code error;
    fs::rename(part, *target, error);
    if (error)
    {
        fail("Cannot replace " + file.path + " (is the game running?).");
        return false;
    }
    platform::syncFolder(target->parent_path());
    removeOtherSpellings(local);
    std::lock_guard lock(mMutex);
    ++mStatus.filesDone;
    return true;
}

std::vector<fs::path> Updater::spellingsOf(const fs::path& relative) const
{
    std::vector<std::string> keys;
    for (const fs::path& component : relative)
    {
        keys.push_back(pathKey(component.string()));
    }
    // Walk every folder level, keeping each entry whose name has the same key as the path's component.
    std::vector<fs::path> level{fs::path()};
    for (std::size_t depth = 0; depth < keys.size(); ++depth)
    {
        std::vector<fs::path> found;
        for (const fs::path& folder : level)
        {
            std::error_code error;
            for (fs::directory_iterator it(mConfig.gameFolder / folder, error), end; !error && it != end;
                 it.increment(error))
            {
                if (pathKey(it->path().filename().string()) == keys[depth])
                {
                    found.push_back(folder / it->path().filename());
                }
            }
        }
        level = std::move(found);
    }
    return level;
}

void Updater::removeOtherSpellings(const fs::path& local) const
{
    const fs::path root = mConfig.gameFolder;
    const fs::path relative = local.lexically_normal().lexically_relative(root.lexically_normal());
    if (relative.empty() || *relative.begin() == ".." || isProtectedPath(relative.generic_string()))
    {
        return;
    }
    for (const fs::path& spelling : spellingsOf(relative))
    {
        if (spelling == relative)
        {
            continue;
        }
        std::error_code error;
        const fs::file_status kind = fs::symlink_status(root / spelling, error);
        if (error || fs::is_directory(kind))
        {
            continue;
        }
        if (const auto resolved = platform::confinedPath(root, root / spelling, false))
        {
            fs::remove(*resolved, error);
        }
    }
}

void Updater::removeEverySpelling(const std::string& path) const
{
    const fs::path root = mConfig.gameFolder;
    for (const fs::path& spelling : spellingsOf(fs::path(path)))
    {
        // A file, or a folder only when it is empty; never through a folder that leads out of the game.
        if (const auto resolved = platform::confinedPath(root, root / spelling, false))
        {
            std::error_code ignored;
            fs::remove(*resolved, ignored);
        }
    }
}

} // namespace zq
