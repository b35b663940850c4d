// Launcher scene: drawing the interface each frame from the scene's state, the news links and the embers.
#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "graphics/UiCanvas.hpp"
#include "launcher/LauncherScene.hpp"
#include "platform/ProgramNames.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zq
{

namespace
{

using namespace launcher_colours;

// Draws the launcher's picture anew each frame from the scene's current state, as rectangles,
// lines and text on the shared canvas in a 640 by 480 layout. The order of calls is the order of
// painting: embers and the transition's darkness first, then title bar, frame, news, servers and
// client figures, footer, and last the opening curtain. Drawing changes no scene member; the news
// rectangles are the one thing kept between frames, and they are rebuilt separately from the news
// list and the canvas's line heights. They therefore have to be laid out again when either
// changes.
constexpr std::string_view kVersionLabel = "0.97";

} // namespace

// The hover amounts are carried over by position, not by news item, so a highlight under the mouse
// does not drop out when the list is refreshed. Links beyond the old count keep the value
// newsLinkRects gave them, and surplus old ones are dropped.
void LauncherScene::layoutNewsLinks()
{
    const UiCanvas& canvas = mServices.uiCanvas;
    std::vector<HoverRect> links = newsLinkRects(mFeeds.news.size(), canvas.lineHeight(), canvas.brandLineHeight());
    for (std::size_t i = 0; i < links.size() && i < mNewsLinks.size(); ++i)
    {
        links[i].hover = mNewsLinks[i].hover;
    }
    mNewsLinks = std::move(links);
}

// Keeps no particle state: each ember's place, size and brightness follow from its index and `t`
// alone, so equal times give equal pictures. The unrelated multipliers under fmod scatter the
// embers without a random generator. Ember 1, for example, sits near x 137.5, climbs 1.17 + 8 =
// 9.17 units a second and starts 61.3 units up.
void LauncherScene::drawEmbers(float t)
{
    UiCanvas& canvas = mServices.uiCanvas;
    for (int i = 0; i < 70; ++i)
    {
        const float fi = static_cast<float>(i);
        const float x0 = std::fmod(137.508f * fi, 640.0f);
        const float rate = std::fmod(23.17f * fi, 22.0f) + 8.0f;
        // Wraps after 540 units, 60 more than the layout's height, so an ember jumps back to the
        // bottom only once it is above the top edge.
        const float rise = std::fmod(rate * t + 61.3f * fi, 540.0f);
        const float sway = 6.0f * std::sin(fi + 0.7f * t);
        const float size = std::fmod(0.37f * fi, 1.6f) + 0.8f;
        const float fadeIn = std::clamp(rise / 60.0f, 0.0f, 1.0f);
        const float fadeOut = std::clamp((540.0f - rise) / 60.0f, 0.0f, 1.0f);
        // Swings between 0.10 and 1.0, at one of three speeds picked by the index.
        const float twinkle = 0.45f * std::sin((static_cast<float>(i % 3) + 1.5f) * t + 2.1f * fi) + 0.55f;
        const std::uint32_t base = i % 3 == 0 ? kBrightGold : kGold;
        // The clamp keeps the value within a byte before the cast and the shift into the colour's
        // top eight bits. The factor 0.7 limits the brightest ember to 178 of 255.
        const float alpha = std::clamp(255.0f * twinkle * 0.7f * fadeOut * fadeIn, 0.0f, 255.0f);
        canvas.fillRect(x0 + sway, 480.0f - rise, size, 1.33f * size,
                        (base & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha) << 24));
    }
}

