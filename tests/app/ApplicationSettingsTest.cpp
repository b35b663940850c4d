// The application with its settings, window and tray: Config.ini rewritten at start and saved at exit in the
// game role only, settings and window following each other, the fonts text is written with, and F12 without a tray.
#include "app/Application.hpp"
#include "app/ProgramEntry.hpp"
#include "core/IniFile.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/UiCanvas.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/OwnFontConfig.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>

namespace
{

using zq::IniFile;
using zq::WindowMode;
using zq::platform::Role;

class ApplicationSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        mFolder = zq::test::scratchFolder();
        std::filesystem::create_directories(mFolder / "Data");
        // The game role needs its game data; the launcher would start without.
        zq::demodata::writeDemoGameData(mFolder / "Data");
    }

    // Runs the role with `config` as Config.ini; `steps[n]` runs at the end of frame n + 1, and the program
    // quits after the last one.
    void run(Role role, const std::string& config, std::vector<std::function<void(zq::Application&)>> steps)
    {
        zq::test::writeText(mFolder / "Config.ini", config);
        runFrames(role, std::move(steps));
    }

    // The same with whatever Config.ini the test left in the folder; `adjust` may set further seams, `quit` ends
    // the program after the last step (a quit event by default).
    void runFrames(Role role, std::vector<std::function<void(zq::Application&)>> steps,
                   const std::function<void(zq::ApplicationOptions&)>& adjust = {},
                   const std::function<void(zq::Application&)>& quit = {})
    {
        zq::ApplicationOptions options;
        options.basePath = mFolder.string() + "/";
        if (adjust)
        {
            adjust(options);
        }
        std::size_t frame = 0;
        options.frameEnd = [&](zq::Application& app)
        {
            if (frame < steps.size())
            {
                steps[frame](app);
            }
            if (++frame >= steps.size())
            {
                if (quit)
                {
                    quit(app);
                    return;
                }
                SDL_Event event{};
                event.type = SDL_QUIT;
                SDL_PushEvent(&event);
            }
        };
        EXPECT_EQ(zq::runApplication(role, options), 0);
        EXPECT_EQ(frame, steps.size());
    }

    IniFile config() const { return IniFile::parse(zq::test::readText(mFolder / "Config.ini")); }

    // One game whose exit save ends with `result` and errno `error`, quit by `quit`: the file stays as it was,
    // the log says `reason` (nothing when empty), and the player hears it when `shown`.
    void exitSaveCase(zq::platform::SaveResult result, int error, const std::string& reason, bool shown,
                      const std::function<void(zq::Application&)>& quit)
    {
        zq::test::writeText(mFolder / "Config.ini", "[User]\nAccount=player\n");
        // The start-up rewrite puts the file in normal form: that is what the failed save must leave.
        zq::loadSettings((mFolder / "Config.ini").string());
        const std::string before = zq::test::readText(mFolder / "Config.ini");
        std::vector<std::pair<std::string, std::string>> notices;
        zq::test::LogCapture log;
        runFrames(
            Role::Game, {[](zq::Application& app) { app.settings().account = "changed"; }},
            [&](zq::ApplicationOptions& options)
            {
                options.saveFile = [&](const std::string&, std::string_view)
                {
                    errno = error;
                    return result;
                };
                options.notice = [&](const std::string& title, const std::string& text)
                { notices.emplace_back(title, text); };
            },
            quit);
        EXPECT_EQ(zq::test::readText(mFolder / "Config.ini"), before);
        if (reason.empty())
        {
            EXPECT_TRUE(notices.empty());
            EXPECT_TRUE(log.linesWith({"settings could not be saved"}).empty());
            return;
        }
        const std::string said = "The settings could not be saved to " + (mFolder / "Config.ini").string() + ": " +
                                 reason + ". The changes made to them in this session are lost.";
        EXPECT_EQ(log.linesWith({said}).size(), 1u);
        ASSERT_EQ(notices.size(), shown ? 1u : 0u);
        if (shown)
        {
            EXPECT_EQ(notices[0].first, zq::platform::kProgramTitle);
            EXPECT_EQ(notices[0].second, said);
        }
    }

    static void pushKey(Uint32 type, SDL_Scancode code)
    {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }

    std::filesystem::path mFolder;
};

