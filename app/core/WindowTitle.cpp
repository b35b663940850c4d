// Window title formatting.
#include "app/core/WindowTitle.hpp"

#include "platform/ProgramNames.hpp"

#include <cstdio>

namespace zq
{

namespace
{

// snprintf into a fixed buffer: a longer result is cut at the buffer's end.
template <typename... Args> void appendFormatted(std::string& out, const char* format, Args... args)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, args...);
    out += buffer;
}

} // namespace

std::string windowTitleFor(std::string sceneTitle, std::string_view dataTitle, bool showFps, float fps)
{
    if (!sceneTitle.empty())
    {
        return sceneTitle;
    }
    std::string title(dataTitle.empty() ? platform::kProgramTitle : dataTitle);
    if (showFps)
    {
        // Clamped so that a nonsense rate cannot overflow the conversion.
        const float rounded = fps + 0.5f;
        const long whole = rounded >= 0.0f && rounded < 1e9f ? static_cast<long>(rounded) : 0;
        title += " - ";
        title += std::to_string(whole);
        title += " FPS";
    }
    return title;
}

std::string worldWindowTitle(const WindowTitleInfo& info)
{
    std::string title;
    appendFormatted(title, "%s", info.name.c_str());
    if (info.showResets)
    {
        appendFormatted(title, " || Resets: %d", info.resets);
    }
    if (info.showGrandResets)
    {
        appendFormatted(title, " || GrandResets: %d", info.grandResets);
    }
    appendFormatted(title, " || Level: %d || PING: %u ms || FPS: %.0f", info.level, info.pingMs,
                    static_cast<double>(info.fps));
    return title;
}

} // namespace zq
