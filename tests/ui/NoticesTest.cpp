// The notice board and the login message list on the recorded canvas: the six-line cap and the split of wide
// notices, the standing line, idle steps, the blink, the raised board, login fillers and the one cut, at a blank, of
// long login messages.
#include "ui/chat/Notices.hpp"

#include "core/Constants.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "ui/chat/ChatLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using zq::LoginMessageLog;
using zq::NoticeBoard;
using zq::UiCall;

class NoticesTest : public zq::test::UiTest
{
protected:
    std::vector<std::string> boardTexts() const
    {
        std::vector<std::string> found;
        for (const NoticeBoard::Line& line : board.lines)
        {
            found.push_back(line.text);
        }
        return found;
    }

    NoticeBoard board;
    LoginMessageLog login;
};

TEST_F(NoticesTest, seventhNoticeDropsTheOldestAndAWideOneCountsTwice)
{
    board.textWidth = [](std::string_view text) { return 10.0f * static_cast<float>(text.size()); };
    for (int i = 1; i <= 7; ++i)
    {
        board.add("notice " + std::to_string(i), false);
    }
    EXPECT_EQ(boardTexts(),
              (std::vector<std::string>{"notice 2", "notice 3", "notice 4", "notice 5", "notice 6", "notice 7"}));
    // 40 bytes measure 400: split at a blank near the middle into two lines, pushing out two.
    const std::string wide = std::string(19, 'a') + " " + std::string(20, 'b');
    ASSERT_EQ(wide.size(), 40u);
    board.add(wide, true);
    EXPECT_EQ(boardTexts(), (std::vector<std::string>{"notice 4", "notice 5", "notice 6", "notice 7",
                                                      std::string(19, 'a'), " " + std::string(20, 'b')}));
    EXPECT_TRUE(board.lines[4].highlight);
    EXPECT_TRUE(board.lines[5].highlight);
    board.add(std::string(39, 'c'), false); // 390: whole
    EXPECT_EQ(board.lines.back().text, std::string(39, 'c'));

    NoticeBoard unmeasured; // without a measure nothing is split
    unmeasured.add(std::string(200, 'd'), false);
    EXPECT_EQ(unmeasured.lines.size(), 1u);
}

