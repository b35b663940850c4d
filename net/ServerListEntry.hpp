// One game server of the connect server's list.
#pragma once

#include <cstdint>
#include <string>

namespace zq
{

struct ServerListEntry
{
    std::uint16_t code = 0; ///< the value sent back in the address request
    std::uint8_t load = 0;  ///< as the connect server reports it
    std::string name;       ///< from the name list (Windows-1252 bytes); empty when it has no entry for the code

    friend bool operator==(const ServerListEntry&, const ServerListEntry&) = default;
};

} // namespace zq