TEST_F(ApplicationSettingsTest, gameRoleFollowsTheWindowAndSavesItAtExitKeepingUnknownKeys)
{
    run(Role::Game, "[Window]\nWidth=800\nHeight=600\nlegacy=1\n[Graphics]\nMaxFPS=50\n[Extra]\nkeep=1\n",
        {
            [&](zq::Application& app)
            {
                // Start-up read the file and wrote it straight back in normal form.
                EXPECT_EQ(app.window().state(), (WindowMode{false, false, 800, 600}));
                EXPECT_EQ(app.settings().frameRate, 50);
                const IniFile startup = config();
                EXPECT_EQ(startup.find("Graphics", "FrameRate"), "50");
                EXPECT_FALSE(startup.find("Graphics", "MaxFPS"));
                EXPECT_EQ(startup.sections().size(), 9u);
                // The options window asks for another size: the next settings pass resizes the window.
                app.settings().window.width = 1024;
            },
            [&](zq::Application& app)
            {
                EXPECT_EQ(app.window().state(), (WindowMode{false, false, 1024, 600}));
                // The player resizes the window: the settings follow it.
                app.window().setSize(900, 700);
            },
            [&](zq::Application& app) {
                EXPECT_EQ(app.settings().window, (WindowMode{false, false, 900, 700}));
            },
        });
    const IniFile saved = config();
    EXPECT_EQ(saved.find("Window", "Width"), "900");
    EXPECT_EQ(saved.find("Window", "Height"), "700");
    EXPECT_EQ(saved.find("Window", "legacy"), "1");
    EXPECT_EQ(saved.find("Extra", "keep"), "1");
}

TEST_F(ApplicationSettingsTest, withoutAnyOfTheFontFamiliesTheGameWritesWithTheCarriedFonts)
{
    // A machine whose only font is of a family the game does not look for.
    const zq::test::OwnFontConfig fonts(mFolder / "fontconfig", {"Cinzel-SemiBold.ttf"});
    ASSERT_TRUE(fonts.loaded());
    ASSERT_FALSE(zq::loadFontFile("Verdana").has_value());
    struct Written
    {
        float width = 0.0f;
        float boldWidth = 0.0f;
        std::int32_t quads = 0;
    };
    const auto write = [](zq::UiCanvas& canvas)
    {
        canvas.beginFrame(640, 480);
        const std::int32_t before = canvas.batch.quadCount();
        canvas.drawText(10.0f, 10.0f, "Login", 0xFFFFFFFFu);
        return Written{canvas.textWidth("Login"), canvas.boldTextWidth("Login"), canvas.batch.quadCount() - before};
    };
    // What a canvas on the carried Raleway Medium and Raleway Bold writes.
    const auto carried = [&](bool boldSetting)
    {
        zq::UiCanvas canvas(zq::embeddedFont(1), 13.0f);
        canvas.setFont(zq::embeddedFont(1), 13.0f, boldSetting, false);
        canvas.setBoldFont(zq::embeddedFont(2));
        return write(canvas);
    };
    const auto expectWritten = [](const Written& seen, const Written& expected)
    {
        EXPECT_EQ(seen.quads, 5) << "one quad a letter";
        EXPECT_GT(seen.width, 0.0f);
        EXPECT_FLOAT_EQ(seen.width, expected.width);
        EXPECT_FLOAT_EQ(seen.boldWidth, expected.boldWidth);
    };
    run(Role::Game, "[Font]\nFontName=Verdana\nFontHeight=13\n",
        {
            [&](zq::Application& app)
            {
                expectWritten(write(app.uiCanvas()), carried(false));
                // The options window turns bold text on: the next settings pass builds the faces again.
                app.settings().fontBold = true;
            },
            [&](zq::Application& app) { expectWritten(write(app.uiCanvas()), carried(true)); },
        });
}

TEST_F(ApplicationSettingsTest, launcherRoleUsesItsOwnWindowAndNeverSaves)
{
    const std::string player = "[Window]\nFullscreen=1\nWidth=1920\nHeight=1080\n";
    std::string afterStart;
    run(Role::Launcher, player,
        {
            [&](zq::Application& app)
            {
                EXPECT_EQ(app.window().state(), (WindowMode{false, true, 1280, 720}));
                EXPECT_EQ(app.settings().window, (WindowMode{false, true, 1280, 720}));
                afterStart = zq::test::readText(mFolder / "Config.ini");
            },
        });
    EXPECT_EQ(zq::test::readText(mFolder / "Config.ini"), afterStart) << "nothing written at exit";
    const IniFile file = config();
    EXPECT_EQ(file.find("Window", "Fullscreen"), "1");
    EXPECT_EQ(file.find("Window", "Width"), "1920");
    EXPECT_EQ(file.find("Window", "Borderless"), "0");
}