// A notice wider than 399 goes on two rows cut at a blank near its middle while both fit a row; else its words go on
// rows of the row's width, cut at blanks, and inside a word only where one word alone is wider than a row. Measured
// at 10 a byte ('i' 1), so that a row holds 62 bytes.
TEST_F(NoticesTest, wideNoticesAreCutAtBlanksAndInsideAWordOnlyWhereItIsWiderThanARow)
{
    board.textWidth = [](std::string_view text)
    {
        return static_cast<float>(10 * text.size() -
                                  9 * static_cast<std::size_t>(std::count(text.begin(), text.end(), 'i')));
    };
    ASSERT_EQ(zq::constants::kNoticeRowWidth, 620.0f);
    const auto words = [](int count, const std::string& word)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
        {
            text += (i == 0 ? "" : " ") + word;
        }
        return text;
    };
    const std::string w79(79, 'w');
    const std::string exactly399 = std::string(19, 'a') + "iiii " + std::string(19, 'a') + "iiiii";
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases{
        // A blank by the middle, where a wider one would be halved.
        {"exactly 399 stays whole", exactly399, {exactly399}},
        {"400 is halved at the blank by the middle",
         std::string(19, 'a') + " " + std::string(20, 'b'),
         {std::string(19, 'a'), " " + std::string(20, 'b')}},
        // 99 bytes: halves of 490 and 500 are wider than 399 and fit a row.
        {"halves that fit a row stay halves", words(20, "word"), {words(10, "word"), " " + words(10, "word")}},
        // No blank within two of the middle: the halves move to the blank nearest it, not into the long word.
        {"halves move to the blank nearest the middle",
         "aaaa " + std::string(36, 'b') + " cccc",
         {"aaaa " + std::string(36, 'b'), " cccc"}},
        // 150 bytes: halves of 750 pass a row; rows of whole words, each at most 62 bytes.
        {"wider halves go on rows cut at blanks",
         words(30, "word"),
         {words(12, "word"), words(12, "word"), words(6, "word")}},
        // Halves of unequal widths: one fits a row, the other does not, so both go on rows.
        {"a narrow first half does not keep a wide second one",
         words(10, "iiiiii") + " " + words(10, "wwwwww"),
         {words(10, "iiiiii") + " " + words(6, "wwwwww"), words(4, "wwwwww")}},
        // The second case's first row measures exactly a row and ends before a blank: it keeps its last word.
        {"a wide first half does not keep a narrow second one",
         words(10, "wwwwww") + " " + words(10, "iiiiii"),
         {words(9, "wwwwww"), "wwwwww " + words(10, "iiiiii")}},
        {"one word that fits a row stays whole", std::string(45, 'w'), {std::string(45, 'w')}},
        {"one word wider than a row is cut inside, the rest at blanks",
         "aa " + w79 + " bb cc",
         {"aa", w79.substr(0, 62), w79.substr(62) + " bb cc"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        board.lines.clear();
        board.add(c.text, true);
        EXPECT_EQ(boardTexts(), c.rows);
        for (const NoticeBoard::Line& line : board.lines)
        {
            EXPECT_TRUE(line.highlight);
        }
    }
}

// A word whose halves are still wider than a row (240 bytes from the server) goes on rows of at most a row's width,
// all of it, every row on the screen.
TEST_F(NoticesTest, aLongWordGoesOnRowsThatStayOnTheScreen)
{
    board.textWidth = [this](std::string_view text) { return canvas.boldTextWidth(text); };
    std::string letters;
    std::string accented;
    for (int i = 0; i < 120; ++i)
    {
        letters += i % 2 == 0 ? "ab" : "cd";
        accented += i % 2 == 0 ? "\xC3\x89" : "\xC3\x96";
    }
    for (const std::string& word : {letters, accented})
    {
        board.lines.clear();
        board.add(word, false);
        std::string said;
        for (const NoticeBoard::Line& line : board.lines)
        {
            EXPECT_LE(canvas.boldTextWidth(line.text), zq::constants::kNoticeRowWidth);
            EXPECT_FALSE((static_cast<unsigned char>(line.text[0]) & 0xC0) == 0x80) << "cut inside a letter";
            said += line.text;
        }
        EXPECT_EQ(said, word);
        EXPECT_GE(board.lines.size(), 2u);
        canvas.calls.clear();
        board.draw(canvas, false);
        for (const UiCall& row : callsOf(UiCall::Kind::Text))
        {
            EXPECT_GE(row.rect.x, 0.0f);
            EXPECT_LE(row.rect.x + row.rect.width, 640.0f);
        }
    }
}

TEST_F(NoticesTest, idleStepsEveryThreeHundredTicksBlankTheBoard)
{
    for (int i = 1; i <= 6; ++i)
    {
        board.add("notice " + std::to_string(i), false);
    }
    for (int i = 0; i < 299; ++i)
    {
        board.tick();
    }
    EXPECT_EQ(board.lines.front().text, "notice 1");
    board.tick();
    EXPECT_EQ(board.lines.front().text, "notice 2"); // the rows moved up by one
    EXPECT_EQ(board.lines.back().text, "");
    board.add("fresh", false); // news restarts the count
    EXPECT_EQ(board.idleTicks, 0);
    for (int i = 0; i < 6 * 300; ++i)
    {
        board.tick();
    }
    board.draw(canvas, false);
    EXPECT_TRUE(canvas.calls.empty());
    EXPECT_EQ(board.lines.size(), 6u);
}

// A standing line is drawn as the newest notice, the oldest row making way for it on a full board, and is never kept.
TEST_F(NoticesTest, aStandingLineIsTheNewestRowWhileItIsGivenAndNeverKept)
{
    const auto rows = [this](std::string_view standing)
    {
        canvas.calls.clear();
        board.draw(canvas, false, 640.0f, standing);
        std::vector<std::pair<std::string, float>> found;
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            EXPECT_EQ(call.face, UiCall::Face::Bold);
            found.emplace_back(call.text, call.rect.y);
        }
        return found;
    };
    using Rows = std::vector<std::pair<std::string, float>>;
    board.add("notice 1", false);
    board.push({}); // an idle step's blank row keeps its place
    EXPECT_EQ(rows("Please wait."), (Rows{{"notice 1", 300.0f}, {"Please wait.", 326.0f}}));
    for (int i = 2; i <= 6; ++i)
    {
        board.add("notice " + std::to_string(i), false);
    }
    ASSERT_EQ(board.lines.size(), NoticeBoard::kMaxLines);
    const Rows full{
        {"notice 2", 313.0f}, {"notice 3", 326.0f}, {"notice 4", 339.0f}, {"notice 5", 352.0f}, {"notice 6", 365.0f}};
    EXPECT_EQ(rows({}), full);
    EXPECT_EQ(rows("Please wait."), (Rows{{"notice 2", 300.0f},
                                          {"notice 3", 313.0f},
                                          {"notice 4", 326.0f},
                                          {"notice 5", 339.0f},
                                          {"notice 6", 352.0f},
                                          {"Please wait.", 365.0f}}));
    EXPECT_EQ(rows({}), full) << "nothing kept";
    EXPECT_EQ(board.lines.size(), NoticeBoard::kMaxLines);
}

