// Secret wiping over explicit_bzero.
#include "platform/SecureWipe.hpp"

#include <string.h>

namespace zq::platform
{

void secureWipe(std::span<std::uint8_t> bytes)
{
    if (!bytes.empty())
    {
        ::explicit_bzero(bytes.data(), bytes.size());
    }
}

void secureWipe(std::string& text)
{
    // Growing to the capacity never reallocates, so the bytes a shorter earlier value left behind are
    // wiped as well.
    text.resize(text.capacity());
    if (!text.empty())
    {
        ::explicit_bzero(text.data(), text.size());
    }
    text.clear();
}

void secureWipe(std::vector<std::uint8_t>& bytes)
{
    bytes.resize(bytes.capacity());
    secureWipe(std::span<std::uint8_t>(bytes));
    bytes.clear();
}

} // namespace zq::platform
