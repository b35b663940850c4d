// Fresh files and whole-file saves through a temporary file, fsync and rename.
#include "platform/FreshFile.hpp"

#include "platform/ConfinedFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace zq::platform
{

UniqueFd createFreshFile(const std::filesystem::path& path, mode_t mode)
{
    // Whatever holds the name now is not ours to write through: remove it (a link is removed, not followed)
    // and insist on creating the file ourselves.
    ::unlink(path.c_str());
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd)
    {
        return fd;
    }
    if (::fchmod(fd.get(), mode) != 0)
    {
        const int error = errno;
        fd.reset();
        ::unlink(path.c_str());
        errno = error;
    }
    return fd;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        if (written == 0)
        {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool replaceWithTemporary(UniqueFd fd, const std::filesystem::path& temp, const std::filesystem::path& path,
                          std::span<const std::uint8_t> bytes)
{
    bool ok = writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    // The new content is in place; flushing the folder makes the rename itself survive a power cut.
    const std::filesystem::path folder = path.parent_path();
    syncFolder(folder.empty() ? std::filesystem::path(".") : folder);
    return true;
}

bool saveFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                        std::string_view tempSuffix, mode_t mode)
{
    std::filesystem::path temp = path;
    temp += tempSuffix;
    UniqueFd fd = createFreshFile(temp, mode);
    if (!fd)
    {
        return false;
    }
    return replaceWithTemporary(std::move(fd), temp, path, bytes);
}

} // namespace zq::platform
