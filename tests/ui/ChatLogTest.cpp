// The chat log: rows and wrapping, filter, history, ageing and lifted rows, scrolling, the view byte and
// cycle, the filter command, and the wrap and halving helpers.
#include "ui/chat/ChatLog.hpp"

#include "tools/demodata/DemoData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using zq::ChatLog;
using zq::ChatPageRow;
using zq::ChatTextWidth;

// Every code point the same width.
ChatTextWidth perCodePoint(float units)
{
    // The lambda holds its own copy of units, so the measure stays usable after this function has
    // returned.
    return {[units](std::string_view text) { return static_cast<float>(zq::chatCodePoints(text)) * units; }};
}

// At six units a code point, a row 180 units wide holds exactly 30 code points, which is where the
// 30-letter rows in the tests below come from.
const ChatTextWidth kSix = perCodePoint(6.0f);

// The text has no blanks, so wrapping and the filter see it as one word. The offset restarts after
// 26 characters, counted from first: letters(100) repeats the alphabet, while letters(20, 'k')
// runs past 'z' into punctuation.
std::string letters(std::size_t count, char first = 'a')
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
    {
        text.push_back(static_cast<char>(first + static_cast<char>(i % 26)));
    }
    return text;
}

// Turns a page into the serials of its rows. A row's index in lines grows by one with each newer
// row stored, so indexes taken before and after an arrival would differ even on an unmoved page;
// the serial stays with the row.
std::vector<std::int64_t> pageSerials(const ChatLog& log, bool compact = false)
{
    std::vector<std::int64_t> serials;
    for (const ChatPageRow& row : log.visibleRows(compact))
    {
        serials.push_back(log.lines[row.row].serial);
    }
    return serials;
}

// The counts in the case names include the speaker: "Bob" and 16 letters are 19 code points. That
// message stays whole although 16 letters at 20 units measure 320, well past a row. One letter
// more and the width decides: 17 letters at 2 units are 34 and fit, at 20 units they break after
// nine, since 180 / 20 is 9. Two rows are the most a message gets, so 40 of the 100 letters are
// dropped.
TEST(ChatLogTest, shortMessagesStayWholeAndLongOnesWrapIntoTwoRows)
{
    struct Case
    {
        const char* name;
        std::string speaker;
        std::string text;
        float unitsPerCodePoint;
        std::vector<std::string> rows; // oldest first
    };
    const Case cases[] = {
        {"19 code points, wide", "Bob", letters(16), 20.0f, {letters(16)}},
        {"20 code points, narrow", "Bob", letters(17), 2.0f, {letters(17)}},
        {"20 code points, wide", "Bob", letters(17), 20.0f, {letters(9), letters(17).substr(9)}},
        {"long", "Bob", letters(100), 6.0f, {letters(30), letters(100).substr(30, 30)}},
        // Rows of 30 code points, cut between words: not "...archers belo" over "w the town gate".
        {"words",
         "Bob",
         "you will find the archers below the town gate",
         6.0f,
         {"you will find the archers", "below the town gate"}},
        {"a word wider than a row", "Bob", "see " + letters(40), 6.0f, {"see", letters(30)}},
    };
    for (const Case& c : cases)
    {
        ChatLog log;
        log.add(c.speaker, c.text, zq::ChatKind::Normal, perCodePoint(c.unitsPerCodePoint), false);
        ASSERT_EQ(log.lines.size(), c.rows.size()) << c.name;
        for (std::size_t i = 0; i < c.rows.size(); ++i)
        {
            // The log stores its newest row first, while the cases list rows oldest first, so the
            // index runs backwards: of two rows, the first is lines[1] and the second lines[0].
            const zq::ChatLine& row = log.lines[c.rows.size() - 1 - i];
            EXPECT_EQ(row.text, c.rows[i]) << c.name;
            // Only the first row of a message carries the speaker; a continuation row has an empty
            // name.
            EXPECT_EQ(row.name, i == 0 ? c.speaker : "") << c.name;
            EXPECT_EQ(row.kind, zq::ChatKind::Normal);
        }
    }
}

