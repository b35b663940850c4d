// Twelve values the game server may set, kept in the session.
#pragma once

#include <array>
#include <cstdint>

namespace zq
{

/// The first value is replaced by the C1 DF message; the last eleven are the event values, replaced together
/// by the event value table.
struct ServerSettings
{
    static constexpr std::array<std::uint32_t, 12> kDefaults{1000, 10,  100, 500,   1000,  50,
                                                             100,  150, 30,  86400, 86400, 86400};

    std::array<std::uint32_t, 12> values = kDefaults;

    friend bool operator==(const ServerSettings&, const ServerSettings&) = default;
};

} // namespace zq
