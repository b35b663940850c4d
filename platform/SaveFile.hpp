// Crash-safe whole-file saving: a temporary file beside the target, flushed to disk, then renamed over it.
#pragma once

#include <string>
#include <string_view>

namespace zq::platform
{

/// How a save ended.
enum class SaveResult
{
    Saved,       ///< the file now holds exactly the bytes given
    NoTemporary, ///< the folder refused the temporary file; the target is untouched
    Failed,      ///< writing, flushing or renaming failed; the target is untouched, the temporary removed
};

/// Replaces the file at `path` with `bytes` so that a crash or a full disk leaves either the old or the new
/// file, never a truncated one: the bytes go to a new temporary file in the same folder (created exclusively,
/// never through a link), which is flushed, renamed over the target, and the folder flushed. An existing
/// target's permission bits are kept. A link at `path` is replaced by a regular file, not followed.
SaveResult saveFile(const std::string& path, std::string_view bytes);

/// Deletes the temporary files that savers of `path` killed before their rename left beside it: those whose
/// process no longer runs. A saver that still runs keeps its temporary file.
void removeStaleTemporaries(const std::string& path);

/// Writes `bytes` into the existing regular file at `path` in place (no link followed, nothing created),
/// cuts it to that length and flushes it. Not crash-safe: only for when the folder refuses a temporary
/// file but the file itself is writable. False when the file cannot be opened or written.
bool overwriteFile(const std::string& path, std::string_view bytes);

/// Saves with `saveFile`; when the folder refuses the temporary file, writes the existing file in place
/// with `overwriteFile` rather than lose the save. True when the file holds the bytes afterwards.
bool saveFileOrOverwrite(const std::string& path, std::string_view bytes);

} // namespace zq::platform
