// The launcher interface's helpers: colours, lines, text fitting and formatting, and the status figures.
#include "launcher/LauncherInterface.hpp"

#include "graphics/UiCanvas.hpp"
#include "launcher/LauncherPlaces.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zq
{

namespace
{

// Turns the updater's state into the launcher's texts, bar fraction and rows, and holds the
// drawing helpers for blended colours, lines and dividers. statusLines builds the two status texts
// and marks where a file name starts; fittedFirstLine then uses that mark to shorten the first
// text to the room the second leaves. Nothing here keeps state between calls: widths come from a
// measure callback or the canvas, and times from arguments. Colours are 32-bit values handled one
// byte at a time, with alpha in the top byte.
std::uint32_t channel(std::uint32_t colour, int index)
{
    return (colour >> (index * 8)) & 0xFFu;
}

// Reads a whole decimal number: an optional leading '-', then digits only, without overflow.
std::optional<long long> wholeNumber(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && text[0] == '-')
    {
        negative = true;
        i = 1;
    }
    // Catches both an empty text and a lone "-", which have no digits.
    if (i == text.size())
    {
        return std::nullopt;
    }
    long long value = 0;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c < '0' || c > '9')
        {
            return std::nullopt;
        }
        // Tests before multiplying, because signed overflow is undefined. With 922337203685477580
        // read so far, a next digit 7 still passes and 8 is refused.
        if (value > (9'223'372'036'854'775'807LL - (c - '0')) / 10)
        {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::string megabytesOf(std::uint64_t bytes)
{
    // Divides as double and narrows last, so large byte counts lose no precision before the
    // scaling.
    return formatMegabytes(static_cast<float>(static_cast<double>(bytes) / 1048576.0));
}

} // namespace

std::uint32_t lerpColour(std::uint32_t a, std::uint32_t b, float t)
{
    std::uint32_t result = 0;
    for (int i = 0; i < 4; ++i)
    {
        const float ca = static_cast<float>(channel(a, i));
        const float cb = static_cast<float>(channel(b, i));
        // t itself is not limited, so values outside 0..1 extrapolate and the clamp keeps each
        // channel within its byte. The later cast truncates: halfway from 0 to 255 is 127.5 and
        // gives 127.
        const float mixed = std::clamp(ca + (cb - ca) * t, 0.0f, 255.0f);
        result |= static_cast<std::uint32_t>(mixed) << (i * 8);
    }
    return result;
}

std::uint32_t withAlpha(std::uint32_t colour, float factor)
{
    // Scales the existing alpha rather than replacing it: alpha 200 with factor 0.5 becomes 100,
    // and factors above 1 stop at 255.
    const float alpha = std::clamp(static_cast<float>(channel(colour, 3)) * factor, 0.0f, 255.0f);
    return (colour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha) << 24);
}

void drawLine(UiCanvas& canvas, float x0, float y0, float x1, float y1, float thickness, float sx, float sy,
              std::uint32_t colour)
{
    // The direction is taken in scaled space, so that the offset is perpendicular there even when
    // sx and sy differ. Dividing by sx and sy afterwards brings it back to canvas units; thickness
    // is therefore in scaled units. A horizontal line of thickness 2 at scale 2 gets oy = 0.5, a
    // band 1 canvas unit high.
    const float dx = (x1 - x0) * sx;
    const float dy = (y1 - y0) * sy;
    // The lower bound avoids dividing by zero when both ends coincide; the offsets are then 0 and
    // the quad has no area.
    const float len = std::max(0.001f, std::sqrt(dx * dx + dy * dy));
    const float ox = -dy / len * thickness / 2.0f / sx;
    const float oy = dx / len * thickness / 2.0f / sy;
    const std::array<Vec2, 4> corners = {Vec2{x0 + ox, y0 + oy}, Vec2{x1 + ox, y1 + oy}, Vec2{x1 - ox, y1 - oy},
                                         Vec2{x0 - ox, y0 - oy}};
    canvas.drawQuad(nullptr, corners, {}, colour, 0, false);
}

void drawOutline(UiCanvas& canvas, float x, float y, float w, float h, std::uint32_t colour)
{
    // All four strips lie inside the rectangle, so the outline never reaches past x + w or y + h.
    canvas.fillRect(x, y, w, 0.6f, colour);
    canvas.fillRect(x, y + h - 0.6f, w, 0.6f, colour);
    canvas.fillRect(x, y, 0.6f, h, colour);
    canvas.fillRect(x + w - 0.6f, y, 0.6f, h, colour);
}

