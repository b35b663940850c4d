// File operations for writing inside one folder: paths resolved and kept inside it, download files opened
// without following links, folder flushes and the space left on a volume.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace zq::platform
{

/// True when `path` is `folder` itself or lies below it, comparing whole components of both paths as given.
bool isWithin(const std::filesystem::path& folder, const std::filesystem::path& path);

/// Resolves `path`, which must lie lexically below `root`, folder by folder. A real folder is entered; a link
/// to a folder inside the resolved `root` is followed; a link to a folder elsewhere (a game subfolder moved to
/// another disk) is followed only when the link and that folder belong to the user running the program and
/// no one else can write the folder. Any other link, or anything that is not a folder, stops the walk, and
/// `refusal` (when given) then names the link relative to `root` and says why, as in "the link Data leads
/// to /mnt/x, which other users can write". Missing folders are created on the way when `createFolders` is
/// set, one at a time and only in a folder already accepted. Gives the resolved folder joined with the last
/// component of `path` (which itself is not resolved: files are never reached through a link), or nothing.
std::optional<std::filesystem::path> confinedPath(const std::filesystem::path& root, const std::filesystem::path& path,
                                                  bool createFolders, std::string* refusal = nullptr);

/// Creates (or truncates) `path` without following a link and deletes it again: can its folder take a new
/// file? Meant for a probe name of one's own.
bool canCreateFile(const std::filesystem::path& path);

/// Swaps the entries at `a` and `b` in one step (both must exist; a file may swap with a folder), so that
/// neither path is ever empty; false when the file system cannot (errno tells why).
bool exchangePaths(const std::filesystem::path& a, const std::filesystem::path& b);

/// Flushes a folder's entries (a rename or a removal in it) to the disk; false when it cannot.
bool syncFolder(const std::filesystem::path& folder);

/// Bytes available to an unprivileged user on the volume that holds `path`; nothing when it cannot be asked.
std::optional<std::uint64_t> availableBytes(const std::filesystem::path& path);

/// A download file kept across runs: opened for reading and writing, created when missing, never through a
/// link (a link in its place is removed and a fresh file made instead), and only when it is a regular file.
class DownloadFile
{
public:
    DownloadFile() = default;
    DownloadFile(DownloadFile&& other) noexcept;
    DownloadFile& operator=(DownloadFile&& other) noexcept;
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;
    ~DownloadFile();

    /// Opens or creates the file at the start; nothing when it cannot be (errno tells why).
    static std::optional<DownloadFile> open(const std::filesystem::path& path);

    /// Reads up to out.size() bytes from the current position; fewer only at the end of the file. Nothing on
    /// a read error.
    std::optional<std::size_t> read(std::span<std::uint8_t> out);
    /// Cuts (or extends) the file to `length` and moves the position there.
    bool truncate(std::uint64_t length);
    /// Writes every byte at the current position.
    bool write(std::span<const std::uint8_t> bytes);
    /// Flushes the file's data to the disk.
    bool sync();
    /// Closes the file; false when the close reported an error (written data may be lost).
    bool close();

private:
    explicit DownloadFile(int fd) : mFd(fd) {}
    int mFd = -1;
};

} // namespace zq::platform