// The history has 120 slots, with the newest message in slot 119 and older ones moving towards 0.
// It takes messages without a speaker, notices and system lines, and stores each unwrapped in one
// slot.
TEST(ChatLogTest, historyKeepsSpeakerlessAndNoticeMessagesWhole)
{
    ChatLog log;
    const std::string longText = letters(100);
    log.add("", longText, zq::ChatKind::Normal, kSix, false);
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.history[119].text, longText);
    EXPECT_EQ(log.history[119].kind, zq::ChatKind::Normal);
    // The long message made two rows in the log but used one history slot, so the other 119 are
    // still empty.
    for (std::size_t i = 0; i < 119; ++i)
    {
        EXPECT_TRUE(log.history[i].text.empty() && log.history[i].name.empty()) << i;
    }

    log.add("Server", "Maintenance soon", zq::ChatKind::Notice, kSix, false);
    log.add("Bob", "hello", zq::ChatKind::Normal, kSix, false); // a speaker's chat is not pinned
    log.add("Eve", "psst", zq::ChatKind::Whisper, kSix, false); // nor a whisper
    log.add("Ann", "error", zq::ChatKind::System, kSix, false);
    // Two more messages were pinned after the long one, the notice and the system line, so it
    // moved from slot 119 to 117. The chat and the whisper in between shifted nothing.
    EXPECT_EQ(log.history[117].text, longText);
    EXPECT_EQ(zq::pinnedLineText(log.history[118]), "Server: Maintenance soon");
    EXPECT_EQ(zq::pinnedLineText(log.history[119]), "Ann: error");
    // Without a speaker, the pinned text has no "name: " in front.
    EXPECT_EQ(zq::pinnedLineText(log.history[117]), longText);
}

// The result of add is true only when a normal line matches the filter and the last argument is
// true. The filter drops normal lines alone: whispers and notices are stored without a match.
TEST(ChatLogTest, filterKeepsMatchingNormalLinesAndAsksForTheAlert)
{
    ChatLog log;
    EXPECT_EQ(log.setFilter("/filter abc"), 755);
    EXPECT_TRUE(log.add("Bob", "xabcx", zq::ChatKind::Normal, kSix, true));
    // The same matching line with the last argument false is still stored; only the request for
    // the alert is missing.
    EXPECT_FALSE(log.add("Bob", "xabcx", zq::ChatKind::Normal, kSix, false));
    EXPECT_FALSE(log.add("Bob", "nothing here", zq::ChatKind::Normal, kSix, true));
    EXPECT_TRUE(log.add("abcman", "hi", zq::ChatKind::Normal, kSix, true)); // the name matches
    EXPECT_FALSE(log.add("Eve", "no filter word", zq::ChatKind::Whisper, kSix, true));
    EXPECT_FALSE(log.add("", "server notice", zq::ChatKind::Notice, kSix, true));
    // Six messages were added and one is gone, the normal line "nothing here", which holds the
    // filter word in neither its name nor its text.
    ASSERT_EQ(log.lines.size(), 5u);
    EXPECT_EQ(log.lines.back().text, "xabcx");
    EXPECT_EQ(log.lines.front().text, "server notice");
    EXPECT_FALSE(log.matchesFilter("ABC")); // case-sensitive
}

// Hiding normal chat works in two ways: rows already stored stay and are only left out of the
// page, while normal messages arriving meanwhile are lost for good. Showing it again therefore
// brings back "one" but not "two".
TEST(ChatLogTest, hiddenNormalChatIsNotStoredButRestartsTheAgeing)
{
    ChatLog log;
    log.add("Bob", "one", zq::ChatKind::Normal, kSix, false);
    log.toggleShowNormal();
    for (int i = 0; i < 40; ++i)
    {
        log.tick(kSix);
    }
    // A message sets the countdown to 150 and each tick takes one off, so 40 ticks leave 110.
    EXPECT_EQ(log.ageCountdown, 110);
    log.add("Bob", "two", zq::ChatKind::Normal, kSix, false);
    EXPECT_EQ(log.ageCountdown, 150);
    EXPECT_EQ(log.lines.size(), 1u);
    // One row is stored and none is shown, so code that needs the length of the page must use
    // shownCount and not the size of lines.
    EXPECT_EQ(log.shownCount(), 0);
    log.toggleShowNormal();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines.front().text, "one");
}