TEST_F(NoticesTest, highlightBlinksFiveAndFiveAndRaisedStartsAtTwenty)
{
    board.add("plain", false);
    board.add("urgent", true);
    std::vector<std::uint32_t> colours;
    for (int tick = 0; tick < 10; ++tick)
    {
        canvas.calls.clear();
        board.draw(canvas, false);
        const auto texts = callsOf(UiCall::Kind::Text);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].colour, 0xffc8ff64u);
        colours.push_back(texts[1].colour);
        board.tick();
    }
    const std::uint32_t on = 0xff50c8ff;
    const std::uint32_t off = 0x8050c8ff;
    EXPECT_EQ(colours, (std::vector<std::uint32_t>{on, on, on, on, on, off, off, off, off, off}));
    EXPECT_EQ(board.blink, 0);

    canvas.calls.clear();
    board.draw(canvas, false);
    auto texts = callsOf(UiCall::Kind::Text);
    EXPECT_EQ(texts[0].face, UiCall::Face::Bold);
    EXPECT_FLOAT_EQ(texts[0].rect.y, 300);
    EXPECT_FLOAT_EQ(texts[1].rect.y, 313);
    EXPECT_FLOAT_EQ(texts[0].rect.x, 320 - std::floor(canvas.boldTextWidth("plain") * 0.5f));
    EXPECT_EQ(texts[0].background, 0x80000000u);
    canvas.calls.clear();
    board.draw(canvas, true);
    texts = callsOf(UiCall::Kind::Text);
    EXPECT_FLOAT_EQ(texts[0].rect.y, 20);
    EXPECT_FLOAT_EQ(texts[1].rect.y, 33);

    // Side windows leave the view left of 450 or 260: the lines are centred over it, and one wider than it starts
    // at its left edge.
    const std::string wide(30, 'W');
    ASSERT_GT(canvas.boldTextWidth(wide), 260.0f);
    board.add(wide, false);
    for (const float view : {450.0f, 260.0f})
    {
        canvas.calls.clear();
        board.draw(canvas, false, view);
        texts = callsOf(UiCall::Kind::Text);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_FLOAT_EQ(texts[0].rect.x, std::floor(view * 0.5f) - std::floor(canvas.boldTextWidth("plain") * 0.5f));
        EXPECT_FLOAT_EQ(texts[2].rect.x,
                        std::max(0.0f, std::floor(view * 0.5f) - std::floor(canvas.boldTextWidth(wide) * 0.5f)));
    }
    EXPECT_FLOAT_EQ(texts[2].rect.x, 0.0f);
}

