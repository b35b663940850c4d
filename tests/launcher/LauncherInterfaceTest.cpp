// What the launcher interface shows: status lines for every code, progress, client figures, placeholders,
// formatting, text fitting, entrance factors and the news-link layout.
#include "launcher/LauncherInterface.hpp"

#include "graphics/FontFiles.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/UiCanvas.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using zq::UpdaterStatusCode;

// Checks the functions that turn updater and feed state into the launcher's texts, fractions,
// colours and rectangles, calling them directly with made-up input. Many cases start from the one
// status filled in here and change its code or a few fields, so the expected strings further down
// depend on these figures. Text fitting is tested first with simple byte-counting measures, where
// the cut can be worked out by hand, and then with a real canvas and the embedded font.
zq::UpdaterStatus statusOf(UpdaterStatusCode code)
{
    zq::UpdaterStatus status;
    status.code = code;
    // Half of the bytes but three quarters of the files are done, so a test can tell which pair a
    // result came from. With 1048576 bytes to the megabyte, these are 1.5 MB and 3.0 MB.
    status.bytesDone = 1572864;
    status.bytesTotal = 3145728;
    status.filesDone = 3;
    status.filesTotal = 4;
    status.currentFile = "Data/Map.att";
    status.error = "Cannot reach the update server.";
    return status;
}

TEST(LauncherInterfaceTest, statusLineForEveryCode)
{
    struct Case
    {
        UpdaterStatusCode code;
        const char* first;
        const char* second;
        bool red;
    };
    // Every case gets the same filled-in counts, so an empty second text shows that the code
    // itself decides whether figures appear. CheckingFiles, for one, has counts to show but leaves
    // them out of this line.
    const Case cases[] = {
        {UpdaterStatusCode::Connecting, "Connecting to the update server", "", false},
        {UpdaterStatusCode::UpdatingLauncher, "Updating the launcher", "1.5 MB of 3.0 MB", false},
        {UpdaterStatusCode::RestartingLauncher, "Starting the new launcher", "", false},
        {UpdaterStatusCode::CheckingFiles, "Checking files", "", false},
        {UpdaterStatusCode::WaitingForGame, "The game is running - close it to update", "", false},
        {UpdaterStatusCode::Downloading, "Downloading Data/Map.att", "1.5 MB of 3.0 MB - 0.5 MB/s", false},
        {UpdaterStatusCode::Finishing, "Finishing", "", false},
        {UpdaterStatusCode::UpToDate, "Up to date - ready to play", "", false},
        {UpdaterStatusCode::Offline, "Offline - the files are up to date", "", false},
        {UpdaterStatusCode::Failed, "Cannot reach the update server.", "", true},
    };
    for (const Case& c : cases)
    {
        // The rate of 524288 bytes a second is 0.5 MB/s; it shows up only for Downloading, not for
        // UpdatingLauncher. With retrying false, Failed has no countdown either.
        const zq::StatusLines lines = zq::statusLines(statusOf(c.code), "", false, 0.0f, 524288.0);
        EXPECT_EQ(lines.first, c.first) << static_cast<int>(c.code);
        EXPECT_EQ(lines.second, c.second) << static_cast<int>(c.code);
        EXPECT_EQ(lines.red, c.red) << static_cast<int>(c.code);
    }
}

TEST(LauncherInterfaceTest, noticeReplacesTheFirstLineInRedAndTheCountdownRoundsUp)
{
    // The notice has to win whatever the updater is doing, so ten code values are tried and not
    // just the failed one.
    for (int code = 0; code <= 9; ++code)
    {
        const auto lines = zq::statusLines(statusOf(static_cast<UpdaterStatusCode>(code)),
                                           "The game was not found next to the launcher.", false, 0.0f, 0.0);
        EXPECT_EQ(lines.first, "The game was not found next to the launcher.") << code;
        EXPECT_TRUE(lines.red) << code;
    }
    // Rounding up means 0.2 s still reads as 1 s, and 0 s appears only when the time has run out.
    // A time already past is held at 0 and never shown as negative.
    const std::pair<float, const char*> countdowns[] = {
        {10.0f, "retrying in 10 s"}, {9.01f, "retrying in 10 s"}, {0.2f, "retrying in 1 s"},
        {0.0f, "retrying in 0 s"},   {-0.5f, "retrying in 0 s"},
    };
    for (const auto& [seconds, text] : countdowns)
    {
        EXPECT_EQ(zq::statusLines(statusOf(UpdaterStatusCode::Failed), "", true, seconds, 0.0).second, text) << seconds;
    }
    // The missing-key failure has no updater and so no countdown.
    EXPECT_EQ(zq::statusLines(statusOf(UpdaterStatusCode::Failed), "", false, 5.0f, 0.0).second, "");
}