TEST(ChatLogTest, rowsRiseOneSlotOnThe151stTickOfSilence)
{
    ChatLog log;
    // Ticks on an empty log have nothing to raise. They must leave the history empty and must not
    // add a lift to rows that arrive later.
    for (int i = 0; i < 200; ++i)
    {
        log.tick(kSix);
    }
    EXPECT_TRUE(log.history[119].text.empty());
    for (int i = 0; i < 6; ++i)
    {
        log.add("", "line " + std::to_string(i), zq::ChatKind::Notice, kSix, false);
    }
    // Each pair is the row's index in lines and its slot on the page, slot 0 being the newest end.
    // Without lift the two are equal.
    const std::vector<ChatPageRow> before{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    EXPECT_EQ(log.visibleRows(false), before);
    // These ticks only use up the countdown of 150; the rows move on the tick after it has run
    // out.
    for (int i = 0; i < 150; ++i)
    {
        log.tick(kSix);
    }
    EXPECT_EQ(log.lines.front().lift, 0);
    const std::string pinned = log.history[119].text;
    log.tick(kSix);
    for (const zq::ChatLine& line : log.lines)
    {
        EXPECT_EQ(line.lift, 1);
    }
    // The history moves with the rows: the line in slot 119 goes to 118 and an empty one takes its
    // place.
    EXPECT_EQ(log.history[118].text, pinned);
    EXPECT_TRUE(log.history[119].text.empty()); // the pinned lines scroll away too
    // The oldest row rose past the top: off the page, still stored.
    const std::vector<ChatPageRow> after{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}};
    EXPECT_EQ(log.visibleRows(false), after);
    EXPECT_EQ(log.lines.size(), 6u);
    // No ageing in the framed view or while scrolled back.
    log.framed = true;
    // As many ticks as raised the rows above, so a lift still at 1 shows that ageing stood still
    // and was not merely unfinished.
    for (int i = 0; i < 151; ++i)
    {
        log.tick(kSix);
    }
    EXPECT_EQ(log.lines.front().lift, 1);
}

TEST(ChatLogTest, aScrolledPageStaysPutWhileMessagesArrive)
{
    ChatLog log;
    for (int i = 0; i < 12; ++i)
    {
        log.add("", "line " + std::to_string(i), zq::ChatKind::Notice, kSix, false);
    }
    // A negative step goes back to older rows, and the offset counts how many shown rows lie below
    // the page.
    log.scroll(-2);
    EXPECT_EQ(log.scrollOffset, 2);
    const std::vector<std::int64_t> page = pageSerials(log);
    log.add("", "new", zq::ChatKind::Notice, kSix, false);
    // The new row enters below the page, so the offset must grow by one with it; left at 2, the
    // page would slip one row towards the newest.
    EXPECT_EQ(log.scrollOffset, 3);
    EXPECT_EQ(pageSerials(log), page);
    // A hidden kind does not move the page.
    log.toggleShowNormal();
    log.add("Bob", "hidden", zq::ChatKind::Normal, kSix, false);
    EXPECT_EQ(pageSerials(log), page);
    // Scrolling past either end is clamped; back to the newest with a large step.
    log.scroll(-100);
    // Thirteen notices are shown at six a page, so the furthest offset is 13 - 6 = 7.
    EXPECT_EQ(log.scrollOffset, log.shownCount() - log.visibleLines);
    log.scroll(100);
    EXPECT_EQ(log.scrollOffset, 0);

    // Framed, a notice is stored but hidden: the page scrolled back over normal lines stays where it is.
    ChatLog framed;
    framed.setViewByte(0x24);
    for (int i = 0; i < 12; ++i)
    {
        framed.add("Bob", "line " + std::to_string(i), zq::ChatKind::Normal, kSix, false);
    }
    framed.scroll(-2);
    const std::vector<std::int64_t> framedPage = pageSerials(framed);
    framed.add("", "notice", zq::ChatKind::Notice, kSix, false);
    // The offset counts shown rows only. Raising it for a hidden notice would move the page by one
    // normal line.
    EXPECT_EQ(framed.scrollOffset, 2);
    EXPECT_EQ(pageSerials(framed), framedPage);
}

