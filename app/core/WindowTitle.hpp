// Window titles: the application's default title with its optional frame-rate suffix, and the in-game title.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq
{

/// The title shown for a frame. A non-empty scene title is used as it stands; otherwise dataTitle (the game
/// data's window title) when not empty, else the program title, followed by " - <fps rounded> FPS" when showFps.
std::string windowTitleFor(std::string sceneTitle, std::string_view dataTitle, bool showFps, float fps);

/// What the world scene shows in its title.
struct WindowTitleInfo
{
    std::string name;
    std::int32_t resets = 0;
    std::int32_t grandResets = 0;
    bool showResets = false;
    bool showGrandResets = false;
    std::int32_t level = 0;
    std::uint32_t pingMs = 0;
    float fps = 0.0f;
};

/// name, " || Resets: N" and " || GrandResets: N" when shown, then " || Level: L || PING: P ms || FPS: F"; each
/// formatted piece is cut at 127 bytes.
std::string worldWindowTitle(const WindowTitleInfo& info);

} // namespace zq
