// Temporary file, fsync, rename, fsync of the folder; and the in-place fallback.
#include "platform/SaveFile.hpp"

#include "platform/ConfinedFiles.hpp"
#include "platform/FreshFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace zq::platform
{
namespace
{

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
    {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens a fresh temporary file beside `path`. The name carries the process id and a counter so that two
// savers never share one; a name left behind by a crash only costs one more try.
int createTemporary(const std::string& path, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        tempPath = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
        {
            return fd;
        }
    }
    return -1;
}

// Moves the finished temporary file to `path` unless something holds that name (errno EEXIST then). A file
// system that cannot rename without replacing gets a hard link instead, which fails the same way.
bool moveToFreeName(const std::string& tempPath, const std::string& path)
{
    if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
    {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
    {
        return false;
    }
    if (::link(tempPath.c_str(), path.c_str()) != 0)
    {
        return false;
    }
    ::unlink(tempPath.c_str());
    return true;
}

} // namespace

NewFile saveNewFile(const std::function<std::string(int)>& nameFor, int names, std::string_view bytes)
{
    const std::string first = nameFor(0);
    std::string tempPath;
    UniqueFd fd(createTemporary(first, tempPath));
    if (!fd)
    {
        return {SaveResult::NoTemporary, {}, false, errno};
    }
    bool written = writeAll(fd.get(), asBytes(bytes)) && ::fsync(fd.get()) == 0;
    int error = written ? 0 : errno;
    if (!fd.close() && written)
    {
        written = false;
        error = errno;
    }
    NewFile saved;
    saved.error = error;
    for (int n = 0; written && n < names; ++n)
    {
        std::string path = n == 0 ? first : nameFor(n);
        if (moveToFreeName(tempPath, path))
        {
            saved = {SaveResult::Saved, std::move(path)};
            break;
        }
        if (errno != EEXIST)
        {
            saved.error = errno;
            break;
        }
        saved.namesTaken = n == names - 1;
    }
    if (saved.result != SaveResult::Saved)
    {
        ::unlink(tempPath.c_str());
        return saved;
    }
    // Flushing the folder makes the new name itself survive a power cut.
    const std::filesystem::path folder = std::filesystem::path(saved.path).parent_path();
    syncFolder(folder.empty() ? std::filesystem::path(".") : folder);
    return saved;
}

SaveResult saveFile(const std::string& path, std::string_view bytes)
{
    std::string tempPath;
    UniqueFd fd(createTemporary(path, tempPath));
    if (!fd)
    {
        return SaveResult::NoTemporary;
    }
    struct stat old
    {
    };
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
    {
        const int error = errno;
        fd.reset();
        ::unlink(tempPath.c_str());
        errno = error;
        return SaveResult::Failed;
    }
    return replaceWithTemporary(std::move(fd), tempPath, path, asBytes(bytes)) ? SaveResult::Saved : SaveResult::Failed;
}

std::string saveErrorText(int error)
{
    if (error == 0)
    {
        return {};
    }
    // The system's own words, as a phrase inside a sentence: "No space left on device" reads "no space left on
    // device" there. A word in capitals ("I/O") stays as it is.
    std::string text = std::strerror(error);
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) != 0 &&
        std::islower(static_cast<unsigned char>(text[1])) != 0)
    {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

std::string saveFailureText(SaveResult result, int error)
{
    const std::string why = saveErrorText(error);
    if (result == SaveResult::NoTemporary)
    {
        return why.empty() ? "the folder refuses new files" : "the folder refuses new files (" + why + ")";
    }
    return why.empty() ? "writing the file failed" : why;
}

namespace
{

// Whether `tail`, what follows ".tmp-" in a temporary file's name, is "<pid>-<n>" of a saver that no longer runs.
bool endedSaver(const std::string& tail)
{
    const auto dash = tail.find('-');
    if (dash == 0 || dash == std::string::npos || tail.find_first_not_of("0123456789-") != std::string::npos)
    {
        return false;
    }
    const long pid = std::strtol(tail.substr(0, dash).c_str(), nullptr, 10);
    return pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Deletes the files of `folder` that `staleName` picks.
template <typename Pick> void removeFromFolder(const std::string& folder, Pick staleName)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        if (staleName(it->path().filename().string()))
        {
            ::unlink(it->path().c_str());
        }
    }
}

constexpr std::string_view kTemporaryMark = ".tmp-";

} // namespace

void removeStaleTemporaries(const std::string& path)
{
    const std::string prefix = std::filesystem::path(path).filename().string() + std::string(kTemporaryMark);
    removeFromFolder(folderOf(path), [&prefix](const std::string& name)
                     { return name.compare(0, prefix.size(), prefix) == 0 && endedSaver(name.substr(prefix.size())); });
}

void removeStaleTemporariesIn(const std::string& folder)
{
    removeFromFolder(folder,
                     [](const std::string& name)
                     {
                         const auto mark = name.rfind(kTemporaryMark);
                         return mark != std::string::npos && mark > 0 &&
                                endedSaver(name.substr(mark + kTemporaryMark.size()));
                     });
}

SmallFile readSmallFile(const std::string& path, std::size_t limit)
{
    SmallFile file;
    const auto unreadable = [&file](const std::string& reason)
    {
        file.status = ReadStatus::Unreadable;
        file.bytes.clear();
        file.reason = reason;
        return file;
    };
    // Without O_NONBLOCK a named pipe would hold the open until someone writes to it.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd)
    {
        if (errno == ENOENT)
        {
            return file;
        }
        return unreadable(std::strerror(errno));
    }
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0)
    {
        return unreadable(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode))
    {
        return unreadable("not a regular file");
    }
    // One byte past the limit tells a file that is too large from one that fits exactly; the size the file
    // system reports is not trusted (some files report none).
    file.bytes.resize(limit + 1);
    std::size_t done = 0;
    while (done < file.bytes.size())
    {
        const ssize_t n = ::read(fd.get(), file.bytes.data() + done, file.bytes.size() - done);
        if (n < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return unreadable(std::strerror(errno));
        }
        if (n == 0)
        {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (done > limit)
    {
        return unreadable("larger than " + std::to_string(limit) + " bytes");
    }
    file.bytes.resize(done);
    file.status = ReadStatus::Read;
    return file;
}

std::string saveTarget(const std::string& path)
{
    struct stat link
    {
    };
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
    {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
    {
        return path;
    }
    std::string target(resolved);
    std::free(resolved);
    struct stat info
    {
    };
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
    {
        return path;
    }
    return target;
}

} // namespace zq::platform
