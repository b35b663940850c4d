// How soon a key press shows while the game server floods the world: the whole game role (its main loop, frame
// limiter, window and driver as the game runs them) with its world scene on the demo map, connected to a loopback
// game server that sends the demo servers' flood (monsters arriving around the hero and walking) at a set rate.
// After a few seconds of flood the inventory key is pressed (an SDL key event, as the window system delivers it)
// and the frames run until the inventory's state changed in the scene and that frame was drawn and presented; then
// the same again to close it, several times. One line per press and a summary:
//   world_flood press=3 open latency_ms=412 frames=3 last_frame_ms=130 backlog=120 characters=400
//   world_flood rate=10000 size=640x480 presses=20 latency_median_ms=.. latency_max_ms=.. frame_median_ms=..
//     frame_p99_ms=.. frames=.. sent_per_s=..
// latency_ms runs from the key event's push to the end of the frame that showed its effect (frames of them);
// backlog is the events the scene had waiting then, characters those in the world; the frame figures are those of
// every frame from the first press on, sent_per_s the flood's messages the server got out a second. Run it as the game
// runs on two cores, e.g.
//   taskset -c 6,7 world_flood_bench [--rate N (10000)] [--presses N (10)] [--warm-s S (3)] [--size WxH (640x480)]
// under a display (SDL_VIDEODRIVER=x11 under Xvfb) or SDL's offscreen driver (the default here).
#include "app/Application.hpp"
#include "bench/Percentile.hpp"
#include "core/Constants.hpp"
#include "net/ServerSession.hpp"
#include "platform/SdlShim.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneEventQueue.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testserver/DemoServers.hpp"
#include "tools/testserver/ServerProtocol.hpp"
#include "tools/testserver/TestServer.hpp"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using namespace zq;

constexpr int kHeroX = 125;
constexpr int kHeroY = 127;
constexpr std::uint64_t kGiveUpNs = 60'000'000'000ull;

double ms(std::uint64_t ns)
{
    return static_cast<double>(ns) / 1e6;
}

using bench::percentile;

struct Options
{
    std::uint32_t rate = 10000;
    int presses = 10;
    double warmSeconds = 3.0;
    int width = 640;
    int height = 480;
};

// The loopback game server: accepts the game, then sends the flood at the rate until stopped or the game is gone.
class FloodServer
{
public:
    explicit FloodServer(std::uint32_t rate) : mRate(rate) {}
    ~FloodServer() { stop(); }

    void start()
    {
        mThread = std::thread(
            [this]
            {
                if (!server.acceptClient())
                {
                    return;
                }
                const std::uint64_t begin = platform::ticksNs();
                while (!mStop && mRate > 0)
                {
                    const std::uint64_t due = (platform::ticksNs() - begin) / 1000 * mRate / 1'000'000;
                    if (sent >= due)
                    {
                        std::this_thread::sleep_for(std::chrono::microseconds(500));
                        continue;
                    }
                    if (!server.sendFrame(testserver::floodFrame(sent, {kHeroX, kHeroY})))
                    {
                        return;
                    }
                    ++sent;
                }
            });
    }

    void stop()
    {
        mStop = true;
        if (mThread.joinable())
        {
            mThread.join();
        }
    }

    testserver::TestServer server{
        testserver::Role::GameServer,
        {demodata::demoClientToServerKeys(), demodata::demoServerToClientKeys(),
         testserver::streamKeyFor(demodata::demoClientInfo().keyText, demodata::demoClientInfo().serial)}};
    std::atomic<std::uint64_t> sent{0};

private:
    std::uint32_t mRate;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

std::unique_ptr<Application> makeGame(const std::filesystem::path& folder, const Options& options, FloodServer& server)
{
    std::filesystem::create_directories(folder / "Data");
    demodata::writeDemoData(folder / "Data");
    std::ofstream(folder / "Config.ini") << "[Window]\nWidth=" << options.width << "\nHeight=" << options.height
                                         << "\n[Sound]\nSoundVolume=0\nMusicVolume=0\n";
    ApplicationOptions app;
    app.basePath = folder.string() + "/";
    app.firstScene = [&server](SceneServices& services)
    {
        WorldSceneSeams seams;
        seams.seed = 7;
        CharacterListEntry hero;
        hero.name = "Tester";
        hero.level = 12;
        auto scene = std::make_unique<WorldScene>(services, hero, std::move(seams));
        std::optional<World> map = World::load(services.dataFolder, services.modelLibrary, services.textureCache, 0);
        if (map)
        {
            scene->adoptWorld(std::move(*map));
            scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), kHeroX,
                                                  kHeroY, 0.0f);
            scene->refreshAttributeCopy();
        }
        services.session.connectToGameServer({"127.0.0.1", server.server.port()});
        return scene;
    };
    return std::make_unique<Application>(platform::Role::Game, std::move(app));
}

