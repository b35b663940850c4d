// The countdown a scene runs after the player chose to quit: the seconds are said in the chat (or the login
// scene's message log), then the program ends.
#pragma once

namespace zq
{

/// Ticks of 0.04 s the countdown lasts; every tenth one says a number, five down to one.
inline constexpr int kExitCountdownTicks = 50;
/// The game text that says the number ("%d" stands for it).
inline constexpr int kExitCountdownText = 380;

/// One tick of the countdown while it runs (`ticks` above 0): lowers it, and on every tenth tick hands the number
/// to say to `say`. True when this tick ended it, and the scene quits.
template <class Say> bool tickExitCountdown(int& ticks, Say&& say)
{
    if (ticks <= 0)
    {
        return false;
    }
    const int left = ticks--;
    if (left % 10 == 0)
    {
        say(left / 10);
    }
    return ticks < 1;
}

} // namespace zq
