// Files created anew and saved whole: safe against planted links, stale leftovers and partial writes.
#pragma once

#include "platform/UniqueFd.hpp"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace zq::platform
{

/// Creates `path` as a new, empty file open for writing, with exactly `mode` (the umask does not apply).
/// A stale entry of that name (a leftover of a crash, or a link someone planted) is unlinked first, and the
/// file is then opened with O_CREAT|O_EXCL|O_NOFOLLOW, so the write can never land in another file.
/// Gives an invalid descriptor on failure (errno tells why).
UniqueFd createFreshFile(const std::filesystem::path& path, mode_t mode);

/// Writes every byte, going on after short writes and interruptions; false on the first error.
bool writeAll(int fd, std::span<const std::uint8_t> bytes);

/// The bytes of `text`, for the byte-based functions here.
inline std::span<const std::uint8_t> asBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

/// Ends a whole-file save through the new temporary file `temp`, open for writing as `fd`: writes `bytes`,
/// flushes them to the disk, closes the file, renames it over `path` and flushes the folder. On failure the
/// temporary file is removed, `path` is untouched and errno tells why; false.
bool replaceWithTemporary(UniqueFd fd, const std::filesystem::path& temp, const std::filesystem::path& path,
                          std::span<const std::uint8_t> bytes);

/// Saves `bytes` as the whole content of `path` so that a crash or a full disk leaves either the old file or
/// the new one: writes a fresh temporary file (the path followed by `tempSuffix`, created as by
/// createFreshFile with `mode`), flushes it to the disk, renames it over `path` and flushes the folder.
/// On failure the temporary file is removed and `path` is untouched; false.
/// Unlike saveFile (SaveFile.hpp), the temporary name is fixed (for files whose format names it) and the
/// mode is the one given, never an older file's (for files that must stay private).
bool saveFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                        std::string_view tempSuffix, mode_t mode);

/// The same for text.
inline bool saveFileAtomically(const std::filesystem::path& path, std::string_view text, std::string_view tempSuffix,
                               mode_t mode)
{
    return saveFileAtomically(path, asBytes(text), tempSuffix, mode);
}

} // namespace zq::platform
