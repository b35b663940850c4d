// Names this build goes by in update manifests: its platform id and its launcher system key.
#pragma once

#include <string>
#include <string_view>

namespace zq::platform
{

/// The release platform of the machine: "linux-arm64" on a 64-bit ARM kernel, "linux-x64" otherwise
/// (also when the machine cannot be asked). Like the native-machine query it stands in for, it names the
/// machine, not the build.
std::string platformId();

/// The key under which a manifest lists the launcher for this operating system.
inline constexpr std::string_view kLauncherSystem = "linux";

} // namespace zq::platform
