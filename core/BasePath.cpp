// Program folder lookup.
#include "core/BasePath.hpp"

#include "platform/SdlShim.hpp"

namespace zq
{

std::string basePath()
{
    return platform::basePath();
}

} // namespace zq
