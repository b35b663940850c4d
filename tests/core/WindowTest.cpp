// The window under the offscreen driver: the event pump, remembered size, drag band; full screen under Xvfb.
#include "core/Window.hpp"

#include "core/Input.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// Passed to posix_spawn so that the test's child process keeps this one's environment. POSIX
// leaves the declaration to the program.
extern char** environ;

namespace
{

using zq::Input;
using zq::Window;
using zq::WindowMode;

// Starts and stops SDL around each test. The Window objects are locals of the test bodies, so they
// are destroyed before TearDown quits SDL.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }

    // SDL copies the event into its queue, so the local may go out of scope. The window fields
    // stay zero for types that do not use them, such as SDL_QUIT.
    static void push(Uint32 type, Uint8 windowEvent = 0, Sint32 a = 0, Sint32 b = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.window.event = windowEvent;
        e.window.data1 = a;
        e.window.data2 = b;
        SDL_PushEvent(&e);
    }
};

TEST_F(WindowTest, pumpFeedsInputAndReportsQuitAfterDrainingTheQueue)
{
    Window window("pump", WindowMode{});
    Input input;
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.scancode = SDL_SCANCODE_W;
    SDL_PushEvent(&down);
    EXPECT_TRUE(window.pumpEvents(input));
    EXPECT_TRUE(input.pressed[SDL_SCANCODE_W]);

    // Focus loss clears held keys through the pump; a quit still lets the rest of the queue through.
    push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
    // Queued before the text on purpose: a pump that stopped at the quit would leave "x" unread.
    push(SDL_QUIT);
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, "x", sizeof(typed.text.text));
    SDL_PushEvent(&typed);
    EXPECT_FALSE(window.pumpEvents(input));
    EXPECT_TRUE(window.quitFromOutside()) << "a quit without the window's close: a signal";
    EXPECT_FALSE(input.held[SDL_SCANCODE_W]);
    // Losing focus drops held keys without counting as a release, so nothing bound to letting go
    // of W fires.
    EXPECT_FALSE(input.released[SDL_SCANCODE_W]);
    EXPECT_FALSE(input.pressed[SDL_SCANCODE_W]) << "the pump begins a new frame";
    EXPECT_EQ(input.text, "x");
    EXPECT_TRUE(input.focusChanged);
    // The quit is reported by the pump that read it and is not remembered: the next one returns
    // true again.
    EXPECT_TRUE(window.pumpEvents(input));
    EXPECT_FALSE(input.focusChanged) << "the pump begins a new frame";
    push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(window.pumpEvents(input));
    EXPECT_TRUE(input.focusChanged);

    // The window's close, which SDL follows with a quit event for its last window.
    push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE);
    push(SDL_QUIT);
    EXPECT_FALSE(window.pumpEvents(input));
    // The close arrived in the same pump as the quit, so the quit is put down to the window and
    // the earlier answer of true does not stick.
    EXPECT_FALSE(window.quitFromOutside());
}

SDL_Event mouseEvent(Uint32 type, Uint8 button = 0)
{
    // Everything else is zero, so the events differ only in type and button.
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.clicks = 1;
    return e;
}

