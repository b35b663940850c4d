// Speech balloons on the recorded canvas: lives and rows, the hundred slots, the show test, the slot a new
// speaker gets, layout and the push apart, the rows they keep clear of, the screen clamps, scales, and the speaker a
// right click hits.
#include "ui/chat/ChatBalloons.hpp"

#include "tests/ui/UiTestCanvas.hpp"
#include "ui/UiMouse.hpp"
#include "ui/chat/ChatLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace
{

using zq::ChatBalloons;
using zq::ChatBubble;
using zq::UiCall;
using zq::UiMouse;

UiMouse mouseAt(float x, float y)
{
    UiMouse mouse;
    mouse.x = x;
    mouse.y = y;
    return mouse;
}

class ChatBalloonsTest : public zq::test::UiTest
{
protected:
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            balloons.tick();
        }
    }

    void draw(const UiMouse& mouse = {}, int blink = 3, std::span<const zq::UiRect> keepClear = {})
    {
        canvas.calls.clear();
        balloons.draw(
            canvas,
            [this](std::uint16_t id) -> std::optional<std::pair<float, float>>
            {
                const auto found = points.find(id);
                if (found == points.end())
                {
                    return std::nullopt;
                }
                return found->second;
            },
            mouse, hero, blink, keepClear);
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> found;
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            found.push_back(call.text);
        }
        return found;
    }

    ChatBalloons balloons;
    std::map<std::uint16_t, std::pair<float, float>> points;
    ChatBalloons::Hero hero{true, true, "Hero"};
};

TEST_F(ChatBalloonsTest, rowsAndLivesFollowTheTextLength)
{
    ASSERT_TRUE(balloons.say(7, "Olle", 0, std::string(19, 'a'), false));
    const ChatBubble& slot = balloons.slots[0];
    EXPECT_EQ(slot.line1, std::string(19, 'a'));
    EXPECT_EQ(slot.life1, 198);
    EXPECT_EQ(slot.life2, 0);
    ticks(197);
    EXPECT_TRUE(ChatBalloons::live(slot));
    ticks(1);
    EXPECT_FALSE(ChatBalloons::live(slot));

    // 20 code points (with two-byte letters) make two rows of about half each, both for 200 ticks.
    const std::string twenty = "\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5 bbbb cccc dddd";
    ASSERT_EQ(zq::chatCodePoints(twenty), 20u);
    balloons.say(8, "Tove", 0, "aaaaaaaaa bbbbbbbbbb", false);
    const ChatBubble& second = balloons.slots[0]; // the first free slot again
    EXPECT_EQ(second.id, 8);
    EXPECT_EQ(second.line2, "aaaaaaaaa");
    EXPECT_EQ(second.line1, " bbbbbbbbbb");
    EXPECT_EQ(second.life1, 200);
    EXPECT_EQ(second.life2, 200);
    balloons.say(9, "Stig", 0, twenty, false);
    EXPECT_EQ(balloons.slots[1].line2, "\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5 bbbb");
    EXPECT_EQ(balloons.slots[1].life1, 200);
    EXPECT_EQ(balloons.slots[1].line1, " cccc dddd");

    // A long line stays 1000 ticks whatever its length.
    balloons.say(10, "Ingrid", 0, "hi", true);
    const ChatBubble& longLine = balloons.slots[2];
    ticks(999);
    EXPECT_TRUE(ChatBalloons::live(longLine));
    ticks(1);
    EXPECT_FALSE(ChatBalloons::live(longLine));
}

// A text of more than nineteen code points is halved at a blank: the one within two of the middle, else the one
// nearest it; a text of one word (blanks only at its ends) is not cut inside it but stays one row.
TEST_F(ChatBalloonsTest, longTextsAreHalvedBetweenWords)
{
    struct Case
    {
        const char* what;
        std::string text, line2, line1;
    };
    const Case cases[] = {
        {"a blank by the middle", "aaaaaaaaa bbbbbbbbbb", "aaaaaaaaa", " bbbbbbbbbb"},
        {"no blank within two of the middle", "I found a wonderful treasure", "I found a", " wonderful treasure"},
        {"the nearest blank past the middle", "take this wonderfully heavy sword", "take this wonderfully",
         " heavy sword"},
        {"one word", std::string(25, 'h'), "", std::string(25, 'h')},
        {"one word between blanks", "  " + std::string(22, 'h') + " ", "", "  " + std::string(22, 'h') + " "},
    };
    for (const Case& c : cases)
    {
        balloons = ChatBalloons{};
        balloons.say(1, "Olle", 0, c.text, false);
        const ChatBubble& slot = balloons.slots[0];
        EXPECT_EQ(slot.line2, c.line2) << c.what;
        EXPECT_EQ(slot.line1, c.line1) << c.what;
        EXPECT_EQ(slot.life1, 2 * static_cast<int>(zq::chatCodePoints(c.text)) + 160) << c.what;
        EXPECT_EQ(slot.life2, c.line2.empty() ? 0 : slot.life1) << c.what;
    }
}

