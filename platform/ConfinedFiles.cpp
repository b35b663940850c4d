// Confined path resolution, link-free download files, folder flushes and free space, over POSIX calls.
#include "platform/ConfinedFiles.hpp"

#include "platform/FreshFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

namespace zq::platform
{

// Decides where a file under a root folder may really lie, and gives the file operations a
// download needs there. A path is first compared with the root as text, then walked folder by
// folder on disk, where links are resolved and those leading outside must pass ownership and
// write-permission checks. The last component is returned unresolved, so the functions that open
// files refuse to follow a link there themselves. An open download owns one descriptor, with
// reads, cuts and writes sharing its file position. Failures come back as false or an empty
// optional.
bool isWithin(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f)
    {
        // A trailing separator shows up as an empty last component and matches anything.
        if (f->empty() && std::next(f) == folder.end())
        {
            break;
        }
        // Whole components are compared, so /data/apple is not within /data/app although the text
        // starts the same.
        if (p == path.end() || *p != *f)
        {
            return false;
        }
        ++p;
    }
    return true;
}

namespace
{

// Why a link out of the confinement may not be followed; empty when it may: the link and its folder must be
// the running user's own, and the folder closed to everyone else's writes.
std::string linkRefusal(const std::filesystem::path& link, const std::filesystem::path& target)
{
    struct stat linkInfo
    {
    };
    struct stat targetInfo
    {
    };
    const uid_t user = ::geteuid();
    // lstat looks at the link itself; stat would report the owner of the target, which is checked
    // separately below.
    if (::lstat(link.c_str(), &linkInfo) != 0 || linkInfo.st_uid != user)
    {
        return "belongs to another user";
    }
    if (::stat(target.c_str(), &targetInfo) != 0 || !S_ISDIR(targetInfo.st_mode))
    {
        return "does not lead to a folder";
    }
    if (targetInfo.st_uid != user)
    {
        return "leads to " + target.string() + ", which belongs to another user";
    }
    // Write permission for either the group or others is enough to refuse: mode 0775 fails, 0755
    // passes.
    if ((targetInfo.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    {
        return "leads to " + target.string() + ", which other users can write";
    }
    return {};
}

} // namespace

// Gives the real location for `path`, or nothing when it leaves the root or a step fails.
// `refusal` is written only when a link is turned down, so it stays untouched on other failures.
// Folders made before a later step fails are left in place.
std::optional<std::filesystem::path> confinedPath(const std::filesystem::path& root, const std::filesystem::path& path,
                                                  bool createFolders, std::string* refusal)
{
    namespace fs = std::filesystem;
    // This step works on text alone. With root /data, /data/a/b.bin becomes a/b.bin, /other/x
    // becomes ../other/x and is rejected, and the root itself becomes "." and is rejected too.
    const fs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    if (relative.empty() || relative.is_absolute() || *relative.begin() == ".." || *relative.begin() == ".")
    {
        return std::nullopt;
    }
    const fs::path name = relative.filename();
    if (name.empty() || name == "." || name == "..")
    {
        return std::nullopt;
    }
    std::error_code error;
    // The root's own links are resolved here, so that later targets, also canonical, can be
    // compared with it component by component. The root must already exist.
    const fs::path realRoot = fs::canonical(root, error);
    if (error)
    {
        return std::nullopt;
    }
    const auto refuse = [refusal](const fs::path& link, const std::string& why) -> std::optional<fs::path>
    {
        if (refusal)
        {
            *refusal = "the link " + link.generic_string() + " " + why;
        }
        return std::nullopt;
    };
    fs::path current = realRoot;
    // Kept beside `current` so that a refusal names the link by its place under the root and not
    // by its resolved path.
    fs::path walked;
    for (const fs::path& component : relative.parent_path())
    {
        if (component == ".." || component == "." || component.empty())
        {
            return std::nullopt;
        }
        const fs::path next = current / component;
        walked /= component;
        // EEXIST is no failure, but says nothing about what is there: it may be a folder, a link
        // or a file. The lstat below decides.
        if (createFolders && ::mkdir(next.c_str(), 0777) != 0 && errno != EEXIST)
        {
            return std::nullopt;
        }
        // `current` is always a resolved folder, so a real folder in it needs no further resolving; only a link
        // can carry the walk elsewhere. Checking each step before the next means a folder is only ever created
        // inside a folder already accepted.
        struct stat info
        {
        };
        if (::lstat(next.c_str(), &info) != 0)
        {
            return std::nullopt;
        }
        if (S_ISDIR(info.st_mode))
        {
            current = next;
            continue;
        }
        if (!S_ISLNK(info.st_mode))
        {
            return std::nullopt;
        }
        // Follows the whole chain of links to its end, and fails for a dangling link or a loop.
        fs::path real = fs::canonical(next, error);
        if (error)
        {
            return refuse(walked, "leads nowhere");
        }
        // A target inside the root needs only to be a folder; one outside must also satisfy
        // linkRefusal.
        if (!isWithin(realRoot, real))
        {
            if (const std::string why = linkRefusal(next, real); !why.empty())
            {
                return refuse(walked, why);
            }
        }
        else if (!fs::is_directory(real, error))
        {
            return refuse(walked, "does not lead to a folder");
        }
        // The walk goes on from the link's target. Any further link is again measured against the
        // root, not against this target.
        current = std::move(real);
    }
    // The file name is joined without looking at the disk, so the file may be missing or be a link
    // itself.
    return current / name;
}

// Finds out by really creating the file and removing it again. A file already there is emptied and
// deleted, so ask only about a path whose content may be lost. A link as the last component makes
// it false.
bool canCreateFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        return false;
    }
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

// Swaps the two names in one atomic step, so neither is missing at any moment. Both must exist and
// lie on the same file system.
bool exchangePaths(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Flushes the folder's entries: syncing a file does not by itself guarantee that its new or
// changed name survives a crash.
bool syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::optional<std::uint64_t> availableBytes(const std::filesystem::path& path)
{
    struct statvfs info
    {
    };
    if (::statvfs(path.c_str(), &info) != 0)
    {
        return std::nullopt;
    }
    // f_bavail counts the blocks open to ordinary users, without the reserved ones, in units of
    // f_frsize: 1000 blocks of 4096 give 4096000 bytes. Widening before multiplying avoids
    // overflow where the fields are narrower.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

// The source is left with -1, so exactly one object closes the descriptor.
DownloadFile::DownloadFile(DownloadFile&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}

DownloadFile& DownloadFile::operator=(DownloadFile&& other) noexcept
{
    // Without this test a self-move would close the very descriptor it is meant to keep.
    if (this != &other)
    {
        close();
        mFd = std::exchange(other.mFd, -1);
    }
    return *this;
}

DownloadFile::~DownloadFile()
{
    close();
}

// Opens or creates the file without emptying it, so earlier content can be read before truncate
// picks the point to go on from.
std::optional<DownloadFile> DownloadFile::open(const std::filesystem::path& path)
{
    constexpr int kFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), kFlags, 0666);
    if (fd < 0 && errno == ELOOP)
    {
        // A link where the download belongs: drop the link itself, never write where it points.
        if (::unlink(path.c_str()) != 0)
        {
            return std::nullopt;
        }
        // O_EXCL demands a newly made file, so anything that appears at the path after the unlink
        // makes the open fail.
        fd = ::open(path.c_str(), kFlags | O_EXCL, 0666);
    }
    if (fd < 0)
    {
        return std::nullopt;
    }
    struct stat info
    {
    };
    // The check runs on the open descriptor, so it describes the file actually held even if the
    // path changes meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        // Set after the close, which could overwrite errno itself.
        errno = EINVAL;
        return std::nullopt;
    }
    return DownloadFile(fd);
}

