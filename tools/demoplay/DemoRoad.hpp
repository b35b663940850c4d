// The demo road: the demo build of the game drives itself with the scripted-run driver from the logo through
// the server list, the login form and the character scene into the world, and on through the world tour
// when asked, checking each stage's picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zq::demo
{

struct DemoRoadOptions
{
    std::filesystem::path folder; ///< the program folder (Data, Config.ini)
    std::filesystem::path shots;  ///< where each stage's picture goes as a PNG
    std::filesystem::path log;    ///< the road's log: one line per scene change and per stage
    std::string account;
    std::string password;  ///< typed into the form; never logged
    std::string character; ///< the name created when the account has no character yet
    bool tour = false;     ///< the world tour follows the world stage
    bool npcs = false;     ///< the tour goes on with the town's NPCs and the companion (the servers must have them)
    /// The tour's last stage: the demo script stops the game server while the hero is in the world and starts
    /// it again, and the game reconnects.
    bool reconnect = false;
    /// The road's last stage quits the game through the game menu: the game ends by itself.
    bool quit = false;
    /// A chat line ("/<digit> text") that sets a macro in the world after the monster stage; the game then runs
    /// until its window is closed or it is stopped. Empty: none.
    std::string macroLine;
    /// Steps of the seeded soak after the world (and the monster) stage, in place of the tour; 0: none.
    int soakSteps = 0;
    std::uint32_t soakSeed = 1;
    /// Where the game publishes its time every frame, for the demo servers' world to follow; empty: nowhere.
    std::filesystem::path gameClock;
    /// Once the road is done, each frame of the player's play is held up by a time between these two (in
    /// milliseconds, drawn from a fixed seed): the frame rate of a slow or busy machine, for typing checks
    /// through the window system. 0 and 0: frames as fast as the game draws them.
    int frameDelayMinMs = 0;
    int frameDelayMaxMs = 0;
};

/// Runs the road, then keeps running the game for the player until it is closed (or stopped by a signal).
/// Gives 0 when every stage passed, 3 when one failed (the log names it), 1 when the game could not start.
int runDemoRoad(const DemoRoadOptions& options);

} // namespace zq::demo