TEST_F(ChatBalloonsTest, quickLinesMoveUpAndTheThirdDropsTheFirst)
{
    balloons.say(7, "Olle", 0, "one", false);
    ticks(10);
    balloons.say(7, "Olle", 0, "two", false);
    const ChatBubble& slot = balloons.slots[0];
    EXPECT_EQ(slot.line2, "one");
    EXPECT_EQ(slot.life2, 156);
    EXPECT_EQ(slot.line1, "two");
    EXPECT_EQ(slot.life1, 166);
    balloons.say(7, "Olle", 0, "three", false);
    EXPECT_EQ(slot.line2, "two");
    EXPECT_EQ(slot.life2, 166);
    EXPECT_EQ(slot.line1, "three");

    points[7] = {300.0f, 300.0f};
    draw();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Olle", "two", "three"}));
}

TEST_F(ChatBalloonsTest, namesOnlyAndTheHundredSlots)
{
    balloons.showName(3, "Olle", 1);
    EXPECT_EQ(balloons.slots[0].nameLife, 100);
    ticks(50);
    balloons.showName(3, "Olle", 1); // the mouse still on the character: 10 more ticks
    EXPECT_EQ(balloons.slots[0].nameLife, 10);

    for (std::uint16_t id = 100; id < 199; ++id)
    {
        ASSERT_TRUE(balloons.say(id, "N" + std::to_string(id), 0, "x", false));
    }
    EXPECT_FALSE(balloons.say(500, "Late", 0, "#nobody sees this", true));
    EXPECT_TRUE(balloons.say(150, "N150", 0, "again", false)); // a live speaker keeps its slot
    ticks(10);                                                 // the name-only balloon ends
    EXPECT_TRUE(balloons.say(500, "Late", 0, "now", false));
    EXPECT_EQ(balloons.slots[0].id, 500);
}

TEST_F(ChatBalloonsTest, showTestRefusesAndEndsBalloonsAtTheNextTick)
{
    bool allowed = false;
    balloons.mayShow = [&](std::uint16_t id) { return id != 4 || allowed; };
    EXPECT_FALSE(balloons.say(4, "Olle", 0, "hidden", false));
    allowed = true;
    ASSERT_TRUE(balloons.say(4, "Olle", 0, "shown", false));
    allowed = false;
    EXPECT_TRUE(ChatBalloons::live(balloons.slots[0]));
    balloons.tick();
    EXPECT_FALSE(ChatBalloons::live(balloons.slots[0]));
    EXPECT_EQ(balloons.slots[0].life1, 0);
}

TEST_F(ChatBalloonsTest, aFreedSlotStartsCleanForTheNextSpeaker)
{
    // A long line, then a short one: the long line's half moves up with its long life, and outlives the
    // short one that keeps the slot live.
    balloons.say(1, "Olle", 0, "#" + std::string(30, 'a'), true);
    balloons.say(1, "Olle", 0, "short", false);
    ticks(170);
    const ChatBubble& slot = balloons.slots[0];
    ASSERT_FALSE(ChatBalloons::live(slot));
    ASSERT_GT(slot.life2, 0);

    balloons.say(2, "Tove", 0, "hello", false);
    EXPECT_EQ(slot.id, 2);
    EXPECT_EQ(slot.life2, 0);
    EXPECT_EQ(slot.line2, "");
    points[2] = {300.0f, 300.0f};
    draw();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Tove", "hello"}));
}

