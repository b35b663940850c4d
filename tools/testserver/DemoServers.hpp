// The demo's connect and game servers: the loopback servers, the login road and the world, on fixed ports of
// 127.0.0.1, with one demo account whose characters live in a file of the demo folder, and a log line for
// every frame the client sends.
#pragma once

#include "tools/demodata/DemoClock.hpp"
#include "tools/demodata/DemoPidFile.hpp"
#include "tools/testserver/GameWorld.hpp"
#include "tools/testserver/LoginRoad.hpp"
#include "tools/testserver/TestServer.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zq::testserver
{

/// The game server's port; the connect server's is the one the demo Data names.
inline constexpr std::uint16_t kDemoGamePort = 24406;
/// The name both the server list and the site's status document give the demo game server.
inline constexpr const char* kDemoServerName = "Demo";
inline constexpr const char* kDemoAccount = "demo";
inline constexpr const char* kDemoPassword = "demo1234";
inline constexpr const char* kDemoDeleteCode = "1234567";
/// The characters file, inside the servers' folder.
inline constexpr const char* kDemoCharactersFile = "characters.txt";
/// The process id of the servers that serve with the folder, inside it while they serve, so that a restart by hand
/// stops these servers alone (PLAYING.md); servers that fail to start leave it as it was.
inline constexpr const char* kDemoServersPidFile = "servers.pid";

/// Where the world's time starts when it follows the game's (the demo check), on every run and machine: five minutes
/// into the first event round. The round's opening, which gives back the tickets taken for it, then lies 25 minutes
/// of the game's time on, past the end of any check, and servers restarted during a check start again in the round
/// their kept tickets name; on the wall's clock it fell wherever the machine's uptime put it.
inline constexpr Millis kFollowedWorldStartMs = 5 * 60 * 1000;

/// Reads a characters file: one line per character, "slot level class control appearance name" (the first
/// four decimal, the appearance as 20 hexadecimal digits, the name the rest of the line). A missing file is an
/// empty list; a malformed line throws std::runtime_error naming the file and the line.
std::vector<RoadCharacter> readCharacters(const std::filesystem::path& file);
/// Writes the file in one step (a temporary file renamed over it); throws std::runtime_error on failure.
void writeCharacters(const std::filesystem::path& file, const std::vector<RoadCharacter>& characters);

/// The log line of one received frame: the server, the frame's opcode (and sub-code for F1, F3 and F4),
/// whether it came enciphered, and for a login the account, for a character request its name. Never the
/// password.
std::string describeFrame(const std::string& server, const ReceivedFrame& received);

struct DemoServersOptions
{
    std::filesystem::path folder; ///< where the characters and heroes files are kept; made when missing
    std::uint16_t connectPort = 0;
    std::uint16_t gamePort = 0;
    std::filesystem::path data; ///< the game's Data folder the world's maps are read from; empty: the demo's own
    std::uint32_t seed = 1;     ///< the world's random engine
    std::vector<std::uint32_t> mixRolls; ///< the chaos mixes' first rolls (WorldSetup::mixRolls)
    bool npcs = false;                   ///< the town's NPCs and the companion stand in the world
    /// Messages a second the game server floods a hero in the world with (monsters arriving around it and
    /// walking), as fast as the connection takes them; 0: none. For measuring the game under a flood.
    std::uint32_t floodPerSecond = 0;
    /// The file the demo game publishes its time in: the world's time follows the game's from
    /// `kFollowedWorldStartMs` (and stands still while no game runs). Empty: the world runs on the wall's clock.
    std::filesystem::path gameClock;
    std::function<void(const std::string&)> log; ///< called from the servers' threads, one line at a time
    /// Starts each server's thread; empty: std::thread. Tests pass one that refuses, as the system may.
    std::function<std::thread(std::function<void()>)> startThread;
};

/// The options of the command `zq-demo-servers FOLDER [DATA]` from its environment (`variable` reads one, null when
/// it is not set), with the demo's ports: the town's NPCs and the companion unless ZQ_DEMO_NPCS is "0", so that the
/// command alone, as a player restarts the servers by hand, holds the world the demo starts; ZQ_DEMO_FLOOD,
/// ZQ_DEMO_MIX_ROLLS and ZQ_DEMO_CLOCK (`demodata::kGameClockVariable`) as their options say. The folders and the log
/// are the caller's.
DemoServersOptions commandOptions(const std::function<const char*(const char*)>& variable);

/// The chaos mixes' fixed rolls from their text: decimal numbers 0 to 99 separated by commas ("0,99"); an empty
/// text gives none. Anything else throws std::runtime_error naming the text.
std::vector<std::uint32_t> parseMixRolls(const std::string& text);

/// The flood's message `index` for a hero at `around`: every tenth brings 20 monsters into view around it (ids
/// from 0x3000 on, a thousand in turn), the others walk one of them to a cell near the hero.
Bytes floodFrame(std::uint64_t index, Cell around);

/// Gives each character the level its hero reached in the world and the look of what it wears, for the character
/// list and the characters file, so that the character scene shows the hero as the world does. A character whose hero
/// the world has not seen keeps its level and shows the kit it will enter with. True when one changed.
bool storeHeroStates(std::vector<RoadCharacter>& characters, const GameWorld& world);

/// Reads the world's maps and binds both ports in the constructor (std::runtime_error naming the file or the
/// port, before any thread starts), then serves each on its own thread until destroyed. A thread the system
/// refuses throws std::runtime_error too, once the thread already started has stopped and joined. One client per server
/// at a time; a new connection replaces the old one. The game server answers the login road for the demo
/// account and writes its characters file after every change (the level a hero reaches too), and the heroes file
/// (KeptHeroes.hpp) after every change of what a hero keeps; the world starts with the heroes that file kept, so
/// that a restart finds each as it was. A selected character enters the world, which answers its requests and runs its
/// monsters on the game server's thread alone. A malformed request or a broken stream closes that connection only.
class DemoServers
{
public:
    explicit DemoServers(DemoServersOptions options);
    ~DemoServers();
    DemoServers(const DemoServers&) = delete;
    DemoServers& operator=(const DemoServers&) = delete;

    std::uint16_t connectPort() const { return mConnect->port(); }
    std::uint16_t gamePort() const { return mGame->port(); }
    /// The demo account's characters as the game server holds them now.
    std::vector<RoadCharacter> characters() const;

private:
    void serveConnect();
    void serveGame();
    // Takes a waiting connection in place of the current one (a closed one is dropped), and logs it under `role`.
    bool acceptNext(TestServer& server, const char* role);
    void answer(const ReceivedFrame& received, std::uint8_t& serial);
    void enterWorld(const std::string& name);
    void flushWorld();
    /// Sends the flood's messages due by now (a bounded batch, so requests are still answered between).
    void flood();
    /// Writes the account's characters to the file (mMutex held); a failure is logged.
    void saveCharacters();
    /// Writes the heroes file when what the heroes keep changed since it was last written; a failure is logged.
    void saveHeroes(const std::vector<RoadCharacter>& characters);
    void log(const std::string& line);
    /// The world's time: the game's when it is followed, else the wall's.
    Millis worldNow();

    DemoServersOptions mOptions;
    /// Written once both servers serve and removed after their ports are closed (it outlives the members below).
    std::optional<demodata::PidFile> mPidFile;
    std::filesystem::path mCharactersFile;
    std::filesystem::path mHeroesFile;
    std::string mHeroesText;   ///< the heroes file as last written or read; the game server's thread alone
    mutable std::mutex mMutex; ///< guards mRoad's account against characters() and the log
    LoginRoad mRoad;
    std::unique_ptr<GameWorld> mWorld;                 ///< the game server's thread alone touches it
    std::optional<demodata::FollowedClock> mGameClock; ///< read by the game server's thread alone
    std::unique_ptr<TestServer> mConnect;
    std::unique_ptr<TestServer> mGame;
    std::atomic<bool> mStop{false};
    std::thread mConnectThread;
    std::thread mGameThread;
    std::optional<std::chrono::steady_clock::time_point> mFloodStart; ///< the game server's thread alone
    std::uint64_t mFloodSent = 0;
    std::uint64_t mFloodLogged = 0; ///< the last whole second of the flood that was logged
};

} // namespace zq::testserver
