// Window titles: the default title with its frame-rate suffix, and the in-game title pieces.
#include "core/WindowTitle.hpp"

#include <gtest/gtest.h>

namespace
{

// A scene title is shown exactly as given, so its row expects no suffix although showFps is set.
// Without one the data title is used, then the built-in title, and either of these can take the
// suffix.
TEST(WindowTitleTest, defaultTitleTakesTheFrameRateSuffixOnlyWhenNoSceneTitleIsGiven)
{
    const struct
    {
        const char* sceneTitle;
        const char* dataTitle;
        bool showFps;
        float fps;
        // The rate is rounded to the nearest whole number: 59.6 gives 60, 59.4 gives 59, and the
        // tie 144.5 goes up to 145. A negative rate and one too large for an integer both read 0.
        const char* expected;
    } cases[] = {
        {"", "", false, 59.6f, "VO Vovivi"},
        {"", "", true, 59.6f, "VO Vovivi - 60 FPS"},
        {"", "", true, 59.4f, "VO Vovivi - 59 FPS"},
        {"", "", true, 0.0f, "VO Vovivi - 0 FPS"},
        {"", "My Realm", true, 144.5f, "My Realm - 145 FPS"},
        {"", "My Realm", false, 30.0f, "My Realm"},
        {"Scene says", "My Realm", true, 60.0f, "Scene says"},
        {"", "", true, -3.0f, "VO Vovivi - 0 FPS"},
        {"", "", true, 1e30f, "VO Vovivi - 0 FPS"},
    };
    // One buffer for all cases: each title replaces the one before.
    std::string title = "an older and rather longer title than any of these";
    for (const auto& c : cases)
    {
        zq::windowTitleFor(title, c.sceneTitle, c.dataTitle, c.showFps, c.fps);
        EXPECT_EQ(title, c.expected);
    }
}

// The world title written into a fresh string.
std::string worldTitle(const zq::WindowTitleInfo& info)
{
    // Starts non-empty, so a writer that appended instead of replacing would fail each comparison.
    std::string title = "left over from an earlier title";
    zq::worldWindowTitle(title, info);
    return title;
}

TEST(WindowTitleTest, worldTitleJoinsTheShownPieces)
{
    zq::WindowTitleInfo plain;
    plain.name = "Hero";
    plain.level = 1;
    plain.pingMs = 0;
    plain.fps = 59.5f;
    EXPECT_EQ(worldTitle(plain), "Hero || Level: 1 || PING: 0 ms || FPS: 60");

    zq::WindowTitleInfo full = plain;
    full.resets = 3;
    full.grandResets = 1;
    full.showResets = true;
    full.showGrandResets = true;
    full.level = 400;
    // The largest 32-bit unsigned value; printed as signed it would come out as -1.
    full.pingMs = 4294967295u;
    full.fps = 74.6f;
    EXPECT_EQ(worldTitle(full), "Hero || Resets: 3 || GrandResets: 1 || Level: 400 || PING: 4294967295 ms || FPS: 75");

    zq::WindowTitleInfo grandOnly = plain;
    grandOnly.grandResets = -2;
    grandOnly.showGrandResets = true;
    EXPECT_EQ(worldTitle(grandOnly), "Hero || GrandResets: -2 || Level: 1 || PING: 0 ms || FPS: 60");
}

TEST(WindowTitleTest, worldTitlePiecesAreCutAt127Bytes)
{
    zq::WindowTitleInfo info;
    info.name = std::string(300, 'n');
    info.fps = 1e30f; // "%.0f" of this is 31 digits, which fits
    const std::string title = worldTitle(info);
    EXPECT_EQ(title.substr(0, 128), std::string(127, 'n') + " ");
    // The cut falls on the name alone: its last three letters sit at 124 to 126, the space at 127,
    // and the separator follows whole.
    EXPECT_EQ(title.find("nnn ||"), 124u);
}

} // namespace
