// The number pad: the frames its entries send, the refusals it reports, its shuffled layouts, its hit rows and
// the clicks it keeps from everything behind it.
#include "ui/NumberPad.hpp"

#include "data/ClientInfo.hpp"
#include "net/ServerSession.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using Frame = std::vector<std::uint8_t>;

// Builds the sixteen bytes a test expects: a six-byte head, then the text in a field of ten bytes
// filled up with zeros. The second byte, 0x10, equals that size. The number goes low byte first:
// 2580 is 0x0A14 and becomes 0x14, 0x0A.
Frame numberFrame(int mode, int number, std::string_view text)
{
    Frame frame{0xC1,
                0x10,
                0x83,
                static_cast<std::uint8_t>(mode),
                static_cast<std::uint8_t>(number & 0xff),
                static_cast<std::uint8_t>(number >> 8)};
    // A text of more than ten characters would be cut here without a failure.
    for (std::size_t i = 0; i < 10; ++i)
    {
        frame.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    return frame;
}

class NumberPadTest : public zq::test::UiTest
{
protected:
    NumberPadTest()
    {
        // Recording has to be on before the first click, since sent() reads what the session
        // recorded.
        session.setRequestRecording(true);
        for (const int id : {442, 445, 690, 691, 692, 693, 694, 695, 696, 697})
        {
            tables.text(id, "T" + std::to_string(id));
        }
        // The fixed seed repeats the same shuffles in each run, so a test that expects two layouts
        // to differ cannot fail now and then by chance.
        pad.random.seed(7);
    }

    /// Clicks the centre of a button's hit area; returns what the click left behind.
    bool click(int button)
    {
        float x = 0.0f;
        float y = 0.0f;
        // The digit positions and the back key share a grid of five columns with a step of 40, and
        // adding 16 reaches the middle of a 32-unit cell. Button 7 is column 2, row 1, so (319,
        // 206). OK and cancel lie off this grid and get fixed points.
        if (button <= zq::NumberPad::kBack)
        {
            x = 223.0f + 40.0f * static_cast<float>(button % 5) + 16.0f;
            y = 150.0f + 40.0f * static_cast<float>(button / 5) + 16.0f;
        }
        else
        {
            x = button == zq::NumberPad::kOk ? 300.0f : 380.0f;
            y = 245.0f;
        }
        return clickAt(x, y);
    }

    // Passes one click through handleInput with a fresh mouse. True means the pad left the click
    // for others. A text number the pad reports lands in message, which this helper does not
    // clear.
    bool clickAt(float x, float y)
    {
        zq::UiMouse mouse;
        mouse.x = x;
        mouse.y = y;
        mouse.clicked = true;
        pad.handleInput(mouse, session, audio, message);
        return mouse.clicked;
    }

    /// Types the digits by finding them in the current layout.
    void type(std::string_view digits)
    {
        for (const char digit : digits)
        {
            // A button's number is its position in the shuffled layout, so the digit has to be
            // looked up first. A character outside '0' to '9' fails the assertion below, which
            // leaves only this helper and not the calling test.
            const auto at = std::find(pad.layout.begin(), pad.layout.end(), digit - '0');
            ASSERT_NE(at, pad.layout.end());
            click(static_cast<int>(at - pad.layout.begin()));
        }
    }

    // Takes the requests recorded since the last call, so each check sees only its own frames.
    // Every request must also be marked for encryption.
    std::vector<Frame> sent()
    {
        std::vector<Frame> frames;
        for (zq::ServerSession::RecordedRequest& request : session.takeRecordedRequests())
        {
            EXPECT_TRUE(request.encrypt);
            frames.push_back(std::move(request.bytes));
        }
        return frames;
    }

    // Members are built in the order written: pad reads tables and session reads info, so those
    // two must stay ahead of their users.
    zq::testkit::GameTablesBuilder tables;
    zq::NumberPad pad{textures, tables.gameData()};
    zq::ClientInfo info = zq::test::testClientInfo();
    zq::ServerSession session{info, zq::test::testKeys(0), zq::test::testKeys(0), 0, "machine", zq::test::noPing};
    std::optional<std::uint32_t> message;
};

TEST_F(NumberPadTest, completeEntriesSendTheirFramesAndClose)
{
    struct Case
    {
        int purpose;
        std::string digits;
        Frame frame;
    };
    // Four digits travel as the number with an empty text; seven travel as text with the number
    // left at 0. 9876 is 0x2694, so its bytes are 0x94, 0x26.
    const std::vector<Case> cases{
        {1, "0123", numberFrame(0, 123, "")}, // leading zeros: the number 123
        {1, "9876", numberFrame(0, 9876, "")},
        {3, "1234567", numberFrame(2, 0, "1234567")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.digits);
        pad.open(c.purpose);
        type(c.digits);
        // A full entry alone sends nothing; it waits for OK.
        EXPECT_TRUE(sent().empty());
        click(zq::NumberPad::kOk);
        EXPECT_EQ(sent(), std::vector<Frame>{c.frame});
        EXPECT_EQ(pad.purpose, 0);
        EXPECT_EQ(pad.typed, c.digits); // kept until the next opening
        EXPECT_FALSE(message);
    }

    // Purpose 6 sends nothing: the owner takes the number.
    pad.open(6);
    type("0000000");
    click(zq::NumberPad::kOk);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(pad.enteredNumber, "0000000");
    EXPECT_EQ(pad.purpose, 0);
}

TEST_F(NumberPadTest, aNewPinIsConfirmedThenLockedWithTheSevenDigitNumber)
{
    // OK moves the purpose from 4 to 5 to 2, and the pad holds the PIN until the last entry. The
    // one frame at the end carries both values; a frame sent too early would show up in the same
    // sent() list.
    pad.open(4);
    type("2580");
    const auto firstLayout = pad.layout;
    click(zq::NumberPad::kOk);
    EXPECT_EQ(pad.purpose, 5);
    EXPECT_EQ(pad.firstEntry, "2580");
    EXPECT_TRUE(pad.typed.empty());
    EXPECT_NE(pad.layout, firstLayout); // reshuffled between the entries (seeded engine)

    type("2580");
    click(zq::NumberPad::kOk);
    EXPECT_EQ(pad.purpose, 2);
    EXPECT_EQ(pad.pin, 2580);
    EXPECT_EQ(pad.entryLength(), 7);
    type("7654321");
    click(zq::NumberPad::kOk);
    EXPECT_EQ(sent(), std::vector<Frame>{numberFrame(1, 2580, "7654321")});
    EXPECT_EQ(pad.purpose, 0);

    // A different confirmation closes the pad with 445 and sets nothing.
    pad.open(4);
    type("1357");
    click(zq::NumberPad::kOk);
    type("1358");
    click(zq::NumberPad::kOk);
    EXPECT_EQ(message, 445u);
    EXPECT_EQ(pad.purpose, 0);
    EXPECT_TRUE(sent().empty());
}

TEST_F(NumberPadTest, fourEqualDigitsAreRefusedAtEveryFourDigitPurpose)
{
    for (const int purpose : {1, 4, 5})
    {
        SCOPED_TRACE(purpose);
        // Without this, the 442 of the previous pass would satisfy the check.
        message.reset();
        pad.open(purpose);
        // Opening straight at purpose 5 skips the first entry, so it is set by hand. As it equals
        // the confirmation, a mismatch (445) is ruled out and only the equal digits can cause the
        // refusal.
        pad.firstEntry = "1111";
        type("1111");
        click(zq::NumberPad::kOk);
        EXPECT_EQ(message, 442u);
        EXPECT_EQ(pad.purpose, purpose);
        EXPECT_TRUE(pad.typed.empty());
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(NumberPadTest, incompleteAndOverlongEntriesOnlyClick)
{
    pad.open(1);
    // Empties the sound record so that the count below starts at zero.
    playedSounds();
    type("123");
    click(zq::NumberPad::kOk); // three of four
    EXPECT_EQ(pad.purpose, 1);
    EXPECT_EQ(pad.typed, "123");
    type("45"); // the fifth digit is ignored
    EXPECT_EQ(pad.typed, "1234");
    // Three digits, the OK without effect and two more digits make six.
    EXPECT_EQ(playedSounds().size(), 6u); // every click clicks
    EXPECT_TRUE(sent().empty());

    click(zq::NumberPad::kBack);
    EXPECT_EQ(pad.typed, "123");
    pad.open(1);
    click(zq::NumberPad::kBack); // nothing to remove
    EXPECT_TRUE(pad.typed.empty());

    click(zq::NumberPad::kCancel);
    EXPECT_EQ(pad.purpose, 0);
    EXPECT_FALSE(message);
}

TEST_F(NumberPadTest, layoutsArePermutationsThatChangeBetweenOpenings)
{
    pad.open(1);
    const auto first = pad.layout;
    pad.open(1);
    EXPECT_NE(pad.layout, first);
    // Sorting a copy shows that each digit occurs exactly once, which type() needs to find its
    // buttons.
    auto sorted = pad.layout;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::array<int, 10>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(NumberPadTest, hitRowsStepByFortyFromOneHundredFifty)
{
    struct Case
    {
        float x;
        float y;
        int button;
    };
    // Left and top edges count, right and bottom edges do not: a cell from 223 takes 254.9 but not
    // 255. The lower keys take y from 235 up to, not including, 256. The result -1 means no
    // button.
    const std::vector<Case> cases{
        {223.0f, 150.0f, 0},  {254.9f, 181.9f, 0},  {255.0f, 160.0f, -1}, {263.0f, 150.0f, 1},  {383.0f, 181.0f, 4},
        {223.0f, 182.0f, -1}, {223.0f, 190.0f, 5}, // the drawn row 2 starts at 192
        {223.0f, 221.0f, 5},  {223.0f, 230.0f, 10}, {254.0f, 261.0f, 10}, {265.0f, 235.0f, 11}, {334.0f, 255.9f, 11},
        {335.0f, 245.0f, -1}, {343.0f, 245.0f, 12}, {412.0f, 255.0f, 12}, {380.0f, 256.0f, -1}, {300.0f, 234.0f, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(pad.buttonAt(c.x, c.y), c.button) << c.x << ", " << c.y;
    }
}

TEST_F(NumberPadTest, everyClickIsConsumedWhileOpenAndNoneWhileClosed)
{
    EXPECT_TRUE(clickAt(10.0f, 10.0f)); // closed: the click stays for others
    pad.open(1);
    playedSounds();
    EXPECT_FALSE(clickAt(10.0f, 10.0f));
    EXPECT_FALSE(clickAt(600.0f, 400.0f));
    EXPECT_TRUE(playedSounds().empty()); // nothing hit: no sound
    EXPECT_FALSE(click(3));
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});
}

TEST_F(NumberPadTest, drawsStarsNeverDigitsAndTheButtonsOnTheirDrawnRows)
{
    pad.open(1);
    pad.typed = "12";
    zq::UiMouse mouse;
    mouse.x = 230.0f;
    mouse.y = 160.0f; // over position 0
    pad.draw(canvas, mouse);
    bool stars = false;
    std::vector<zq::UiRect> digitCells;
    for (const zq::UiCall& call : callsOf(zq::UiCall::Kind::Text))
    {
        stars = stars || (call.text == "**" && call.rect.x == 298.0f && call.rect.y == 132.0f);
        // Single digits are the key faces and must be drawn, so only two-character texts are
        // tested: one with a 1 or 2 in it would reveal the entry.
        EXPECT_EQ(call.text.find_first_of("12") != std::string::npos && call.text.size() == 2, false);
        if (call.face == zq::UiCall::Face::Large && call.text.size() == 1)
        {
            digitCells.push_back(call.rect);
        }
    }
    EXPECT_TRUE(stars);
    // The indexes below rely on the pad drawing its digits in position order, 0 to 9.
    ASSERT_EQ(digitCells.size(), 10u);
    EXPECT_EQ(digitCells[0].x, 235.0f);
    EXPECT_EQ(digitCells[0].y, 160.0f);
    EXPECT_EQ(digitCells[5].y, 198.0f); // 154 + 38 + 6

    canvas.calls.clear();
    pad.purpose = 0;
    pad.draw(canvas, mouse);
    EXPECT_TRUE(canvas.calls.empty());
}

} // namespace