TEST(LauncherInterfaceTest, progressFractionAndPlayReadiness)
{
    // CheckingFiles is measured in files, 3 / 4 = 0.75, while Downloading and UpdatingLauncher are
    // measured in bytes, 1572864 / 3145728 = 0.5. The other codes give a fixed 0 or 1 whatever the
    // counts say.
    const std::pair<UpdaterStatusCode, float> cases[] = {
        {UpdaterStatusCode::Connecting, 0.0f},
        {UpdaterStatusCode::UpdatingLauncher, 0.5f},
        {UpdaterStatusCode::RestartingLauncher, 0.0f},
        {UpdaterStatusCode::CheckingFiles, 0.75f},
        {UpdaterStatusCode::WaitingForGame, 0.0f},
        {UpdaterStatusCode::Downloading, 0.5f},
        {UpdaterStatusCode::Finishing, 1.0f},
        {UpdaterStatusCode::UpToDate, 1.0f},
        {UpdaterStatusCode::Offline, 1.0f},
        {UpdaterStatusCode::Failed, 0.0f},
    };
    for (const auto& [code, fraction] : cases)
    {
        EXPECT_FLOAT_EQ(zq::progressFraction(statusOf(code)), fraction) << static_cast<int>(code);
        EXPECT_EQ(zq::playReady(code), code == UpdaterStatusCode::UpToDate || code == UpdaterStatusCode::Offline);
    }
    // A status whose counts were never filled in must give an empty bar. A NaN, as from dividing
    // zero by zero, would fail the comparison.
    zq::UpdaterStatus empty;
    for (UpdaterStatusCode code :
         {UpdaterStatusCode::CheckingFiles, UpdaterStatusCode::Downloading, UpdaterStatusCode::UpdatingLauncher})
    {
        empty.code = code;
        EXPECT_FLOAT_EQ(zq::progressFraction(empty), 0.0f) << static_cast<int>(code);
    }
}

TEST(LauncherInterfaceTest, clientRowsFollowTheCodeAndTheCheckedCount)
{
    struct Case
    {
        UpdaterStatusCode code;
        std::uint64_t checked;
        const char* files;
        const char* download;
    };
    // The 3 of 4 files move between rows: while checking they stand in the Files row, and while
    // downloading they go to the Download row, as Files then shows the separately passed checked
    // count.
    const Case cases[] = {
        {UpdaterStatusCode::Connecting, 0, "-", "-"},
        {UpdaterStatusCode::CheckingFiles, 0, "3 / 4", "-"},
        {UpdaterStatusCode::Downloading, 1234, "1,234 checked", "3 / 4 files"},
        {UpdaterStatusCode::UpToDate, 4, "4 checked", "up to date"},
        {UpdaterStatusCode::Offline, 4, "4 checked", "offline"},
        {UpdaterStatusCode::Failed, 0, "-", "-"},
    };
    for (const Case& c : cases)
    {
        zq::UpdaterStatus status = statusOf(c.code);
        const auto rows = zq::clientRows(status, c.checked);
        EXPECT_EQ(rows[0].label, "Version");
        // statusOf sets no release version, so the row falls back to a dash for every code.
        EXPECT_EQ(rows[0].value, "-");
        EXPECT_EQ(rows[1].label, "Files");
        EXPECT_EQ(rows[1].value, c.files) << static_cast<int>(c.code);
        EXPECT_EQ(rows[2].label, "Download");
        EXPECT_EQ(rows[2].value, c.download) << static_cast<int>(c.code);
    }
    zq::UpdaterStatus versioned;
    versioned.releaseVersion = "1.2.3";
    EXPECT_EQ(zq::clientRows(versioned, 0)[0].value, "1.2.3");
}

