// The game under a flood of server messages: the whole game role on the demo Data (offscreen driver), its world
// scene on the demo map connected to a loopback game server that sends characters-in-view and walk messages as
// fast as the client takes them. The scene's share of each frame is measured on a clock that advances a fixed
// step with every reading, so the frames' work is counted, never timed: each frame handles a bounded number of
// events, in order, the world keeps a bounded number of characters, and a window close, SIGTERM or SIGINT ends
// the game in the frame it comes in while the server is still sending, with the keys the player set sent first.
#include "app/Application.hpp"
#include "core/Constants.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneEventQueue.hpp"
#include "tests/support/DemoDataCopy.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testserver/ServerProtocol.hpp"
#include "tools/testserver/TestServer.hpp"
#include "tools/testserver/WorldMessages.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace zq::test
{
namespace
{

using testserver::Bytes;

constexpr std::uint64_t kFrameNs = 1'000'000'000ull / 60;
// Every reading of the scene's event clock advances it by this much: the budget then allows this many events.
constexpr std::uint64_t kEventTickNs = 2'000'000;
constexpr std::uint64_t kEventsPerFrame = constants::kWorldEventBudgetNs / kEventTickNs;
constexpr std::uint16_t kWalker = 7777;

// C1 10: a character walks to a cell.
Bytes walkFrame(std::uint16_t id, std::uint8_t x, std::uint8_t y)
{
    return {0xC1, 0x08, 0x10, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), x, y, 0x30};
}

// `count` monsters of the demo's first kit model around the hero, with ids from `first` on.
Bytes monsters(std::uint16_t first, int count)
{
    std::vector<testserver::ViewMonster> list;
    for (int i = 0; i < count; ++i)
    {
        testserver::ViewMonster m;
        m.id = static_cast<std::uint16_t>((first + i) & 0x3FFF);
        m.created = true;
        m.x = m.targetX = static_cast<std::uint8_t>(115 + i % 20);
        m.y = m.targetY = static_cast<std::uint8_t>(118 + (i / 20) % 20);
        list.push_back(m);
    }
    return testserver::monstersInViewFrame(list);
}

// The game role with its world scene on the demo map, connected to the loopback game server of the test.
class FloodedGame
{
public:
    explicit FloodedGame(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder / "Data");
        test::copyDemoData(folder / "Data");
        std::ofstream(folder / "Config.ini") << "[Window]\nWidth=640\nHeight=480\n[Graphics]\nVSync=0\nFrameRate=0\n"
                                                "[Sound]\nSoundVolume=0\nMusicVolume=0\n";
        ApplicationOptions options;
        options.basePath = folder.string() + "/";
        options.clock = [this] { return mClockNs; };
        options.firstScene = [this](SceneServices& services)
        {
            WorldSceneSeams seams;
            seams.seed = 7;
            seams.localTime = []
            {
                std::tm noon{};
                noon.tm_hour = 12;
                return noon;
            };
            seams.eventClock = [this]
            {
                ++mEventClockReadings;
                return mEventClockNs += kEventTickNs;
            };
            CharacterListEntry hero;
            hero.name = "Tester";
            hero.level = 12;
            auto scene = std::make_unique<WorldScene>(services, hero, std::move(seams));
            std::optional<World> map =
                World::load(services.dataFolder, services.modelLibrary, services.textureCache, 0);
            if (map)
            {
                scene->adoptWorld(std::move(*map));
                scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), 125, 127,
                                                      0.0f);
                scene->refreshAttributeCopy();
            }
            services.session.connectToGameServer({"127.0.0.1", server.port()});
            return scene;
        };
        mApp = std::make_unique<Application>(platform::Role::Game, std::move(options));
    }

    ~FloodedGame() { close(); }

    // Ends the game (joining its threads) and the server's thread, which stops once the client is gone.
    void close()
    {
        mApp.reset();
        mStop = true;
        if (mServer.joinable())
        {
            mServer.join();
        }
    }

    // The server accepts the client, then sends the frames in order until they are done or the client is gone.
    void flood(std::function<std::optional<Bytes>(std::size_t)> next)
    {
        mServer = std::thread(
            [this, next = std::move(next)]
            {
                if (!server.acceptClient())
                {
                    mDone = true; // nothing will come: a test waiting for the flood goes on and fails
                    return;
                }
                for (std::size_t i = 0; !mStop; ++i)
                {
                    const std::optional<Bytes> frame = next(i);
                    if (!frame || !server.sendFrame(*frame))
                    {
                        break;
                    }
                    sent = i + 1;
                }
                mDone = true;
            });
    }

    // One frame on the fixed clock; what the scene handled in it is in the figures below.
    bool frame()
    {
        mClockNs += kFrameNs;
        const std::uint64_t before = mEventClockReadings;
        const bool running = mApp->frame();
        // One reading starts the frame's share, one follows every event handled.
        const std::uint64_t readings = mEventClockReadings - before;
        mostHandled = std::max(mostHandled, readings > 0 ? readings - 1 : 0);
        WorldScene& view = scene();
        mostCharacters = std::max(mostCharacters, view.testState().characters.characters.size());
        longestBacklog = std::max(longestBacklog, view.testState().eventQueue->backlog.size());
        framesWithBacklog += view.testState().eventQueue->backlog.empty() ? 0 : 1;
        return running;
    }

    Application& app() { return *mApp; }
    WorldScene& scene() { return dynamic_cast<WorldScene&>(mApp->scene()); }
    bool serverDone() const { return mDone; }

    testserver::TestServer server{
        testserver::Role::GameServer,
        {demodata::demoClientToServerKeys(), demodata::demoServerToClientKeys(),
         testserver::streamKeyFor(demodata::demoClientInfo().keyText, demodata::demoClientInfo().serial)}};
    std::atomic<std::size_t> sent{0};
    std::uint64_t mostHandled = 0;
    std::size_t mostCharacters = 0;
    std::size_t longestBacklog = 0;
    int framesWithBacklog = 0;