void LauncherScene::drawInterface(const FrameInfo& frame)
{
    UiCanvas& c = mServices.uiCanvas;
    // Adds the part of a simulation step that has passed since the last one, so motion stays
    // smooth when frames come faster than steps.
    const float t = static_cast<float>(mClock + static_cast<double>(frame.alpha * frame.step));
    // Window pixels per layout unit on each axis. The lower bound of 1 keeps both scales above
    // zero for a window without area, since `sy` is a divisor further down.
    const float sx = static_cast<float>(std::max<std::uint32_t>(1, frame.width)) / UiCanvas::kVirtualWidth;
    const float sy = static_cast<float>(std::max<std::uint32_t>(1, frame.height)) / UiCanvas::kVirtualHeight;
    const float lh = c.lineHeight();
    const float blh = c.brandLineHeight();
    const Entrance e = entranceAt(t, sy);

    // Without a loaded world embers rise behind the interface; a transition darkens everything below.
    if (!mWorld)
    {
        drawEmbers(t);
    }
    // Painted before any part of the interface, so a change of place darkens the world or the
    // embers but leaves panels and text readable.
    const float veil = transitionVeil(mClock + static_cast<double>(frame.alpha * frame.step));
    if (veil > 0.0f)
    {
        c.fillRect(0.0f, 0.0f, 640.0f, 480.0f, withAlpha(kInk, veil));
    }

    // Title bar, title, version and the window buttons.
    c.fillRect(0.0f, 0.0f, 640.0f, 30.0f, kTitleBar);
    drawDivider(c, 0.0f, 29.4f, 640.0f, false, sx, sy, 1.0f);
    const std::string_view title = platform::kProgramTitle;
    const float titleY = (30.0f - c.largeLineHeight()) / 2.0f;
    c.drawLargeText(16.0f, titleY, title, kGold);
    c.drawText(16.0f + c.largeTextWidth(title) + 6.0f, titleY + c.largeLineHeight() - lh - 1.0f, kVersionLabel,
               kDimGold);
    c.fillRect(mMinimizeButton.x, 0.0f, mMinimizeButton.w, 29.4f, withAlpha(kSlate, mMinimizeButton.hover));
    c.fillRect(mCloseButton.x, 0.0f, mCloseButton.w, 29.4f, withAlpha(kRed, mCloseButton.hover));
    {
        const float cx = mMinimizeButton.x + mMinimizeButton.w / 2.0f;
        drawLine(c, cx - 4.0f, 15.0f, cx + 4.0f, 15.0f, 1.5f, sx, sy,
                 lerpColour(kMuted, kLight, mMinimizeButton.hover));
    }
    {
        const float cx = mCloseButton.x + mCloseButton.w / 2.0f;
        // The ratio turns a horizontal length into the vertical one that covers as many pixels,
        // which keeps the cross at 45 degrees in a stretched window. With `sx` 2 and `sy` 1.5 it
        // gives 5.33 units, and both 4 * 2 and 5.33 * 1.5 are 8 pixels.
        const float hy = 4.0f * sx / sy;
        const std::uint32_t glyph = lerpColour(kMuted, kLight, mCloseButton.hover);
        drawLine(c, cx - 4.0f, 15.0f - hy, cx + 4.0f, 15.0f + hy, 1.5f, sx, sy, glyph);
        drawLine(c, cx - 4.0f, 15.0f + hy, cx + 4.0f, 15.0f - hy, 1.5f, sx, sy, glyph);
    }

    // Frame around the world window, its shaded lower edge and its caption.
    const std::uint32_t frameColour = withAlpha(kFrame, e.a[0]);
    // Four rectangles rather than one, because the opening from (14, 42) to (380, 202) has to stay
    // unpainted for the world behind to show. Their outer edges meet the title bar at 30, the
    // right panel at 394 and the footer at 404.
    c.fillRect(0.0f, 30.0f, 394.0f, 12.0f, frameColour);
    c.fillRect(0.0f, 42.0f, 14.0f, 160.0f, frameColour);
    c.fillRect(380.0f, 42.0f, 14.0f, 160.0f, frameColour);
    c.fillRect(0.0f, 202.0f, 394.0f, 202.0f, frameColour);
    // Ten bands of 4 units make a stepped gradient from y 162 down to 202, their strength growing
    // from 0.075 to 0.75, so that the caption stands out from the world.
    for (int i = 0; i < 10; ++i)
    {
        c.fillRect(14.0f, 202.0f - static_cast<float>(10 - i) * 4.0f, 366.0f, 4.0f,
                   withAlpha(kInk, static_cast<float>(i + 1) / 10.0f * 0.75f * e.a[0]));
    }
    drawOutline(c, 14.0f, 42.0f, 366.0f, 160.0f, withAlpha(kLine, e.a[0]));
    // The choice rests on mBackgroundEnabled, not on whether a map is loaded at this moment.
    const std::string caption = mBackgroundEnabled ? "Live from " + std::string(launcherPlaceName(mCurrentPlace))
                                                   : "Installing " + std::string(platform::kProgramTitle);
    c.drawText(24.0f, 202.0f - blh - lh - 12.0f + e.s[0], caption, withAlpha(kGold, e.a[0]));
    c.drawBrandText(24.0f, 202.0f - blh - 8.0f + e.s[0], "Rizuru monsters have arrived", withAlpha(kLight, e.a[0]));

    // News.
    c.drawBrandText(14.0f, 214.0f + e.s[1], "News", withAlpha(kGold, e.a[1]));
    if (mNewsLinks.empty())
    {
        c.drawText(14.0f, 214.0f + e.s[1] + blh + 6.0f, newsPlaceholder(mFeeds.newsLoaded, mFeeds.newsFailed),
                   withAlpha(kMuted, e.a[1]));
    }
    else
    {
        // Links and news are separate vectors, and the smaller size keeps both indexes in range if
        // the list has changed since the last layout.
        const std::size_t shown = std::min(mNewsLinks.size(), mFeeds.news.size());
        for (std::size_t i = 0; i < shown; ++i)
        {
            const HoverRect& link = mNewsLinks[i];
            const NewsItem& item = mFeeds.news[i];
            const float top = link.y + e.s[1];
            const float ty = top + 4.0f;
            c.fillRect(link.x, top, link.w, link.h, withAlpha(withAlpha(kSlate, link.hover * 0.6f), e.a[1]));
            const std::string date = formatNewsDate(item.date);
            const float dw = c.textWidth(date);
            // The date is measured first and the title gets what is left, less a gap of 14. With a
            // date 60 wide the title may take 292 units, ending at 306, and the date starts at
            // 320.
            c.drawText(14.0f, ty, fitText(c, item.title, 366.0f - dw - 14.0f),
                       withAlpha(lerpColour(kLight, kGold, link.hover), e.a[1]));
            c.drawText(380.0f - dw, ty, date, withAlpha(kMuted, e.a[1]));
            if (!item.author.empty())
            {
                c.drawText(14.0f, ty + lh + 2.0f, fitText(c, "by " + item.author, 366.0f), withAlpha(kMuted, e.a[1]));
            }
            if (i + 1 < shown)
            {
                c.fillRect(14.0f, top + link.h + 0.5f, 366.0f, 0.6f, withAlpha(kDarkSlate, e.a[1]));
            }
        }
    }

    // Right panel.
    c.fillRect(394.0f, 30.0f, 246.0f, 374.0f, withAlpha(kPanel, e.a[0]));
    c.fillRect(394.0f, 30.0f, 0.6f, 374.0f, withAlpha(kLine, e.a[0]));

    // Servers.
    c.drawBrandText(408.0f, 42.0f + e.s[2], "Servers", withAlpha(kGold, e.a[2]));
    // From here `y` is a running position: each row moves it down, so the client figures follow
    // directly below however many servers are listed.
    float y = 42.0f + e.s[2] + blh + 5.0f;
    const float rh = lh + 10.0f;
    // An empty message has to mean that a status document is present, because the other branch
    // dereferences serverStatus without a check.
    const std::string serverMessage = serverPlaceholder(mFeeds.serverStatus, mFeeds.statusFailed);
    if (!serverMessage.empty())
    {
        c.drawText(408.0f, y + (rh - lh) / 2.0f, serverMessage, withAlpha(kMuted, e.a[2]));
        y += rh + 5.0f;
    }
    else
    {
        const auto& servers = mFeeds.serverStatus->servers;
        for (std::size_t i = 0; i < servers.size() && i < kMaxServerRows; ++i)
        {
            const ServerStatusEntry& server = servers[i];
            if (server.online)
            {
                c.fillRect(408.0f, y, 218.0f, rh, withAlpha(kSlateRow, e.a[2]));
            }
            drawOutline(c, 408.0f, y, 218.0f, rh, withAlpha(server.online ? kDimGold : kLine, e.a[2]));
            const float dh = 3.0f * sx / sy;
            c.fillRect(416.0f, y + (rh - dh) / 2.0f, 3.0f, dh, withAlpha(server.online ? kGreen : kRed, e.a[2]));
            const std::string right =
                server.online ? formatThousands(static_cast<std::uint64_t>(server.players)) + " online" : "offline";
            const float rw = c.textWidth(right);
            c.drawText(618.0f - rw, y + (rh - lh) / 2.0f, right, withAlpha(kMuted, e.a[2]));
            // The name is cut so that it ends at least 8 units before the player count: 424 + 186
            // - rw is 610 - rw, and the count starts at 618 - rw.
            c.drawText(424.0f, y + (rh - lh) / 2.0f, fitText(c, server.name, 186.0f - rw), withAlpha(kLight, e.a[2]));
            y += rh + 5.0f;
        }
    }

    // Client figures.
    y += 4.0f;
    drawDivider(c, 408.0f, y, 218.0f, true, sx, sy, e.a[2]);
    y += 8.0f;
    c.drawBrandText(408.0f, y, "Client", withAlpha(kGold, e.a[2]));
    y += blh + 5.0f;
    for (const ClientRow& row : clientRows(mStatus, mFilesChecked))
    {
        c.drawText(408.0f, y, row.label, withAlpha(kMuted, e.a[2]));
        // Matched by the label's text, so renaming that row in clientRows would also lose its gold
        // value.
        const std::uint32_t valueColour = row.label == "Download" ? kGold : kLight;
        c.drawText(626.0f - c.textWidth(row.value), y, row.value, withAlpha(valueColour, e.a[2]));
        y += lh + 5.0f;
    }

    // Footer: status line, progress bar and Play.
    c.fillRect(0.0f, 404.0f, 640.0f, 76.0f, withAlpha(kTitleBar, e.a[0]));
    drawDivider(c, 0.0f, 404.0f, 640.0f, false, sx, sy, e.a[0]);
    const StatusLines lines = statusLines(mStatus, shownNotice(), mRetryArmed, mRetryCountdown, mSpeed);
    const float lineY = 434.0f + e.sf - lh - 6.0f;
    // The measuring function is passed in, so the fitting uses the canvas's real text widths
    // without knowing the canvas.
    const std::string first = fittedFirstLine([&c](std::string_view text) { return c.textWidth(text); }, lines);
    c.drawText(16.0f, lineY, first, withAlpha(lines.red ? kRed : kMuted, e.f));
    if (!lines.second.empty())
    {
        // Right-aligned to 478, the right end of the progress bar below (16 + 462).
        c.drawText(478.0f - c.textWidth(lines.second), lineY, lines.second, withAlpha(kMuted, e.f));
    }
    const float barY = 434.0f + e.sf;
    c.fillRect(16.0f, barY, 462.0f, 7.0f, withAlpha(kDarkSlate, e.f));
    c.fillRect(16.0f, barY, 462.0f * progressFraction(mStatus), 7.0f, withAlpha(kGold, e.f));
    drawOutline(c, 16.0f, barY, 462.0f, 7.0f, withAlpha(kLine, e.f));

    const bool ready = playReady(mStatus.code);
    const float px = mPlayButton.x;
    const float py = mPlayButton.y + e.sf;
    const float pw = mPlayButton.w;
    const float ph = mPlayButton.h;
    const float hover = mPlayButton.hover;
    if (ready)
    {
        // Breathes between 0.3 and 0.5 with a period of 3 seconds: 0.3 at t = 0, 0.5 at t = 1.5.
        const float pulse = 0.3f + 0.2f * (0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * t / 3.0f));
        // A full hover gives 0.5, the pulse's peak, so the glow holds steady while the mouse rests
        // on the button.
        const float g = std::max(hover * 0.5f, pulse);
        // Outlines 1.5 to 6 units out, each fainter by its number: at g = 0.5 the alphas are 127,
        // 63, 42 and 31.
        for (int i = 1; i <= 4; ++i)
        {
            const float d = 1.5f * static_cast<float>(i);
            const float dy = d * sx / sy;
            const float alpha = std::clamp(255.0f * g / static_cast<float>(i), 0.0f, 255.0f);
            const std::uint32_t glow = (kGold & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha) << 24);
            drawOutline(c, px - d, py - dy, pw + 2.0f * d, ph + 2.0f * dy, withAlpha(glow, e.f));
        }
    }
    // Blends from (242, 185, 13) to (255, 204, 51). The hover amount must stay within 0 to 1, as
    // red reaches exactly 255 at 1 and anything higher would not fit the byte.
    const std::uint32_t face = ready ? packColour(static_cast<std::uint8_t>(242.0f + 13.0f * hover),
                                                  static_cast<std::uint8_t>(185.0f + 19.0f * hover),
                                                  static_cast<std::uint8_t>(13.0f + 38.0f * hover), 255)
                                     : kSlateButton;
    c.fillRect(px, py, pw, ph, withAlpha(face, e.f));
    drawOutline(c, px, py, pw, ph, withAlpha(ready ? kBrightGold : kLine, e.f));
    const std::string_view label = "Start game";
    c.drawBrandText(px + (pw - c.brandTextWidth(label)) / 2.0f, py + (ph - blh) / 2.0f, label,
                    withAlpha(ready ? kInk : kMuted, e.f));

    // Border, then the curtain that opens the window out of darkness.
    drawOutline(c, 0.0f, 0.0f, 640.0f, 480.0f, kDimGold);
    const float k = std::clamp(t / 2.5f, 0.0f, 1.0f);
    // Smoothstep turned round, so the darkness starts and ends gently: 1 at the start, 0.5 after
    // 1.25 seconds (alpha 127), and 0 from 2.5 seconds on, when the rectangle is skipped. The
    // scene clock only counts up from construction, so the curtain opens once per scene.
    const float v = 1.0f - (3.0f - 2.0f * k) * k * k;
    if (v > 0.0f)
    {
        c.fillRect(0.0f, 0.0f, 640.0f, 480.0f, packColour(0, 0, 0, static_cast<std::uint8_t>(255.0f * v)));
    }
}

} // namespace zq