// The furthest offset is the shown rows less a page, held at zero or above. Five rows less six, or
// no shown rows less six, would otherwise give a negative offset.
TEST(ChatLogTest, scrollingIsClampedAndNeverNegative)
{
    ChatLog log;
    for (int i = 0; i < 5; ++i)
    {
        log.add("", "line", zq::ChatKind::Notice, kSix, false);
    }
    log.scroll(-3);
    EXPECT_EQ(log.scrollOffset, 0); // fewer rows than a page: nothing happens
    // Framed, the notices are hidden: with no shown rows the offset stays 0 rather than going below it.
    for (int i = 0; i < 5; ++i)
    {
        log.add("", "line", zq::ChatKind::Notice, kSix, false);
    }
    // The ten stored notices stop counting as soon as the view is framed, so the limit has to come
    // from the shown rows and not the stored ones.
    log.framed = true;
    log.scroll(-3);
    EXPECT_EQ(log.scrollOffset, 0);
    EXPECT_TRUE(log.visibleRows(false).empty());
}

// A page back moves by as many rows as the page really shows, or rows never seen would be skipped.
// A row is on the page while its index plus its lift is below six. With lifts 0, 0, 2, 2, 2 the
// slots are 0, 1, 4, 5, 6, so four rows show and the step is four.
TEST(ChatLogTest, onePageBackWalksOverLiftedRows)
{
    struct Case
    {
        std::vector<int> lifts; // newest first
        int scroll;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 6}, {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 5}, {{0, 0, 2, 2, 2, 2, 2, 2, 2, 2}, 4},
        {{0, 6, 6, 6, 6, 6, 6, 6, 6, 6}, 1}, {{5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 1},
    };
    for (const Case& c : cases)
    {
        ChatLog log;
        // Fourteen rows allow offsets up to 8, so the end of the log cannot cut short any step
        // expected here.
        for (std::size_t i = 0; i < 14; ++i)
        {
            log.add("", "line", zq::ChatKind::Notice, kSix, false);
        }
        for (std::size_t i = 0; i < c.lifts.size(); ++i)
        {
            // The lift is set directly because ageing raises the rows together; uneven lifts would
            // need messages arriving between long silences.
            log.lines[i].lift = c.lifts[i];
        }
        log.scroll(-6);
        EXPECT_EQ(log.scrollOffset, c.scroll) << c.lifts[0] << "," << c.lifts[1] << "," << c.lifts[2];
    }
    // Only at the newest page of the unframed view; otherwise six rows.
    ChatLog framed;
    framed.framed = true;
    for (std::size_t i = 0; i < 14; ++i)
    {
        framed.add("Bob", "line", zq::ChatKind::Normal, kSix, false);
        // A lift of 3 would leave three rows on an unframed page, in slots 3 to 5, and give a step
        // of three. The framed view ignores it and steps the full six.
        framed.lines.front().lift = 3;
    }
    framed.scroll(-6);
    EXPECT_EQ(framed.scrollOffset, 6);
}

