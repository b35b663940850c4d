// Window title formatting.
#include "core/WindowTitle.hpp"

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

void windowTitleFor(std::string& out, std::string_view sceneTitle, std::string_view dataTitle, bool showFps, float fps)
{
    if (!sceneTitle.empty())
    {
        out.assign(sceneTitle);
        return;
    }
    out.assign(dataTitle.empty() ? platform::kProgramTitle : dataTitle);
    if (showFps)
    {
        // Clamped so that a nonsense rate cannot overflow the conversion.
        const float rounded = fps + 0.5f;
        const long whole = rounded >= 0.0f && rounded < 1e9f ? static_cast<long>(rounded) : 0;
        char number[24];
        std::snprintf(number, sizeof number, "%ld", whole);
        out += " - ";
        out += number;
        out += " FPS";
    }
}

void worldWindowTitle(std::string& title, const WindowTitleInfo& info)
{
    title.clear();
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
}

} // namespace zq