void drawDivider(UiCanvas& canvas, float x, float y, float width, bool diamond, float sx, float sy, float factor)
{
    using namespace launcher_colours;
    const float piece = width / 24.0f;
    for (int i = 0; i < 24; ++i)
    {
        // Each piece is weighted by the distance of its centre from the middle, which fades the
        // line out at both ends: piece 0 gets about 0.04, pieces 11 and 12 about 0.96.
        const float weight = 1.0f - std::abs((static_cast<float>(i) + 0.5f) / 24.0f - 0.5f) * 2.0f;
        canvas.fillRect(x + piece * static_cast<float>(i), y, piece, 0.6f, withAlpha(kDimGold, factor * weight));
    }
    if (!diamond)
    {
        return;
    }
    const float cx = x + width / 2.0f;
    // Dividing by the scales keeps the diamond the same size in scaled units whatever sx and sy
    // are.
    const float hw = 2.8f / sx;
    const float hh = 2.8f / sy;
    // Drawn after the line and before the diamond: this patch interrupts the line. It reaches 3 hw
    // to each side and the diamond only 1.4 hw, which leaves a gap of 1.6 hw on either side.
    canvas.fillRect(cx - 3.0f * hw, y - hh / 2.0f, 6.0f * hw, hh, withAlpha(kInk, factor));
    // Half of the line's 0.6 height, so the diamond is centred on the line and not on its top
    // edge.
    const float cy = y + 0.3f;
    const std::array<Vec2, 4> corners = {Vec2{cx, cy - 1.4f * hh}, Vec2{cx + 1.4f * hw, cy}, Vec2{cx, cy + 1.4f * hh},
                                         Vec2{cx - 1.4f * hw, cy}};
    canvas.drawQuad(nullptr, corners, {}, withAlpha(kGold, factor), 0, false);
}

std::string fitText(const std::function<float(std::string_view)>& measure, std::string_view text, float width)
{
    if (measure(text) <= width)
    {
        return std::string(text);
    }
    std::string kept(text);
    // The dots are measured together with the text, since they take room too. When not even they
    // fit, the loop ends with nothing kept and the result is "..." alone, which may be wider than
    // width.
    while (!kept.empty() && measure(kept + "...") > width)
    {
        // Drop one whole UTF-8 character: its continuation bytes, then its lead byte.
        while (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0xC0u) == 0x80u)
        {
            kept.pop_back();
        }
        if (!kept.empty())
        {
            kept.pop_back();
        }
    }
    return kept + "...";
}

namespace
{

// `head` followed by as much of the end of `tail` as fits `width`: whole UTF-8 characters go from the tail's front,
// and "..." stands where they were.
std::string fitTail(const std::function<float(std::string_view)>& measure, std::string_view head, std::string_view tail,
                    float width)
{
    std::string whole = std::string(head) + std::string(tail);
    if (measure(whole) <= width)
    {
        return whole;
    }
    const std::string prefix = std::string(head) + "...";
    // Only the tail shrinks; the head is kept whole. If the tail runs out, the result is the head
    // and the dots, even when that is still too wide.
    while (!tail.empty() && measure(prefix + std::string(tail)) > width)
    {
        // Drop one whole UTF-8 character: its lead byte, then its continuation bytes.
        tail.remove_prefix(1);
        while (!tail.empty() && (static_cast<unsigned char>(tail.front()) & 0xC0u) == 0x80u)
        {
            tail.remove_prefix(1);
        }
    }
    return prefix + std::string(tail);
}

} // namespace

std::string fitText(const UiCanvas& canvas, std::string_view text, float width)
{
    return fitText([&canvas](std::string_view t) { return canvas.textWidth(t); }, text, width);
}

std::string formatMegabytes(float megabytes)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(megabytes));
    return buffer;
}

std::string formatSpeed(double bytesPerSecond)
{
    // A negative rate counts as 0, and so does NaN, because std::max returns its first argument
    // when the comparison is false.
    const double rate = std::max(0.0, bytesPerSecond);
    char buffer[40];
    // Each unit takes over at a tenth of itself, so the one-decimal figure does not show as 0.0.
    // 104858 bytes per second gives "0.1 MB/s", while 100000 gives "97.7 KB/s".
    if (rate >= 0.1 * 1048576.0)
    {
        std::snprintf(buffer, sizeof buffer, "%.1f MB/s", rate / 1048576.0);
    }
    else if (rate >= 0.1 * 1024.0)
    {
        std::snprintf(buffer, sizeof buffer, "%.1f KB/s", rate / 1024.0);
    }
    else
    {
        std::snprintf(buffer, sizeof buffer, "%.0f B/s", rate);
    }
    return buffer;
}