TEST_F(ChatBalloonsTest, bandsColoursGuildTagAndMark)
{
    balloons.guildTagOf = [](std::uint16_t id) -> std::optional<ChatBalloons::GuildTag>
    {
        if (id == 5)
        {
            return ChatBalloons::GuildTag{"[Wolves] ", 7};
        }
        return std::nullopt;
    };
    std::vector<std::pair<float, float>> marks;
    balloons.drawMark = [&](zq::UiCanvas&, std::uint16_t, float x, float y) { marks.emplace_back(x, y); };
    balloons.say(5, "Olle", 4, "hello there", false);
    points[5] = {300.0f, 300.0f};
    draw();
    const auto fills = callsOf(UiCall::Kind::FillRect);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].colour, 0x96000064u); // guild kind clamped to 2
    EXPECT_EQ(fills[1].colour, 0x96000032u);
    const auto calls = callsOf(UiCall::Kind::Text);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "[Wolves] ");
    EXPECT_EQ(calls[0].colour, 0xff0000ffu);
    EXPECT_EQ(calls[1].text, "Olle");
    EXPECT_EQ(calls[1].colour, 0xff3c96ffu);
    EXPECT_FLOAT_EQ(calls[1].rect.x, calls[0].rect.x + canvas.textWidth("[Wolves] "));
    EXPECT_EQ(calls[2].colour, 0xffc8dce6u);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0], (std::pair{static_cast<float>(balloons.slots[0].x), 264.0f}));

    ticks(balloons.slots[0].life1 - 9); // the last ten ticks: half transparent
    draw();
    EXPECT_EQ(callsOf(UiCall::Kind::Text)[2].colour, 0x80c8dce6u);
    EXPECT_EQ(zq::balloonNameColour(-3), 0xfff0ff96u);
    EXPECT_EQ(zq::balloonNameColour(6), 0xff0000ffu);
}

TEST_F(ChatBalloonsTest, twoSpeakersAtOnePointArePushedApart)
{
    balloons.say(1, "Olle", 0, "first speaker", false);
    balloons.say(2, "Tove", 0, "second", false);
    points[1] = {300.0f, 300.0f};
    points[2] = {300.0f, 300.0f};
    draw();
    const ChatBubble& a = balloons.slots[0];
    const ChatBubble& b = balloons.slots[1];
    const int lineHeight = static_cast<int>(std::lround(canvas.lineHeight()));
    EXPECT_EQ(a.height, 2 * lineHeight);
    // The pass takes the slots in order: the first overlaps the second and moves above it by its own height.
    EXPECT_EQ(b.y, 264);
    EXPECT_EQ(a.y, 264 - a.height);
    EXPECT_EQ(a.x, 300 - a.width / 2);
    EXPECT_EQ(b.x, 300 - b.width / 2);

    // With the first one's top in the lower half of the second, it goes below it instead; exactly half the second's
    // height down (one row of its two) counts as the lower half, and still overlaps.
    for (const auto& [down, y] : {std::pair{lineHeight + 2, 264 + b.height}, std::pair{lineHeight, 264 + b.height},
                                  std::pair{lineHeight - 1, 264 - a.height}})
    {
        points[1] = {300.0f, 300.0f + static_cast<float>(down)};
        draw();
        EXPECT_EQ(b.y, 264);
        EXPECT_EQ(a.y, y) << down;
    }
}