// Repeats short reads until `out` is full or the file ends, so a count below out.size() means the
// end was reached. On an error the bytes already read are not reported, though the position has
// moved past them.
std::optional<std::size_t> DownloadFile::read(std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    while (done < out.size())
    {
        const ssize_t n = ::read(mFd, out.data() + done, out.size() - done);
        if (n < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0)
        {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Also moves the position to the new end, because ftruncate leaves it alone; the next write then
// continues exactly at `length`.
bool DownloadFile::truncate(std::uint64_t length)
{
    const auto offset = static_cast<off_t>(length);
    return ::ftruncate(mFd, offset) == 0 && ::lseek(mFd, offset, SEEK_SET) == offset;
}

bool DownloadFile::write(std::span<const std::uint8_t> bytes)
{
    return writeAll(mFd, bytes);
}

bool DownloadFile::sync()
{
    return ::fsync(mFd) == 0;
}

// Can be called repeatedly; without a descriptor it reports success. The destructor and move
// assignment ignore the result, so a caller that needs to know of a failed close must call this
// itself.
bool DownloadFile::close()
{
    if (mFd < 0)
    {
        return true;
    }
    // The member is cleared even when closing fails, so the same number is never closed twice.
    const bool ok = ::close(std::exchange(mFd, -1)) == 0;
    return ok;
}

} // namespace zq::platform
