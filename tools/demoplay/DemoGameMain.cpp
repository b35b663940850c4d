// Entry point of the demo build of the game: the game as shipped, plus its process id in the program folder
// (so that the demo script can wait for the game the launcher started and stop it), and, with ZQ_DEMO_PLAY=1,
// the scripted road from the logo into the world (and, with ZQ_DEMO_TOUR=1, on through the world tour, then with
// ZQ_DEMO_NPCS=1 through the town's NPCs and the companion; ZQ_DEMO_RECONNECT=1 adds the reconnect and
// ZQ_DEMO_QUIT=1 ends the road by quitting through the game menu; ZQ_DEMO_MACRO="/<digit> text" sets that macro
// in the world after the monster stage); with ZQ_DEMO_CLOCK=FILE it publishes its game time there every
// frame, for the demo servers' world to follow; with ZQ_DEMO_FRAME_MS=MIN[-MAX] each frame after the road is held
// up that many milliseconds.
#include "app/ProgramEntry.hpp"
#include "core/BasePath.hpp"
#include "launcher/CommandLine.hpp"
#include "tools/demodata/DemoClock.hpp"
#include "tools/demodata/DemoPidFile.hpp"
#include "tools/demoplay/DemoRoad.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;

std::string environment(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path folder = zq::basePath();
    const zq::demodata::PidFile pid(folder / "main.pid");
    if (environment("ZQ_DEMO_PLAY") != "1")
    {
        return zq::programMain(zq::platform::Role::Game, argc, argv);
    }
    zq::parseCommandLine(argc, argv);
    zq::demo::DemoRoadOptions options;
    options.folder = folder;
    options.shots = environment("ZQ_DEMO_SHOTS", (folder / "shots").c_str());
    options.log = environment("ZQ_DEMO_ROAD_LOG", (folder / "demo-road.log").c_str());
    options.account = environment("ZQ_DEMO_ACCOUNT");
    options.password = environment("ZQ_DEMO_PASSWORD");
    options.character = environment("ZQ_DEMO_CHARACTER", "Hero");
    options.tour = environment("ZQ_DEMO_TOUR") == "1";
    options.reconnect = environment("ZQ_DEMO_RECONNECT") == "1";
    options.quit = environment("ZQ_DEMO_QUIT") == "1";
    options.macroLine = environment("ZQ_DEMO_MACRO");
    options.npcs = environment("ZQ_DEMO_NPCS") == "1";
    options.gameClock = environment(zq::demodata::kGameClockVariable);
    // ZQ_DEMO_FRAME_MS=MIN[-MAX]: each frame after the road is held up that long (a slow machine's frame rate).
    if (const std::string delay = environment("ZQ_DEMO_FRAME_MS"); !delay.empty())
    {
        const std::size_t dash = delay.find('-');
        options.frameDelayMinMs = std::atoi(delay.c_str());
        options.frameDelayMaxMs =
            dash == std::string::npos ? options.frameDelayMinMs : std::atoi(delay.c_str() + dash + 1);
    }
    // ZQ_DEMO_SOAK=SEED[:STEPS]: the seeded soak after the world stage.
    if (const std::string soak = environment("ZQ_DEMO_SOAK"); !soak.empty())
    {
        const std::size_t colon = soak.find(':');
        options.soakSeed = static_cast<std::uint32_t>(std::strtoul(soak.c_str(), nullptr, 10));
        options.soakSteps = colon == std::string::npos ? 300 : std::atoi(soak.c_str() + colon + 1);
    }
    return zq::demo::runDemoRoad(options);
}