TEST_F(ChatBalloonsTest, balloonsStepDownPastTheRowsTheyKeepClearOfAndWhatTheyMeetThere)
{
    // Chat rows at the top left as the unframed chat draws them, two rows aged out between them and the lowest.
    const std::vector<zq::UiRect> rows{
        {0.0f, 0.0f, 150.0f, 13.0f}, {0.0f, 13.0f, 150.0f, 13.0f}, {0.0f, 65.0f, 150.0f, 13.0f}};
    const int lineHeight = static_cast<int>(std::lround(canvas.lineHeight()));
    struct Case
    {
        const char* what;
        std::pair<float, float> speaker;
        int top; // the balloon's top once laid out
    };
    // A balloon on the lowest row goes below it; one whose speaker stands above the screen (its rows would all lie
    // at 0) steps down only into the gap; to the right of the rows or below them, balloons stay where they are.
    for (const Case& c : {Case{"on the lowest row", {60.0f, 90.0f}, 78}, Case{"off the top", {60.0f, 5.0f}, 26},
                          Case{"beside", {300.0f, 90.0f}, 54}, Case{"below", {60.0f, 130.0f}, 94}})
    {
        balloons = ChatBalloons{};
        balloons.say(1, "Olle", 0, "who will try", false);
        points[1] = c.speaker;
        draw({}, 3, rows);
        const ChatBubble& slot = balloons.slots[0];
        EXPECT_EQ(slot.y, c.top) << c.what;
        const auto fills = callsOf(UiCall::Kind::FillRect);
        ASSERT_EQ(fills.size(), 2u) << c.what;
        for (const UiCall& fill : fills)
        {
            for (const zq::UiRect& row : rows)
            {
                EXPECT_FALSE(zq::overlap(fill.rect, row)) << c.what;
            }
        }
        // The right click finds the balloon where it is drawn.
        EXPECT_EQ(balloons.speakerAt(mouseAt(c.speaker.first, static_cast<float>(c.top + 1)), true, hero),
                  std::optional<std::string>("Olle"))
            << c.what;
    }

    // Stepping down past the rows onto another balloon, it steps on below that one too.
    balloons = ChatBalloons{};
    balloons.say(1, "Olle", 0, "who will try", false);
    balloons.say(2, "Tove", 0, "me", false);
    points[1] = {60.0f, 90.0f};
    // The second's top just below the rows; the pass puts the first above it, on the lowest row.
    points[2] = {60.0f, 78.0f + 36.0f + 2.0f};
    draw({}, 3, rows);
    const ChatBubble& first = balloons.slots[0];
    const ChatBubble& second = balloons.slots[1];
    EXPECT_EQ(second.y, 80);
    EXPECT_EQ(first.y, 80 + 2 * lineHeight);
}

// A life bar over a head is kept clear: a balloon lying on one, or whose guild mark does, rises with its mark until
// both stand above it, and above a balloon it then meets; one beside the bars stays where it stood.
TEST_F(ChatBalloonsTest, aBalloonOnALifeBarRisesAboveItWithItsMark)
{
    std::map<std::uint16_t, std::pair<float, float>> marks;
    // Speaker 1 wears a guild mark 16 high beside its one-row name, taller than the row.
    const int row = static_cast<int>(std::lround(canvas.lineHeight()));
    ASSERT_LT(row, 16);
    struct Case
    {
        const char* what;
        std::vector<zq::UiRect> bars;
        std::optional<std::pair<float, float>> above; ///< another speaker, standing where the first one rises
        int y;                                        ///< the first speaker's balloon; nullopt-like -1: not checked
    };
    for (const Case& c : {Case{"no bar", {}, std::nullopt, 264},
                          Case{"a bar across its row", {{270, 268, 43, 6}}, std::nullopt, 268 - 16},
                          Case{"a bar under its row, on its mark",
                               {{270, static_cast<float>(264 + row + 1), 43, 6}},
                               std::nullopt,
                               264 + row + 1 - 16},
                          Case{"a bar under its mark", {{270, 280, 43, 6}}, std::nullopt, 264},
                          Case{"a bar, then a balloon above it", {{270, 268, 43, 6}}, std::pair{300.0f, 280.0f}, -1}})
    {
        SCOPED_TRACE(c.what);
        balloons = ChatBalloons{};
        balloons.drawMark = [&](zq::UiCanvas&, std::uint16_t id, float x, float y) { marks[id] = {x, y}; };
        balloons.markArea = [](std::uint16_t id) {
            return id == 1 ? std::optional<zq::UiRect>({-21, 0, 16, 16}) : std::nullopt;
        };
        balloons.showName(1, "Tamsin", 0);
        balloons.say(2, "Olle", 0, "hello", false);
        points.clear();
        points[1] = {300.0f, 300.0f}; // laid out at y 264
        points[2] = c.above.value_or(std::pair{500.0f, 300.0f});
        balloons.keepAbove = c.bars;
        draw();
        if (c.y >= 0)
        {
            EXPECT_EQ(balloons.slots[0].y, c.y);
            EXPECT_EQ(balloons.slots[1].y, 264) << "the balloon beside the bars";
        }
        EXPECT_EQ(marks[1].second, static_cast<float>(balloons.slots[0].y)) << "the mark goes with its balloon";
        const zq::UiRect mark{marks[1].first - 21, marks[1].second, 16, 16};
        const auto bands = callsOf(UiCall::Kind::FillRect);
        ASSERT_EQ(bands.size(), 3u);
        for (const zq::UiRect& bar : c.bars)
        {
            EXPECT_FALSE(zq::overlap(mark, bar)) << "the mark on " << bar;
            for (const UiCall& band : bands)
            {
                EXPECT_FALSE(zq::overlap(band.rect, bar)) << band.rect << " on " << bar;
            }
        }
        for (const UiCall& other : {bands[1], bands[2]})
        {
            EXPECT_FALSE(zq::overlap(bands[0].rect, other.rect)) << "the two balloons apart";
            EXPECT_FALSE(zq::overlap(mark, other.rect)) << "the mark off the other balloon";
        }
    }
}