void pushKey(SDL_Scancode code, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    SDL_PushEvent(&event);
}

} // namespace

int main(int argc, char** argv)
{
    // Ctrl+C and a time-out's SIGTERM end the bench: SDL would turn them into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (std::getenv("SDL_VIDEODRIVER") == nullptr)
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    Options options;
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "--rate") == 0)
        {
            options.rate = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        }
        else if (std::strcmp(argv[i], "--presses") == 0)
        {
            options.presses = std::max(1, std::atoi(argv[i + 1]));
        }
        else if (std::strcmp(argv[i], "--warm-s") == 0)
        {
            options.warmSeconds = std::atof(argv[i + 1]);
        }
        else if (std::strcmp(argv[i], "--size") == 0)
        {
            std::sscanf(argv[i + 1], "%dx%d", &options.width, &options.height);
        }
    }
    // The smoke run passes google benchmark's flags: one press, no warm-up.
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--benchmark", 11) == 0)
        {
            options.presses = 1;
            options.warmSeconds = 0.0;
        }
    }

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("world_flood_bench." + std::to_string(::getpid()));
    FloodServer server(options.rate);
    server.start();
    int status = 0;
    {
        std::unique_ptr<Application> game = makeGame(folder, options, server);
        auto& scene = dynamic_cast<WorldScene&>(game->scene());
        std::vector<double> frameMs;
        const auto frame = [&]
        {
            const std::uint64_t begin = platform::ticksNs();
            const bool running = game->frame();
            frameMs.push_back(ms(platform::ticksNs() - begin));
            return running;
        };
        if (!game->start())
        {
            std::fprintf(stderr, "world_flood_bench: the game did not start\n");
            return 1;
        }
        const std::uint64_t floodBegin = platform::ticksNs();
        while (platform::ticksNs() - floodBegin < static_cast<std::uint64_t>(options.warmSeconds * 1e9))
        {
            frame();
        }
        std::vector<double> latencies;
        const std::uint64_t measureBegin = platform::ticksNs();
        const std::uint64_t sentBefore = server.sent;
        frameMs.clear();
        for (int press = 1; press <= options.presses * 2 && status == 0; ++press)
        {
            const bool wasOpen = scene.testState().inventory.isOpen;
            const std::uint64_t pushed = platform::ticksNs();
            pushKey(SDL_SCANCODE_I, true);
            int frames = 0;
            bool released = false;
            while (scene.testState().inventory.isOpen == wasOpen)
            {
                if (platform::ticksNs() - pushed > kGiveUpNs)
                {
                    std::fprintf(stderr, "world_flood_bench: the key press did not show within a minute\n");
                    status = 1;
                    break;
                }
                if (!frame())
                {
                    status = 1;
                    break;
                }
                ++frames;
                if (!released)
                {
                    pushKey(SDL_SCANCODE_I, false);
                    released = true;
                }
            }
            const double latency = ms(platform::ticksNs() - pushed);
            latencies.push_back(latency);
            std::printf("world_flood press=%d %s latency_ms=%.0f frames=%d last_frame_ms=%.0f backlog=%zu "
                        "characters=%zu\n",
                        (press + 1) / 2, wasOpen ? "close" : "open", latency, frames, frameMs.back(),
                        scene.testState().eventQueue->backlog.size(), scene.testState().characters.characters.size());
            std::fflush(stdout);
            // Half a second of flood between presses.
            const std::uint64_t pause = platform::ticksNs();
            while (platform::ticksNs() - pause < 500'000'000ull && frame())
            {
            }
        }
        const double seconds = static_cast<double>(platform::ticksNs() - measureBegin) / 1e9;
        std::printf("world_flood rate=%u size=%dx%d presses=%zu latency_median_ms=%.0f latency_max_ms=%.0f "
                    "frame_median_ms=%.1f frame_p99_ms=%.1f frames=%zu sent_per_s=%.0f\n",
                    options.rate, options.width, options.height, latencies.size(), percentile(latencies, 0.5),
                    percentile(latencies, 1.0), percentile(frameMs, 0.5), percentile(frameMs, 0.99), frameMs.size(),
                    static_cast<double>(server.sent - sentBefore) / seconds);
    }
    server.stop();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return status;
}
