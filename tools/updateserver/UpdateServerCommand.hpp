// The command line of zq-updateserver: the folder, the faults, the certificate and the port.
#pragma once

#include "tools/updateserver/UpdateServer.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq::tools
{

/// What the arguments ask for: a run with its options and faults, or only the usage (--help, -h).
struct UpdateServerCommand
{
    bool help = false;
    UpdateServerOptions options;
    std::vector<std::pair<std::string, FaultRule>> faults; ///< path and rule, in the order given
};

/// The usage lines, each ending in a newline.
std::string_view updateServerUsage();

/// Reads the arguments after the program's name; nothing when they make no sense. --help or -h anywhere asks for the
/// usage only; a first argument that begins with '-' is an option, never the folder (write ./-name for such a
/// folder).
std::optional<UpdateServerCommand> parseUpdateServerCommand(std::span<const std::string> arguments);

} // namespace zq::tools