private:
    std::uint64_t mClockNs = 1'000'000'000'000ull;
    std::uint64_t mEventClockNs = 0;
    std::uint64_t mEventClockReadings = 0;
    std::unique_ptr<Application> mApp;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mDone{false};
    std::thread mServer;
};

/// One way the game is ended: the window's close, SIGTERM or SIGINT (which SDL turns into a quit), or the scene's
/// own quit (the menu's quit once counted down, a lost connection's box answered).
struct QuitWay
{
    const char* name;
    std::function<void(Application&)> quit;
};

std::vector<QuitWay> quitWays()
{
    return {
        {"window close",
         [](Application& app)
         {
             SDL_Event close{};
             close.type = SDL_WINDOWEVENT;
             close.window.event = SDL_WINDOWEVENT_CLOSE;
             close.window.windowID = SDL_GetWindowID(app.window().handle());
             SDL_PushEvent(&close);
         }},
        {"SIGTERM", [](Application&) { std::raise(SIGTERM); }},
        {"SIGINT", [](Application&) { std::raise(SIGINT); }},
        {"the scene's own quit",
         [](Application& app) { dynamic_cast<WorldScene&>(app.scene()).testState().quitFlag = true; }},
    };
}

TEST(WorldFlood, aFloodIsHandledOverFramesInOrderWithABoundedShareAndBoundedCharacters)
{
    FloodedGame game(scratchFolder());
    // 240 messages of 20 arrivals each (4800 different monsters), then one monster that walks 60 times.
    constexpr std::size_t kArrivals = 240;
    constexpr std::size_t kWalks = 60;
    game.flood(
        [](std::size_t i) -> std::optional<Bytes>
        {
            if (i < kArrivals)
            {
                return monsters(static_cast<std::uint16_t>(1000 + i * 20), 20);
            }
            if (i == kArrivals)
            {
                return monsters(kWalker, 1);
            }
            if (i <= kArrivals + kWalks)
            {
                const auto step = static_cast<std::uint8_t>(i - kArrivals);
                return walkFrame(kWalker, static_cast<std::uint8_t>(100 + step % 40),
                                 static_cast<std::uint8_t>(100 + step / 40));
            }
            return std::nullopt;
        });
    // The whole flood is on its way before the first frame, so how many frames it takes does not depend on how
    // fast the server's thread runs (the connection reads on without frames).
    while (!game.serverDone())
    {
        std::this_thread::yield();
    }
    ASSERT_TRUE(game.app().start());
    const int lastX = 100 + kWalks % 40;
    const int lastY = 100 + kWalks / 40;
    const auto arrived = [&]
    {
        const WorldCharacter* walker = game.scene().testState().characters.find(kWalker);
        return game.serverDone() && walker != nullptr && walker->targetX == lastX && walker->targetY == lastY &&
               game.scene().testState().eventQueue->backlog.empty();
    };
    int frames = 0;
    while (!arrived() && frames < 2000 && game.frame())
    {
        ++frames;
    }
    ASSERT_TRUE(arrived()) << "after " << frames << " frames; " << game.sent << " frames sent";
    EXPECT_EQ(game.sent, kArrivals + 1 + kWalks);

    // Every frame handled at most its share, so the flood took many frames, and the walks came in order (the
    // walker heads for the last cell it was sent to, see `arrived`).
    EXPECT_LE(game.mostHandled, kEventsPerFrame);
    EXPECT_GE(frames, static_cast<int>((kArrivals + 1 + kWalks) / kEventsPerFrame));
    EXPECT_GT(game.framesWithBacklog, 10);
    // The world kept no more characters than its bound, and what waited stayed within the session's limit.
    EXPECT_EQ(game.mostCharacters, constants::kMaxWorldCharacters);
    EXPECT_LE(game.longestBacklog, constants::kSessionUntakenLimit / 64);
}