// Stored newest first, the rows are "new", "mid", the notice and "old". The notice at index 2 is
// hidden and uses no slot, so "old" at index 3 sits directly above "mid" in slot 2. The compact
// page starts at slot 1 and so has room for one row less.
TEST(ChatLogTest, framedCompactPagesLeaveTheBottomSlotEmptyAndSkipHiddenRows)
{
    ChatLog log;
    log.setViewByte(0x14); // framed, 3 rows
    log.add("Bob", "old", zq::ChatKind::Normal, kSix, false);
    log.add("", "notice", zq::ChatKind::Notice, kSix, false);
    log.add("Bob", "mid", zq::ChatKind::Normal, kSix, false);
    log.add("Bob", "new", zq::ChatKind::Normal, kSix, false);
    const std::vector<ChatPageRow> wide{{0, 0}, {1, 1}, {3, 2}};
    EXPECT_EQ(log.visibleRows(false), wide);
    const std::vector<ChatPageRow> compact{{0, 1}, {1, 2}};
    EXPECT_EQ(log.visibleRows(true), compact);
}

// The high four bits hold the rows in threes and the low four bits the alpha in tenths: 0x24 is 2
// * 3 = 6 rows at 0.4. High bits of zero mean the unframed view.
TEST(ChatLogTest, viewByteRoundTripsEveryValueButTheUnsavedOne)
{
    // The loop stops before 255, because 0xFF stands for a view that was never saved and loads as
    // 0x24.
    for (int value = 0; value < 255; ++value)
    {
        ChatLog log;
        log.setViewByte(static_cast<std::uint8_t>(value));
        EXPECT_EQ(log.viewByte(), value) << value;
    }
    ChatLog log;
    log.setViewByte(0xFF);
    EXPECT_EQ(log.viewByte(), 0x24);
    EXPECT_TRUE(log.framed);
    EXPECT_EQ(log.visibleLines, 6);
    EXPECT_FLOAT_EQ(log.alpha, 0.4f);

    // An unframed byte has no place for a row count, so loading 0x07 leaves the 12 rows as they
    // were, and saving gives 0x07 again without them.
    log.visibleLines = 12;
    log.setViewByte(0x07);
    EXPECT_FALSE(log.framed);
    EXPECT_EQ(log.visibleLines, 12);
    EXPECT_EQ(log.viewByte(), 0x07);

    log.setViewByte(0xF3);
    EXPECT_EQ(log.visibleLines, 45);
    log.setViewByte(0x1F);
    // Low bits of 15 are loaded as 1.5 and not capped at 1, otherwise these bytes would not come
    // back unchanged.
    EXPECT_FLOAT_EQ(log.alpha, 1.5f);

    // The alpha steps save as the tenths they show.
    ChatLog stepped;
    // Each step adds two tenths, and after 0.8 the next is 0.2. The saved bits are checked because
    // a float just under its tenth would be saved one too low if it were cut off instead of
    // rounded.
    const int expected[] = {6, 8, 2, 4, 6};
    for (const int tenths : expected)
    {
        stepped.stepAlpha();
        EXPECT_EQ(stepped.viewByte() & 0x0F, tenths);
    }
}

// From the unframed start the view goes to 3, 6 and 30 framed rows and then back to six unframed.
TEST(ChatLogTest, viewCycleRunsThroughItsFourViews)
{
    ChatLog log;
    struct View
    {
        bool framed;
        int rows;
    };
    const View cycle[] = {{true, 3}, {true, 6}, {true, 30}, {false, 6}};
    for (const View& view : cycle)
    {
        log.cycleLines();
        EXPECT_EQ(log.framed, view.framed);
        EXPECT_EQ(log.visibleLines, view.rows);
    }
    // Bytes can load row counts that are not stops of the cycle. Twelve rows go on to 30, and 33
    // rows go to six but stay framed, unlike the step from 30.
    log.setViewByte(0x44);
    log.cycleLines();
    EXPECT_TRUE(log.framed);
    EXPECT_EQ(log.visibleLines, 30);
    log.setViewByte(0xB4); // 33 rows
    log.cycleLines();
    EXPECT_TRUE(log.framed);
    EXPECT_EQ(log.visibleLines, 6);
    log.visibleLines = 7; // not a count the cycle knows
    log.cycleLines();
    EXPECT_EQ(log.visibleLines, 7);
}

