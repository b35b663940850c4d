// Whether a given executable file runs as some process of the machine.
#pragma once

#include <filesystem>

namespace zq::platform
{

/// True when some process visible to this user runs the very file `executable` (the same file, compared
/// by device and inode, not by name: a copy in another folder does not count). Processes whose image
/// cannot be read, such as other users' or ended ones, do not count. Safe to call from any thread.
bool isExecutableRunning(const std::filesystem::path& executable);

} // namespace zq::platform