// What ends the game: the window's close, SIGTERM and SIGINT (which SDL turns into a quit), and the scene's own
// quit. Each ends the main loop in the frame it comes in, with events still waiting and the server still far from
// done, and the game's teardown does not wait for the flood either.
TEST(WorldFlood, aQuitEndsTheGameInTheFrameItComesInDuringAFlood)
{
    // 20000 messages of 255 arrivals: about 60 MB, far more than the connection (16 MiB), the session (one
    // batch the connection had) and the socket buffers hold together, so the server cannot be done when the
    // game quits.
    constexpr std::size_t kMessages = 20000;
    for (const QuitWay& c : quitWays())
    {
        SCOPED_TRACE(c.name);
        FloodedGame game(scratchFolder() / c.name);
        game.flood(
            [](std::size_t i) -> std::optional<Bytes> {
                return i < kMessages ? std::optional(monsters(static_cast<std::uint16_t>(i * 255), 255)) : std::nullopt;
            });
        ASSERT_TRUE(game.app().start());
        // The quit comes once the scene holds more events than a frame's share: they cannot all be handled in
        // the frame the quit comes in.
        int frames = 0;
        while (game.scene().testState().eventQueue->backlog.size() <= kEventsPerFrame && frames < 500)
        {
            ASSERT_TRUE(game.frame());
            ++frames;
        }
        ASSERT_GT(game.scene().testState().eventQueue->backlog.size(), kEventsPerFrame)
            << "after " << frames << " frames";
        c.quit(game.app());
        EXPECT_FALSE(game.frame()) << "the frame the quit came in was the last";
        EXPECT_FALSE(game.scene().testState().eventQueue->backlog.empty());
        EXPECT_LE(game.mostHandled, kEventsPerFrame);
        EXPECT_LE(game.mostCharacters, constants::kMaxWorldCharacters);
        EXPECT_FALSE(game.serverDone());
        game.close();
        // The client went away while the server was still sending: its socket refused the rest.
        EXPECT_LT(game.sent, kMessages);
    }
}

// The skill keys set in play reach the server whatever ends the game: the window's close, SIGTERM, SIGINT and the
// scene's own quit (a key set while the menu's quit counts down, after its save) let the scene send its last word,
// and the game waits for it to leave before the connection closes, so that the server reads it after the client
// has gone.
TEST(WorldFlood, theKeysSetInPlayReachTheServerWhenTheGameEnds)
{
    // Skills 1, 2 and 19 on keys 1 to 3, as the server keeps them; the player then puts skill 19 on key 5.
    const std::array<std::uint8_t, 15> stored{0xFF, 1,    2,    19, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0x05, 0,  1,    0xFF, 0x04};
    for (const QuitWay& c : quitWays())
    {
        SCOPED_TRACE(c.name);
        FloodedGame game(scratchFolder() / (std::string("keys ") + c.name));
        ASSERT_TRUE(game.app().start());
        ASSERT_TRUE(game.server.acceptClient());
        ASSERT_TRUE(game.server.sendFrame(testserver::optionBlockFrame(stored)));
        for (int frames = 0; frames < 500 && !game.scene().testState().skillList.optionsReceived; ++frames)
        {
            ASSERT_TRUE(game.frame());
        }
        ASSERT_TRUE(game.scene().testState().skillList.optionsReceived);
        SkillListUpdate learnt;
        learnt.skills = {{0, 1, 0}, {1, 2, 0}, {2, 19, 0}};
        game.scene().testState().skillList.apply(learnt);
        game.scene().testState().skillList.assignHotkey(2, 5);
        const std::array<std::uint8_t, 15> own = game.scene().optionBlockToSave();
        ASSERT_EQ(own[5], 19);

        c.quit(game.app());
        EXPECT_FALSE(game.frame());
        game.close();
        std::optional<std::vector<std::uint8_t>> saved;
        while (const std::optional<testserver::ReceivedFrame> received = game.server.receiveFrame())
        {
            if (received->frame.size() == 4 + own.size() && received->frame[2] == 0xF3 && received->frame[3] == 0x30)
            {
                saved = received->frame;
            }
        }
        ASSERT_TRUE(saved.has_value()) << "no save reached the server";
        EXPECT_TRUE(std::equal(own.begin(), own.end(), saved->begin() + 4));
    }
}

} // namespace
} // namespace zq::test
