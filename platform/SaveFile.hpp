// Crash-safe whole-file saving: a temporary file beside the target, flushed to disk, then renamed over it.
#pragma once

#include <cstddef>
#include <functional>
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
/// target's permission bits are kept. A link at `path` is replaced by a regular file, not followed. On
/// failure errno tells why (saveErrorText words it).
SaveResult saveFile(const std::string& path, std::string_view bytes);

/// Where a save of a new file landed.
struct NewFile
{
    SaveResult result = SaveResult::Failed;
    std::string path;        ///< the name the bytes were saved under; empty unless Saved
    bool namesTaken = false; ///< Failed because a file held every name
    int error = 0;           ///< errno of the step that failed; 0 when saved or when every name was taken
};

/// Saves `bytes` as a new file, never replacing one: under `nameFor(0)` when nothing holds that name, else under
/// the first free name of nameFor(1) .. nameFor(names - 1). The bytes are written and flushed once, to a
/// temporary file beside the first name, which is then moved to a free name in one step that fails when the name
/// is taken meanwhile, so two savers racing for one name both keep their file. Failed when every name is taken.
NewFile saveNewFile(const std::function<std::string(int)>& nameFor, int names, std::string_view bytes);

/// The system's reason for a failed save of errno value `error`, for the log and the player ("no space left on
/// device", "read-only file system"); empty for 0.
std::string saveErrorText(int error);

/// Why a save that ended in `result` (not Saved) did not happen, for the log and the player: the system's words for
/// errno value `error` where it gave one, "the folder refuses new files (...)" when the temporary file was refused.
std::string saveFailureText(SaveResult result, int error);

/// Deletes the temporary files that savers of `path` killed before their rename left beside it: those whose
/// process no longer runs. A saver that still runs keeps its temporary file.
void removeStaleTemporaries(const std::string& path);

/// As `removeStaleTemporaries` for every file of `folder` at once: one pass for a folder that gets many files.
void removeStaleTemporariesIn(const std::string& folder);

/// What reading a small file (settings, macros) found.
enum class ReadStatus
{
    Read,       ///< the bytes are the whole file
    Missing,    ///< nothing is there
    Unreadable, ///< something is there but cannot be read as a file of its kind; `reason` says why
};

struct SmallFile
{
    ReadStatus status = ReadStatus::Missing;
    std::string bytes;
    std::string reason;
};

/// Reads the whole regular file at `path` (a link is followed) when it holds at most `limit` bytes. It is
/// opened without blocking and checked before reading, so a named pipe, a device, a folder, a larger file,
/// a refused open (permissions, too many open files) or a read error all give Unreadable with the reason,
/// never a hang, an endless read or an exception.
SmallFile readSmallFile(const std::string& path, std::size_t limit);

/// Where a save of `path` lands: when `path` is a link to a regular file that belongs to the user running
/// the program, that file (the save goes through the link and keeps it); otherwise `path` itself (a link
/// there is replaced by the saved file).
std::string saveTarget(const std::string& path);

} // namespace zq::platform