// A frame's input holds one click of each button at its place: what comes after it waits for the next frame.
TEST(WindowFrameRule, aSecondPressOfAButtonAndAMoveAfterAClickStartTheNextFrame)
{
    const SDL_Event motion = mouseEvent(SDL_MOUSEMOTION);
    const SDL_Event leftDown = mouseEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    const SDL_Event leftUp = mouseEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    const SDL_Event rightDown = mouseEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    const SDL_Event middleDown = mouseEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    const struct
    {
        // Label for the trace message; several rows share one because they start from the same
        // frame.
        const char* frame;
        // Events already taken into the frame, in order.
        std::vector<SDL_Event> folded;
        // Points at one of the constants above, which outlive the table.
        const SDL_Event* next;
        // True when the event must be left for the next frame. A release alone still lets a press
        // of the same button in, since the frame then holds one of each, but it already holds back
        // a move. Buttons are counted apart: a right press may follow a middle press, a second
        // middle press may not.
        bool waits;
    } cases[] = {
        {"nothing yet", {}, &motion, false},
        {"nothing yet", {}, &rightDown, false},
        {"moves only", {motion, motion}, &leftUp, false},
        {"the left release", {leftUp}, &leftDown, false},
        {"the left release", {leftUp}, &motion, true},
        {"a left click", {leftUp, leftDown}, &leftDown, true},
        {"a left click", {leftUp, leftDown}, &motion, true},
        {"a left click", {leftUp, leftDown}, &leftUp, false},
        {"a left click", {leftUp, leftDown}, &key, false},
        {"a left click and its release", {leftUp, leftDown, leftUp}, &leftDown, true},
        {"a left click and its release", {leftUp, leftDown, leftUp}, &motion, true},
        {"a middle press", {middleDown}, &middleDown, true},
        {"a middle press", {middleDown}, &rightDown, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frame << ", then event type " << c.next->type << " button "
                                        << int(c.next->button.button));
        Input input;
        input.handleEvent(leftDown); // an earlier frame's press, which this frame may release
        // Clears what belongs to one frame but leaves the button held, which makes the leading
        // leftUp in the rows a real release.
        input.beginFrame();
        for (const SDL_Event& e : c.folded)
        {
            input.handleEvent(e);
        }
        // Only asks the question: next is never fed to the input, so each row judges the frame
        // made by its folded events.
        EXPECT_EQ(Window::startsNextFrame(input, *c.next), c.waits);
    }
}

TEST_F(WindowTest, twoClicksQueuedForOneFrameArriveInTwoFramesAndNothingIsLost)
{
    Window window("clicks", WindowMode{});
    Input input;
    // Queues press, release, move, press, release. The move is where the first frame has to end.
    for (Uint32 type :
         {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
    {
        SDL_Event e = mouseEvent(type, SDL_BUTTON_LEFT);
        SDL_PushEvent(&e);
    }
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, "7", sizeof(typed.text.text));
    SDL_PushEvent(&typed);

    // A press and its release in one frame are one click.
    EXPECT_TRUE(window.pumpEvents(input));
    // SDL numbers the left button 1; the input's arrays start at 0.
    EXPECT_TRUE(input.buttonPressed[0]);
    EXPECT_TRUE(input.buttonReleased[0]);
    EXPECT_FALSE(input.buttonHeld[0]);
    EXPECT_EQ(input.text, "") << "what came after the click waits too, in its order";
    // The second click, after the move, is the next frame's.
    EXPECT_TRUE(window.pumpEvents(input));
    // The move opens this frame, and as no click stands before it, the second press and release
    // still fit in, followed by the text.
    EXPECT_TRUE(input.buttonPressed[0]);
    EXPECT_TRUE(input.buttonReleased[0]);
    EXPECT_EQ(input.text, "7");
    // The queue is empty by now, so this pump only shows that the press does not last into a third
    // frame.
    EXPECT_TRUE(window.pumpEvents(input));
    EXPECT_FALSE(input.buttonPressed[0]);
}

TEST_F(WindowTest, remembersTheWindowedSizeFromResizesAndSetSize)
{
    Window window("size", WindowMode{false, false, 800, 600});
    EXPECT_EQ(window.state(), (WindowMode{false, false, 800, 600}));
    Input input;
    // Only the event is pushed and the real window is not resized, so the new state must come from
    // the event's two numbers.
    push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESIZED, 1024, 700);
    window.pumpEvents(input);
    EXPECT_EQ(window.state(), (WindowMode{false, false, 1024, 700}));
    window.setSize(640, 480);
    // No pump in between: setSize() updates the remembered size itself and does not wait for a
    // resize event.
    EXPECT_EQ(window.state(), (WindowMode{false, false, 640, 480}));
    const zq::PixelSize pixels = window.sizeInPixels();
    // Pixels equal window units here because the density, checked below, is 1.
    EXPECT_EQ(pixels.width, 640u);
    EXPECT_EQ(pixels.height, 480u);
    EXPECT_FLOAT_EQ(window.pixelDensity(), 1.0f);
    EXPECT_GE(window.displayRefreshRate(), 0.0f);

    window.setTitle("A title");
    EXPECT_EQ(window.title(), "A title");
    window.setTextInput(false);
    EXPECT_FALSE(SDL_IsTextInputActive());
    window.setTextInput(true);
    EXPECT_TRUE(SDL_IsTextInputActive());
}

