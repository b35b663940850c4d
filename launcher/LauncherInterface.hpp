// The launcher interface's colours, drawing helpers and the texts and figures it shows, apart from the scene.
#pragma once

#include "graphics/Sprite.hpp"
#include "launcher/WebFeeds.hpp"
#include "launcher/updater/Updater.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class UiCanvas;

/// The interface's palette.
namespace launcher_colours
{
inline constexpr std::uint32_t kInk = packColour(13, 15, 22, 255);
inline constexpr std::uint32_t kTitleBar = packColour(13, 15, 22, 216);
inline constexpr std::uint32_t kFrame = packColour(13, 15, 22, 147);
inline constexpr std::uint32_t kPanel = packColour(22, 24, 34, 191);
inline constexpr std::uint32_t kSlate = packColour(39, 41, 53, 255);
inline constexpr std::uint32_t kSlateRow = packColour(39, 41, 53, 204);
inline constexpr std::uint32_t kSlateButton = packColour(39, 41, 53, 229);
inline constexpr std::uint32_t kDarkSlate = packColour(33, 34, 44, 255);
inline constexpr std::uint32_t kLine = packColour(43, 46, 59, 255);
inline constexpr std::uint32_t kMuted = packColour(129, 133, 152, 255);
inline constexpr std::uint32_t kLight = packColour(222, 219, 211, 255);
inline constexpr std::uint32_t kGold = packColour(242, 185, 13, 255);
inline constexpr std::uint32_t kDimGold = packColour(143, 116, 36, 255);
inline constexpr std::uint32_t kBrightGold = packColour(255, 204, 51, 255);
inline constexpr std::uint32_t kRed = packColour(195, 34, 34, 255);
inline constexpr std::uint32_t kGreen = packColour(19, 236, 55, 255);
} // namespace launcher_colours

/// A rectangle of the interface (640x480 units) that eases its `hover` towards 1 while the mouse is inside.
struct HoverRect
{
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    float hover = 0.0f;

    /// Left and top edges inside, right and bottom edges outside.
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

/// Each channel mixed: truncate(a + (b - a) x t).
std::uint32_t lerpColour(std::uint32_t a, std::uint32_t b, float t);
/// The alpha scaled by `factor` and clamped to 0..255; red, green and blue unchanged.
std::uint32_t withAlpha(std::uint32_t colour, float factor);

/// A straight line `thickness` window pixels wide as one quad; sx and sy are pixels per unit.
void drawLine(UiCanvas& canvas, float x0, float y0, float x1, float y1, float thickness, float sx, float sy,
              std::uint32_t colour);
/// A rectangle outline 0.6 units thick.
void drawOutline(UiCanvas& canvas, float x, float y, float w, float h, std::uint32_t colour);
/// The ornamental line: 24 dim-gold pieces brightest in the middle, optionally with a gold diamond that
/// stays square on screen.
void drawDivider(UiCanvas& canvas, float x, float y, float width, bool diamond, float sx, float sy, float factor);

/// The text as it is when it fits `width` by `measure`, else shortened by whole UTF-8 characters and ended
/// with "..." (just "..." when nothing fits).
std::string fitText(const std::function<float(std::string_view)>& measure, std::string_view text, float width);
/// The same measured in the canvas's regular face.
std::string fitText(const UiCanvas& canvas, std::string_view text, float width);
/// "%.1f MB".
std::string formatMegabytes(float megabytes);
/// A download speed in bytes per second: "%.1f MB/s" from 0.1 MB/s on, "%.1f KB/s" from 0.1 KB/s on, else
/// "%.0f B/s", so that a slow download that still moves never reads as 0.
std::string formatSpeed(double bytesPerSecond);
/// Decimal digits with "," before every group of three from the right.
std::string formatThousands(std::uint64_t value);
/// "7 May" for "2024-05-07"; any text that is not such a date comes back unchanged.
std::string formatNewsDate(std::string_view text);

/// The entrance animation of one frame: fade factor and downward offset (in units) per panel group
/// (0 world window, 1 news, 2 servers and client), and of the footer.
struct Entrance
{
    std::array<float, 3> a{};
    std::array<float, 3> s{};
    float f = 0.0f;
    float sf = 0.0f;
};
/// The factors at time t for a window of `sy` pixels per unit in height.
Entrance entranceAt(float t, float sy);

/// The two texts of the status line, and whether the first is shown in red.
struct StatusLines
{
    std::string first;
    std::string second; ///< empty: none
    bool red = false;
    /// Where the path of the file being downloaded begins in `first`; npos when it names no file.
    std::size_t fileAt = std::string::npos;
};
/// What the status line says for the updater's status, the notice, the retry countdown and the speed.
StatusLines statusLines(const UpdaterStatus& status, const std::string& notice, bool retryArmed, float retryCountdown,
                        double speed);
/// The first text as drawn: fitted to the progress bar's width less the second text beside it, so that the two never
/// meet. A file's path loses its front ("Downloading ...ata/Player/Armor05.bmd"), where the file's own name is last;
/// any other text loses its end (`fitText`).
std::string fittedFirstLine(const std::function<float(std::string_view)>& measure, const StatusLines& lines);
/// How far the progress bar is filled, 0..1.
float progressFraction(const UpdaterStatus& status);
/// Play can be pressed: up to date, or offline with the files up to date.
bool playReady(UpdaterStatusCode code);

/// One row of the client figures.
struct ClientRow
{
    std::string label;
    std::string value;
};
/// "Version", "Files" and "Download".
std::array<ClientRow, 3> clientRows(const UpdaterStatus& status, std::uint64_t filesChecked);

/// The line shown under "News" when there are no links: "No news yet", "Offline" or "Loading...".
std::string newsPlaceholder(bool newsLoaded, bool newsFailed);
/// The line shown under "Servers" instead of rows, or empty when rows are shown.
std::string serverPlaceholder(const std::optional<ServerStatus>& status, bool statusFailed);
/// At most this many server rows are drawn.
inline constexpr std::size_t kMaxServerRows = 3;

/// The rectangles of the news links for `count` items: those that end at or above the footer.
std::vector<HoverRect> newsLinkRects(std::size_t count, float lineHeight, float brandLineHeight);

/// The name under which place `index` of the background world is shown.
std::string_view launcherPlaceName(unsigned index);

} // namespace zq