TEST_F(ChatBalloonsTest, rightEdgeAndBottomLimitKeepBalloonsOnScreen)
{
    balloons.say(1, "Olle", 0, "at the edge of the screen", false);
    points[1] = {636.0f, 466.0f};
    draw();
    const ChatBubble& slot = balloons.slots[0];
    const int lineHeight = static_cast<int>(std::lround(canvas.lineHeight()));
    const auto fills = callsOf(UiCall::Kind::FillRect);
    ASSERT_EQ(fills.size(), 3u);
    const float bottomLimit = 480 - 480 * 47 / 640;
    for (const UiCall& fill : fills)
    {
        EXPECT_FLOAT_EQ(fill.rect.x, static_cast<float>(640 - slot.width));
        EXPECT_FLOAT_EQ(fill.rect.width, static_cast<float>(slot.width));
    }
    // py = 430: the name row fits above the limit of 445, the two text rows stop on it.
    EXPECT_FLOAT_EQ(fills[0].rect.y, 430);
    EXPECT_FLOAT_EQ(fills[1].rect.y, bottomLimit - static_cast<float>(lineHeight));
    EXPECT_FLOAT_EQ(fills[2].rect.y, bottomLimit - static_cast<float>(lineHeight));

    // Off the left and top: the balloon stands at 0, its rows one under another rather than all on the top row,
    // and the right click finds it there.
    points[1] = {2.0f, 10.0f};
    draw();
    const auto clamped = callsOf(UiCall::Kind::FillRect);
    ASSERT_EQ(clamped.size(), 3u);
    const auto rowTexts = callsOf(UiCall::Kind::Text);
    ASSERT_EQ(rowTexts.size(), 3u);
    for (std::size_t row = 0; row < clamped.size(); ++row)
    {
        EXPECT_FLOAT_EQ(clamped[row].rect.x, 0);
        EXPECT_FLOAT_EQ(clamped[row].rect.y, static_cast<float>(row) * static_cast<float>(lineHeight));
        EXPECT_FLOAT_EQ(rowTexts[row].rect.y, clamped[row].rect.y);
    }
    EXPECT_EQ(balloons.speakerAt(mouseAt(5.0f, static_cast<float>(2 * lineHeight) + 1.0f), true, hero),
              std::optional<std::string>("Olle"))
        << "the lowest row, drawn below where the unclamped balloon ends";
}

// The right click and the hover find a balloon where its bands are drawn, also where the draw moved it in from a
// screen edge: every point on the bands hits, none beside them.
TEST_F(ChatBalloonsTest, theRightClickFindsTheBalloonWhereItIsDrawnAtEveryEdge)
{
    struct Case
    {
        const char* what;
        std::pair<float, float> speaker;
    };
    for (const Case& c :
         {Case{"in the open", {320.0f, 240.0f}}, Case{"at the left edge", {4.0f, 240.0f}},
          Case{"at the right edge", {636.0f, 240.0f}}, Case{"above the top edge", {320.0f, 10.0f}},
          Case{"on the bottom limit", {320.0f, 466.0f}}, Case{"below the bottom limit", {320.0f, 478.0f}},
          Case{"in the bottom right corner", {639.0f, 479.0f}}})
    {
        SCOPED_TRACE(c.what);
        balloons = ChatBalloons{};
        balloons.say(1, "Olle", 0, "a line at the edge", false);
        points[1] = c.speaker;
        draw();
        const auto bands = callsOf(UiCall::Kind::FillRect);
        ASSERT_EQ(bands.size(), 2u);
        float left = 640.0f;
        float top = 480.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        for (const UiCall& band : bands)
        {
            left = std::min(left, band.rect.x);
            top = std::min(top, band.rect.y);
            right = std::max(right, band.rect.x + band.rect.width);
            bottom = std::max(bottom, band.rect.y + band.rect.height);
        }
        ASSERT_GE(left, 0.0f);
        ASSERT_LE(right, 640.0f);
        const float midX = (left + right) / 2.0f;
        const float midY = (top + bottom) / 2.0f;
        for (const auto& [x, y] :
             {std::pair{left + 0.5f, top + 0.5f}, std::pair{right - 0.5f, top + 0.5f},
              std::pair{left + 0.5f, bottom - 0.5f}, std::pair{right - 0.5f, bottom - 0.5f}, std::pair{midX, midY}})
        {
            EXPECT_EQ(balloons.speakerAt(mouseAt(x, y), true, hero), std::optional<std::string>("Olle"))
                << "on the bands at " << x << "," << y;
        }
        for (const auto& [x, y] : {std::pair{left - 0.5f, midY}, std::pair{right + 0.5f, midY},
                                   std::pair{midX, top - 0.5f}, std::pair{midX, bottom + 0.5f}})
        {
            EXPECT_EQ(balloons.speakerAt(mouseAt(x, y), true, hero), std::nullopt)
                << "beside them at " << x << "," << y;
        }
        // The hover swaps the name row's colours on the drawn balloon too.
        draw(mouseAt(right - 0.5f, bottom - 0.5f), 2);
        EXPECT_EQ(callsOf(UiCall::Kind::FillRect)[0].colour, 0xfff0ff96u);
    }
}