TEST(LauncherInterfaceTest, placeholdersOfNewsAndServers)
{
    // News that has loaded once outranks a later failure: Offline appears only when nothing has
    // been loaded, and an empty list then reads as no news yet.
    EXPECT_EQ(zq::newsPlaceholder(false, false), "Loading...");
    EXPECT_EQ(zq::newsPlaceholder(false, true), "Offline");
    EXPECT_EQ(zq::newsPlaceholder(true, false), "No news yet");
    EXPECT_EQ(zq::newsPlaceholder(true, true), "No news yet");
    EXPECT_EQ(zq::serverPlaceholder(std::nullopt, false), "Loading...");
    EXPECT_EQ(zq::serverPlaceholder(std::nullopt, true), "Offline");
    EXPECT_EQ(zq::serverPlaceholder(zq::ServerStatus{}, true), "No server yet");
    // With a server to list, no placeholder is needed and the text is empty, even though the last
    // fetch failed.
    EXPECT_EQ(zq::serverPlaceholder(zq::ServerStatus{1, 2, {{"A", true, 1}}}, true), "");
    EXPECT_EQ(zq::kMaxServerRows, 3u);
}

TEST(LauncherInterfaceTest, numbersAndDatesAreFormatted)
{
    EXPECT_EQ(zq::formatMegabytes(1.5f), "1.5 MB");
    EXPECT_EQ(zq::formatMegabytes(0.0f), "0.0 MB");
    EXPECT_EQ(zq::formatMegabytes(1234.56f), "1234.6 MB");
    // A slow download that still moves shows a figure, not 0.0 MB/s.
    const std::pair<double, const char*> speeds[] = {
        {524288.0, "0.5 MB/s"}, {104858.0, "0.1 MB/s"}, {104857.0, "102.4 KB/s"}, {20480.0, "20.0 KB/s"},
        {103.0, "0.1 KB/s"},    {102.0, "102 B/s"},     {0.4, "0 B/s"},           {-5.0, "0 B/s"}};
    // A unit is used once the figure would round to at least 0.1 of it. A tenth of a megabyte is
    // 104857.6 bytes, so 104858 is shown in MB/s and 104857 as 104857 / 1024 = 102.4 KB/s. In the
    // same way 103 bytes reach 0.1 KB/s, while 102 stay in bytes. Negative rates show as 0.
    for (const auto& [rate, text] : speeds)
    {
        EXPECT_EQ(zq::formatSpeed(rate), text) << rate;
    }
    EXPECT_EQ(zq::statusLines(statusOf(UpdaterStatusCode::Downloading), "", false, 0.0f, 20480.0).second,
              "1.5 MB of 3.0 MB - 20.0 KB/s");
    // 999 and 1000 lie on either side of the first comma, 1000 also shows that zeros inside a
    // group are kept, and 100000 that a full leading group gets no comma before it.
    const std::pair<std::uint64_t, const char*> thousands[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {100000, "100,000"}};
    for (const auto& [value, text] : thousands)
    {
        EXPECT_EQ(zq::formatThousands(value), text);
    }
    const std::pair<const char*, const char*> dates[] = {
        {"2024-05-07", "7 May"},      {"2024-12-31", "31 Dec"},     {"2024-01-10", "10 Jan"},
        {"2024-13-01", "2024-13-01"}, {"2024-05-7", "2024-05-7"},   {"2024-00-10", "2024-00-10"},
        {"2024-05-32", "2024-05-32"}, {"2024/05/07", "2024/05/07"}, {"abcd-05-07", "abcd-05-07"},
        {"-202-05-07", "7 May"},      {"2024-5--07", "2024-5--07"}, {"", ""},
        {"yesterday", "yesterday"},
    };
    // A readable date loses its year and the day's leading zero. Text with a month outside 1 to
    // 12, a day of 32, a short day or other separators comes back unchanged, so the reader still
    // sees what the feed sent.
    for (const auto& [text, shown] : dates)
    {
        EXPECT_EQ(zq::formatNewsDate(text), shown) << text;
    }
}

