// Speech balloons.
#include "ui/chat/ChatBalloons.hpp"

#include "graphics/UiCanvas.hpp"
#include "ui/UiMouse.hpp"
#include "ui/UiStyle.hpp"
#include "ui/chat/ChatLog.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace zq
{

namespace
{

constexpr int kNameNewLife = 100;
constexpr int kNameHoverLife = 10;
constexpr int kMaxBandWidth = 512;
using uistyle::kTextColour;
constexpr std::uint32_t kFadingTextColour = 0x80c8dce6;

struct BandColours
{
    std::uint32_t nameBand;
    std::uint32_t guildText;
    std::uint32_t textBand;
};

constexpr std::array<BandColours, 3> kBands{{
    {0x96503214, 0xffffc8dc, 0x96321e0a},
    {0x9600643c, 0xff00ffc8, 0x9600321e},
    {0x96000064, 0xff0000ff, 0x96000032},
}};

constexpr std::array<std::uint32_t, 6> kNameColours{0xfff0ff96, 0xffff7864, 0xffffb48c,
                                                    0xffffdcc8, 0xff3c96ff, 0xff1e50ff};

int pixels(float units, float scale)
{
    return static_cast<int>(std::lround(units * scale));
}

std::uint32_t rowTextColour(int life)
{
    return life < 10 ? kFadingTextColour : kTextColour;
}

void takeLabel(ChatBubble& slot, const BalloonLabel& label)
{
    slot.name = label.name;
    slot.nameColour = label.nameColour;
    slot.guildText = label.guildText;
    slot.guildKind = label.guildText.empty() ? 0 : label.guildKind;
}

// A text row as drawn: pieces that each fit the widest band, cut at blanks (inside a word only when it alone is
// wider), all of the text; an empty text is one empty row. Walked in place, since every frame measures and draws
// each balloon.
template <typename OnRow>
void forEachBandRow(const UiCanvas& canvas, std::string_view text, int bandWidth, OnRow&& onRow)
{
    const ChatTextWidth width{[&canvas](std::string_view part)
                              { return static_cast<float>(pixels(canvas.textWidth(part), canvas.scaleX)); }};
    std::string_view rest = text;
    do
    {
        onRow(takeRowAtBlank(rest, static_cast<float>(bandWidth), width));
    } while (!rest.empty());
}

} // namespace

std::uint32_t balloonNameColour(int index)
{
    if (index >= static_cast<int>(kNameColours.size()))
    {
        return 0xff0000ff;
    }
    return kNameColours[static_cast<std::size_t>(std::max(index, 0))];
}

BalloonLabel ChatBalloons::label(std::uint16_t id, std::string name, int nameColour) const
{
    BalloonLabel made;
    made.name = std::move(name);
    made.nameColour = nameColour;
    if (guildTagOf)
    {
        if (std::optional<GuildTag> tag = guildTagOf(id))
        {
            made.guildText = std::move(tag->text);
            made.guildKind = tag->kind;
        }
    }
    return made;
}

bool ChatBalloons::say(std::uint16_t id, std::string name, int nameColour, std::string_view text, bool longLine)
{
    if (mayShow && !mayShow(id))
    {
        return false;
    }
    return put(id, label(id, std::move(name), nameColour), text, longLine);
}

void ChatBalloons::showName(std::uint16_t id, std::string name, int nameColour)
{
    say(id, std::move(name), nameColour, {}, false);
}

bool ChatBalloons::put(std::uint16_t id, const BalloonLabel& label, std::string_view text, bool longLine)
{
    for (ChatBubble& slot : slots)
    {
        if (slot.active && slot.id == id)
        {
            takeLabel(slot, label);
            if (text.empty())
            {
                slot.nameLife = kNameHoverLife;
                return true;
            }
            if (slot.life1 > 0)
            {
                slot.line2 = slot.line1;
                slot.life2 = slot.life1;
            }
            setText(slot, text, longLine);
            return true;
        }
    }
    const auto free = std::find_if(slots.begin(), slots.end(), [](const ChatBubble& slot) { return !live(slot); });
    if (free == slots.end())
    {
        return false;
    }
    ChatBubble& slot = *free;
    // A freed slot may still hold a second row whose life runs on; the new speaker starts clean.
    slot.line1.clear();
    slot.line2.clear();
    slot.life1 = 0;
    slot.life2 = 0;
    slot.nameLife = 0;
    slot.id = id;
    slot.active = true;
    takeLabel(slot, label);
    if (text.empty())
    {
        slot.nameLife = kNameNewLife;
        return true;
    }
    setText(slot, text, longLine);
    return true;
}

void ChatBalloons::setText(ChatBubble& slot, std::string_view text, bool longLine)
{
    const auto n = static_cast<int>(chatCodePoints(text));
    const int life = longLine ? kLongLife : 2 * n + 160;
    // Halves meet at a blank; a text of one word is not cut inside it but stays one row (the band's rows take a
    // word wider than the band).
    std::optional<std::pair<std::string, std::string>> halves;
    if (n > 19)
    {
        halves = halvesAtBlank(text);
    }
    if (halves)
    {
        slot.line2 = std::move(halves->first);
        slot.line1 = std::move(halves->second);
        slot.life1 = life;
        slot.life2 = life;
    }
    else
    {
        slot.line1.assign(text);
        slot.life1 = life;
    }
}

void ChatBalloons::tick()
{
    age();
}

void ChatBalloons::age()
{
    for (ChatBubble& slot : slots)
    {
        for (int* life : {&slot.nameLife, &slot.life1, &slot.life2})
        {
            if (*life > 0)
            {
                --*life;
            }
        }
        if (slot.active && mayShow && !mayShow(slot.id))
        {
            slot.nameLife = 0;
            slot.life1 = 0;
            slot.life2 = 0;
        }
    }
}

void ChatBalloons::measure(const UiCanvas& canvas)
{
    const int lineHeight = pixels(canvas.lineHeight(), canvas.scaleY);
    const auto width = [&](std::string_view text) { return pixels(canvas.textWidth(text), canvas.scaleX); };
    // Adds a text's rows to the balloon: one each, the widest setting the balloon's width.
    const auto addRows = [&](ChatBubble& slot, std::string_view text)
    {
        forEachBandRow(canvas, text, bandWidth(),
                       [&](std::string_view row)
                       {
                           slot.width = std::max(slot.width, width(row));
                           slot.height += lineHeight;
                       });
    };
    for (ChatBubble& slot : slots)
    {
        if (!live(slot))
        {
            continue;
        }
        slot.width = width(slot.guildText) + width(slot.name) + 3;
        slot.height = lineHeight;
        if (slot.life2 >= 1)
        {
            addRows(slot, slot.line2);
        }
        if (slot.life2 >= 1 || slot.life1 >= 1)
        {
            addRows(slot, slot.line1);
        }
    }
}

void ChatBalloons::layout(const ScreenPoint& screenPoint, std::span<const UiRect> keepClear)
{
    const int sw = std::max(1, screenWidth);
    const int sh = std::max(1, screenHeight);
    for (ChatBubble& slot : slots)
    {
        slot.placed = false;
        if (!live(slot) || !slot.active || !screenPoint)
        {
            continue;
        }
        const std::optional<std::pair<float, float>> point = screenPoint(slot.id);
        if (!point)
        {
            continue;
        }
        const auto px = static_cast<int>(std::floor(point->first));
        const auto py = static_cast<int>(std::floor(point->second));
        slot.placed = true;
        slot.x = px - (slot.width * 640 / sw) / 2;
        slot.y = py - 36;
    }
    for (ChatBubble& mover : slots)
    {
        if (!mover.placed)
        {
            continue;
        }
        const int wi = mover.width * 640 / sw;
        const int hi = mover.height * 480 / sh;
        for (const ChatBubble& other : slots)
        {
            if (&other == &mover || !other.placed)
            {
                continue;
            }
            const int wj = other.width * 640 / sw;
            const int hj = other.height * 480 / sh;
            if (other.x < mover.x + wi && mover.x < other.x + wj && other.y < mover.y + hi && mover.y < other.y + hj)
            {
                mover.y = mover.y < other.y + hj / 2 ? other.y - hi : other.y + hj;
            }
        }
    }

    // A life bar over a head is not to be covered by a balloon or its guild mark (another speaker's, or the member's
    // own): one that lies on a bar rises until it stands above it, and above any bar or balloon it then meets. Every
    // move is upward and ends above what it passed; one that can rise no further (the screen's top) stays.
    if (!keepAbove.empty())
    {
        const auto obstacleTop = [&](const ChatBubble& mover) -> std::optional<float>
        {
            const UiRect at = keptExtent(mover);
            for (const UiRect& bar : keepAbove)
            {
                if (overlap(at, bar))
                {
                    return bar.y;
                }
            }
            for (const ChatBubble& other : slots)
            {
                if (&other != &mover && other.placed)
                {
                    if (const UiRect there = keptExtent(other); overlap(at, there))
                    {
                        return there.y;
                    }
                }
            }
            return std::nullopt;
        };
        const std::size_t rounds = 2 * (slots.size() + keepAbove.size());
        for (std::size_t round = 0; round < rounds; ++round)
        {
            bool moved = false;
            for (ChatBubble& mover : slots)
            {
                const std::optional<float> top = mover.placed ? obstacleTop(mover) : std::nullopt;
                if (!top)
                {
                    continue;
                }
                const UiRect at = keptExtent(mover);
                const int risen = static_cast<int>(std::floor(*top)) - static_cast<int>(std::ceil(at.height));
                if (risen < mover.y)
                {
                    mover.y = risen;
                    moved = true;
                }
            }
            if (!moved)
            {
                break;
            }
        }
    }

    // Rows drawn straight over the view (the chat's, at the top left) are not to be read through a balloon, nor a
    // balloon through them: one that lies on such a row steps down below it, and on past any row or balloon it then
    // meets. Every step ends below the top of what it passed, so the walk ends.
    const auto blockerBottom = [&](const ChatBubble& mover) -> std::optional<float>
    {
        const UiRect at = drawnExtent(mover);
        for (const UiRect& rect : keepClear)
        {
            if (overlap(at, rect))
            {
                return rect.y + rect.height;
            }
        }
        for (const ChatBubble& other : slots)
        {
            if (&other == &mover || !other.placed)
            {
                continue;
            }
            if (const UiRect there = drawnExtent(other); overlap(at, there))
            {
                return there.y + there.height;
            }
        }
        return std::nullopt;
    };
    for (ChatBubble& mover : slots)
    {
        if (!mover.placed || std::none_of(keepClear.begin(), keepClear.end(),
                                          [&](const UiRect& rect) { return overlap(drawnExtent(mover), rect); }))
        {
            continue;
        }
        while (const std::optional<float> bottom = blockerBottom(mover))
        {
            mover.y = static_cast<int>(std::ceil(*bottom));
        }
    }
}

UiRect ChatBalloons::keptExtent(const ChatBubble& slot) const
{
    UiRect at = drawnExtent(slot);
    if (const std::optional<UiRect> mark = markArea && slot.active ? markArea(slot.id) : std::nullopt)
    {
        // The mark stands at the balloon's own corner, where the draw puts it (not moved in from the edges).
        const float left = std::min(at.x, static_cast<float>(slot.x) + mark->x);
        const float top = std::min(at.y, static_cast<float>(slot.y) + mark->y);
        const float right = std::max(at.x + at.width, static_cast<float>(slot.x) + mark->x + mark->width);
        const float bottom = std::max(at.y + at.height, static_cast<float>(slot.y) + mark->y + mark->height);
        at = {left, top, right - left, bottom - top};
    }
    return at;
}

int ChatBalloons::bandWidth() const
{
    return viewWidth > 0 ? std::min(kMaxBandWidth, viewWidth) : kMaxBandWidth;
}

UiRect ChatBalloons::drawnExtent(const ChatBubble& slot) const
{
    const int sw = std::max(1, screenWidth);
    const int w = std::min(slot.width, bandWidth()) * 640 / sw;
    const int right = (viewWidth > 0 ? viewWidth : sw) * 640 / sw;
    int left = std::max(slot.x, 0);
    if (left + w > right)
    {
        left = std::max(0, right - w);
    }
    return {static_cast<float>(left), static_cast<float>(std::max(slot.y, 0)), static_cast<float>(w),
            static_cast<float>(slot.height * 480 / std::max(1, screenHeight))};
}

bool ChatBalloons::hit(const ChatBubble& slot, const UiMouse& mouse, const Hero& hero) const
{
    return (!whisperable || whisperable(slot.id)) && under(slot, mouse, hero);
}

bool ChatBalloons::under(const ChatBubble& slot, const UiMouse& mouse, const Hero& hero) const
{
    if (!slot.placed || !hero.chatOpen || !hero.inSafeZone || slot.name == hero.name)
    {
        return false;
    }
    // Where the balloon is drawn: moved in from either side, down from the top, and with the rows that would pass
    // the bottom limit drawn on its last row.
    const UiRect at = drawnExtent(slot);
    const int sh = std::max(1, screenHeight);
    const int limit = bottomLimit() * 480 / sh;
    auto top = static_cast<int>(at.y);
    int bottom = top + static_cast<int>(at.height);
    if (bottom > limit)
    {
        top = std::min(top, limit - rowHeight * 480 / sh);
        bottom = limit;
    }
    const auto left = static_cast<int>(at.x);
    const auto mx = static_cast<int>(std::floor(mouse.x));
    const auto my = static_cast<int>(std::floor(mouse.y));
    return mx >= left && mx < left + static_cast<int>(at.width) && my >= top && my < bottom;
}

bool ChatBalloons::anyUnder(const UiMouse& mouse, const Hero& hero) const
{
    return std::any_of(slots.begin(), slots.end(),
                       [&](const ChatBubble& slot) { return live(slot) && under(slot, mouse, hero); });
}

std::optional<std::string> ChatBalloons::speakerAt(const UiMouse& mouse, bool enabled, const Hero& hero) const
{
    if (!enabled)
    {
        return std::nullopt;
    }
    for (const ChatBubble& slot : slots)
    {
        if (live(slot) && hit(slot, mouse, hero))
        {
            return slot.name;
        }
    }
    return std::nullopt;
}

void ChatBalloons::draw(UiCanvas& canvas, const ScreenPoint& screenPoint, const UiMouse& mouse, const Hero& hero,
                        int blink, std::span<const UiRect> keepClear)
{
    const float sx = canvas.scaleX;
    const float sy = canvas.scaleY;
    screenWidth = std::max(1, pixels(640.0f, sx));
    viewWidth = viewRight ? std::clamp(pixels(viewRight(), sx), 1, screenWidth) : screenWidth;
    screenHeight = std::max(1, pixels(480.0f, sy));
    rowHeight = pixels(canvas.lineHeight(), sy);
    const int lineHeight = rowHeight;
    measure(canvas);
    layout(screenPoint, keepClear);
    const int limit = bottomLimit();

    for (const ChatBubble& slot : slots)
    {
        if (!live(slot) || !slot.placed)
        {
            continue;
        }
        float fx = 0.0f;
        float fy = 0.0f;
        if (const std::optional<std::pair<float, float>> point = screenPoint(slot.id); point)
        {
            fx = point->first - std::floor(point->first);
            fy = point->second - std::floor(point->second);
        }
        const int px = pixels(static_cast<float>(slot.x) + fx, sx);
        const int py = pixels(static_cast<float>(slot.y) + fy, sy);
        const int w = std::min(slot.width, bandWidth());

        const BandColours& bands = kBands[static_cast<std::size_t>(std::clamp(slot.guildKind, 0, 2))];
        std::uint32_t nameColour = balloonNameColour(slot.nameColour);
        std::uint32_t nameBand = bands.nameBand;
        if (hit(slot, mouse, hero) && blink % 6 < 3)
        {
            std::swap(nameColour, nameBand);
        }

        // Inside the view the side windows leave: one that would pass its right edge moves left, but not past
        // the screen's left edge.
        int left = std::max(px, 0);
        if (left + w > viewWidth)
        {
            left = std::max(0, viewWidth - w);
        }
        const float x = static_cast<float>(left) / sx;
        // A speaker above the screen's top edge keeps the whole balloon on screen: its rows stay one under another
        // (clamped one by one, every row would lie on the first).
        const int balloonTop = std::max(py, 0);
        const auto rowTop = [&](int row)
        {
            int top = balloonTop + row * lineHeight;
            if (top + lineHeight > limit)
            {
                top = limit - lineHeight;
            }
            return static_cast<float>(top) / sy;
        };
        const auto band = [&](float top, std::uint32_t colour)
        { canvas.fillRect(x, top, static_cast<float>(w) / sx, static_cast<float>(lineHeight) / sy, colour); };

        const float nameTop = rowTop(0);
        band(nameTop, nameBand);
        float pen = x;
        if (!slot.guildText.empty())
        {
            canvas.drawText(pen, nameTop, slot.guildText, bands.guildText, 0);
            pen += canvas.textWidth(slot.guildText);
        }
        canvas.drawText(pen, nameTop, slot.name, nameColour, 0);

        // A text wider than the band goes on as many rows as it needs, each inside the band.
        int row = 1;
        const auto textRows = [&](const std::string& text, int life)
        {
            forEachBandRow(canvas, text, bandWidth(),
                           [&](std::string_view piece)
                           {
                               const float top = rowTop(row++);
                               band(top, bands.textBand);
                               canvas.drawText(x, top, piece, rowTextColour(life), 0);
                           });
        };
        if (slot.life2 > 0)
        {
            textRows(slot.line2, slot.life2);
            textRows(slot.line1, slot.life1);
        }
        else if (slot.life1 > 0)
        {
            textRows(slot.line1, slot.life1);
        }

        if (drawMark && slot.active)
        {
            drawMark(canvas, slot.id, static_cast<float>(px) / sx, static_cast<float>(py) / sy);
        }
    }
}

} // namespace zq
