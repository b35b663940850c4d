// F12 in the running application with a desktop on a private session bus: the window hides to the tray, nothing
// is drawn while hidden, the scene's notice becomes a balloon, and a click on the icon brings the window back.
#include "app/Application.hpp"
#include "app/ProgramEntry.hpp"
#include "tests/support/FakeDesktop.hpp"
#include "tests/support/PrivateBus.hpp"
#include "tests/support/TestFolders.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace
{

using zq::test::FakeDesktop;
using zq::test::PrivateBus;

// Counts what it draws and hands out a tray notice when asked to.
class CountingScene : public zq::Scene
{
public:
    CountingScene(int& renders, std::optional<std::string>& notice) : mRenders(renders), mNotice(notice) {}
    void prepare(const zq::FrameInfo&) override {}
    void render(const zq::FrameInfo&) override { ++mRenders; }
    // std::exchange empties the shared optional as it returns it, so a notice set once is handed
    // out once and later calls give nullopt until the test sets another.
    std::optional<std::string> takeTrayNotice() override { return std::exchange(mNotice, std::nullopt); }
    std::string_view windowTitle(float) const override { return "Tray title"; }
    std::unique_ptr<zq::Scene> nextScene() override { return nullptr; }

private:
    // Both references point at locals of the test, which reads the count and sets the notice from
    // outside while the application owns the scene. Those locals must outlive the scene.
    int& mRenders;
    std::optional<std::string>& mNotice;
};

void pushKey(Uint32 type, SDL_Scancode code)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    // SDL_PushEvent only queues the event and leaves SDL's own keyboard state array as it was, so
    // the key fields have to be filled in here.
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

bool visible(zq::Application& app)
{
    // Asks SDL for the window's real state, as a check separate from what the tray reports about
    // itself.
    return (SDL_GetWindowFlags(app.window().handle()) & SDL_WINDOW_HIDDEN) == 0;
}

// runApplication holds this thread until the program quits, so the test acts from the frameEnd
// callback, one phase at a time, and keeps its progress in locals captured by reference.
TEST(ApplicationTrayTest, f12HidesTheWindowDrawsNothingWhileHiddenAndAClickOnTheIconBringsItBack)
{
    // The last argument 0 keeps a driver already chosen in the environment, while the bus address
    // below is set with 1 so that it replaces a real session's address.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    PrivateBus bus;
    if (bus.address().empty())
    {
        GTEST_SKIP() << "no private bus: " << bus.failure();
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    FakeDesktop desktop(bus.address());
    ASSERT_TRUE(desktop.started());

    const std::filesystem::path folder = zq::test::scratchFolder();
    std::filesystem::create_directories(folder / "Data");
    int renders = 0;
    std::optional<std::string> notice;
    zq::ApplicationOptions options;
    options.basePath = folder.string() + "/";
    options.firstScene = [&](zq::SceneServices&) { return std::make_unique<CountingScene>(renders, notice); };

    // The frames' script: each phase runs at the end of a frame and moves on when its condition holds.
    enum class Phase
    {
        PressF12,
        ReleaseF12,
        Hidden,
        Notice,
        Click,
        Restored,
        Done
    };
    Phase phase = Phase::PressF12;
    int frames = 0;
    int rendersWhenHidden = -1;
    // Declared outside the callback because the click starts in one frame and its result is
    // collected after the run. Waiting for it inside a frame would stop the loop whose poll
    // restores the window.
    std::future<std::string> click;
    const auto quit = []
    {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    };
    options.frameEnd = [&](zq::Application& app)
    {
        // Bounds a script whose condition never comes true: the 601st call reports the phase it is
        // stuck in and asks the program to quit.
        if (++frames > 600)
        {
            ADD_FAILURE() << "stuck in phase " << static_cast<int>(phase);
            quit();
            return;
        }
        switch (phase)
        {
        case Phase::PressF12:
            EXPECT_GT(renders, 0);
            pushKey(SDL_KEYDOWN, SDL_SCANCODE_F12);
            phase = Phase::ReleaseF12;
            break;
        case Phase::ReleaseF12:
            pushKey(SDL_KEYUP, SDL_SCANCODE_F12);
            phase = Phase::Hidden;
            break;
        case Phase::Hidden:
            // The release was handled by this frame's hotkeys.
            ASSERT_TRUE(app.tray().hidden());
            EXPECT_FALSE(visible(app));
            // Taken again on each frame spent in this phase, so the later comparison starts from
            // the last of them.
            rendersWhenHidden = renders;
            // The emptiness test must come first, as it guards items()[0]. The title is compared
            // only once the desktop has read the properties.
            if (!desktop.items().empty() && desktop.items()[0].propertiesRead)
            {
                EXPECT_EQ(desktop.items()[0].title, "Tray title");
                notice = "Fallen";
                phase = Phase::Notice;
            }
            break;
        case Phase::Notice:
            // The first notification belongs to hiding and the second to the scene's notice, so a
            // count of 1 means waiting another frame.
            if (desktop.notifications().size() == 2)
            {
                EXPECT_EQ(desktop.notifications()[0].body, "I'm Here");
                EXPECT_EQ(desktop.notifications()[1].summary, "Fallen");
                EXPECT_EQ(desktop.notifications()[1].body,
                          "Your character has fallen. Click here to return to the game.");
                click = desktop.activateItem();
                phase = Phase::Click;
            }
            break;
        case Phase::Click:
            if (app.tray().hidden())
            {
                EXPECT_EQ(renders, rendersWhenHidden) << "nothing is drawn while hidden";
                break;
            }
            // Restored by this frame's poll, so this frame was drawn again.
            EXPECT_TRUE(visible(app));
            EXPECT_GT(renders, rendersWhenHidden);
            phase = Phase::Restored;
            break;
        case Phase::Restored:
            phase = Phase::Done;
            quit();
            break;
        case Phase::Done:
            break;
        }
    };
    EXPECT_EQ(zq::runApplication(zq::platform::Role::Launcher, options), 0);
    // Exit code 0 alone would not show that the script reached its end.
    EXPECT_EQ(phase, Phase::Done);
    EXPECT_EQ(click.get(), "");
    // The desktop learns over the bus that the icon is gone, so this waits for the list to empty.
    EXPECT_TRUE(FakeDesktop::waitFor([&] { return desktop.items().empty(); }));
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