TEST(LauncherInterfaceTest, fitTextCutsWholeCharactersAndAddsDots)
{
    // One unit per byte keeps the arithmetic visible.
    const auto bytes = [](std::string_view text) { return static_cast<float>(text.size()); };
    // A text exactly as wide as the room counts as fitting.
    EXPECT_EQ(zq::fitText(bytes, "short", 5.0f), "short");
    // The dots take 3 of the 8 units, which leaves 5 for the text.
    EXPECT_EQ(zq::fitText(bytes, "longer text", 8.0f), "longe...");
    // The dots are returned even when they are wider than the room, so a result can exceed a very
    // small width.
    EXPECT_EQ(zq::fitText(bytes, "abc", 2.0f), "...");
    EXPECT_EQ(zq::fitText(bytes, "", 0.0f), "");
    // "é" is two bytes: it goes whole, never leaving half a character.
    EXPECT_EQ(zq::fitText(bytes, "caf\xC3\xA9s!", 6.0f), "caf...");
    // Two three-byte characters need 6 units. After the dots only 2 of the 5 remain, less than one
    // character, so nothing but the dots is left.
    EXPECT_EQ(zq::fitText(bytes, "\xE2\x82\xAC\xE2\x82\xAC", 5.0f), "...");

    // Declared before the canvas, the context is also destroyed after it.
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    zq::UiCanvas canvas(zq::embeddedFont(1), 21.0f);
    canvas.beginFrame(1280, 720);
    const std::string title = "A rather long news title that cannot fit into the column";
    const std::string fitted = zq::fitText(canvas, title, 120.0f);
    EXPECT_LE(canvas.textWidth(fitted), 120.0f);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    // rfind from position 0 can match only at the start, so this checks that the text before the
    // dots is an unchanged beginning of the title.
    EXPECT_EQ(title.rfind(fitted.substr(0, fitted.size() - 3), 0), 0u);
}

