// Window titles: the application's default title with its optional frame-rate suffix, and the in-game title.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq
{

/// The title shown for a frame, written over `out` (whose capacity is kept, so that a frame's title costs no
/// allocation once it has grown). A non-empty scene title is used as it stands; otherwise dataTitle (the game
/// data's window title) when not empty, else the program title, followed by " - <fps rounded> FPS" when showFps.
void windowTitleFor(std::string& out, std::string_view sceneTitle, std::string_view dataTitle, bool showFps, float fps);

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
/// formatted piece is cut at 127 bytes. Written over `title`, whose capacity is kept.
void worldWindowTitle(std::string& title, const WindowTitleInfo& info);

} // namespace zq
