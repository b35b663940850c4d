// Owner of one file descriptor.
#include "platform/UniqueFd.hpp"

#include <unistd.h>

namespace zq::platform
{

bool UniqueFd::close()
{
    if (mFd < 0)
    {
        return true;
    }
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    const int result = ::close(std::exchange(mFd, -1));
    return result == 0;
}

void UniqueFd::reset(int fd)
{
    if (mFd >= 0)
    {
        ::close(mFd);
    }
    mFd = fd;
}

} // namespace zq::platform