TEST(LauncherInterfaceTest, theStatusLinesFirstTextEndsBeforeItsSecond)
{
    // Five units per byte: the bar's 462 units hold 92 bytes; beside the download's 27-byte figures and the gap of 8,
    // 63; beside the 15-byte countdown, 75. Each takes "..." where it is cut.
    const auto measure = [](std::string_view text) { return 5.0f * static_cast<float>(text.size()); };
    // 5 + 60 + 12 = 77 bytes, so with "Downloading " in front the line has 89 and is too long for
    // the 63 beside the figures.
    const std::string path = "Data/" + std::string(60, 'x') + "/Armor05.bmd";
    const auto accents = [](int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
        {
            text += "\xC3\xA9"; // two bytes each: 48 bytes of room take 20 and the 7 of the name
        }
        return text;
    };
    const std::string error =
        "The update server's release " + std::string(48, 'v') + " is older than the installed v5.";
    struct Case
    {
        const char* what;
        UpdaterStatusCode code;
        std::string file;
        std::string notice;
        bool retrying;
        std::string shown;
    };
    // A file path loses its front, because the file's name stands at its end: of 63 bytes,
    // "Downloading " takes 12 and the dots 3, which leaves 48. Errors and notices lose their end
    // instead, keeping 75 - 3 = 72 bytes beside the countdown, 92 - 3 = 89 alone and 63 - 3 = 60
    // beside the figures. The notice case shows that the cut follows the text shown, not the
    // Downloading code.
    const Case cases[] = {
        {"a short file", UpdaterStatusCode::Downloading, "Data/Map.att", "", false, "Downloading Data/Map.att"},
        {"a long file keeps its own name", UpdaterStatusCode::Downloading, path, "", false,
         "Downloading ..." + path.substr(path.size() - 48)},
        {"a path's letters go whole", UpdaterStatusCode::Downloading, "Data/" + accents(60) + "/xy.bmd", "", false,
         "Downloading ..." + accents(20) + "/xy.bmd"},
        {"a long error beside the countdown", UpdaterStatusCode::Failed, "", "", true, error.substr(0, 72) + "..."},
        {"a long error alone", UpdaterStatusCode::Failed, "", "", false, error.substr(0, 89) + "..."},
        {"a notice over a download loses its end", UpdaterStatusCode::Downloading, path, error, false,
         error.substr(0, 60) + "..."},
        {"a line that fits", UpdaterStatusCode::UpToDate, "", "", false, "Up to date - ready to play"},
    };
    for (const Case& c : cases)
    {
        zq::UpdaterStatus status = statusOf(c.code);
        status.currentFile = c.file;
        status.error = error;
        // The 4.5 seconds round up to "retrying in 5 s", the 15-byte countdown that the expected
        // lengths count on.
        const zq::StatusLines lines = zq::statusLines(status, c.notice, c.retrying, 4.5f, 524288.0);
        EXPECT_EQ(zq::fittedFirstLine(measure, lines), c.shown) << c.what;
    }

    // At one unit a byte: a line exactly as wide as the room the figures and the gap leave stays whole, one byte more
    // loses the path's front, and the cut line fills the room to its last unit.
    const auto perByte = [](std::string_view text) { return static_cast<float>(text.size()); };
    zq::UpdaterStatus exact = statusOf(UpdaterStatusCode::Downloading);
    // The figures do not contain the file name, so the room worked out here, 462 - 27 - 8 = 427,
    // still holds after currentFile changes in the loop.
    const std::size_t room = 462 - zq::statusLines(exact, "", false, 0.0f, 524288.0).second.size() - 8;
    for (const std::size_t length : {room, room + 1})
    {
        exact.currentFile = std::string(length - std::string("Downloading ").size(), 'f');
        const zq::StatusLines lines = zq::statusLines(exact, "", false, 0.0f, 524288.0);
        ASSERT_EQ(lines.first.size(), length);
        const std::string shown = zq::fittedFirstLine(perByte, lines);
        // The text may stay unchanged only at the exact length; one byte more must be cut, and
        // both results then fill the same room.
        EXPECT_EQ(shown == lines.first, length == room) << shown;
        EXPECT_EQ(shown.size(), room);
    }

    // In the launcher's own face, a long path ends at least the gap before the figures.
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    zq::UiCanvas canvas(zq::embeddedFont(1), 21.0f);
    canvas.beginFrame(1280, 720);
    zq::UpdaterStatus status = statusOf(UpdaterStatusCode::Downloading);
    status.currentFile = path;
    const zq::StatusLines lines = zq::statusLines(status, "", false, 0.0f, 524288.0);
    const auto width = [&canvas](std::string_view text) { return canvas.textWidth(text); };
    const std::string shown = zq::fittedFirstLine(width, lines);
    // The first text starts at 16 and the figures end at 478, the two ends of the 462-unit bar, so
    // this compares the first text's right end plus the gap with the figures' left end.
    EXPECT_LE(16.0f + width(shown) + 8.0f, 478.0f - width(lines.second)) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 12), "/Armor05.bmd");
}

TEST(LauncherInterfaceTest, entranceFactorsOverTime)
{
    // Window pixels per interface unit in height: a slide of 30 pixels is 30 / 1.5 = 20 units.
    const float sy = 1.5f;
    const zq::Entrance start = zq::entranceAt(0.0f, sy);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(start.a[i], 0.0f);
        EXPECT_FLOAT_EQ(start.s[i], 20.0f); // 30 window pixels
    }
    EXPECT_FLOAT_EQ(start.f, 0.0f);

    // The expected easing starts fast and settles slowly: halfway through the time, x = 0.5
    // already gives 1 - 0.125 = 0.875.
    const auto cubic = [](float x) { return 1.0f - (1.0f - x) * (1.0f - x) * (1.0f - x); };
    // The three parts start at 0.8, 0.9 and 1.0 s and take 0.6 s each, so at 1.1 s they are 0.3,
    // 0.2 and 0.1 s in. The factor f starts only now and is still 0.
    const zq::Entrance mid = zq::entranceAt(1.1f, sy);
    EXPECT_NEAR(mid.a[0], cubic(0.5f), 1e-5f);
    EXPECT_NEAR(mid.a[1], cubic(0.2f / 0.6f), 1e-5f);
    EXPECT_NEAR(mid.a[2], cubic(0.1f / 0.6f), 1e-5f);
    EXPECT_NEAR(mid.f, 0.0f, 1e-6f);
    EXPECT_NEAR(mid.s[0], (1.0f - mid.a[0]) * 20.0f, 1e-5f);

    const zq::Entrance early = zq::entranceAt(0.8f, sy);
    EXPECT_NEAR(early.a[0], 0.0f, 1e-6f);

    // The first part ends at 0.8 + 0.6 = 1.4 s, when f is halfway from 1.1 to 1.7 s. Each slide is
    // what its factor leaves of the 20 units.
    const zq::Entrance late = zq::entranceAt(1.4f, sy);
    EXPECT_NEAR(late.a[0], 1.0f, 1e-5f);
    EXPECT_NEAR(late.a[1], cubic(0.5f / 0.6f), 1e-5f);
    EXPECT_NEAR(late.a[2], cubic(0.4f / 0.6f), 1e-5f);
    EXPECT_NEAR(late.f, cubic(0.5f), 1e-5f);
    EXPECT_NEAR(late.sf, (1.0f - late.f) * 20.0f, 1e-4f);

    const zq::Entrance done = zq::entranceAt(1.7f, sy);
    EXPECT_FLOAT_EQ(done.f, 1.0f);
    EXPECT_FLOAT_EQ(done.sf, 0.0f);
}

