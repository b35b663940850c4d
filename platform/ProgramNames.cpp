// Executable names per role.
#include "platform/ProgramNames.hpp"

namespace zq::platform
{

std::string_view executableFor(Role role)
{
    return role == Role::Launcher ? kLauncherExecutable : kGameExecutable;
}

} // namespace zq::platform
