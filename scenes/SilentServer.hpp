// What the scenes say when a server leaves the player waiting: its connection is given up, or the player told, once
// a scene's wait for the answer has run out.
#pragma once

#include <string_view>

namespace zq
{

/// The words for a server that did not answer in time (the game's text table has none for it).
inline constexpr std::string_view kSilentServerText = "The server does not answer.";

} // namespace zq
