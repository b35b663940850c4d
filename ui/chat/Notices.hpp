// Two small message lists that scroll themselves away: the world scene's centred notices and the login
// scene's status messages at the top left.
#pragma once

#include "ui/chat/ChatLog.hpp"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace zq
{

class UiCanvas;

/// Up to six centred notice lines, a highlighted kind blinking; an empty line is pushed after 300 idle ticks,
/// so old notices leave on their own. Owned by value by the world scene; main thread only.
class NoticeBoard
{
public:
    static constexpr std::size_t kMaxLines = 6;
    static constexpr int kIdleTicks = 300;

    struct Line
    {
        std::string text; ///< UTF-8
        bool highlight = false;
    };

    /// A text wider than 399 (by `textWidth`) goes in as two halves cut at a blank near the middle, while each
    /// fits a row (`constants::kNoticeRowWidth`); else as rows of that width cut at blanks, inside a word only
    /// where one word alone is wider than a row.
    void add(std::string text, bool highlight);
    void tick();
    /// raised lifts the board to the top of the screen (while the chat sits in its framed panel). The lines are
    /// centred over the view's part left of the side windows, which stand over them: viewWidth, 640 without one.
    /// One wider than that part starts at its left edge. `standing`, when given, is drawn as the newest plain line
    /// (on a full board the oldest row makes way for it) but never kept: it says what lasts as long as the caller
    /// passes it, such as a wait for the server, and goes with the first frame that does not.
    void draw(UiCanvas& canvas, bool raised, float viewWidth = 640.0f, std::string_view standing = {}) const;
    void push(Line line);

    std::deque<Line> lines; ///< oldest first
    int idleTicks = 0;
    int blink = 0; ///< 0..9
    /// Width of a text in pixels of the font at its configured height; empty: nothing is split.
    std::function<float(std::string_view)> textWidth;
};

/// The login scene's status messages: up to six rows upward from y 65, a blank filler row after 150 idle
/// ticks. Main thread only.
class LoginMessageLog
{
public:
    static constexpr std::size_t kMaxEntries = 150;
    static constexpr int kIdleTicks = 150;

    struct Entry
    {
        std::string name;
        std::string text;
        ChatKind kind = ChatKind::Whisper;
        bool filler = false;
    };

    void add(std::string name, std::string text, ChatKind kind);
    void tick();
    void draw(UiCanvas& canvas);

    std::deque<Entry> entries; ///< oldest first
    int idleTicks = 0;
    bool showNormal = true; ///< kind-3 entries (not fillers) are drawn only while set
    std::string lineBuffer;

private:
    void append(Entry entry);
};

} // namespace zq
