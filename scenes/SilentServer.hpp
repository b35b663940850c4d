// What the scenes say when a server leaves the player waiting: a word while the wait runs, and its connection given
// up, or the player told, once a scene's wait for the answer has run out.
#pragma once

#include <string_view>

namespace zq
{

/// The words for a server that did not answer in time (the game's text table has none for it).
inline constexpr std::string_view kSilentServerText = "The server does not answer.";
/// The game text a scene shows while it waits for the server ("Please wait.", as the login's waiting box says it).
inline constexpr int kWaitText = 471;
/// Ticks of 0.04 s a wait for the server runs before the scene says so: the login's waiting box shows from 0.6 s on
/// as well, so that an answer that comes at once flashes nothing.
inline constexpr int kWaitWordAfterTicks = 15;

} // namespace zq
