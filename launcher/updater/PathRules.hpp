// Which paths a release may name: safe relative paths inside the game folder, minus the protected ones.
#pragma once

#include <string>
#include <string_view>

namespace zq
{

/// The path with ASCII A-Z turned into a-z and every other byte unchanged; paths are the same when their
/// keys are.
std::string pathKey(std::string_view path);

/// A relative '/'-separated path of 1 to 240 bytes, without control bytes or any of \ : * ? " < > |, whose
/// components are neither empty, "." nor "..", end in neither a space nor a '.', and are no device names.
bool isSafePath(std::string_view path);

/// True for a component that names a DOS device ("con", "prn", "aux", "nul", "com1".."com9",
/// "lpt1".."lpt9"), with or without an extension, in any case.
bool isDeviceName(std::string_view component);

/// True for the files that belong to the launcher or to the user and that no release may touch: the
/// settings, the macros, the state files, the launch ticket, the launcher's own file with its siblings
/// (under both its Windows and its Linux name), anything inside a top-level folder whose name begins with
/// "screen", and every ".part" download. For paths that act on every platform (removals).
bool isProtectedPath(std::string_view path);

/// The same for a file the manifest lists for `platformId` (empty: every platform): this build's own launcher
/// names are protected only for files that land on this build's system, where they would overwrite the
/// running launcher; on any other system they are ordinary names.
bool isProtectedPath(std::string_view path, std::string_view platformId);

} // namespace zq