// The result is 755 when words were stored, 756 when a filter was cleared, and empty when nothing
// changed, as when clearing an empty filter. Five words are the most it stores, so "f" is left
// out.
TEST(ChatLogTest, filterCommandSetsClearsAndReports)
{
    ChatLog log;
    EXPECT_EQ(log.setFilter("/filter a b c d e f"), 755);
    EXPECT_EQ(log.filterList(), "a, b, c, d, e");
    EXPECT_EQ(log.setFilter("/filter"), 756);
    EXPECT_EQ(log.filterList(), "");
    EXPECT_EQ(log.setFilter("/filter"), std::nullopt);

    // Thirty code points in all: a first word that would pass them changes nothing.
    EXPECT_EQ(log.setFilter("/filter " + letters(20)), 755);
    // The stored words count too: 20 letters already there and 11 new ones make 31, one over the
    // limit, and the old filter stays.
    EXPECT_EQ(log.setFilter("/filter " + letters(11)), std::nullopt);
    EXPECT_EQ(log.filter[0], letters(20));
    // A later word that passes them is left out (the old first word still counts while slot 1 is decided).
    EXPECT_EQ(log.setFilter("/filter  xyz   " + letters(28)), 755);
    EXPECT_EQ(log.filter[0], "xyz");
    EXPECT_EQ(log.filter[1], "");
    // A command longer than 255 code points is ignored.
    EXPECT_EQ(log.setFilter("/filter " + std::string(260, 'z')), std::nullopt);
    EXPECT_EQ(log.filter[0], "xyz");

    // Thirty code points are still taken, by the first word and by a later one.
    EXPECT_EQ(log.setFilter("/filter"), 756);
    EXPECT_EQ(log.setFilter("/filter " + letters(30)), 755);
    EXPECT_EQ(log.filter[0], letters(30));
    EXPECT_EQ(log.setFilter("/filter"), 756);
    EXPECT_EQ(log.setFilter("/filter " + letters(10) + " " + letters(20, 'k')), 755);
    EXPECT_EQ(log.filterList(), letters(10) + ", " + letters(20, 'k'));

    // Letters beyond ASCII count one each, not by their bytes: thirty of two bytes are still taken.
    const auto repeated = [](std::string_view letter, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
        {
            text += letter;
        }
        return text;
    };
    EXPECT_EQ(log.setFilter("/filter"), 756);
    // Thirty of these letters take 60 bytes, so a limit counted in bytes would refuse them.
    EXPECT_EQ(log.setFilter("/filter " + repeated("\xC3\xA9", 30)), 755);
    EXPECT_EQ(log.filter[0], repeated("\xC3\xA9", 30));
    EXPECT_EQ(log.setFilter("/filter"), 756);
    EXPECT_EQ(log.setFilter("/filter " + repeated("\xC3\xA9", 10) + " " + repeated("\xC3\xBC", 20)), 755);
    EXPECT_EQ(log.filterList(), repeated("\xC3\xA9", 10) + ", " + repeated("\xC3\xBC", 20));
}

// The log holds 150 rows. The 151st pushes out "1", the oldest, but serials go on counting from 1
// and are not handed out again, so the newest row has 151 although only 150 are stored.
TEST(ChatLogTest, theOldestRowGoesAtTheLimit)
{
    ChatLog log;
    for (int i = 1; i <= 151; ++i)
    {
        log.add("", std::to_string(i), zq::ChatKind::Notice, kSix, false);
    }
    ASSERT_EQ(log.lines.size(), 150u);
    EXPECT_EQ(log.lines.back().text, "2");
    EXPECT_EQ(log.lines.front().text, "151");
    EXPECT_EQ(log.lines.front().serial, 151);
    EXPECT_EQ(log.nextSerial, 152);
}

