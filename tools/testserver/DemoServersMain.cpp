// zq-demo-servers FOLDER [DATA]: the demo's connect and game servers on 127.0.0.1 until stopped, the world's
// maps read from the game's Data folder DATA. Prints one ready line with the ports, the server's name and the
// demo account, then one line per frame a client sends and one per thing the world tells. The town's NPCs and the
// companion stand in the world unless ZQ_DEMO_NPCS=0. With ZQ_DEMO_CLOCK=FILE the world's time follows the time the
// demo game publishes in FILE (the demo check sets it) instead of the wall's. With ZQ_DEMO_FLOOD=N the game server
// floods a hero in the world with N messages a second (bench/quit-bench.sh measures the game under it). With
// ZQ_DEMO_MIX_ROLLS=R,R,... the chaos mixes take those rolls (0 to 99, below the chance succeeds) first, in turn:
// the demo check fixes them so that its tour meets a mix that works and one that fails. While they serve, their
// process id stands in FOLDER/servers.pid, for a restart by hand that stops these servers alone.
#include "tools/demodata/DemoData.hpp"
#include "tools/testserver/DemoServers.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace
{

volatile std::sig_atomic_t gStop = 0;

void onSignal(int)
{
    gStop = 1;
}

std::mutex gOutput;

void printLine(const std::string& line)
{
    std::lock_guard lock(gOutput);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr,
                     "usage: zq-demo-servers FOLDER [DATA]\n"
                     "  serves the demo's connect server on 127.0.0.1:%u and its game server on "
                     "127.0.0.1:%u;\n  the demo account's characters are kept in FOLDER/%s, the world's maps "
                     "are read from the Data folder DATA\n",
                     unsigned{zq::demodata::kDemoConnectPort}, unsigned{zq::testserver::kDemoGamePort},
                     zq::testserver::kDemoCharactersFile);
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try
    {
        zq::testserver::DemoServersOptions options =
            zq::testserver::commandOptions([](const char* name) { return std::getenv(name); });
        options.folder = argv[1];
        if (argc == 3)
        {
            options.data = argv[2];
        }
        options.log = printLine;
        zq::testserver::DemoServers servers(options);
        printLine("ready connect=127.0.0.1:" + std::to_string(servers.connectPort()) + " game=127.0.0.1:" +
                  std::to_string(servers.gamePort()) + " server=" + zq::testserver::kDemoServerName +
                  " account=" + zq::testserver::kDemoAccount + " password=" + zq::testserver::kDemoPassword +
                  " characters=" + std::to_string(servers.characters().size()));
        while (gStop == 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        printLine("stopping");
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "zq-demo-servers: %s\n", error.what());
        return 1;
    }
    return 0;
}