TEST(WindowDragBandTest, launcherBandIsTheTop45UnitsWithoutTheRightmost96)
{
    // The first fraction is of the height, the second of the width. At 1280x720 they give 0.0625 *
    // 720 = 45 rows and 0.075 * 1280 = 96 columns kept out at the right, so x may go up to 1183
    // and y up to 44.
    const Window::DragArea launcher{0.0625f, 0.075f};
    struct Case
    {
        int x, y;
        bool drag;
    };
    const Case cases[] = {
        {0, 0, true},      {1183, 0, true}, {0, 44, true},     {1183, 44, true},  {640, 20, true}, {1184, 0, false},
        {1279, 10, false}, {0, 45, false},  {600, 400, false}, {1200, 44, false}, {-1, 45, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Window::isInDragBand(c.x, c.y, 1280, 720, launcher), c.drag) << c.x << "," << c.y;
    }
    // The band scales with the window, and no area set means no band.
    EXPECT_TRUE(Window::isInDragBand(1849, 89, 2000, 1440, launcher));
    // At 2000x1440 the band is 90 rows high and stops at x = 1850, so (1849, 89) is its last
    // corner inside and row 90 is the first one out.
    EXPECT_FALSE(Window::isInDragBand(1849, 90, 2000, 1440, launcher));
    EXPECT_FALSE(Window::isInDragBand(0, 0, 1280, 720, Window::DragArea{}));
}

// Pumps until `done` holds or about five seconds passed; the X server answers asynchronously.
template <typename F> bool pumpUntil(Window& window, Input& input, F done)
{
    for (int i = 0; i < 500; ++i)
    {
        // Pumps before asking, so done() sees the effect of events that were already waiting, and
        // at least one pump runs in any case.
        window.pumpEvents(input);
        if (done())
        {
            return true;
        }
        // 500 rounds of 10 ms give the limit; a condition that holds returns without using up the
        // rest.
        SDL_Delay(10);
    }
    return false;
}

