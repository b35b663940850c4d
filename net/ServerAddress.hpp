// A game server's address: host name or address and TCP port.
#pragma once

#include <cstdint>
#include <string>

namespace zq
{

struct ServerAddress
{
    std::string host;
    std::uint16_t port = 0;

    friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

} // namespace zq
