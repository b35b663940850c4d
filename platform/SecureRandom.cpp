// Secure random bytes through getrandom(2).
#include "platform/SecureRandom.hpp"

#include <sys/random.h>

#include <cerrno>

namespace zq
{

bool secureRandom(std::span<std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        // Requests above 256 bytes may come back short or be interrupted by a signal: go on until full.
        const ssize_t got = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (got < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace zq