TEST_F(ApplicationSettingsTest, f12WithoutATrayLeavesTheWindowVisible)
{
    // No session bus, so no tray, whatever desktop the test runs on.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto visible = [](zq::Application& app)
    { return (SDL_GetWindowFlags(app.window().handle()) & SDL_WINDOW_HIDDEN) == 0; };
    run(Role::Game, "",
        {
            [&](zq::Application&) { pushKey(SDL_KEYDOWN, SDL_SCANCODE_F12); },
            [&](zq::Application&) { pushKey(SDL_KEYUP, SDL_SCANCODE_F12); },
            [&](zq::Application& app)
            {
                // The release was handled by this frame's hotkeys.
                EXPECT_FALSE(app.tray().hidden());
                EXPECT_TRUE(visible(app));
                pushKey(SDL_KEYDOWN, SDL_SCANCODE_F12);
                pushKey(SDL_KEYUP, SDL_SCANCODE_F12);
            },
            [&](zq::Application& app)
            {
                EXPECT_FALSE(app.tray().hidden());
                EXPECT_TRUE(visible(app));
            },
        });
}

// A Config.ini that could not be read at start is never written in that run, even when it can be by the end:
// the defaults the run got must not replace what the player had.
TEST_F(ApplicationSettingsTest, aConfigUnreadableAtStartIsNotSavedAtExit)
{
    const auto path = mFolder / "Config.ini";
    std::filesystem::create_symlink("/dev/zero", path);
    const std::string players = "[User]\nAccount=player\n[Window]\nWidth=1920\n";
    runFrames(Role::Game,
              {
                  [&](zq::Application& app)
                  {
                      EXPECT_EQ(app.settings().window.width, 1280);
                      EXPECT_TRUE(std::filesystem::is_symlink(path));
                      // The disk recovers while the game runs.
                      std::filesystem::remove(path);
                      zq::test::writeText(path, players);
                  },
              });
    EXPECT_EQ(zq::test::readText(path), players);
}

// A full disk or a folder that refuses new files at exit: the player's file stays as it was, and both the log
// and the player hear that this session's changes are lost and why, in the system's words where it gave them.
// Only the log hears it when a signal ended the game: a box would wait for an answer nobody may give.
TEST_F(ApplicationSettingsTest, anExitSaveThatFailsIsLoggedAndShownAndLeavesTheOldFile)
{
    using zq::platform::SaveResult;
    struct Case
    {
        SaveResult result;
        int error;          // what the failed save left in errno
        const char* reason; // empty: saved, nothing said
    };
    const Case cases[] = {
        {SaveResult::Failed, ENOSPC, "no space left on device"},
        {SaveResult::Failed, 0, "writing the file failed"},
        {SaveResult::NoTemporary, EROFS, "the folder refuses new files (read-only file system)"},
        {SaveResult::NoTemporary, 0, "the folder refuses new files"},
        {SaveResult::Saved, 0, ""},
    };
    const auto closeWindow = [](zq::Application& app)
    {
        // As SDL reports its last window's close: the request, then a quit event.
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = SDL_GetWindowID(app.window().handle());
        SDL_PushEvent(&close);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reason);
        exitSaveCase(c.result, c.error, c.reason, true, closeWindow);
    }
    SCOPED_TRACE("SIGTERM");
    exitSaveCase(SaveResult::Failed, ENOSPC, "no space left on device", false,
                 [](zq::Application&) { std::raise(SIGTERM); });
}

// Removes a folder tree whose paths may be longer than the system takes, through descriptors.
void removeTree(int parent, const char* name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
    {
        DIR* dir = ::fdopendir(fd);
        while (const dirent* entry = ::readdir(dir))
        {
            const std::string child = entry->d_name;
            if (child == "." || child == "..")
            {
                continue;
            }
            if (entry->d_type == DT_DIR)
            {
                removeTree(::dirfd(dir), child.c_str());
            }
            else
            {
                ::unlinkat(::dirfd(dir), child.c_str(), 0);
            }
        }
        ::closedir(dir);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// A Data folder whose listing fails (here: a sub-folder whose path is too long for the system): the game
// stops with a clear message, the launcher (which repairs installations) starts without its data.
TEST_F(ApplicationSettingsTest, aDataFolderThatCannotBeListedStopsOnlyTheGame)
{
    const auto data = mFolder / "Data";
    int fd = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string name(200, 'd');
    removeTree(fd, name.c_str()); // left by a run that crashed: the scratch folder's clean-up cannot reach it
    for (int level = 0; level < 25; ++level)
    {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    ::close(fd);

    zq::ApplicationOptions options;
    options.basePath = mFolder.string() + "/";
    try
    {
        zq::Application game(Role::Game, options);
        ADD_FAILURE() << "the game started";
    }
    catch (const std::runtime_error& error)
    {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("The game's Data folder cannot be read:\n" + data.string() + "/ddd", 0), 0)
            << message.substr(0, 200);
        EXPECT_NE(message.find("(File name too long)"), std::string::npos);
    }
    runFrames(Role::Launcher, {[](zq::Application& app) { EXPECT_EQ(app.dataFolder().fileCount(), 0u); }});

    const int dataFd = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    removeTree(dataFd, name.c_str());
    ::close(dataFd);
}

} // namespace
