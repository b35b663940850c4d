// Platform id from uname.
#include "platform/SystemIds.hpp"

#include <sys/utsname.h>

#include <cstring>

namespace zq::platform
{

// Matches the kernel's machine name exactly, so "aarch64" alone gives the ARM id and "armv7l"
// gives the x64 one.
std::string platformId()
{
    utsname info{};
    if (::uname(&info) == 0 && std::strcmp(info.machine, "aarch64") == 0)
    {
        return "linux-arm64";
    }
    return "linux-x64";
}

} // namespace zq::platform
