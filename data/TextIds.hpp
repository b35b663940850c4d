// The ids of the game texts that more than one folder shows, and the menu items, which are texts too: one name for
// each id, whoever shows it.
#pragma once

namespace zq
{

/// The chat line of a lost connection.
inline constexpr int kTextConnectionLost = 3;
/// The message box of a lost or failed connection: at the login, at the character selection and in the world.
inline constexpr int kTextConnectionLostBox = 402;

/// The Escape menus' items; a clicked item reports its text id.
inline constexpr int kMenuQuit = 381;
inline constexpr int kMenuOtherServer = 382;
inline constexpr int kMenuOtherCharacter = 383;
inline constexpr int kMenuBack = 384;
inline constexpr int kMenuOptions = 385;

} // namespace zq