TEST_F(ChatBalloonsTest, speakerAtNeedsBothHeroFlagsAndAnotherName)
{
    balloons.say(1, "Olle", 0, "hello", false);
    balloons.say(2, "Hero", 0, "my own", false);
    points[1] = {200.0f, 300.0f};
    points[2] = {400.0f, 300.0f};
    draw();
    const UiMouse onOlle = mouseAt(200.0f, 270.0f);
    const UiMouse onHero = mouseAt(400.0f, 270.0f);
    EXPECT_EQ(balloons.speakerAt(onOlle, true, hero), std::optional<std::string>("Olle"));
    EXPECT_EQ(balloons.speakerAt(onOlle, false, hero), std::nullopt);
    EXPECT_EQ(balloons.speakerAt(onHero, true, hero), std::nullopt);
    EXPECT_EQ(balloons.speakerAt(mouseAt(200.0f, 200.0f), true, hero), std::nullopt);
    for (const ChatBalloons::Hero& other : {ChatBalloons::Hero{false, true, "Hero"}, {true, false, "Hero"}})
    {
        EXPECT_EQ(balloons.speakerAt(onOlle, true, other), std::nullopt);
    }

    // Hovered with blink mod 6 < 3: name colour and name band swap.
    draw(onOlle, 2);
    auto fills = callsOf(UiCall::Kind::FillRect);
    EXPECT_EQ(fills[0].colour, 0xfff0ff96u);
    EXPECT_EQ(callsOf(UiCall::Kind::Text)[0].colour, 0x96503214u);
    draw(onOlle, 3);
    EXPECT_EQ(callsOf(UiCall::Kind::FillRect)[0].colour, 0x96503214u);

    // A speaker no whisper reaches (an NPC) is neither picked nor lit under the mouse; its balloon still lies there.
    EXPECT_TRUE(balloons.anyUnder(onOlle, hero));
    EXPECT_FALSE(balloons.anyUnder(onHero, hero));
    balloons.whisperable = [](std::uint16_t id) { return id != 1; };
    EXPECT_EQ(balloons.speakerAt(onOlle, true, hero), std::nullopt);
    EXPECT_TRUE(balloons.anyUnder(onOlle, hero));
    draw(onOlle, 2);
    EXPECT_EQ(callsOf(UiCall::Kind::FillRect)[0].colour, 0x96503214u);
}

