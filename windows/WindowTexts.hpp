// Game texts that the windows and the scenes both show.
#pragma once

#include <cstdint>

namespace zq
{

/// The text id of the message that an action cannot be done now.
inline constexpr std::int32_t kTextNotNow = 474;

} // namespace zq