TEST(LauncherInterfaceTest, newsLinksStopAboveTheFooter)
{
    // lh 14 and blh 17.5: a step of 39 units; the first link starts at 233.5.
    const auto links = zq::newsLinkRects(10, 14.0f, 17.5f);
    // The fourth link ends at 233.5 + 117 + 38 = 388.5. A fifth would end at 427.5, below the
    // limit of 404, so only four of the ten items get one.
    ASSERT_EQ(links.size(), 4u);
    EXPECT_FLOAT_EQ(links[0].x, 10.0f);
    EXPECT_FLOAT_EQ(links[0].w, 374.0f);
    EXPECT_FLOAT_EQ(links[0].y, 233.5f);
    EXPECT_FLOAT_EQ(links[0].h, 38.0f);
    EXPECT_FLOAT_EQ(links[3].y, 233.5f + 3 * 39.0f);
    EXPECT_LE(links.back().y + links.back().h, 404.0f);
    EXPECT_EQ(zq::newsLinkRects(2, 14.0f, 17.5f).size(), 2u);
    // With blh 33 the fourth link ends exactly at 404 and stays; half a unit lower it goes.
    EXPECT_EQ(zq::newsLinkRects(10, 14.0f, 33.0f).size(), 4u);
    // The first link moves down with blh: at 33 it starts at 249 and the fourth ends at 249 + 117
    // + 38 = 404, while at 33.5 that end is 404.5.
    EXPECT_EQ(zq::newsLinkRects(10, 14.0f, 33.5f).size(), 3u);
    EXPECT_TRUE(zq::newsLinkRects(0, 14.0f, 17.5f).empty());

    // The left and top edges belong to the rectangle, but the right edge at 15 and the bottom edge
    // at 25 do not, so two rectangles that touch never both contain a point.
    const zq::HoverRect rect{10.0f, 20.0f, 5.0f, 5.0f, 0.0f};
    EXPECT_TRUE(rect.contains(10.0f, 20.0f));
    EXPECT_FALSE(rect.contains(15.0f, 22.0f));
    EXPECT_FALSE(rect.contains(12.0f, 25.0f));
}

TEST(LauncherInterfaceTest, colourMixAndFade)
{
    // Each channel is mixed on its own, alpha included: (255 + 55) / 2 = 155.
    EXPECT_EQ(zq::lerpColour(zq::packColour(0, 100, 200, 255), zq::packColour(100, 0, 200, 55), 0.5f),
              zq::packColour(50, 50, 200, 155));
    // The factor scales the colour's own alpha, 200 * 0.5 = 100, and does not replace it. The
    // product is what gets limited: 200 * 2 = 400 becomes 255, where limiting the factor to 1
    // first would give 200.
    EXPECT_EQ(zq::withAlpha(zq::packColour(1, 2, 3, 200), 0.5f), zq::packColour(1, 2, 3, 100));
    EXPECT_EQ(zq::withAlpha(zq::packColour(1, 2, 3, 200), 2.0f), zq::packColour(1, 2, 3, 255));
    EXPECT_EQ(zq::withAlpha(zq::packColour(1, 2, 3, 200), -1.0f), zq::packColour(1, 2, 3, 0));
}

} // namespace