// Real window-manager behaviour needs an X server: the test runs itself again under xvfb-run.
TEST(WindowX11Test, fullScreenAndBackToTheRememberedWindowedSize)
{
    // The variable marks the inner run. Without it the child would start another child of its own,
    // and so on.
    if (std::getenv("ZQ_UNDER_XVFB") == nullptr)
    {
        if (::access("/usr/bin/xvfb-run", X_OK) != 0)
        {
            GTEST_SKIP() << "xvfb-run is missing: install xvfb to run the X11 window test";
        }
        const std::string self = "/proc/self/exe";
        char exe[4096] = {};
        // The link is resolved here because in the child /proc/self/exe would name the child's own
        // program. readlink adds no terminator, so one byte of the zeroed buffer is kept back for
        // it.
        const ssize_t n = ::readlink(self.c_str(), exe, sizeof(exe) - 1);
        ASSERT_GT(n, 0);
        // Has to match this test's suite and name. A filter that matches nothing runs no test, and
        // the child would then report success.
        std::string filter = "--gtest_filter=WindowX11Test.fullScreenAndBackToTheRememberedWindowedSize";
        std::string screen = "-screen 0 1920x1080x24";
        // Here env sets the marker and also replaces SDL_VIDEODRIVER, which the fixture of the
        // other tests may have set to offscreen in this process. The -a option picks a free
        // display number, so parallel runs do not collide.
        std::vector<std::string> args{"/usr/bin/xvfb-run",   "-a", "-s",  screen, "/usr/bin/env", "ZQ_UNDER_XVFB=1",
                                      "SDL_VIDEODRIVER=x11", exe,  filter};
        // Holds pointers into the strings of args, so args must not change or go away before the
        // spawn.
        std::vector<char*> argv;
        for (auto& a : args)
        {
            argv.push_back(a.data());
        }
        // posix_spawn finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        pid_t child = 0;
        // Returns an error number directly and does not set errno; 0 means the child was started.
        ASSERT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status, so this is checked before the status is
        // read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the test failed under Xvfb (its output is above)";
        // The outer process ends here; everything below runs only in the child, under the X
        // server.
        return;
    }

    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        // The inner block destroys the window before SDL_Quit() at the end.
        Window window("x11", WindowMode{false, false, 800, 600});
        Input input;
        // The X server sets the size in its own time. Waiting for 800x600 gives the full screen
        // step a known start.
        ASSERT_TRUE(pumpUntil(window, input,
                              [&]
                              {
                                  int w = 0;
                                  int h = 0;
                                  SDL_GetWindowSize(window.handle(), &w, &h);
                                  return w == 800 && h == 600;
                              }));
        window.setFullscreen(true);
        // The size is that of the virtual screen passed to xvfb-run above; change both together.
        EXPECT_TRUE(pumpUntil(window, input,
                              [&]
                              {
                                  int w = 0;
                                  int h = 0;
                                  SDL_GetWindowSize(window.handle(), &w, &h);
                                  return window.isFullscreen() && w == 1920 && h == 1080;
                              }))
            << "full screen covers the 1920x1080 screen";
        // The window really measures 1920x1080 now, yet state() keeps 800x600, which is the size
        // used on the way back.
        EXPECT_EQ(window.state(), (WindowMode{true, false, 800, 600})) << "the windowed size is remembered";

        window.setFullscreen(false);
        EXPECT_TRUE(pumpUntil(window, input,
                              [&]
                              {
                                  int w = 0;
                                  int h = 0;
                                  SDL_GetWindowSize(window.handle(), &w, &h);
                                  return !window.isFullscreen() && w == 800 && h == 600;
                              }))
            << "back to the windowed size";
        EXPECT_EQ(window.state(), (WindowMode{false, false, 800, 600}));

        // Motion counts only while the pointer is over the window.
        int wx = 0;
        int wy = 0;
        SDL_GetWindowPosition(window.handle(), &wx, &wy);
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.x = 7;
        move.motion.y = 9;
        move.motion.xrel = 1;
        // The middle of the 800x600 window, in screen coordinates. The warp is carried out by the
        // server, so the test waits until SDL reports the pointer over the window before it pushes
        // the motion.
        SDL_WarpMouseGlobal(wx + 400, wy + 300);
        ASSERT_TRUE(pumpUntil(window, input, [&] { return SDL_GetMouseFocus() == window.handle(); }));
        SDL_PushEvent(&move);
        window.pumpEvents(input);
        // The pushed place (7, 9) is not where the pointer was warped to, so a 7 here comes from
        // the pushed event.
        EXPECT_EQ(input.mouseX, 7.0f);
        EXPECT_EQ(input.motionX, 1.0f);
        // 200 units to the right of the window's edge.
        SDL_WarpMouseGlobal(wx + 1000, wy + 300);
        pumpUntil(window, input, [&] { return SDL_GetMouseFocus() == nullptr; });
        move.motion.x = 100;
        SDL_PushEvent(&move);
        window.pumpEvents(input);
        EXPECT_EQ(input.mouseX, 7.0f) << "motion outside the window is ignored";
        // The pushed event still carries xrel = 1, so a zero shows that the whole event was
        // ignored, not just its position.
        EXPECT_EQ(input.motionX, 0.0f);

        window.setBorderless(true);
        EXPECT_TRUE(window.state().borderless);
        window.setBorderless(false);
        EXPECT_FALSE(window.state().borderless);

        // The launcher's drag area: borderless and no longer resizable.
        window.setDragArea(0.0625f, 0.075f);
        // The border was switched back on just above, so it is setDragArea() alone that makes the
        // window borderless here.
        EXPECT_TRUE(window.state().borderless);
        EXPECT_EQ(SDL_GetWindowFlags(window.handle()) & SDL_WINDOW_RESIZABLE, 0u);
    }
    SDL_Quit();
}

} // namespace
