// The modal box of the timed events: a wrapped message, a paged help list, a ranking table with the hero's
// own line, and the hero's own result; one OK button, and one waiting box behind the shown one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class GameData;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// One line of a ranking table or of the hero's result.
struct EventTableRow
{
    std::string name; ///< Windows-1252 bytes, converted only to be drawn
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
    std::int32_t value3 = 0;

    friend bool operator==(const EventTableRow&, const EventTableRow&) = default;
};

/// What one input step of the box did.
struct EventMessageBoxResult
{
    bool open = false;                     ///< the box was shown this frame
    bool closed = false;                   ///< it closed this frame
    bool closedByButton = false;           ///< through the OK button
    bool closedByKeyInListOrEntry = false; ///< through Enter while in list or entry mode
};

/// Everything a show operation sets; a box asked for while another is shown keeps it here until it opens.
struct EventBoxContent
{
    std::vector<std::string> lines;
    float height = 0.0f;
    std::vector<std::string> pages;
    int pageIndex = 0;
    int lastPage = 0;
    int value = 0;
    int ownRank = 0;
    std::array<EventTableRow, 11> rows{};
};

/// The state that the show operations fill and the input step reads. Modes: 0 closed, 1 text, 2 list,
/// 3 table, 4 entry. A show while a box is shown (or with defer) only queues, with its whole content, so the
/// shown box stays as it is; a later show replaces the queued one.
class EventMessageBox
{
public:
    static constexpr int kClosed = 0;
    static constexpr int kText = 1;
    static constexpr int kList = 2;
    static constexpr int kTable = 3;
    static constexpr int kEntry = 4;
    static constexpr int kMaxRows = 11;

    /// UTF-8 text, wrapped into at most seven lines.
    void showText(std::string_view text, bool defer);
    /// UTF-8 pages; no pages gives one empty page.
    void showList(std::vector<std::string> pages, bool defer);
    /// Row 0 is the hero's own line, the rest the ranking in order; only the first 11 rows are kept.
    void showTable(int ownRank, const std::vector<EventTableRow>& rows, bool defer);
    void showEntry(int flag, const EventTableRow& row, bool defer);
    /// Opens the queued box when none is shown and defer is false.
    void popQueued(bool defer);
    /// The input step: OK (or Enter) closes and opens the queued box; the list arrows turn the page. Clears the
    /// click only when a button took it.
    EventMessageBoxResult handleMouse(float mouseX, float mouseY, bool& clicked, bool enterPressed);
    /// `value` limited to 0..11.
    int rowCount() const;
    /// With the mouse floored: x in [284, 354], y in [height + 60, height + 81].
    bool okHit(float mouseX, float mouseY) const;

    int mode = kClosed;
    int queuedMode = kClosed;
    std::vector<std::string> lines; ///< UTF-8
    float height = 0.0f;            ///< the OK button lies at y height + 60
    std::vector<std::string> pages;
    int pageIndex = 0;
    int lastPage = 0;
    int value = 0; ///< table: rows stored; entry: the entry's flag
    int ownRank = 0;
    std::array<EventTableRow, 11> rows{};
    EventBoxContent queued; ///< the content of `queuedMode`

private:
    void show(int newMode, EventBoxContent content, bool defer);
    void open(int newMode, EventBoxContent content);
};

/// The drawable box: its art and the state. Owned by value by the world scene; textures are not owned.
class EventDialog
{
public:
    explicit EventDialog(TextureCache& textures);

    /// Draws the shown box; heroName is Windows-1252.
    void prepare(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData, std::string_view heroName) const;

    const Texture* rowArt = nullptr;
    const Texture* edgeArt = nullptr;
    const Texture* okArt = nullptr;
    const Texture* okHoverArt = nullptr;
    const Texture* arrowArt = nullptr;
    EventMessageBox box;
};

/// UTF-8 text wrapped for the event boxes: at most 7 lines of 37 Windows-1252 characters, as UTF-8 again, so
/// that a character is never cut.
std::vector<std::string> messageLines(std::string_view utf8Text);

/// The first "%d" replaced by value; without one the first "%u"; without one the first "%s"; else unchanged.
std::string replaceFirstPlaceholder(std::string text, std::string_view value);

} // namespace zq
