// The application and its main loop under the offscreen driver: call order of a frame, scene switching, the
// step clock around a switch, the fatal-error path, and both roles running frames and drawing.
#include "app/Application.hpp"

#include "app/ProgramEntry.hpp"
#include "core/FrameInfo.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/GameDataWriters.hpp"
#include "tools/testserver/TestServer.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using zq::platform::Role;

constexpr std::uint64_t kSecond = 1'000'000'000;
constexpr double kStepNs = 1e9 / 75.0;

std::uint64_t steps(double count)
{
    return static_cast<std::uint64_t>(count * kStepNs);
}

// The shared record of a scripted run: the calls made, and the clock the application reads.
struct Script
{
    std::vector<std::string> log;
    std::uint64_t clock = 1000 * kSecond;
    std::vector<std::string> screenshotNames;
    std::vector<std::string> screenshotFailures; ///< the reasons
    std::filesystem::path shotFolder;            ///< where the pictures go
    std::vector<std::size_t> picturesWhenTold;   ///< pictures in shotFolder at each screenshotTaken
};

// A scene that logs every call under its name and follows a small plan.
class ScriptedScene : public zq::Scene
{
public:
    struct Plan
    {
        std::string name;
        int quitAtFrame = -1;      ///< quitRequested is true from this frame on (frames counted from 0)
        int switchAtFrame = -1;    ///< nextScene hands over the successor in this frame
        int hideFromFrame = -1;    ///< shouldRender is false from this frame on
        std::uint64_t buildNs = 0; ///< the constructor takes this long on the script's clock
        std::string title;         ///< windowTitle's answer
        std::function<std::unique_ptr<zq::Scene>()> successor;
    };

    ScriptedScene(Script& script, Plan plan) : mScript(script), mPlan(std::move(plan))
    {
        log("ctor");
        mScript.clock += mPlan.buildNs;
    }
    ~ScriptedScene() override { log("dtor"); }

    void simulate(float step) override
    {
        EXPECT_FLOAT_EQ(step, 1.0f / 75.0f);
        log("simulate");
    }
    void handleInput(const zq::Input& /*input*/, const zq::FrameInfo& frame) override
    {
        EXPECT_GE(frame.alpha, 0.0f);
        EXPECT_LT(frame.alpha, 1.0f);
        log("handleInput");
    }
    void prepare(const zq::FrameInfo& /*frame*/) override { log("prepare"); }
    void render(const zq::FrameInfo& /*frame*/) override { log("render"); }
    zq::ClearColor clearColor() const override
    {
        log("clearColor");
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    bool wantsTextInput() const override
    {
        log("wantsTextInput");
        return false;
    }
    bool shouldRender() const override
    {
        log("shouldRender");
        return mPlan.hideFromFrame < 0 || mFrame < mPlan.hideFromFrame;
    }
    std::string_view windowTitle(float /*fps*/) const override
    {
        log("windowTitle");
        return mPlan.title;
    }
    bool quitRequested() const override
    {
        ++mFrame;
        log("quitRequested");
        return mPlan.quitAtFrame >= 0 && mFrame >= mPlan.quitAtFrame;
    }
    std::optional<std::string> takeTrayNotice() override
    {
        log("takeTrayNotice");
        return std::nullopt;
    }
    std::unique_ptr<zq::Scene> nextScene() override
    {
        log("nextScene");
        if (mFrame == mPlan.switchAtFrame && mPlan.successor)
        {
            return mPlan.successor();
        }
        return nullptr;
    }
    void screenshotTaken(const std::string& name) override
    {
        log("screenshotTaken");
        mScript.screenshotNames.push_back(name);
        std::size_t pictures = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(mScript.shotFolder, ec))
        {
            pictures += entry.path().extension() == ".jpg" ? 1 : 0;
        }
        mScript.picturesWhenTold.push_back(pictures);
    }
    void screenshotFailed(const std::string& /*name*/, const std::string& reason) override
    {
        log("screenshotFailed");
        mScript.screenshotFailures.push_back(reason);
    }
    std::optional<std::pair<float, float>> dragArea() const override
    {
        log("dragArea");
        return std::nullopt;
    }
    bool takeMinimizeRequest() override
    {
        log("takeMinimizeRequest");
        return false;
    }

private:
    void log(const std::string& call) const { mScript.log.push_back(mPlan.name + "." + call); }

    Script& mScript;
    Plan mPlan;
    mutable int mFrame = -1; ///< counted by quitRequested, the first call of every frame
};

class ApplicationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        mScratch = zq::test::scratchFolder();
    }

    // A program folder of the test's own, holding the settings file and a Data folder: the demo data, or
    // an empty folder (the launcher starts without game data).
    std::string programFolder(const std::string& name, bool demoData = false) const
    {
        const std::filesystem::path folder = mScratch / name;
        std::filesystem::create_directories(folder / "Data");
        if (demoData)
        {
            zq::demodata::writeDemoGameData(folder / "Data");
        }
        return folder.string() + "/";
    }

    zq::ApplicationOptions scriptedOptions(ScriptedScene::Plan first)
    {
        zq::ApplicationOptions options;
        options.basePath = programFolder("program");
        options.clock = [this] { return mScript.clock; };
        options.firstScene = [this, first](zq::SceneServices&)
        { return std::make_unique<ScriptedScene>(mScript, first); };
        return options;
    }

    Script mScript;
    std::filesystem::path mScratch;
};

// The calls of one frame after the quit test, with `simulates` steps.
std::vector<std::string> frameCalls(const std::string& scene, int simulates, bool rendered)
{
    std::vector<std::string> calls = {scene + ".quitRequested"};
    for (int i = 0; i < simulates; ++i)
    {
        calls.push_back(scene + ".simulate");
    }
    for (const char* call : {"takeMinimizeRequest", "takeTrayNotice", "handleInput", "wantsTextInput", "shouldRender"})
    {
        calls.push_back(scene + "." + call);
    }
    if (rendered)
    {
        for (const char* call : {"prepare", "clearColor", "render"})
        {
            calls.push_back(scene + "." + call);
        }
    }
    calls.push_back(scene + ".nextScene");
    return calls;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

TEST_F(ApplicationTest, quitInTheFirstFrameRunsNoSimulationStep)
{
    ScriptedScene::Plan plan;
    plan.name = "A";
    plan.quitAtFrame = 0;
    {
        zq::Application app(Role::Launcher, scriptedOptions(plan));
        ASSERT_TRUE(app.start());
        // A whole second passes before the first frame: ten steps would run if the quit test came later.
        mScript.clock += kSecond;
        EXPECT_FALSE(app.frame());
    }
    const std::vector<std::string> expected = {"A.ctor", "A.dragArea", "A.windowTitle", "A.quitRequested", "A.dtor"};
    EXPECT_EQ(mScript.log, expected);
}

TEST_F(ApplicationTest, framesRunInOrderAndASwitchExcludesTheSuccessorsConstruction)
{
    ScriptedScene::Plan second;
    second.name = "B";
    second.quitAtFrame = 1;
    second.title = "Second scene";
    second.buildNs = 5 * kSecond; // far beyond the ten-step cap if it were simulated

    ScriptedScene::Plan first;
    first.name = "A";
    first.switchAtFrame = 1;
    first.hideFromFrame = 1; // the switch happens even in a frame that is not drawn
    first.successor = [this, second] { return std::make_unique<ScriptedScene>(mScript, second); };

    zq::ApplicationOptions options = scriptedOptions(first);
    int frame = 0;
    std::vector<std::string> titles;
    options.frameEnd = [&](zq::Application& app)
    {
        titles.push_back(app.window().title());
        // Frame 0 -> 1: two and a half steps. Frame 1 -> 2 (after the switch): 0.6 of a step, which with the
        // half step left over makes one step, and none if the leftover had been lost.
        mScript.clock += frame == 0 ? steps(2.5) : steps(0.6);
        ++frame;
    };
    {
        zq::Application app(Role::Launcher, options);
        EXPECT_EQ(app.run(), 0);
    }

    std::vector<std::string> expected = {"A.ctor", "A.dragArea", "A.windowTitle"};
    append(expected, frameCalls("A", 0, true));
    expected.push_back("A.windowTitle");
    append(expected, frameCalls("A", 2, false));
    // The successor is built while the old scene still exists and is current when the old one goes.
    append(expected, {"B.ctor", "A.dtor", "B.windowTitle"});
    append(expected, frameCalls("B", 1, true));
    append(expected, {"B.windowTitle", "B.quitRequested", "B.dtor"});
    EXPECT_EQ(mScript.log, expected);

    // The default title until the switch, the successor's own title from the switch frame on.
    EXPECT_EQ(titles, (std::vector<std::string>{"VO Vovivi", "Second scene", "Second scene"}));
}

TEST_F(ApplicationTest, bothRolesRunFramesDrawTheClearColourAndQuitOnTheQuitEvent)
{
    const std::string demoTitle = zq::demodata::demoClientInfo().windowTitle;
    ASSERT_FALSE(demoTitle.empty());
    const struct
    {
        Role role;
        bool demoData;
        std::array<std::uint8_t, 3> colour;
        std::string title;
        int tolerance;
    } cases[] = {
        // The launcher's scene names the window itself and needs no game data. Its window opens out of
        // darkness: the first frames show the curtain over the interface, all but black.
        {Role::Launcher, false, {0, 0, 0}, "VO Vovivi", 4},
        {Role::Launcher, true, {0, 0, 0}, "VO Vovivi", 4},
        // The logo scene leaves the title to the game data's client information. The second frame is the login
        // scene's, whose cursor, texts and backdrop leave only the right-hand corners to the clear colour.
        {Role::Game, true, {0, 0, 0}, demoTitle, 0},
    };
    for (const auto& c : cases)
    {
        const std::string name = std::string(c.role == Role::Launcher ? "launcher" : "game") +
                                 (c.demoData ? " with demo data" : " with an empty Data folder");
        SCOPED_TRACE(name);
        zq::ApplicationOptions options;
        options.basePath = programFolder(name, c.demoData);
        int frames = 0;
        std::optional<zq::Image> capture;
        std::string title;
        options.frameEnd = [&](zq::Application& app)
        {
            ++frames;
            if (frames == 1)
            {
                app.renderDevice().requestCapture();
            }
            else if (frames == 2)
            {
                capture = app.renderDevice().takeCapture();
                title = app.window().title();
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
        };
        EXPECT_EQ(zq::runApplication(c.role, options), 0);
        EXPECT_EQ(frames, 2);
        EXPECT_EQ(title, c.title);
        ASSERT_TRUE(capture.has_value());
        ASSERT_GT(capture->width, 0);
        ASSERT_GT(capture->height, 0);
        ASSERT_EQ(capture->pixels.size(), static_cast<std::size_t>(capture->width) * capture->height * 3);
        // Corners and centre, so a partial clear or a wrong row order would show.
        const std::pair<int, int> points[] = {{0, 0},
                                              {capture->width - 1, 0},
                                              {0, capture->height - 1},
                                              {capture->width - 1, capture->height - 1},
                                              {capture->width / 2, capture->height / 2}};
        for (const auto& [x, y] : points)
        {
            if (c.role == Role::Game && x != capture->width - 1)
            {
                continue;
            }
            const std::size_t at = (static_cast<std::size_t>(y) * capture->width + x) * 3;
            for (std::size_t i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(capture->pixels[at + i], c.colour[i], c.tolerance) << x << "," << y;
            }
        }
    }
}

TEST_F(ApplicationTest, theGameRoleRefusesToStartWithoutItsDataFolderOrItsGameData)
{
    const std::string noData = mScratch.string() + "/";
    const std::string emptyData = programFolder("empty Data");
    const struct
    {
        std::string base;
        std::string message;
    } cases[] = {
        {noData,
         "The game's Data folder was not found:\n" + noData + "Data\n\nPut the program next to the Data folder."},
        {emptyData, "Data/Local/ClientInfo.bmd is missing or damaged"},
    };
    for (const auto& c : cases)
    {
        zq::ApplicationOptions options;
        options.basePath = c.base;
        try
        {
            zq::Application app(Role::Game, options);
            ADD_FAILURE() << "started in " << c.base;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// A scene that loads, reading one Data file a hundred times as a map's load reads its many files, once SIGTERM
// has come: as it is built (the start's load), or in its first input step (a map's load in play).
class LoadingScene : public zq::Scene
{
public:
    struct Record
    {
        int reads = 0;
        int finishGame = 0;
        int renders = 0;
    };

    LoadingScene(const zq::DataFolder& data, Record& record, bool whenBuilt) : mData(data), mRecord(record)
    {
        if (whenBuilt)
        {
            signalAndLoad();
        }
    }
    void handleInput(const zq::Input& /*input*/, const zq::FrameInfo& /*frame*/) override
    {
        if (mRecord.reads == 0)
        {
            signalAndLoad();
        }
    }
    void prepare(const zq::FrameInfo& /*frame*/) override {}
    void render(const zq::FrameInfo& /*frame*/) override { ++mRecord.renders; }
    void finishGame() override { ++mRecord.finishGame; }
    std::unique_ptr<zq::Scene> nextScene() override { return nullptr; }

    static constexpr int kFiles = 100;

private:
    void signalAndLoad()
    {
        struct sigaction current
        {
        };
        sigaction(SIGTERM, nullptr, &current);
        // Without SDL's handler the signal would end the test program.
        ASSERT_NE(current.sa_handler, SIG_DFL);
        raise(SIGTERM);
        for (int i = 0; i < kFiles; ++i)
        {
            ASSERT_TRUE(mData.read("Local/Load.bin").has_value());
            ++mRecord.reads;
        }
    }

    const zq::DataFolder& mData;
    Record& mRecord;
};

// A signal that comes while the game loads ends the load at its next file, and the game as at any quit: at the start
// before any frame (nothing was played: nothing is said), in play after the scene's last word, the rest of the frame
// left undone.
TEST_F(ApplicationTest, aLoadGivesWayToASignalAtTheStartAndInPlay)
{
    for (const bool atStart : {true, false})
    {
        SCOPED_TRACE(atStart ? "at the start" : "in play");
        const std::string folder = programFolder(atStart ? "loading start" : "loading play", true);
        std::ofstream(folder + "Data/Local/Load.bin", std::ios::binary) << "bytes";
        LoadingScene::Record record;
        zq::ApplicationOptions options;
        options.basePath = folder;
        options.quitLookInterval = std::chrono::milliseconds(0);
        options.firstScene = [&](zq::SceneServices& services)
        { return std::make_unique<LoadingScene>(services.dataFolder, record, atStart); };
        EXPECT_EQ(zq::runApplication(Role::Game, options), 0);
        EXPECT_EQ(record.reads, 0) << "the load read on after the signal";
        EXPECT_EQ(record.finishGame, atStart ? 0 : 1);
        EXPECT_EQ(record.renders, 0);
    }
}

// A scene in the world of a game server that reads nothing: it sends until the connection takes no more, then quits
// and says its last word, which cannot go.
class LastWordScene : public zq::Scene
{
public:
    LastWordScene(zq::ServerSession& session, std::uint16_t port, std::chrono::steady_clock::time_point& quitAt)
        : mSession(session), mQuitAt(quitAt)
    {
        mSession.connectToGameServer({"127.0.0.1", port});
    }
    void handleInput(const zq::Input& /*input*/, const zq::FrameInfo& /*frame*/) override
    {
        if (mFull)
        {
            return;
        }
        // A megabyte a frame, until what was queued has not gone within a quarter of a second: the socket is
        // full, and the server's side too.
        for (int i = 0; i < 16; ++i)
        {
            mSession.sendPacket(frame(), false);
        }
        mFull = !mSession.flush(std::chrono::steady_clock::now() + std::chrono::milliseconds(250));
    }
    bool quitRequested() const override
    {
        if (mFull && mQuitAt == std::chrono::steady_clock::time_point{})
        {
            mQuitAt = std::chrono::steady_clock::now();
        }
        return mFull;
    }
    void finishGame() override { mSession.sendPacket(frame(), false); }
    void prepare(const zq::FrameInfo& /*frame*/) override {}
    void render(const zq::FrameInfo& /*frame*/) override {}
    std::unique_ptr<zq::Scene> nextScene() override { return nullptr; }

private:
    static std::vector<std::uint8_t> frame()
    {
        std::vector<std::uint8_t> bytes(65000, 0);
        bytes[0] = 0xC2;
        bytes[1] = static_cast<std::uint8_t>(bytes.size() >> 8);
        bytes[2] = static_cast<std::uint8_t>(bytes.size() & 0xFF);
        bytes[3] = 0xF3;
        return bytes;
    }

    zq::ServerSession& mSession;
    std::chrono::steady_clock::time_point& mQuitAt;
    bool mFull = false;
};

// The last word waits a second at most for a server that stopped reading: the game ends within its bound however
// full the connection is. Should the wait grow without end, the server hangs up after the bound, so that the test
// fails instead of waiting.
TEST_F(ApplicationTest, theLastWordHoldsTheEndUpASecondAtMostWhenTheServerReadsNothing)
{
    constexpr auto kBound = std::chrono::seconds(15);
    zq::testserver::TestServer server(zq::testserver::Role::GameServer);
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    std::thread deaf(
        [&]
        {
            if (!server.acceptClient())
            {
                return;
            }
            std::unique_lock lock(mutex);
            if (!ended.wait_for(lock, kBound + std::chrono::seconds(5), [&] { return over; }))
            {
                server.resetClient();
            }
        });
    std::chrono::steady_clock::time_point quitAt{};
    zq::ApplicationOptions options;
    options.basePath = programFolder("deaf server", true);
    options.firstScene = [&](zq::SceneServices& services)
    { return std::make_unique<LastWordScene>(services.session, server.port(), quitAt); };
    EXPECT_EQ(zq::runApplication(Role::Game, options), 0);
    const auto endedAt = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex);
        over = true;
    }
    ended.notify_all();
    deaf.join();
    ASSERT_NE(quitAt, std::chrono::steady_clock::time_point{}) << "the scene never filled the connection";
    EXPECT_LT(endedAt - quitAt, kBound);
}

void pushKey(SDL_Scancode key, bool down, Uint16 modifiers = KMOD_NONE)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = key;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

void pushQuit()
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// The pictures in a folder.
std::vector<std::filesystem::path> picturesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> pictures;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    {
        if (entry.path().extension() == ".jpg")
        {
            pictures.push_back(entry.path());
        }
    }
    return pictures;
}

TEST_F(ApplicationTest, printScreenHandsTheNextFrameToTheWorkersAndTellsTheSceneOnceItIsWritten)
{
    const struct
    {
        const char* name;
        bool blocked; ///< a file stands where the client information's screenshot folder should be
    } cases[] = {{"written", false}, {"folder blocked", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        mScript = Script();
        ScriptedScene::Plan plan;
        plan.name = "A";
        zq::ApplicationOptions options = scriptedOptions(plan);
        const std::string folder = programFolder(c.blocked ? "blocked" : "plain", true);
        zq::ClientInfo info = zq::demodata::demoClientInfo();
        info.screenshotFolder = "shots";
        {
            const std::vector<std::uint8_t> file = zq::testkit::clientInfoFile(info);
            std::ofstream(folder + "Data/Local/ClientInfo.bmd", std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        if (c.blocked)
        {
            std::ofstream(folder + "shots") << "not a folder";
        }
        mScript.shotFolder = folder + "shots";
        options.basePath = folder;
        int frame = 0;
        options.frameEnd = [&](zq::Application&)
        {
            ++frame;
            if (frame == 1)
            {
                pushKey(SDL_SCANCODE_PRINTSCREEN, true);
            }
            // The frames go on while a worker writes the picture; a bound keeps a lost report from hanging.
            else if (!mScript.screenshotNames.empty() || !mScript.screenshotFailures.empty() || frame == 100000)
            {
                pushQuit();
            }
        };
        {
            zq::Application app(Role::Launcher, options);
            EXPECT_EQ(app.run(), 0);
        }

        if (c.blocked)
        {
            EXPECT_TRUE(mScript.screenshotNames.empty()) << "no notice of a picture that is not there";
            ASSERT_EQ(mScript.screenshotFailures.size(), 1u);
            EXPECT_EQ(mScript.screenshotFailures[0], "the folder refuses new files (not a directory)");
            EXPECT_TRUE(picturesIn(folder).empty());
            continue;
        }
        EXPECT_TRUE(mScript.screenshotFailures.empty());
        ASSERT_EQ(mScript.screenshotNames.size(), 1u);

        // The scene heard of it between two frames' calls, with the file already complete on disk.
        ASSERT_EQ(mScript.picturesWhenTold, std::vector<std::size_t>{1});
        const auto told = std::find(mScript.log.begin(), mScript.log.end(), "A.screenshotTaken");
        ASSERT_NE(told, mScript.log.end());
        EXPECT_EQ(*(told - 1), "A.render");
        EXPECT_EQ(*(told + 1), "A.nextScene");

        const std::vector<std::filesystem::path> pictures = picturesIn(mScript.shotFolder);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0].filename().string().front(), '[');
        EXPECT_EQ(mScript.screenshotNames[0], pictures[0].filename().string()) << "the scene names the written file";
        const std::string bytes = zq::test::readText(pictures[0]);
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");
    }
}

TEST_F(ApplicationTest, settingsChangesAreAppliedOncePerFrameAndSavedOnlyByTheGame)
{
    // The game follows a changed size and saves it at exit; a language without a text table snaps back.
    {
        const std::string folder = programFolder("game", true);
        zq::ApplicationOptions options;
        options.basePath = folder;
        int frame = 0;
        std::string languageAfterChange;
        zq::WindowMode stateAfterChange;
        options.frameEnd = [&](zq::Application& app)
        {
            ++frame;
            if (frame == 1)
            {
                app.settings().window.width = 1024;
                app.settings().window.height = 600;
                app.settings().language = "Xyz";
            }
            else if (frame == 2)
            {
                languageAfterChange = app.settings().language;
                stateAfterChange = app.window().state();
                pushQuit();
            }
        };
        EXPECT_EQ(zq::runApplication(Role::Game, options), 0);
        EXPECT_EQ(languageAfterChange, "Eng");
        EXPECT_EQ(stateAfterChange.width, 1024);
        EXPECT_EQ(stateAfterChange.height, 600);
        const std::string saved = zq::test::readText(folder + "Config.ini");
        EXPECT_NE(saved.find("Width=1024\nHeight=600\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("Language=Eng\n"), std::string::npos) << saved;
    }
    // The launcher keeps its own window whatever the file asks, and never writes the player's values back.
    {
        const std::string folder = programFolder("launcher");
        zq::test::writeText(folder + "Config.ini", "[Window]\nFullscreen=1\nWidth=1920\nHeight=1080\n");
        zq::ApplicationOptions options;
        options.basePath = folder;
        zq::WindowMode state;
        options.frameEnd = [&](zq::Application& app)
        {
            state = app.window().state();
            app.settings().window.width = 800;
            pushQuit();
        };
        EXPECT_EQ(zq::runApplication(Role::Launcher, options), 0);
        EXPECT_FALSE(state.fullscreen);
        EXPECT_TRUE(state.borderless);
        EXPECT_EQ(state.width, 1280);
        EXPECT_EQ(state.height, 720);
        const std::string saved = zq::test::readText(folder + "Config.ini");
        // Normalised at start (a missing key is added), but with the player's values.
        EXPECT_EQ(saved.rfind("[Window]\nFullscreen=1\nWidth=1920\nHeight=1080\nBorderless=0\n", 0), 0u) << saved;
    }
}

// A scene that leaves everything to the defaults, the window title included.
class BlankScene : public zq::Scene
{
public:
    void prepare(const zq::FrameInfo& /*frame*/) override {}
    void render(const zq::FrameInfo& /*frame*/) override {}
    std::unique_ptr<zq::Scene> nextScene() override { return nullptr; }
};

// The rate the limiter takes when the presents do not pace the frames and no cap is set.
std::int32_t displayRate(zq::Application& app)
{
    const float refresh = app.window().displayRefreshRate();
    return refresh >= 1.0f ? static_cast<std::int32_t>(std::lround(refresh)) : 60;
}

std::uint64_t intervalOf(std::int32_t rate)
{
    return rate > 0 ? 1'000'000'000u / static_cast<std::uint64_t>(rate) : 0;
}

TEST_F(ApplicationTest, theFrameLimiterRunsWithVsyncOffAndACapOrWhereTheDriverRefusesVsync)
{
    constexpr int kDisplay = -1; // the display's refresh rate
    const struct
    {
        bool vsync;
        int frameRate;
        bool refused; ///< the driver refuses every swap interval but 0
        int limiterRate;
    } cases[] = {
        {false, 0, false, 0},                              // unlimited
        {false, 120, false, 120},                          // the limiter paces the frames
        {true, 120, false, 0},                             // vsync paces them; the cap becomes a present interval
        {true, 0, false, 0},       {true, 120, true, 120}, // refused: the limiter keeps the cap
        {true, 0, true, kDisplay}, {false, 90, true, 90},
        {true, 0, false, 0}, // accepted again: vsync paces the frames
    };
    zq::ApplicationOptions options;
    options.basePath = programFolder("program");
    options.firstScene = [](zq::SceneServices&) { return std::make_unique<BlankScene>(); };
    std::size_t frame = 0;
    options.frameEnd = [&](zq::Application& app)
    {
        // The settings changed at the end of frame n are applied in frame n + 1.
        if (frame > 0)
        {
            const auto& expected = cases[frame - 1];
            SCOPED_TRACE(testing::Message() << "vsync " << expected.vsync << ", frame rate " << expected.frameRate
                                            << ", refused " << expected.refused);
            EXPECT_EQ(app.renderDevice().vsync(), expected.vsync);
            EXPECT_EQ(app.renderDevice().vsyncRefused(), expected.vsync && expected.refused);
            const int rate = expected.limiterRate == kDisplay ? displayRate(app) : expected.limiterRate;
            EXPECT_EQ(app.limiter().interval(), intervalOf(rate));
            if (!expected.vsync)
            {
                EXPECT_EQ(app.renderDevice().syncInterval(), 1);
            }
        }
        if (frame < std::size(cases))
        {
            const bool refuse = cases[frame].refused;
            app.renderDevice().setSwapIntervalForTesting([refuse](std::int32_t interval)
                                                         { return !refuse || interval == 0; });
            app.settings().vsync = cases[frame].vsync;
            app.settings().frameRate = cases[frame].frameRate;
        }
        else
        {
            pushQuit();
        }
        ++frame;
    };
    EXPECT_EQ(zq::runApplication(Role::Launcher, options), 0);
    EXPECT_EQ(frame, std::size(cases) + 1);
}

TEST_F(ApplicationTest, vsyncedPresentsThatDoNotWaitAreCappedAfterOneSecondUntilVsyncIsSwitched)
{
    // The driver accepts the interval but its presents return at once: three times the display's rate on
    // the injected clock.
    zq::ApplicationOptions options;
    options.basePath = programFolder("program");
    options.clock = [this] { return mScript.clock; };
    options.firstScene = [](zq::SceneServices&) { return std::make_unique<BlankScene>(); };
    int frame = 0;
    int cappedAt = -1;
    std::uint64_t frameNs = 0;
    options.frameEnd = [&](zq::Application& app)
    {
        if (frame == 0)
        {
            app.renderDevice().setSwapIntervalForTesting([](std::int32_t) { return true; });
            frameNs = intervalOf(displayRate(app) * 3);
        }
        EXPECT_FALSE(app.renderDevice().vsyncRefused());
        if (cappedAt < 0 && app.limiter().interval() != 0)
        {
            cappedAt = frame;
            EXPECT_EQ(app.limiter().interval(), intervalOf(displayRate(app)));
            EXPECT_GT(app.fps(), 2.5f * static_cast<float>(displayRate(app)));
            app.settings().vsync = false; // switching vsync judges the presents anew
        }
        else if (cappedAt >= 0 && frame == cappedAt + 1)
        {
            EXPECT_EQ(app.limiter().interval(), 0u);
            app.settings().vsync = true;
        }
        else if (cappedAt >= 0 && frame == cappedAt + 2)
        {
            EXPECT_EQ(app.limiter().interval(), 0u);
            pushQuit();
        }
        mScript.clock += frameNs;
        ++frame;
        if (frame > 2000)
        {
            ADD_FAILURE() << "never capped";
            pushQuit();
        }
    };
    EXPECT_EQ(zq::runApplication(Role::Launcher, options), 0);
    // The first frame-rate second is complete after about three times the display's rate of frames.
    EXPECT_GT(cappedAt, 0);
}

// A blank scene that notes, frame by frame, whether it was handed an Enter press.
class EnterScene : public BlankScene
{
public:
    explicit EnterScene(std::vector<bool>& seen) : mSeen(seen) {}
    void handleInput(const zq::Input& input, const zq::FrameInfo& /*frame*/) override
    {
        mSeen.push_back(input.pressed[zq::keys::kReturn] || input.pressed[zq::keys::kKeypadEnter] ||
                        input.repeated[zq::keys::kReturn] || input.repeated[zq::keys::kKeypadEnter]);
    }

private:
    std::vector<bool>& mSeen;
};

TEST_F(ApplicationTest, altEnterSwitchesFullScreenAndTheSceneNeverSeesThatEnter)
{
    // At a low frame rate a quick Alt+Enter is pressed and let go inside one frame: Alt is no longer held when the
    // frame is handled, but the Enter came with it.
    enum class AltTiming
    {
        none,
        heldOverTheFrame,       ///< down before Enter, up in the next frame
        letGoInTheSameFrame,    ///< down before Enter, up before the frame is handled
        onlyTheEventsModifiers, ///< the Alt key event went elsewhere (pressed before the window had the focus)
    };
    const struct
    {
        const char* what;
        SDL_Scancode alt;
        SDL_Scancode enter;
        AltTiming timing;
    } cases[] = {
        {"left Alt and Return", SDL_SCANCODE_LALT, SDL_SCANCODE_RETURN, AltTiming::heldOverTheFrame},
        {"right Alt and keypad Enter", SDL_SCANCODE_RALT, SDL_SCANCODE_KP_ENTER, AltTiming::heldOverTheFrame},
        {"Alt, Return and both let go in one frame", SDL_SCANCODE_LALT, SDL_SCANCODE_RETURN,
         AltTiming::letGoInTheSameFrame},
        {"Return that carries Alt's modifier", SDL_SCANCODE_LALT, SDL_SCANCODE_RETURN,
         AltTiming::onlyTheEventsModifiers},
        {"Return alone", SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_RETURN, AltTiming::none},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const bool alt = c.timing != AltTiming::none;
        const bool altKeyEvents = c.timing == AltTiming::heldOverTheFrame || c.timing == AltTiming::letGoInTheSameFrame;
        const Uint16 modifiers = c.timing == AltTiming::onlyTheEventsModifiers ? KMOD_LALT : KMOD_NONE;
        std::vector<bool> seen;
        zq::ApplicationOptions options;
        options.basePath = programFolder("program");
        options.firstScene = [&seen](zq::SceneServices&) { return std::make_unique<EnterScene>(seen); };
        int frame = 0;
        bool fullscreen = false;
        options.frameEnd = [&](zq::Application& app)
        {
            if (frame == 0)
            {
                if (altKeyEvents)
                {
                    pushKey(c.alt, true);
                }
                pushKey(c.enter, true, modifiers);
                if (c.timing == AltTiming::letGoInTheSameFrame)
                {
                    pushKey(c.enter, false);
                    pushKey(c.alt, false);
                }
            }
            else if (frame == 1)
            {
                fullscreen = app.window().isFullscreen();
                if (c.timing != AltTiming::letGoInTheSameFrame)
                {
                    pushKey(c.enter, false);
                }
                if (c.timing == AltTiming::heldOverTheFrame)
                {
                    pushKey(c.alt, false);
                }
            }
            else
            {
                pushQuit();
            }
            ++frame;
        };
        EXPECT_EQ(zq::runApplication(Role::Launcher, options), 0);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[1], !alt) << "the Enter that switched the window is not the scene's";
        EXPECT_EQ(fullscreen, alt);
        EXPECT_FALSE(seen[2]);
    }
}

TEST_F(ApplicationTest, theDefaultTitleShowsTheFramesPerSecondMeasuredOverEachSecond)
{
    // Frames 1/60 s apart on the injected clock: the first second also counts the frame that closes it.
    zq::ApplicationOptions options;
    options.basePath = programFolder("program");
    options.clock = [this] { return mScript.clock; };
    options.firstScene = [](zq::SceneServices&) { return std::make_unique<BlankScene>(); };
    int frame = 0;
    std::map<int, std::string> titles;
    options.frameEnd = [&](zq::Application& app)
    {
        app.settings().showFps = true;
        titles[frame] = app.window().title();
        mScript.clock += 16'666'667; // a hair over 1/60 s, so that 60 intervals reach a whole second
        if (++frame == 125)
        {
            pushQuit();
        }
    };
    EXPECT_EQ(zq::runApplication(Role::Launcher, options), 0);
    EXPECT_EQ(titles[0], "VO Vovivi");           // ShowFPS was still off when frame 0 set the title
    EXPECT_EQ(titles[1], "VO Vovivi - 0 FPS");   // nothing measured yet
    EXPECT_EQ(titles[60], "VO Vovivi - 61 FPS"); // frames 0 to 60 inside the first second
    EXPECT_EQ(titles[120], "VO Vovivi - 60 FPS");
    EXPECT_EQ(titles[124], "VO Vovivi - 60 FPS");
}

// A scene that throws from the named operation and says on stderr when it is destroyed.
class ThrowingScene : public zq::Scene
{
public:
    explicit ThrowingScene(std::string where) : mWhere(std::move(where)) { throwIf("constructor"); }
    ~ThrowingScene() override { std::fprintf(stderr, "scene destroyed\n"); }

    void simulate(float /*step*/) override { throwIf("simulate"); }
    void prepare(const zq::FrameInfo& /*frame*/) override {}
    void render(const zq::FrameInfo& /*frame*/) override { throwIf("render"); }
    std::unique_ptr<zq::Scene> nextScene() override
    {
        if (mWhere == "successor")
        {
            return std::make_unique<ThrowingScene>("constructor");
        }
        return nullptr;
    }

private:
    void throwIf(const char* where) const
    {
        if (mWhere == where)
        {
            throw std::runtime_error(std::string("scene failed in ") + where);
        }
    }

    std::string mWhere;
};

TEST_F(ApplicationTest, anExceptionAnywhereEndsTheProgramWithExitCodeOneAndTheMessageOnStderr)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char* where;
        const char* stderrPattern;
    } cases[] = {
        {"constructor", "scene failed in constructor\n$"},
        // The application (with its scene) is gone before the message is shown.
        {"render", "scene destroyed\nscene failed in render\n$"},
        {"successor", "scene destroyed\nscene failed in constructor\n$"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        zq::ApplicationOptions options;
        options.basePath = programFolder(c.where);
        const std::string where = c.where;
        options.firstScene = [where](zq::SceneServices&) { return std::make_unique<ThrowingScene>(where); };
        EXPECT_EXIT(
            {
                // No display for the error box: it fails at once and the text goes to stderr only.
                unsetenv("DISPLAY");
                unsetenv("WAYLAND_DISPLAY");
                std::exit(zq::runApplication(Role::Launcher, options));
            },
            testing::ExitedWithCode(1), c.stderrPattern);
    }
}

} // namespace
