// The item message box: the question before an item is used, wrapped messages, its keys and buttons, the
// result texts of an item use, and the scene's side (use requests, results, OK into a use).
#include "windows/ItemMessageBox.hpp"

#include "core/Input.hpp"
#include "tests/windows/ChaosMixFixture.hpp"

#include <gtest/gtest.h>

namespace
{

namespace keys = zq::keys;

using zq::ItemBytes;
using Frame = std::vector<std::uint8_t>;
using namespace zq::test;

// True when the bytes are whole UTF-8 sequences.
bool validUtf8(std::string_view text)
{
    // The index i stands on the first byte of a sequence at the top of each round. An empty text
    // passes, as it holds no broken sequence.
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte such as 0xBC fits no row and gives 0.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        // A length of 0 means the text starts in the middle of a letter, a sum past the end that
        // its last letter is cut. Both must return here: the loop below would read past the text,
        // and a step of 0 would never end.
        if (length == 0 || i + length > text.size())
        {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k)
        {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Tests drive the box in two ways: directly through handleMouse, or through the context as the
// scene does, where the box, the inventory and the session act together.
class ItemMessageBoxTest : public ChaosMixFixture
{
protected:
    // Plays one frame of input into the box and returns the slot when OK was hit. The check inside
    // makes every test that clicks also prove that the box took the click, whether it was open or
    // closed.
    std::optional<std::int32_t> frame(float x, float y, bool clicked, std::initializer_list<int> pressed = {})
    {
        zq::UiMouse m = mouseAt(x, y, clicked);
        const std::optional<std::int32_t> result = box.handleMouse(m, keys(pressed), audio);
        EXPECT_FALSE(m.clicked);
        return result;
    }

    /// The y of every text the box drew.
    std::vector<float> textRows()
    {
        // Old calls are dropped first, so the rows come from this one drawing and their count
        // equals the lines shown.
        canvas.calls.clear();
        box.prepareTexts(canvas, zq::UiMouse{});
        std::vector<float> rows;
        for (const zq::UiCall& call : callsOf(zq::UiCall::Kind::Text))
        {
            rows.push_back(call.rect.y);
        }
        return rows;
    }

    // Must stay above the context, which is built from it; members are initialised in the order of
    // their declaration.
    zq::ItemMessageBox box{textures, tables.gameData()};
    zq::ItemUseContext context{box, inventory, session, audio, chat, tables.gameData()};
};

TEST_F(ItemMessageBoxTest, theQuestionNamesTheItemLevel)
{
    // The expected texts read T and a number, which shows the table entry that was picked: level 2
    // takes 167, level 0 takes 168.
    box.askForItem(14, item(kBlade, 2));
    EXPECT_EQ(box.mode, 1);
    EXPECT_EQ(box.lines, (std::vector<std::string>{"( T167 )", "T376"}));
    // Level 5 has no name, so the brackets stay with only their two spaces. Asking again replaces
    // the lines of the open question.
    box.askForItem(14, item(kBlade, 5));
    EXPECT_EQ(box.lines, (std::vector<std::string>{"(  )", "T376"}));
    box.askForItem(14, item(kBlade, 0));
    EXPECT_EQ(box.lines.front(), "( T168 )");
}

TEST_F(ItemMessageBoxTest, messagesAreCentredOnTheirLineCount)
{
    // A single line stands at y 130, the middle that longer messages spread around.
    box.showText("short");
    EXPECT_EQ(box.mode, 2);
    EXPECT_EQ(textRows(), std::vector<float>{130.0f});

    std::string words;
    for (int i = 0; i < 80; ++i)
    {
        words += "word ";
    }
    box.showText(words);
    ASSERT_EQ(box.lines.size(), 7u);
    // Lines are 18 units apart and centred on 130: with seven lines the first is at 130 - 3 * 18 =
    // 76 and the last at 130 + 3 * 18 = 184.
    EXPECT_EQ(textRows(), (std::vector<float>{76.0f, 94.0f, 112.0f, 130.0f, 148.0f, 166.0f, 184.0f}));
}

TEST_F(ItemMessageBoxTest, aTwoByteLetterIsNeverCut)
{
    // The letter's bytes are 37 and 38 of the text: a byte wrap would end the line between them.
    const std::string text = std::string(36, 'x') + "\xc3\xbc" + std::string(40, 'y');
    box.showText(text);
    ASSERT_GE(box.lines.size(), 2u);
    // The first line ends after the whole letter, at 38 bytes.
    EXPECT_EQ(box.lines[0], std::string(36, 'x') + "\xc3\xbc");
    std::string joined;
    for (const std::string& line : box.lines)
    {
        EXPECT_TRUE(validUtf8(line)) << line;
        joined += line;
    }
    // The text has no space to break at, so the lines put together must give back each of its 78
    // bytes.
    EXPECT_EQ(joined, text);
}

TEST_F(ItemMessageBoxTest, keysAndButtonsOfTheQuestion)
{
    box.askForItem(20, item(kBlade));
    // Return does not accept the question, unlike the plain message below: using the item takes a
    // click on OK.
    EXPECT_EQ(frame(0.0f, 0.0f, false, {keys::kReturn, 88}), std::nullopt);
    EXPECT_EQ(box.mode, 1);
    EXPECT_EQ(frame(0.0f, 0.0f, false, {keys::kEscape}), std::nullopt);
    EXPECT_EQ(box.mode, 0);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});

    box.askForItem(20, item(kBlade));
    EXPECT_EQ(frame(333.0f, 211.9f, true), std::nullopt); // Cancel, bottom edge
    EXPECT_EQ(box.mode, 0);

    box.askForItem(20, item(kBlade));
    // OK hands back the slot that askForItem was given, and the box closes in the same call.
    EXPECT_EQ(frame(304.9f, 190.0f, true), 20); // OK, right edge
    EXPECT_EQ(box.mode, 0);
    EXPECT_EQ(frame(250.0f, 200.0f, true), std::nullopt);
}

// The message closes on Return, keypad Enter and Escape, with the click sound; another key leaves it.
TEST_F(ItemMessageBoxTest, keysOfTheMessage)
{
    struct Case
    {
        int key;
        bool closes;
    };
    for (const Case& c : {Case{keys::kReturn, true}, Case{keys::kKeypadEnter, true}, Case{keys::kEscape, true},
                          Case{keys::kSpace, false}})
    {
        box.showText("note");
        EXPECT_EQ(frame(0.0f, 0.0f, false, {c.key}), std::nullopt) << c.key;
        EXPECT_EQ(box.mode, c.closes ? 0 : 2) << c.key;
        // The count holds per round only because playedSounds returns what was played since it was
        // last asked; otherwise Space would still see the sounds of the earlier keys.
        EXPECT_EQ(playedSounds().size(), c.closes ? 1u : 0u) << c.key;
    }
}

TEST_F(ItemMessageBoxTest, clicksBesideTheButtonsAreSwallowed)
{
    for (const int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        if (mode == 1)
        {
            box.askForItem(20, item(kBlade));
        }
        else
        {
            box.showText("note");
        }
        // In order: just left of OK, the gap between the two buttons, far outside the box, and
        // just below the buttons.
        for (const zq::Vec2 at :
             {zq::Vec2{233.9f, 195.0f}, zq::Vec2{320.0f, 195.0f}, zq::Vec2{600.0f, 20.0f}, zq::Vec2{300.0f, 222.0f}})
        {
            EXPECT_EQ(frame(at.x, at.y, true), std::nullopt);
            EXPECT_EQ(box.mode, mode);
        }
        EXPECT_TRUE(playedSounds().empty());
        // Closed by hand rather than by a button, so no click sound is left over for the next
        // round.
        box.mode = 0;
    }
    // A closed box swallows the click too.
    EXPECT_EQ(frame(100.0f, 100.0f, true), std::nullopt);

    box.showText("note");
    EXPECT_EQ(frame(354.0f, 221.0f, true), std::nullopt);
    EXPECT_EQ(box.mode, 0);
    box.showText("note");
    frame(0.0f, 0.0f, false, {keys::kReturn});
    EXPECT_EQ(box.mode, 0);
}

TEST_F(ItemMessageBoxTest, resultTexts)
{
    struct Case
    {
        const char* name;
        int type;
        int sub;
        int value;
        std::string text377;
        std::string expected;
    };
    // The sub number picks the name put in for %s: 0 gives 168, 1 gives 169, 2 gives 167 and 3
    // gives 166. Only the first %s and the first %d are replaced, so "%s %s %d %d" keeps its
    // second pair. A lone "%" is too short for a placeholder and stays.
    const std::vector<Case> cases{
        {"type 0", 0, 2, 5, "up %s by %d", "up T167 by 5"},
        {"type 0 sub 0", 0, 0, 15, "up %s by %d", "up T168 by 15"},
        {"type 0 sub 1", 0, 1, 0, "%s%d", "T1690"},
        {"type 0 sub 3", 0, 3, 1, "%s %s %d %d", "T166 %s 1 %d"},
        {"a negative value", 0, 3, -7, "at %d", "at -7"},
        {"without %s", 0, 1, 4, "plus %d", "plus 4"},
        {"one character", 0, 1, 4, "%", "%"},
        {"type 1", 1, 2, 5, "up %s by %d", "T378"},
        {"type 5", 5, 0, 0, "up %s by %d", "T446"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set for the later types too, which shows that they take their own text and ignore 377.
        tables.text(377, c.text377);
        EXPECT_EQ(zq::resultMessageText(c.type, c.sub, c.value, tables.gameData()), c.expected);
    }
    // Type 2 fills its format in the same way, but from text 379.
    tables.text(379, "down %s by %d");
    EXPECT_EQ(zq::resultMessageText(2, 1, 9, tables.gameData()), "down T169 by 9");
}

TEST_F(ItemMessageBoxTest, theSceneSideOfAnItemUse)
{
    tables.text(377, "raised %s by %d");
    // A request of -1 names no slot and brings up message 749. Taking a request also clears it, so
    // it is answered once.
    inventory.useRequest = -1;
    zq::takeItemUseRequest(context);
    EXPECT_FALSE(inventory.useRequest.has_value());
    EXPECT_EQ(box.mode, 2);
    EXPECT_EQ(box.lines, std::vector<std::string>{"T749"});

    // An empty slot asks nothing.
    box.mode = 0;
    inventory.useRequest = bag(1, 0);
    zq::takeItemUseRequest(context);
    EXPECT_EQ(box.mode, 0);

    const ItemBytes blade = item(kBlade, 1);
    ASSERT_TRUE(inventory.setSlot(bag(1, 0), blade));
    inventory.useRequest = bag(1, 0);
    zq::takeItemUseRequest(context);
    EXPECT_EQ(box.mode, 1);
    // The question keeps the item's bytes, which are compared with the slot again when OK is
    // clicked.
    EXPECT_EQ(box.itemBytes, blade);

    zq::UiMouse m = mouseAt(250.0f, 195.0f, true);
    EXPECT_TRUE(zq::handleItemMessageBox(m, zq::Input{}, false, false, context));
    // The second byte is the frame's own length, 5; the fourth is the slot. The use stays pending
    // from here until a result arrives.
    EXPECT_EQ(sent(), (std::vector<Frame>{{0xC1, 0x05, 0x26, static_cast<std::uint8_t>(bag(1, 0)), 0}}));
    EXPECT_TRUE(inventory.usePending);

    // The one result byte carries all parts: 0x25 reads as type 0, sub 2, value 5, and 0x5A below
    // ends in the text of type 1.
    zq::onItemUseResult(0x25, context);
    EXPECT_FALSE(inventory.usePending);
    EXPECT_EQ(box.mode, 2);
    EXPECT_EQ(box.lines, std::vector<std::string>{"raised T167 by 5"});
    zq::onItemUseResult(0x5A, context);
    EXPECT_EQ(box.lines, std::vector<std::string>{"T378"});

    // With the vault or a trade open, OK still closes the question, but a chat line takes the
    // place of the request. The first round asks over the message left by the last result.
    for (const auto& [vault, trading] : {std::pair{true, false}, std::pair{false, true}})
    {
        inventory.useRequest = bag(1, 0);
        zq::takeItemUseRequest(context);
        m = mouseAt(250.0f, 195.0f, true);
        EXPECT_TRUE(zq::handleItemMessageBox(m, zq::Input{}, vault, trading, context));
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(chatLines().back(), (std::pair<std::string, zq::ChatKind>{"T474", zq::ChatKind::System}));
    }

    // With the box closed the scene's handler leaves the click to others, whereas the box's own
    // handleMouse would swallow it.
    m = mouseAt(250.0f, 195.0f, true);
    EXPECT_FALSE(zq::handleItemMessageBox(m, zq::Input{}, false, false, context));
    EXPECT_TRUE(m.clicked);
}

// An OK uses only the item the question showed: when the slot has lost it or holds something else by the time
// of the click, the box closes with the click and nothing is sent.
TEST_F(ItemMessageBoxTest, theQuestionClosesWhenItsSlotNoLongerHoldsTheItem)
{
    const ItemBytes blade = item(kBlade, 1);
    const int slot = bag(1, 0);
    struct Case
    {
        const char* what;
        std::optional<ItemBytes> now; // empty: the slot is empty
    };
    for (const Case& c : {Case{"moved away", std::nullopt}, Case{"another item", item(kChaos)},
                          Case{"the same item at another level", item(kBlade, 2)}})
    {
        SCOPED_TRACE(c.what);
        // The round before may have left its replacement in the slot, so it is emptied before the
        // blade goes in.
        inventory.inventory.take(slot);
        ASSERT_TRUE(inventory.setSlot(slot, blade));
        inventory.useRequest = slot;
        zq::takeItemUseRequest(context);
        ASSERT_EQ(box.mode, 1);
        // The change comes between question and click, so the box still holds the old bytes. The
        // last case differs in level alone: the same kind of item is not enough.
        inventory.inventory.take(slot);
        if (c.now)
        {
            ASSERT_TRUE(inventory.setSlot(slot, *c.now));
        }
        zq::UiMouse m = mouseAt(250.0f, 195.0f, true);
        EXPECT_TRUE(zq::handleItemMessageBox(m, zq::Input{}, false, false, context));
        EXPECT_FALSE(m.clicked);
        EXPECT_EQ(box.mode, 0);
        EXPECT_TRUE(sent().empty());
        EXPECT_FALSE(inventory.usePending);
    }
}

} // namespace
