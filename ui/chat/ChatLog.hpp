// The chat's line store and view state: the last 150 rows newest first, wrapping into at most two rows, the
// filter words, ageing in the unframed view, scrolling, the view byte the server keeps, and the history of
// speakerless and notice messages pinned at the top of the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq
{

/// The kind of a chat line: its colours, and which views hide it.
enum class ChatKind
{
    Whisper = 0,
    Notice = 1, ///< server and status texts, the filter reports
    System = 2, ///< system error texts
    Normal = 3,
    Party = 4,
    Guild = 5,
};

/// One display row.
struct ChatLine
{
    std::string name; ///< empty for the second row of a wrapped message and for speakerless texts
    std::string text;
    ChatKind kind = ChatKind::Normal;
    int lift = 0;            ///< rows risen in the unframed view since stored
    std::int64_t serial = 0; ///< from 1; 0 means no line
};

/// Width of a UTF-8 text in interface units; a missing function measures everything as 0.
struct ChatTextWidth
{
    std::function<float(std::string_view)> measure;

    float operator()(std::string_view text) const { return measure ? measure(text) : 0.0f; }
};

/// The scroll bar's track and thumb, in interface units.
struct ChatScrollBar
{
    float trackTop = 0.0f;
    float trackBottom = 0.0f;
    float thumbTop = 0.0f;
    float thumbHeight = 0.0f;
};

/// A row of the current page: the index into `lines` and the slot (0 = bottom row).
struct ChatPageRow
{
    std::size_t row = 0;
    int slot = 0;

    friend bool operator==(const ChatPageRow&, const ChatPageRow&) = default;
};

/// Owned by the chat window. All texts UTF-8. Main thread only.
class ChatLog
{
public:
    static constexpr std::size_t kMaxLines = 150;
    static constexpr std::size_t kHistorySize = 120;
    static constexpr int kWrapWidth = 180;
    static constexpr int kAgeTicks = 150;

    struct HistoryEntry
    {
        std::string name;
        std::string text;
        ChatKind kind = ChatKind::Whisper;
    };

    /// Stores a message; true when the caller is to play the alert sound (a normal line that passed an active
    /// filter, with alertSound). Empty name and text make an ageing step.
    bool add(std::string_view name, std::string_view text, ChatKind kind, const ChatTextWidth& width, bool alertSound);
    /// Once per world tick: the 151st tick after the last message (or ageing step) ages the view.
    void tick(const ChatTextWidth& width);
    /// Moves the view by n shown lines; a negative n shows older lines.
    void scroll(int n);
    /// The view button: 6 unframed, 3 framed, 6 framed, 30 framed, and back.
    void cycleLines();
    void toggleShowNormal();
    /// 0.4, 0.6, 0.8, 0.2, 0.4, ...
    void stepAlpha();

    /// 255 (nothing saved yet) reads as 0x24. High nibble: 0 unframed (rows kept), else framed with 3 x rows;
    /// low nibble: alpha in tenths. No clamp.
    void setViewByte(std::uint8_t value);
    std::uint8_t viewByte() const;

    /// Stored rows minus the hidden ones (kind 3 while showNormal is off; kinds 1 and 2 in the framed view).
    int shownCount() const;
    /// The rows of the current page from the bottom up; compact when the window sits at the left edge.
    std::vector<ChatPageRow> visibleRows(bool compact) const;
    ChatScrollBar scrollBar(int anchorY, int frameHeight) const;
    /// The scroll offset for the thumb dragged to y.
    int scrollForThumb(const ChatScrollBar& bar, float y) const;

    /// The filter command line (its first word is the command): sets up to five words; the text id to report
    /// (755 set, 756 cleared), or none.
    std::optional<int> setFilter(std::string_view command);
    /// The words from slot 0 up to the first empty one, joined with ", ".
    std::string filterList() const;
    /// True when no filter is active or the text holds one of the words (bytes, case-sensitive).
    bool matchesFilter(std::string_view text) const;

    std::deque<ChatLine> lines; ///< front = newest
    bool framed = false;
    int visibleLines = 6;
    float alpha = 0.4f;
    bool showNormal = true;
    int scrollOffset = 0; ///< shown lines skipped from the newest one
    std::array<std::string, 5> filter;
    std::int64_t nextSerial = 1;
    std::array<HistoryEntry, kHistorySize> history; ///< 119 newest
    std::array<float, kHistorySize> historyWidths{};
    int ageCountdown = 200;

private:
    bool hidden(ChatKind kind) const;
    void store(ChatLine line);
    void addToHistory(std::string_view name, std::string_view text, ChatKind kind);
    void clampScroll();
};

/// At most maxPieces pieces of the text, each at most maxWidth (+4) wide, cut only before code points and, as
/// takeRowBackToBlank cuts, at blanks (dropped there) unless one word fills the row; text past the last piece is
/// dropped.
std::vector<std::string> wrapChatText(std::string_view text, int maxWidth, int maxPieces, const ChatTextWidth& width);
/// Cut at the first blank from half the code points less two, else two past half; head and tail.
std::pair<std::string, std::string> splitInHalves(std::string_view text);
/// The halves of splitInHalves when it cuts at a blank, else cut before the blank nearest the middle (the tail begins
/// with it); none when no blank stands between two words (the text is one word).
std::optional<std::pair<std::string, std::string>> halvesAtBlank(std::string_view text);
/// The longest run of the text's first code points that measures at most maxWidth: the whole text when it fits, one
/// code point when even that is wider, nothing for an empty text.
std::string_view headOfWidth(std::string_view text, float maxWidth, const ChatTextWidth& width);
/// The next row of `rest` when the room for it runs out `end` bytes in (a code point's start): there when a blank
/// or the text's end stands there, else back at the end of the last word before it; inside the word only when no
/// word ends before it (one word fills the row). `rest` moves past the row and the blanks at the cut; the row keeps
/// no blank at its end but one the text began with. The row views the text.
std::string_view takeRowBackToBlank(std::string_view& rest, std::size_t end);
/// The next row of a text laid into rows of at most maxWidth: the longest head of `rest` that fits and ends at a
/// blank or at the text's end; inside a word only when that word alone is wider than a row (then where the width
/// runs out). `rest` moves past the row and the blanks at the cut; the row keeps no blank at its end but one the
/// text began with. The row views the text.
std::string_view takeRowAtBlank(std::string_view& rest, float maxWidth, const ChatTextWidth& width);
/// The text in rows of takeRowAtBlank, in order: all of it but the blanks at the cuts. The rows view the text.
std::vector<std::string_view> rowsAtBlanks(std::string_view text, float maxWidth, const ChatTextWidth& width);
/// "name: text", or the text alone without a name.
std::string pinnedLineText(const ChatLog::HistoryEntry& entry);

/// Code points counted as the bytes that are not UTF-8 continuation bytes.
std::size_t chatCodePoints(std::string_view text);

} // namespace zq