// A word far wider than the band (240 bytes from the server) goes on as many rows as it needs, every one inside its
// band and on the screen, one under another, and the balloon (and its right click) takes them all.
TEST_F(ChatBalloonsTest, aLongWordGoesOnRowsThatStayInsideTheirBands)
{
    const std::string word(240, 'W');
    balloons.say(1, "Olle", 0, word, false);
    points[1] = {320.0f, 200.0f};
    for (const auto& [width, height] : {std::pair{640, 480}, {1280, 960}})
    {
        SCOPED_TRACE(width);
        canvas.beginFrame(width, height);
        draw();
        const auto fills = callsOf(UiCall::Kind::FillRect);
        const auto rows = callsOf(UiCall::Kind::Text);
        ASSERT_EQ(rows.size(), fills.size());
        ASSERT_GT(rows.size(), 3u) << "the name and more than two rows of text";
        std::string said;
        const float lineHeight = static_cast<float>(std::lround(canvas.lineHeight() * canvas.scaleY)) / canvas.scaleY;
        for (std::size_t row = 0; row < rows.size(); ++row)
        {
            const zq::UiRect& band = fills[row].rect;
            EXPECT_GE(band.x, 0.0f);
            EXPECT_LE(band.x + band.width, 640.0f);
            EXPECT_LE(band.width * canvas.scaleX, 512.0f + 1e-3f);
            EXPECT_FLOAT_EQ(rows[row].rect.x, band.x);
            // Within the half pixel by which a width is rounded.
            EXPECT_LE(rows[row].rect.x + rows[row].rect.width, band.x + band.width + 0.5f / canvas.scaleX) << row;
            EXPECT_NEAR(band.y, fills[0].rect.y + static_cast<float>(row) * lineHeight, 1e-3f) << row;
            said += row > 0 ? rows[row].text : "";
        }
        EXPECT_EQ(said, word);
        EXPECT_EQ(balloons.speakerAt(mouseAt(fills.back().rect.x + 1.0f, fills.back().rect.y + 1.0f), true, hero),
                  std::optional<std::string>("Olle"))
            << "the lowest row";
    }
}

// Halves of a line wider than the band go on rows cut at blanks: every row holds whole words, all of them in order.
TEST_F(ChatBalloonsTest, wordsWiderThanTheBandGoOnRowsCutAtBlanks)
{
    std::string line;
    for (int i = 0; i < 60; ++i)
    {
        line += (i == 0 ? "" : " ") + std::string(i % 2 == 0 ? "word" : "longer");
    }
    balloons.say(1, "Olle", 0, line, false);
    points[1] = {320.0f, 300.0f};
    draw();
    const auto rows = callsOf(UiCall::Kind::Text);
    ASSERT_GT(rows.size(), 3u) << "the name and more rows than the two halves";
    std::string said;
    for (std::size_t row = 1; row < rows.size(); ++row)
    {
        const std::string& text = rows[row].text;
        EXPECT_LE(canvas.textWidth(text) * canvas.scaleX, 512.0f + 0.5f) << text;
        const std::string trimmed = text.substr(text.find_first_not_of(' '));
        EXPECT_TRUE(trimmed.starts_with("word ") || trimmed.starts_with("longer ")) << text;
        EXPECT_TRUE(trimmed.ends_with(" word") || trimmed.ends_with(" longer")) << text;
        said += (said.empty() ? "" : " ") + trimmed;
    }
    EXPECT_EQ(said, line);
}

// A row exactly as wide as the band stays one row: not cut a letter early; a pixel wider, it goes on two rows. Texts
// of at most nineteen letters (one row, never halved) found in a face large enough to measure 512 and 513 pixels.
TEST_F(ChatBalloonsTest, aRowOfExactlyTheBandsWidthStaysWhole)
{
    for (const long pixels : {512L, 513L})
    {
        SCOPED_TRACE(pixels);
        std::optional<std::pair<float, std::string>> found;
        for (float height = 16.0f; height <= 40.0f && !found; height += 1.0f)
        {
            zq::UiCanvas face(zq::embeddedFont(1), height);
            face.beginFrame(640, 480);
            for (int wide = 0; wide <= 19 && !found; ++wide)
            {
                for (int narrow = 0; wide + narrow <= 19 && !found; ++narrow)
                {
                    const std::string text = std::string(static_cast<std::size_t>(wide), 'W') +
                                             std::string(static_cast<std::size_t>(narrow), 'i');
                    if (std::lround(face.textWidth(text)) == pixels)
                    {
                        found.emplace(height, text);
                    }
                }
            }
        }
        ASSERT_TRUE(found.has_value());
        zq::UiCanvas face(zq::embeddedFont(1), found->first);
        face.beginFrame(640, 480);
        face.recording = true;
        balloons = ChatBalloons{};
        balloons.say(1, "Olle", 0, found->second, false);
        balloons.draw(
            face,
            [](std::uint16_t) {
                return std::optional<std::pair<float, float>>({320.0f, 300.0f});
            },
            {}, hero, 3);
        std::vector<std::string> rows;
        for (const UiCall& call : face.calls)
        {
            if (call.kind == UiCall::Kind::Text)
            {
                rows.push_back(call.text);
            }
        }
        EXPECT_EQ(rows.size(), pixels == 512 ? 2u : 3u) << found->second;
    }
}

