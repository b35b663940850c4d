// The window's mode: full screen and borderless flags and the windowed size.
#pragma once

#include <cstdint>

namespace zq
{

/// What the settings ask of the window and what the window reports back. width and height are the windowed
/// size in window coordinates (kept while full screen).
struct WindowMode
{
    bool fullscreen = false;
    bool borderless = false;
    std::int32_t width = 1280;
    std::int32_t height = 720;

    bool operator==(const WindowMode&) const = default;
};

} // namespace zq