std::string formatThousands(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i)
    {
        // A comma goes in wherever the digits still to come form whole groups of three: 1234567
        // gets one before the 2 and one before the 5. The i > 0 test keeps 123456 from starting
        // with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
        {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

std::string formatNewsDate(std::string_view text)
{
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The length is tested first, which makes the fixed indexes and substr positions below valid.
    // Any text not of this shape is shown unchanged.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
    {
        return std::string(text);
    }
    const auto year = wholeNumber(text.substr(0, 4));
    const auto month = wholeNumber(text.substr(5, 2));
    const auto day = wholeNumber(text.substr(8, 2));
    // The year only has to be a number, as it is not shown. The month range protects the table
    // index; the day is checked against 31 for every month. "2024-03-07" becomes "7 Mar".
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31)
    {
        return std::string(text);
    }
    return std::to_string(*day) + " " + std::string(kMonths[static_cast<std::size_t>(*month - 1)]);
}

Entrance entranceAt(float t, float sy)
{
    // A cubic ease-out lasting 0.6 from its start: fast at first, slowing towards 1. Halfway, x =
    // 0.5 gives 1 - 0.125 = 0.875. The clamp holds it at 0 before the start and at 1 after the
    // end.
    const auto factor = [t](float start)
    {
        const float x = std::clamp((t - start) / 0.6f, 0.0f, 1.0f);
        return 1.0f - (1.0f - x) * (1.0f - x) * (1.0f - x);
    };
    Entrance e;
    for (std::size_t i = 0; i < 3; ++i)
    {
        // The three factors start at 0.8, 0.9 and 1.0 and the one below at 1.1, so everything has
        // settled once t reaches 1.7. Each offset shrinks from 30 / sy to 0 as its factor rises.
        e.a[i] = factor(0.8f + 0.1f * static_cast<float>(i));
        e.s[i] = (1.0f - e.a[i]) * 30.0f / sy;
    }
    e.f = factor(1.1f);
    e.sf = (1.0f - e.f) * 30.0f / sy;
    return e;
}

StatusLines statusLines(const UpdaterStatus& status, const std::string& notice, bool retryArmed, float retryCountdown,
                        double speed)
{
    StatusLines lines;
    const std::string done = megabytesOf(status.bytesDone);
    const std::string total = megabytesOf(status.bytesTotal);
    switch (status.code)
    {
    case UpdaterStatusCode::Connecting:
        lines.first = "Connecting to the update server";
        break;
    case UpdaterStatusCode::UpdatingLauncher:
        lines.first = "Updating the launcher";
        lines.second = done + " of " + total;
        break;
    case UpdaterStatusCode::RestartingLauncher:
        lines.first = "Starting the new launcher";
        break;
    case UpdaterStatusCode::CheckingFiles:
        lines.first = "Checking files";
        break;
    case UpdaterStatusCode::WaitingForGame:
        lines.first = "The game is running - close it to update";
        break;
    case UpdaterStatusCode::Downloading:
        lines.first = "Downloading " + status.currentFile;
        // Byte offset at which the file name begins, here 12, the length of "Downloading ".
        // fittedFirstLine cuts from there on and leaves the words before it whole.
        lines.fileAt = lines.first.size() - status.currentFile.size();
        lines.second = done + " of " + total + " - " + formatSpeed(speed);
        break;
    case UpdaterStatusCode::Finishing:
        lines.first = "Finishing";
        break;
    case UpdaterStatusCode::UpToDate:
        lines.first = "Up to date - ready to play";
        break;
    case UpdaterStatusCode::Offline:
        lines.first = "Offline - the files are up to date";
        break;
    case UpdaterStatusCode::Failed:
        lines.first = status.error;
        if (retryArmed)
        {
            // Rounding up shows 3 for 2.1 seconds left, so 0 appears only once the countdown has
            // run out; negative values also show 0.
            const int seconds = static_cast<int>(std::max(0.0f, std::ceil(retryCountdown)));
            lines.second = "retrying in " + std::to_string(seconds) + " s";
        }
        break;
    }
    // A notice replaces the first text whatever the code is, while the second text stays. The file
    // offset belonged to the replaced text, so it is reset to npos and the notice is shortened at
    // its end.
    if (!notice.empty())
    {
        lines.first = notice;
        lines.fileAt = std::string::npos;
    }
    lines.red = !notice.empty() || status.code == UpdaterStatusCode::Failed;
    return lines;
}

std::string fittedFirstLine(const std::function<float(std::string_view)>& measure, const StatusLines& lines)
{
    // The first text starts at the bar's left end (16) and the second ends at its right end (478); between them
    // stays the gap the server rows keep between a name and its count.
    constexpr float kGap = 8.0f;
    float room = 478.0f - 16.0f;
    if (!lines.second.empty())
    {
        // The second text is never shortened; the first gets what is left. A second text 100 wide
        // leaves 462 - 108 = 354.
        room -= measure(lines.second) + kGap;
    }
    // npos fails this test and falls through to the plain cut. Equality is valid: an empty file
    // name gives an empty tail. Cutting the front of the name keeps its end readable.
    if (lines.fileAt <= lines.first.size())
    {
        const std::string_view first = lines.first;
        return fitTail(measure, first.substr(0, lines.fileAt), first.substr(lines.fileAt), room);
    }
    return fitText(measure, lines.first, room);
}

float progressFraction(const UpdaterStatus& status)
{
    // A total of 0 gives 0 instead of a division by zero, for instance before the amounts are
    // known.
    const auto ratio = [](std::uint64_t done, std::uint64_t total)
    { return total == 0 ? 0.0f : static_cast<float>(static_cast<double>(done) / static_cast<double>(total)); };
    switch (status.code)
    {
    case UpdaterStatusCode::CheckingFiles:
        // Checking is measured in files, the two downloading states in bytes.
        return ratio(status.filesDone, status.filesTotal);
    case UpdaterStatusCode::UpdatingLauncher:
    case UpdaterStatusCode::Downloading:
        return ratio(status.bytesDone, status.bytesTotal);
    case UpdaterStatusCode::Finishing:
    case UpdaterStatusCode::UpToDate:
    case UpdaterStatusCode::Offline:
        return 1.0f;
    default:
        return 0.0f;
    }
}

bool playReady(UpdaterStatusCode code)
{
    // Offline counts as ready too, since statusLines reports the files as up to date in that
    // state.
    return code == UpdaterStatusCode::UpToDate || code == UpdaterStatusCode::Offline;
}

std::array<ClientRow, 3> clientRows(const UpdaterStatus& status, std::uint64_t filesChecked)
{
    std::array<ClientRow, 3> rows;
    rows[0] = {"Version", status.releaseVersion.empty() ? "-" : status.releaseVersion};
    rows[1].label = "Files";
    // filesDone counts checked files in this state but downloaded files while Downloading, so the
    // number checked comes in separately as filesChecked. A count of 0 shows "-".
    if (status.code == UpdaterStatusCode::CheckingFiles)
    {
        rows[1].value = formatThousands(status.filesDone) + " / " + formatThousands(status.filesTotal);
    }
    else if (filesChecked != 0)
    {
        rows[1].value = formatThousands(filesChecked) + " checked";
    }
    else
    {
        rows[1].value = "-";
    }
    rows[2].label = "Download";
    switch (status.code)
    {
    case UpdaterStatusCode::Downloading:
        rows[2].value = formatThousands(status.filesDone) + " / " + formatThousands(status.filesTotal) + " files";
        break;
    case UpdaterStatusCode::UpToDate:
        rows[2].value = "up to date";
        break;
    case UpdaterStatusCode::Offline:
        rows[2].value = "offline";
        break;
    default:
        rows[2].value = "-";
        break;
    }
    return rows;
}

std::string newsPlaceholder(bool newsLoaded, bool newsFailed)
{
    // Loaded news outranks newsFailed, so a failure shows "Offline" only while nothing has been
    // loaded.
    if (newsLoaded)
    {
        return "No news yet";
    }
    return newsFailed ? "Offline" : "Loading...";
}

std::string serverPlaceholder(const std::optional<ServerStatus>& status, bool statusFailed)
{
    if (!status)
    {
        return statusFailed ? "Offline" : "Loading...";
    }
    // A status that is present outranks statusFailed; the empty string means there are servers to
    // list and no placeholder is needed.
    return status->servers.empty() ? "No server yet" : "";
}

std::vector<HoverRect> newsLinkRects(std::size_t count, float lineHeight, float brandLineHeight)
{
    // One entry is two text lines with 2 between them, then a gap of 9 before the next.
    const float step = 2.0f * lineHeight + 2.0f + 9.0f;
    std::vector<HoverRect> links;
    float y = brandLineHeight + 220.0f;
    for (std::size_t i = 0; i < count; ++i, y += step)
    {
        HoverRect link;
        link.x = 10.0f;
        link.w = 374.0f;
        link.y = y - 4.0f;
        // The area extends 4 above and 4 below the entry, which leaves 1 unit between neighbours
        // so that no two overlap. With line heights 12 and 20 the step is 35 and the areas run
        // 236..270, 271..305, 306..340 and 341..375; a fifth would end at 410, past 404, so at
        // most four are returned even for a larger count.
        link.h = step - 9.0f + 8.0f;
        if (link.y + link.h > 404.0f)
        {
            // Every later link ends lower still.
            break;
        }
        links.push_back(link);
    }
    return links;
}

std::string_view launcherPlaceName(unsigned index)
{
    // An index past the table gives an empty name instead of reading out of bounds.
    return index < launcherPlaces.size() ? launcherPlaces[index].name : std::string_view();
}

} // namespace zq