// Side windows leave the view left of 450 or 260: a balloon or a name over a speaker by their edge stays inside the
// view, its rows no wider than the view, and the right click finds it there.
TEST_F(ChatBalloonsTest, balloonsAndNamesStayInsideTheViewTheSideWindowsLeave)
{
    std::string line;
    for (int i = 0; i < 30; ++i)
    {
        line += (i == 0 ? "" : " ") + std::string("word");
    }
    for (const float view : {640.0f, 450.0f, 260.0f})
    {
        SCOPED_TRACE(view);
        balloons = ChatBalloons{};
        balloons.viewRight = [view] { return view; };
        balloons.say(1, "Olle", 0, line, false);
        balloons.showName(2, "Vaultkeeper Tov", 0);
        points[1] = {view - 4.0f, 300.0f};
        points[2] = {view - 2.0f, 150.0f};
        draw();
        const auto bands = callsOf(UiCall::Kind::FillRect);
        ASSERT_GT(bands.size(), 3u);
        for (const UiCall& band : bands)
        {
            EXPECT_GE(band.rect.x, 0.0f);
            EXPECT_LE(band.rect.x + band.rect.width, view + 1e-3f) << band.rect;
        }
        for (const UiCall& row : callsOf(UiCall::Kind::Text))
        {
            EXPECT_LE(row.rect.x + row.rect.width, view + 0.5f) << row.text;
        }
        const UiCall& nameBand = bands.back();
        EXPECT_EQ(balloons.speakerAt(mouseAt(nameBand.rect.x + nameBand.rect.width - 0.5f, nameBand.rect.y + 1.0f),
                                     true, hero),
                  std::optional<std::string>("Vaultkeeper Tov"));
    }
}

TEST_F(ChatBalloonsTest, layoutConvertsBetweenPixelsAndInterfaceUnitsAtEveryScale)
{
    balloons.say(1, "Olle", 0, "a line to measure", false);
    points[1] = {320.5f, 200.25f};
    for (const auto& [width, height] : {std::pair{640, 480}, {960, 720}, {1280, 720}})
    {
        canvas.beginFrame(width, height);
        draw();
        const float sx = canvas.scaleX;
        const float sy = canvas.scaleY;
        EXPECT_EQ(balloons.screenWidth, width);
        EXPECT_EQ(balloons.screenHeight, height);
        const ChatBubble& slot = balloons.slots[0];
        const auto px = [&](std::string_view text)
        { return static_cast<int>(std::lround(canvas.textWidth(text) * sx)); };
        const int lineHeight = static_cast<int>(std::lround(canvas.lineHeight() * sy));
        EXPECT_EQ(slot.width, std::max(px("Olle") + 3, px("a line to measure"))) << width;
        EXPECT_EQ(slot.height, 2 * lineHeight) << width;
        EXPECT_EQ(slot.x, 320 - (slot.width * 640 / width) / 2) << width;
        EXPECT_EQ(slot.y, 164) << width;
        const auto fills = callsOf(UiCall::Kind::FillRect);
        ASSERT_EQ(fills.size(), 2u);
        const float left = std::round((static_cast<float>(slot.x) + 0.5f) * sx);
        const float top = std::round((164.0f + 0.25f) * sy);
        EXPECT_FLOAT_EQ(fills[0].rect.x, left / sx) << width;
        EXPECT_FLOAT_EQ(fills[0].rect.y, top / sy) << width;
        EXPECT_FLOAT_EQ(fills[0].rect.width, static_cast<float>(slot.width) / sx) << width;
        EXPECT_FLOAT_EQ(fills[1].rect.y, (top + static_cast<float>(lineHeight)) / sy) << width;
        // The hit test works in interface units over the pixel size.
        const float right = static_cast<float>(slot.x + slot.width * 640 / width);
        EXPECT_TRUE(balloons.speakerAt(mouseAt(right - 0.5f, 170.0f), true, hero)) << width;
        EXPECT_FALSE(balloons.speakerAt(mouseAt(right, 170.0f), true, hero)) << width;
    }
}

} // namespace
