// SDL window over SDL2: modes, the event pump, the drag band's hit test.
#include "core/Window.hpp"

#include "core/Input.hpp"
#include "platform/SdlShim.hpp"

#include <SDL.h>

#include <stdexcept>
#include <utility>

namespace zq
{
namespace
{

// SDL hands back the pointer given in setDragArea, the window's own mDrag, so a later change to
// the fractions takes effect without registering again. Points outside the band answer normal and
// arrive as ordinary mouse input.
SDL_HitTestResult dragHitTest(SDL_Window* window, const SDL_Point* point, void* data)
{
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const auto* area = static_cast<const Window::DragArea*>(data);
    return Window::isInDragBand(point->x, point->y, w, h, *area) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

} // namespace

// The held-back event's storage is allocated once and reused; mHolding alone says whether it
// contains an event. The mode's size is remembered even when the window opens full screen, so
// there is a windowed size to return to.
Window::Window(const std::string& title, const WindowMode& mode, std::uint32_t extraFlags)
    : mWidth(mode.width), mHeight(mode.height), mHeldBack(std::make_unique<SDL_Event>())
{
    // SDL reads the OpenGL attributes while creating the window, so they must be requested before
    // SDL_CreateWindow.
    platform::requestOpenGlContext();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL | extraFlags;
    if (mode.fullscreen)
    {
        // The desktop variant keeps the display's resolution instead of switching its mode.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    if (mode.borderless)
    {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    mHandle = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, mode.width, mode.height,
                               flags);
    if (mHandle == nullptr)
    {
        // The destructor does not run when a constructor throws; there is no window to destroy at
        // this point.
        throw std::runtime_error("Cannot create the window: " + platform::sdlError());
    }
}

// Must stay in this file: deleting the held-back event needs the complete SDL_Event, which the
// header only declares.
Window::~Window()
{
    SDL_DestroyWindow(mHandle);
}

bool Window::pointerInside() const
{
    // A position inside the rectangle is not enough, as another window may cover this one there.
    if (SDL_GetMouseFocus() != mHandle)
    {
        return false;
    }
    int gx = 0;
    int gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(mHandle, &wx, &wy);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(mHandle, &w, &h);
    // Desktop position to window position. The test below is half-open: in a window 1280 wide, x =
    // 1279 is inside and 1280 is outside.
    const int x = gx - wx;
    const int y = gy - wy;
    return x >= 0 && y >= 0 && x < w && y < h;
}

// Motion outside the window is dropped in foldEvent, so the stored position can be stale when the
// pointer or the focus comes back. With the pointer elsewhere the old position stays.
void Window::refreshMousePosition(Input& input) const
{
    if (!pointerInside())
    {
        return;
    }
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    input.mouseX = static_cast<float>(x);
    input.mouseY = static_cast<float>(y);
}

bool Window::startsNextFrame(const Input& frame, const SDL_Event& event)
{
    // SDL numbers the left, middle and right buttons 1 to 3; the input counts them from 0 in the same order.
    static_assert(SDL_BUTTON_LEFT == 1 && SDL_BUTTON_MIDDLE == 2 && SDL_BUTTON_RIGHT == 3);
    switch (event.type)
    {
    case SDL_MOUSEBUTTONDOWN:
    {
        const int button = event.button.button - SDL_BUTTON_LEFT;
        // Extra mouse buttons outside the input's range never split a frame; the range test also
        // guards the array index.
        return button >= 0 && button < Input::kButtonCount && frame.buttonPressed[static_cast<std::size_t>(button)];
    }
    case SDL_MOUSEMOTION:
        for (std::size_t button = 0; button < Input::kButtonCount; ++button)
        {
            // A release counts as well: moving the pointer after it would shift the place where
            // the click ended.
            if (frame.buttonPressed[button] || frame.buttonReleased[button])
            {
                return true;
            }
        }
        return false;
    // A release is never held back, so press, release, press of one button in a single pump folds
    // the first two and holds the third.
    default:
        return false;
    }
}

bool Window::pumpEvents(Input& input)
{
    // Comes before the held-back event is folded, which would otherwise be cleared with the old
    // frame.
    input.beginFrame();
    bool quit = false;
    bool closed = false;
    // The flag is cleared first, so the loop below can hold back another event in the same
    // storage.
    if (std::exchange(mHolding, false))
    {
        foldEvent(*mHeldBack, input, quit, closed);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        // Tested before folding, because folding a press would mark the button as pressed and make
        // the event look like a repeat. Events after the held one stay in SDL's queue, in order.
        if (startsNextFrame(input, event))
        {
            *mHeldBack = event;
            mHolding = true;
            break;
        }
        foldEvent(event, input, quit, closed);
    }
    mQuitFromOutside = quit && !closed;
    return !quit && !closed;
}

// Only sets quit and closed, never clears them, so one such event among many still ends the pump
// with false.
void Window::foldEvent(const SDL_Event& event, Input& input, bool& quit, bool& closed)
{
    switch (event.type)
    {
    case SDL_QUIT:
        quit = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            // SDL follows the last window's close with a quit event of its own.
            closed = true;
            break;
        case SDL_WINDOWEVENT_RESIZED:
            // While full screen the size is the display's; the windowed size to return to stays.
            if (!isFullscreen())
            {
                mWidth = event.window.data1;
                mHeight = event.window.data2;
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            input.focusGained();
            refreshMousePosition(input);
            break;
        case SDL_WINDOWEVENT_ENTER:
            refreshMousePosition(input);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            input.focusLost();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEMOTION:
        // Motion reported while dragging outside the window would move the cursor off the window.
        if (pointerInside())
        {
            input.handleEvent(event);
        }
        break;
    default:
        input.handleEvent(event);
        break;
    }
}

bool Window::isFullscreen() const
{
    // SDL's desktop full screen flag includes this bit, so the test covers both kinds of full
    // screen.
    return (SDL_GetWindowFlags(mHandle) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::setFullscreen(bool fullscreen)
{
    // Read before the switch, which changes the flags.
    const bool was = isFullscreen();
    SDL_SetWindowFullscreen(mHandle, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (was && !fullscreen)
    {
        // X11 without a window manager leaves the window at the display's size: ask for the windowed size.
        SDL_SetWindowSize(mHandle, mWidth, mHeight);
    }
}

void Window::setBorderless(bool borderless)
{
    SDL_SetWindowBordered(mHandle, borderless ? SDL_FALSE : SDL_TRUE);
}

void Window::setSize(std::int32_t width, std::int32_t height)
{
    SDL_SetWindowSize(mHandle, width, height);
    // Remembered here without waiting for a resize event, so leaving full screen later asks for
    // this size.
    mWidth = width;
    mHeight = height;
}

WindowMode Window::state() const
{
    const Uint32 flags = SDL_GetWindowFlags(mHandle);
    WindowMode mode;
    mode.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    mode.borderless = (flags & SDL_WINDOW_BORDERLESS) != 0;
    mode.width = mWidth;
    mode.height = mHeight;
    return mode;
}

void Window::setTitle(const std::string& title)
{
    SDL_SetWindowTitle(mHandle, title.c_str());
}

std::string Window::title() const
{
    const char* text = SDL_GetWindowTitle(mHandle);
    return text != nullptr ? std::string(text) : std::string();
}

void Window::setTextInput(bool wanted)
{
    if ((SDL_IsTextInputActive() == SDL_TRUE) != wanted)
    {
        if (wanted)
        {
            SDL_StartTextInput();
        }
        else
        {
            SDL_StopTextInput();
        }
    }
}

void Window::minimize()
{
    SDL_MinimizeWindow(mHandle);
}

bool Window::showNotice(const std::string& title, const std::string& text) const
{
    const std::string shown = platform::wrapMessageBoxText(text);
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), shown.c_str(), mHandle) == 0;
}

PixelSize Window::sizeInPixels() const
{
    // Answered before asking SDL, so a size it may still report for a minimised window is not
    // used.
    if ((SDL_GetWindowFlags(mHandle) & SDL_WINDOW_MINIMIZED) != 0)
    {
        return {};
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(mHandle, &w, &h);
    // A negative value would turn into a huge unsigned size, hence the floor at 0.
    return {static_cast<std::uint32_t>(w > 0 ? w : 0), static_cast<std::uint32_t>(h > 0 ? h : 0)};
}

float Window::pixelDensity() const
{
    int w = 0;
    int h = 0;
    int pw = 0;
    int ph = 0;
    SDL_GetWindowSize(mHandle, &w, &h);
    SDL_GetWindowSizeInPixels(mHandle, &pw, &ph);
    if (w <= 0 || pw <= 0)
    {
        return 1.0f;
    }
    // The width alone gives the ratio: 2560 pixels over 1280 units is 2.
    return static_cast<float>(pw) / static_cast<float>(w);
}

float Window::displayRefreshRate() const
{
    const int display = SDL_GetWindowDisplayIndex(mHandle);
    SDL_DisplayMode mode{};
    // A negative display index means failure and must not reach the mode query.
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
    {
        return 0.0f;
    }
    return mode.refresh_rate > 0 ? static_cast<float>(mode.refresh_rate) : 0.0f;
}

void Window::setDragArea(float top, float right)
{
    // Set before the hit test is registered, which reads them through the pointer. That pointer
    // stays valid because a Window cannot be copied or moved.
    mDrag.top = top;
    mDrag.right = right;
    SDL_SetWindowResizable(mHandle, SDL_FALSE);
    SDL_SetWindowBordered(mHandle, SDL_FALSE);
    SDL_SetWindowHitTest(mHandle, &dragHitTest, &mDrag);
}

// With top 0.25 and right 0.125, a 1280 x 720 window drags where y < 180 and x < 1120.
bool Window::isInDragBand(int x, int y, int width, int height, DragArea area)
{
    return static_cast<float>(y) < static_cast<float>(height) * area.top &&
           static_cast<float>(x) < (1.0f - area.right) * static_cast<float>(width);
}

} // namespace zq
