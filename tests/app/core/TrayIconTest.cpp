// The tray icon on a system without a tray: hiding fails and the window stays visible.
#include "app/core/TrayIcon.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// Gives each test a real SDL window on the offscreen driver, unless the environment already names
// another driver.
class TrayIconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("tray", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 200, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when there may be no window.
        if (window)
        {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
    }
    // Asks SDL for the window's own flag, so the tests can compare it with what the tray reports
    // through hidden().
    bool visible() const { return (SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) == 0; }

    SDL_Window* window = nullptr;
};

TEST_F(TrayIconTest, hidingWithoutATrayLeavesTheWindowVisibleAndDropsNotices)
{
    zq::TrayIcon tray(window);
    ASSERT_TRUE(visible());
    EXPECT_FALSE(tray.hide("title"));
    // Since hiding fails each time, every toggle is a fresh attempt to hide and never a restore.
    for (int press = 0; press < 3; ++press) // F12 again and again changes nothing
    {
        tray.toggle("A title longer than sixty-three characters for the balloon and the tooltip");
        EXPECT_FALSE(tray.hidden());
        EXPECT_TRUE(visible());
        tray.balloon("notice", "Your character has fallen. Click here to return to the game.");
        tray.poll();
        EXPECT_FALSE(tray.hidden());
        EXPECT_TRUE(visible());
    }
}

} // namespace
