// Speech balloons over the characters: a name row (with an optional guild tag) and up to two text rows on
// translucent bands (a text wider than the band on as many rows as it needs), pushed apart where speakers stand
// close, and the speaker a right click hits.
#pragma once

#include "graphics/UiCanvas.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq
{

struct UiMouse;

/// One balloon slot. A slot is live while nameLife or life1 is above 0 (life2 alone keeps nothing alive).
struct ChatBubble
{
    std::uint16_t id = 0;
    bool active = false; ///< given to a character once; stays set when the balloon ends
    std::string name;    ///< UTF-8
    std::string guildText;
    int guildKind = 0;
    int nameColour = 0;
    int nameLife = 0;  ///< ticks the name-only balloon stays
    std::string line1; ///< the newest text row
    std::string line2; ///< the older row, or the first half of a long text
    int life1 = 0;
    int life2 = 0;
    int x = 0; ///< top left of the laid-out balloon, interface units
    int y = 0;
    int width = 0; ///< screen pixels
    int height = 0;
    bool placed = false; ///< laid out on screen in the current frame
};

/// The speaker's part of a balloon, built for each say or name.
struct BalloonLabel
{
    std::string name;
    std::string guildText;
    int guildKind = 0;
    int nameColour = 0;
};

/// Owned by value by the world scene; main thread only.
class ChatBalloons
{
public:
    static constexpr std::size_t kSlotCount = 100;
    static constexpr int kLongLife = 1000;

    /// What the guild-tag callback answers: the tag as drawn and its colour index (used clamped to 0..2).
    struct GuildTag
    {
        std::string text;
        int kind = 0;
    };

    /// The hero as the balloons and the chat window see it; hover and name picking need both flags.
    struct Hero
    {
        bool chatOpen = false; ///< the chat entry line is open
        bool inSafeZone = false;
        std::string_view name; ///< UTF-8
    };

    /// A character's label point on screen in interface units; none when it is not on screen.
    using ScreenPoint = std::function<std::optional<std::pair<float, float>>(std::uint16_t)>;

    /// Shows the text for the character (long: 1000 ticks); false when the show test refused it or every slot
    /// is live.
    bool say(std::uint16_t id, std::string name, int nameColour, std::string_view text, bool longLine);
    /// A name-only balloon: 100 ticks when new, 10 ticks after the last call on an existing one.
    void showName(std::uint16_t id, std::string name, int nameColour);
    /// Once per world tick.
    void tick();
    /// blink is the world scene's counter: a hovered name row swaps its colours while blink mod 6 < 3. A balloon
    /// that would lie on one of the keepClear rectangles (interface units) moves down until it meets none.
    void draw(UiCanvas& canvas, const ScreenPoint& screenPoint, const UiMouse& mouse, const Hero& hero, int blink,
              std::span<const UiRect> keepClear = {});
    /// When enabled: the name of the first live balloon under the mouse.
    std::optional<std::string> speakerAt(const UiMouse& mouse, bool enabled, const Hero& hero) const;
    /// Whether a live balloon lies under the mouse where a right click would pick its speaker, whether or not the
    /// speaker can be whispered to: a click there is the balloon's, not the world's.
    bool anyUnder(const UiMouse& mouse, const Hero& hero) const;

    /// The name and colour, with the guild tag when the callback answers one.
    BalloonLabel label(std::uint16_t id, std::string name, int nameColour) const;
    bool put(std::uint16_t id, const BalloonLabel& label, std::string_view text, bool longLine);
    static void setText(ChatBubble& slot, std::string_view text, bool longLine);
    void age();
    /// Sizes in pixels of every live slot: a name row and a row for each piece of its texts.
    void measure(const UiCanvas& canvas);
    /// Places the live slots over their characters and pushes overlapping ones apart (one pass); a balloon on a
    /// keepAbove rectangle rises above it; then a balloon on a keepClear rectangle steps down past it and whatever it
    /// meets there.
    void layout(const ScreenPoint& screenPoint, std::span<const UiRect> keepClear = {});
    /// Where the draw puts a laid-out balloon, in interface units: kept inside the view from its left edge to the
    /// side windows, no row above the top edge.
    UiRect drawnExtent(const ChatBubble& slot) const;
    /// drawnExtent, and with it the guild mark beside it where markArea gives one.
    UiRect keptExtent(const ChatBubble& slot) const;
    /// The widest band in pixels: 512, or the view's width where the side windows leave less.
    int bandWidth() const;
    /// The pixel row at which rows stop going down: the last one is drawn just above it.
    int bottomLimit() const { return screenHeight - screenHeight * 47 / 640; }
    /// The mouse is on the balloon where the draw put its bands (kept on screen at every edge), the hero's flags
    /// allow picking and the balloon is not the hero's own.
    bool under(const ChatBubble& slot, const UiMouse& mouse, const Hero& hero) const;
    /// under, and its speaker can be whispered to.
    bool hit(const ChatBubble& slot, const UiMouse& mouse, const Hero& hero) const;
    static bool live(const ChatBubble& slot) { return slot.nameLife > 0 || slot.life1 > 0; }

    std::array<ChatBubble, kSlotCount> slots;
    int screenWidth = 0; ///< pixels, set by every draw
    int screenHeight = 0;
    int viewWidth = 0; ///< pixels of the view left of the side windows, set by every draw
    int rowHeight = 0; ///< pixels, set by every draw
    std::function<std::optional<GuildTag>(std::uint16_t)> guildTagOf;
    std::function<void(UiCanvas&, std::uint16_t, float, float)> drawMark;
    std::function<bool(std::uint16_t)> mayShow;
    /// Whether the speaker can be whispered to (a player; an NPC's name reaches no one); empty: every speaker.
    std::function<bool(std::uint16_t)> whisperable;
    /// Rectangles (interface units) no balloon may lie on: the life bars over the party's heads, which the scene sets
    /// each frame before the draw. A balloon on one rises, with its guild mark, until it stands above it and every
    /// other balloon it then meets.
    std::vector<UiRect> keepAbove;
    /// The guild mark's box beside a balloon, relative to the balloon's corner (interface units), for a character
    /// whose balloon drawMark gives one; empty: none. It keeps off the life bars with its balloon.
    std::function<std::optional<UiRect>(std::uint16_t)> markArea;
    /// The right edge of the view the side windows leave, in interface units; empty: the screen's. Balloons and
    /// names stay left of it, their rows no wider than it, rather than lie under a window.
    std::function<float()> viewRight;
};

/// The name row's colour by colour index (negative as 0, 6 and above red).
std::uint32_t balloonNameColour(int index);

} // namespace zq