// The blank at the cut goes to the second half, so joining both halves gives the text back. With
// no blank near the middle the cut falls two past half: 10 code points split 7 and 3, and 16 split
// 10 and 6, the blank at the third place being too far off. A text of two has an empty head.
TEST(ChatLogTest, halvesCutAtABlankNearTheMiddle)
{
    struct Case
    {
        std::string text, head, tail;
    };
    const Case cases[] = {
        {"hello world foo", "hello", " world foo"},
        {"abcdefghij", "abcdefg", "hij"},
        {"ab cdefghijklmno", "ab cdefghi", "jklmno"},
        {"ab", "", "ab"},
        {"", "", ""},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    for (const Case& c : cases)
    {
        const auto [head, tail] = zq::splitInHalves(c.text);
        EXPECT_EQ(head, c.head) << c.text;
        EXPECT_EQ(tail, c.tail) << c.text;
    }
}

// The archer's chatter in the demo is long enough to be halved in its balloon: each line breaks between words,
// never before a word's last mark ("Tokens for the archer" over "! Bring them here." read wrong).
TEST(ChatLogTest, theDemoArchersChatterHalvesBetweenWords)
{
    const std::vector<std::string> texts = zq::demodata::demoTexts();
    for (std::size_t id = 700; id < 705; ++id)
    {
        const auto [head, tail] = zq::splitInHalves(texts[id]);
        // A tail that begins with a blank proves that the cut fell between words. The tests for
        // empty halves come first because front and back are undefined on an empty string.
        EXPECT_TRUE(!head.empty() && head.back() != ' ' && !tail.empty() && tail.front() == ' ') << texts[id];
    }
}

// The thumb's share of the track is the page's share of the shown rows: the track is 383 - 221 =
// 162 high, and six of 12 rows give 81. An offset of 3 lifts the thumb by 162 * 3 / 12 = 40.5 from
// the bottom, so its top is 383 - 81 - 40.5 = 261.5.
TEST(ChatLogTest, scrollBarGeometryAndThumbDrag)
{
    ChatLog log;
    for (int i = 0; i < 12; ++i)
    {
        log.add("", "line", zq::ChatKind::Notice, kSix, false);
    }
    log.scroll(-3);
    const zq::ChatScrollBar bar = log.scrollBar(400, 200);
    EXPECT_FLOAT_EQ(bar.trackTop, 221);
    EXPECT_FLOAT_EQ(bar.trackBottom, 383);
    EXPECT_FLOAT_EQ(bar.thumbHeight, 81);
    EXPECT_FLOAT_EQ(bar.thumbTop, 261.5f);
    // The y is the wanted top of the thumb. 200 lies above the track and gives the furthest
    // offset, 12 - 6 = 6; 303 would put the thumb's lower end at 384, past the track, and gives 0.
    // At 250 the result is near 3.9 and is cut to 3.
    EXPECT_EQ(log.scrollForThumb(bar, 200), 6);
    EXPECT_EQ(log.scrollForThumb(bar, 303), 0);
    EXPECT_EQ(log.scrollForThumb(bar, 250), 3);

    // With no rows there is no share to work out, and the thumb fills the whole track.
    ChatLog empty;
    const zq::ChatScrollBar whole = empty.scrollBar(400, 200);
    EXPECT_FLOAT_EQ(whole.thumbHeight, 162);
    EXPECT_FLOAT_EQ(whole.thumbTop, 221);

    ChatLog full;
    for (int i = 0; i < 150; ++i)
    {
        full.add("", "line", zq::ChatKind::Notice, kSix, false);
    }
    full.scroll(-75);
    const zq::ChatScrollBar thin = full.scrollBar(100, 60);
    // Six of 150 rows would make a thumb less than one unit high, so it is held at 2.
    EXPECT_FLOAT_EQ(thin.thumbHeight, 2);
    EXPECT_FLOAT_EQ(thin.thumbTop, 71);
    // The expression comes to 150 * 9.5 / 21, about 67.9, and the cast cuts it to 67.
    EXPECT_EQ(full.scrollForThumb(thin, 72), static_cast<int>(150.0f * (83 - 72 - 2 + 0.5f) / 21.0f));
}

TEST(ChatWrapTest, endsForAnyWidthAndCutsOnlyBetweenCodePoints)
{
    const std::string text =
        "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\xE2\x82\xAC \xF0\x9F\x98\x80 caf\xC3\xA9 long line of words";
    // The measures go from half a unit to far wider than a row, count bytes instead of code
    // points, jump about as the text grows, or have no function at all. Wrapping has to end for
    // each of them, so it cannot rely on longer text being wider.
    const ChatTextWidth widths[] = {
        kSix,
        perCodePoint(0.5f),
        perCodePoint(1000.0f),
        {[](std::string_view t) { return static_cast<float>(t.size()) * 3.0f; }},
        {[](std::string_view t) { return t.size() % 2 == 0 ? 500.0f : 1.0f; }}, // not steady at all
        {},
    };
    for (const ChatTextWidth& width : widths)
    {
        for (const int maxWidth : {-100, 0, 1, 5, 40, 180, 100000, 2147483647})
        {
            for (const int pieces : {1, 2, 5})
            {
                const std::vector<std::string> wrapped = zq::wrapChatText(text, maxWidth, pieces, width);
                EXPECT_LE(wrapped.size(), static_cast<std::size_t>(pieces));
                // The pieces follow one another in the text with nothing but the blanks at a cut between them.
                std::size_t at = 0;
                for (std::size_t i = 0; i < wrapped.size(); ++i)
                {
                    const std::string& piece = wrapped[i];
                    if (i > 0 && !wrapped[i - 1].empty())
                    {
                        // Blanks are skipped only after a piece that took some text. When nothing
                        // but blanks is left the search finds no position, and the minimum turns
                        // that into the end of the text, which substr still accepts.
                        at = std::min(text.find_first_not_of(' ', at), text.size());
                    }
                    EXPECT_EQ(text.substr(at, piece.size()), piece);
                    at += piece.size();
                    if (!piece.empty())
                    {
                        // In UTF-8 the bytes inside a character have 10 as their top two bits, so
                        // a match with 0x80 would mean that the piece starts in the middle of one.
                        // The check after it does the same for the byte behind the piece, which
                        // also covers text dropped at the end.
                        EXPECT_NE(static_cast<unsigned char>(piece[0]) & 0xC0, 0x80);
                    }
                    if (at < text.size())
                    {
                        EXPECT_NE(static_cast<unsigned char>(text[at]) & 0xC0, 0x80);
                    }
                }
            }
        }
    }
    // Six units a code point make rows of 30. A row ends at the last blank before the room runs out, the blanks at
    // the cut dropped; inside a word only when no word ends before the room runs out.
    struct Case
    {
        const char* what;
        std::string text;
        int pieces;
        std::vector<std::string> wrapped;
    };
    const Case cases[] = {
        {"a text that fits is one piece", "short", 2, {"short"}},
        {"one word is cut where the room runs out",
         letters(65),
         3,
         {letters(30), letters(65).substr(30, 30), letters(65).substr(60)}},
        {"the room runs out inside a word: the cut goes back to the blank before it",
         "you will find the archers below the town gate",
         2,
         {"you will find the archers", "below the town gate"}},
        {"the room runs out at a blank: the next piece does not begin with it",
         letters(30) + "  and the rest",
         2,
         {letters(30), "and the rest"}},
        {"the room runs out right after a word, before a blank: the row keeps that word",
         "you will find the archers here below the gate",
         2,
         {"you will find the archers here", "below the gate"}},
        {"a word wider than a row after a short one starts the next piece",
         "ok " + letters(40) + " end",
         3,
         {"ok", letters(30), letters(40).substr(30) + " end"}},
        {"text past the last piece is still dropped",
         "one two three four five six seven eight nine ten eleven",
         1,
         {"one two three four five six"}},
    };
    for (const Case& c : cases)
    {
        // Exactly 180 units still fit: "you will find the archers here" has 30 code points and
        // stays whole. With "below" in that place the room ends after "belo", so the cut goes back
        // to the blank and the row keeps 25.
        EXPECT_EQ(zq::wrapChatText(c.text, 180, c.pieces, kSix), c.wrapped) << c.what;
    }
}

} // namespace