TEST_F(NoticesTest, loginFillerEveryHundredFiftyTicksMovesMessagesUp)
{
    login.add("", "Connecting", zq::ChatKind::Notice);
    login.add("", "Connected", zq::ChatKind::Notice);
    for (int i = 0; i < 149; ++i)
    {
        login.tick();
    }
    EXPECT_EQ(login.entries.size(), 2u);
    login.tick();
    ASSERT_EQ(login.entries.size(), 3u);
    EXPECT_TRUE(login.entries.back().filler);
    EXPECT_EQ(login.entries.back().kind, zq::ChatKind::Normal);

    login.draw(canvas);
    auto texts = callsOf(UiCall::Kind::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Connected");
    EXPECT_FLOAT_EQ(texts[0].rect.y, 52); // the filler keeps the bottom row blank
    EXPECT_EQ(texts[0].colour, 0xffff9664u);
    EXPECT_EQ(texts[0].background, 0x96000000u);
    EXPECT_FLOAT_EQ(texts[1].rect.y, 39);

    for (int i = 0; i < 5 * 150; ++i)
    {
        login.tick();
    }
    canvas.calls.clear();
    login.draw(canvas);
    EXPECT_TRUE(canvas.calls.empty());

    // Kind 3 entries are drawn only with showNormal, and then in the log's text colour.
    login.add("Olle", "hi", zq::ChatKind::Normal);
    login.showNormal = false;
    canvas.calls.clear();
    login.draw(canvas);
    EXPECT_TRUE(canvas.calls.empty());
    login.showNormal = true;
    login.draw(canvas);
    texts = callsOf(UiCall::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Olle: hi");
    EXPECT_EQ(texts[0].colour, 0xffc8dce6u);

    for (int i = 0; i < 160; ++i)
    {
        login.add("", "m", zq::ChatKind::Notice);
    }
    EXPECT_EQ(login.entries.size(), 150u);
}

// A login message of fewer than 20 bytes is one row however wide. A wider one is cut once: its head fits 180 and ends
// at the last blank before the room runs out, the blank dropped, inside a word only when no word ends before it; the
// rest goes whole on the lower row, however wide.
TEST_F(NoticesTest, loginMessagesAreCutOnceAtABlankAndNeverBelowTwentyBytes)
{
    const auto repeated = [](const std::string& word, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
        {
            text += (i == 0 ? "" : " ") + word;
        }
        return text;
    };
    const std::string nineteen(19, 'W');
    ASSERT_GT(canvas.textWidth(nineteen), 180.0f);
    const std::string word = "word\xC3\xA9";
    struct Case
    {
        const char* what;
        std::string name, text;
        std::vector<std::string> rows; // top to bottom
    };
    const std::vector<Case> cases{
        {"19 bytes stay whole", "", nineteen, {nineteen}},
        {"20 bytes of one word are cut inside it", "", std::string(20, 'W'), {std::string(16, 'W'), "WWWW"}},
        {"far wider than two rows",
         "Stig",
         repeated(word, 30) + " ",
         {"Stig: " + repeated(word, 4), repeated(word, 26) + " "}},
        {"the room runs out inside a word",
         "",
         "The server closed the connection below the gate",
         {"The server closed the connection", "below the gate"}},
        {"a word wider than a row after the name", "Stig", std::string(30, 'W'), {"Stig:", std::string(30, 'W')}},
    };
    for (const Case& c : cases)
    {
        LoginMessageLog log;
        log.add(c.name, c.text, zq::ChatKind::System);
        canvas.calls.clear();
        log.draw(canvas);
        std::vector<std::string> rows;
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            EXPECT_FLOAT_EQ(call.rect.y, 65.0f - 13.0f * static_cast<float>(rows.size())) << c.what;
            rows.insert(rows.begin(), call.text);
        }
        EXPECT_EQ(rows, c.rows) << c.what;
        if (rows.size() == 2)
        {
            // The head fits; with the next word (or, inside a word, the next letter) it would not.
            const std::string whole = c.name.empty() ? c.text : c.name + ": " + c.text;
            const bool atBlank = whole == rows[0] + " " + rows[1];
            EXPECT_TRUE(atBlank || whole == rows[0] + rows[1]) << c.what;
            EXPECT_LE(canvas.textWidth(rows[0]), 180.0f) << c.what;
            const std::string next = atBlank ? " " + rows[1].substr(0, rows[1].find(' ')) : rows[1].substr(0, 1);
            EXPECT_GT(canvas.textWidth(rows[0] + next), 180.0f) << c.what;
        }
    }

    // Rows stack upward from the newest message, in the colours of its kind.
    login.add("", nineteen, zq::ChatKind::System);
    login.add("Stig", repeated(word, 30), zq::ChatKind::Whisper);
    canvas.calls.clear();
    login.draw(canvas);
    const auto texts = callsOf(UiCall::Kind::Text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].colour, 0xff000000u);
    EXPECT_EQ(texts[0].background, 0x9632c8ffu);
    EXPECT_FLOAT_EQ(texts[2].rect.y, 39);
    EXPECT_EQ(texts[2].text, nineteen);
}

} // namespace
