// The chaos mix window: the group choice, the mix announced to the server, the button's refusals, the
// confirmation, the results and the held item when the server closes the mix, driven by scripted mouse frames
// over the recording session, audio and chat.
#include "windows/ChaosMixWindow.hpp"

#include "core/Input.hpp"
#include "net/ItemMessages.hpp"
#include "net/NpcMessages.hpp"
#include "tests/windows/ChaosMixFixture.hpp"
#include "tools/demodata/DemoData.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{

namespace keys = zq::keys;

using zq::ItemBoxKind;
using zq::ItemBytes;
using zq::NpcEvent;
using zq::NpcEventKind;
using Frame = std::vector<std::uint8_t>;
using namespace zq::test;

// The expected announcement of a recognised mix: eight bytes with the kind at index 4 and zeros
// behind it.
Frame selectFrame(int kind)
{
    return {0xC1, 0x08, 0x88, 0x00, static_cast<std::uint8_t>(kind), 0, 0, 0};
}

// The expected order to start a mix, sent after the confirmation's OK: four bytes, the last being
// the kind.
Frame startFrame(int kind)
{
    return {0xC1, 0x04, 0x86, static_cast<std::uint8_t>(kind)};
}

const Frame kCloseFrame{0xC1, 0x03, 0x87};

// Puts the four item bytes into one number with the first byte lowest, the form in which a
// MixResult event carries its item. Bytes 01 02 03 04 become 0x04030201.
std::uint32_t packed(const ItemBytes& b)
{
    return static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
}

// Drives the window the way a scene does: server events through applyChaosMixEvent, dialogs
// through handleChaosMixDialogs and the panel through handleChaosMixMouse, all sharing one
// context. The helpers drain sounds, messages and chat at chosen moments, so a test's expectations
// cover just what happened since the last drain.
class ChaosMixWindowTest : public ChaosMixFixture
{
protected:
    // A fixed seed gives the sparkle test the same random numbers on each run.
    ChaosMixWindowTest() { engine.seed(7); }

    /// The opening answer, the group chosen by a click on its row, and the first announce taken away.
    void openWith(int group)
    {
        // Leaves the window idle, with dialog 0 and the wanted mode. The choice rows lie 85 apart,
        // so group 0 is clicked at y 190 and group 1 at y 275. The sounds of opening and choosing
        // are thrown away at the end, so tests start with an empty list.
        ASSERT_TRUE(zq::applyChaosMixEvent(NpcEvent{.kind = NpcEventKind::WindowOpened, .value = 3}, context));
        zq::UiMouse m = mouseAt(300.0f, 190.0f + 85.0f * static_cast<float>(group), true);
        EXPECT_TRUE(zq::handleChaosMixDialogs(m, zq::Input{}, context));
        EXPECT_FALSE(m.clicked);
        ASSERT_EQ(window.dialog, 0);
        ASSERT_EQ(window.mode, group);
        playedSounds();
    }

    /// One frame of the panel's mouse step; true when the click was used up.
    bool clickAt(float x, float y)
    {
        // This step also moves the window's messages into the chat, so after it a refusal is found
        // in chatTexts and no longer in messageIds.
        zq::UiMouse m = mouseAt(x, y, true);
        zq::handleChaosMixMouse(m, context);
        return !m.clicked;
    }

    /// One frame without a click: the recognition runs.
    void idleFrame()
    {
        // The point lies away from the panel and nothing is clicked, so what follows comes from
        // recognition alone.
        zq::UiMouse m = mouseAt(100.0f, 450.0f, false);
        zq::handleChaosMixMouse(m, context);
    }

    // Writes straight into the box, so no move request goes out and recognition has not run yet;
    // an idle frame or a click must follow. Putting an item on a covered cell fails the test.
    void fill(const std::vector<std::pair<int, ItemBytes>>& items)
    {
        for (const auto& [slot, bytes] : items)
        {
            ASSERT_TRUE(window.box.put(slot, bytes));
        }
    }

    // Takes the messages out of the window, so a second call without a new message returns an
    // empty list.
    std::vector<std::uint32_t> messageIds()
    {
        std::vector<std::uint32_t> ids;
        for (const zq::ChaosMixMessage& message : window.takeMessages())
        {
            ids.push_back(message.textId);
        }
        return ids;
    }

    std::vector<std::string> chatTexts()
    {
        std::vector<std::string> texts;
        for (const auto& [text, kind] : chatLines())
        {
            texts.push_back(text);
        }
        return texts;
    }

    // Goes through the bag instead of setting the hand directly, so that the held item knows its
    // source slot. That slot shows up in move requests and is where a refused item returns. The
    // pick-up sound is dropped.
    void holdFromBag(const ItemBytes& bytes, int slot)
    {
        ASSERT_TRUE(inventory.setSlot(slot, bytes));
        inventory.pickUp(slot, audio);
        playedSounds();
    }

    zq::ChaosMixWindow window{textures, tables.gameData(), prices};
    zq::ChaosMixContext context{window, inventory, session, audio, chat, tables.gameData()};
    std::mt19937 engine;
};

TEST_F(ChaosMixWindowTest, theGroupChoiceComesFirstAndTakesEveryClick)
{
    ASSERT_TRUE(zq::applyChaosMixEvent(NpcEvent{.kind = NpcEventKind::WindowOpened, .value = 3}, context));
    EXPECT_TRUE(window.isOpen);
    EXPECT_EQ(window.dialog, 1);
    EXPECT_TRUE(inventory.isOpen);
    // The inventory opens along with the mix window and notes it as its partner; closing sets this
    // back to 0.
    EXPECT_EQ(inventory.otherWindow, 4);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{"Sound/iButtonClick.wav", "Sound/iCreateWindow.wav"}));

    // One point over the inventory, one left of the first row and two in the gap between the rows.
    // All are swallowed without choosing a group.
    for (const zq::Vec2 at :
         {zq::Vec2{600.0f, 300.0f}, zq::Vec2{244.0f, 190.0f}, zq::Vec2{300.0f, 216.0f}, zq::Vec2{300.0f, 264.0f}})
    {
        zq::UiMouse m = mouseAt(at.x, at.y, true);
        EXPECT_TRUE(zq::handleChaosMixDialogs(m, zq::Input{}, context)) << at.x << ", " << at.y;
        EXPECT_FALSE(m.clicked);
        EXPECT_EQ(window.dialog, 1);
    }
    zq::UiMouse escape = mouseAt(0.0f, 0.0f, false);
    EXPECT_TRUE(zq::handleChaosMixDialogs(escape, keys({keys::kEscape}), context));
    EXPECT_EQ(window.dialog, 1);
    // Four stray clicks and one Escape give a single click sound in total.
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});

    // The second row's lower edge still counts; the choosing click is consumed too.
    zq::UiMouse m = mouseAt(395.9f, 300.9f, true);
    EXPECT_TRUE(zq::handleChaosMixDialogs(m, zq::Input{}, context));
    EXPECT_FALSE(m.clicked);
    EXPECT_EQ(window.mode, 1);
    EXPECT_EQ(window.dialog, 0);

    // Once a group is chosen the dialogs let clicks through to the panels again.
    zq::UiMouse later = mouseAt(600.0f, 300.0f, true);
    EXPECT_FALSE(zq::handleChaosMixDialogs(later, zq::Input{}, context));
    EXPECT_TRUE(later.clicked);
}

TEST_F(ChaosMixWindowTest, theModeFiltersTheRecognisedMix)
{
    const std::vector<std::pair<int, ItemBytes>> plainMix{{0, item(kChaos)}, {1, item(kBlade, 5)}};
    const std::vector<std::pair<int, ItemBytes>> featherMix{{0, item(kChaos)}, {1, item(kFeather)}};

    // Group 0 does not accept the plain mix although its items lie in the box: the kind stays 0,
    // nothing is announced and the mix button answers with text 580.
    openWith(0);
    fill(plainMix);
    idleFrame();
    EXPECT_EQ(window.recognition.kind, 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(clickAt(350.0f, 310.0f));
    EXPECT_EQ(messageIds(), std::vector<std::uint32_t>{}); // drained into the chat by the step
    EXPECT_EQ(chatLines().back(), (std::pair<std::string, zq::ChatKind>{"T580", zq::ChatKind::System}));
    EXPECT_EQ(window.dialog, 0);

    window.box.clear();
    fill(featherMix);
    idleFrame();
    // The chaos item with the feather is kind 6, which group 0 does accept, and it is announced as
    // soon as it is recognised.
    EXPECT_EQ(window.recognition.kind, 6);
    EXPECT_EQ(sent(), std::vector<Frame>{selectFrame(6)});

    zq::applyChaosMixEvent(NpcEvent{.kind = NpcEventKind::MixClosed}, context);
    // The same two mixes with the roles swapped: group 1 ignores the feather mix and takes the
    // plain one as kind 1. Slots 0 and 1 can be filled again at once, so the box is empty after
    // closing and opening.
    openWith(1);
    fill(featherMix);
    idleFrame();
    EXPECT_EQ(window.recognition.kind, 0);
    window.box.clear();
    fill(plainMix);
    idleFrame();
    EXPECT_EQ(window.recognition.kind, 1);
    EXPECT_EQ(sent(), std::vector<Frame>{selectFrame(1)});
}

TEST_F(ChaosMixWindowTest, aMoveAnswerAnnouncesTheUnchangedMixAgain)
{
    openWith(0);
    fill({{0, item(kChaos)}});
    holdFromBag(item(kFeather), bag(0, 0));
    // The grid starts at (275, 110) with cells of 20, so (305, 135) is column 1, row 1, which is
    // slot 1 * 8 + 1 = 9. The request names the bag slot it came from, the four item bytes, then
    // box 3 and slot 9.
    EXPECT_TRUE(clickAt(305.0f, 135.0f)); // cell (1, 1)
    const ItemBytes feather = item(kFeather);
    EXPECT_EQ(sent(), (std::vector<Frame>{{0xC1, 0x0B, 0x24, 0, static_cast<std::uint8_t>(bag(0, 0)), feather[0],
                                           feather[1], feather[2], feather[3], 3, 9}}));
    // The item stays in the hand until the server answers; the box is not changed on a guess.
    EXPECT_TRUE(inventory.waiting);

    const zq::ItemMoveAnswer into{3, 9, feather};
    // The inventory takes the answer first and empties the hand, then the mix window takes the
    // same answer and places the item.
    inventory.onItemMoved(into.destination, into.slot, into.item, audio);
    zq::onChaosMixItemMoved(into, context);
    EXPECT_FALSE(inventory.hand.has_value());
    ASSERT_NE(window.box.item(9), nullptr);
    idleFrame();
    EXPECT_EQ(sent(), std::vector<Frame>{selectFrame(6)});
    zq::applyChaosMixEvent(NpcEvent{.kind = NpcEventKind::MixValues, .value2 = -5, .amount = 70}, context);
    EXPECT_EQ(window.mixValue1, -5);
    EXPECT_EQ(window.mixValue2, 70u);
    // An unchanged mix is not announced again on a later frame, which keeps the server from
    // getting one request per frame.
    idleFrame();
    EXPECT_TRUE(sent().empty());

    // Any later answer, here one for the bag, makes the same mix go out again and forgets the values.
    const zq::ItemMoveAnswer elsewhere{0, static_cast<std::uint8_t>(bag(3, 3)), item(kBlade)};
    zq::onChaosMixItemMoved(elsewhere, context);
    EXPECT_EQ(window.mixValue1, 0);
    idleFrame();
    EXPECT_EQ(sent(), std::vector<Frame>{selectFrame(6)});
}

TEST_F(ChaosMixWindowTest, closingNeedsAnEmptyBoxAndHand)
{
    openWith(0);
    holdFromBag(item(kBlade), bag(2, 0));
    // A held item blocks closing: the player gets text 593 and the server hears nothing.
    EXPECT_FALSE(zq::requestChaosMixClose(context));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(chatTexts(), std::vector<std::string>{"T593"});

    inventory.returnHeldItem();
    // Now the hand is empty but the box is not, and the same refusal comes through the inventory's
    // close button.
    fill({{4, item(kChaos)}});
    EXPECT_TRUE(clickAt(480.0f, 400.0f)); // the inventory's close button
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});

    window.box.clear();
    EXPECT_TRUE(clickAt(480.0f, 400.0f));
    EXPECT_EQ(sent(), std::vector<Frame>{kCloseFrame});
    // Two lines for two refusals; the close that went through adds none.
    EXPECT_EQ(chatTexts(), (std::vector<std::string>{"T593", "T593"}));
}

TEST_F(ChaosMixWindowTest, theMixButtonRefusals)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, ItemBytes>> items;
        bool bagFull;
        std::vector<std::uint32_t> messages;
        int dialog;
    };
    // Text 580 answers an empty box, 600 two keys of different levels (3 and 4), and 581 a bag
    // without room. The last case has the items of the third but a free bag, so it opens
    // confirmation dialog 2 without a message.
    const std::vector<Case> cases{
        {"nothing", {}, false, {580}, 0},
        {"keys apart", {{0, item(kChaos)}, {1, item(kKeyA, 3)}, {2, item(kKeyB, 4)}}, false, {600}, 0},
        {"no room in the bag", {{0, item(kChaos)}, {1, item(kFeather)}}, true, {581}, 0},
        {"asks to confirm", {{0, item(kChaos)}, {1, item(kFeather)}}, false, {}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        openWith(0);
        fill(c.items);
        // Runs over all 64 bag cells, from (0, 0) to (7, 7), but fills them just for the case that
        // needs a full bag.
        for (int slot = bag(0, 0); slot <= bag(7, 7); ++slot)
        {
            if (c.bagFull)
            {
                inventory.setSlot(slot, item(448));
            }
        }
        zq::UiMouse m = mouseAt(378.9f, 331.9f, true);
        // Calls the window itself and not the context step, which would already have moved the
        // messages into the chat.
        EXPECT_TRUE(window.handleMouse(m, inventory, session, audio));
        EXPECT_FALSE(m.clicked);
        EXPECT_EQ(messageIds(), c.messages);
        EXPECT_EQ(window.dialog, c.dialog);
        EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});
        // Each case must start from an empty bag, a closed window and no recorded frames; the
        // announcement of the recognised mix is dropped here too.
        inventory.inventory.clear();
        window.close();
        sent();
    }
}

TEST_F(ChaosMixWindowTest, theConfirmationStartsTheMixOnOkOnly)
{
    openWith(0);
    fill({{0, item(kChaos)}, {1, item(kFeather)}});
    ASSERT_TRUE(clickAt(340.0f, 305.0f));
    ASSERT_EQ(window.dialog, 2);
    // Drops the announcement, so that the later checks see just what the confirmation sends.
    sent();

    zq::UiMouse m = mouseAt(0.0f, 0.0f, false);
    // Return does not confirm, unlike in the result text, and neither does key 88. The dialog
    // still takes the frame.
    EXPECT_TRUE(zq::handleChaosMixDialogs(m, keys({keys::kReturn, 88}), context));
    EXPECT_EQ(window.dialog, 2);
    m = mouseAt(333.0f, 190.0f, true); // Cancel
    EXPECT_TRUE(zq::handleChaosMixDialogs(m, zq::Input{}, context));
    EXPECT_EQ(window.dialog, 0);
    // Cancel goes back to the idle state with the items still in the box, so the same button click
    // can ask again.
    EXPECT_EQ(window.state, 0);
    EXPECT_TRUE(sent().empty());

    ASSERT_TRUE(clickAt(340.0f, 305.0f));
    // The button starts at (234, 190) and is 70 by 21, so its far edges are 304 and 211; half a
    // unit past them still counts.
    m = mouseAt(304.5f, 211.5f, true); // OK, its far edges included
    EXPECT_TRUE(zq::handleChaosMixDialogs(m, zq::Input{}, context));
    EXPECT_EQ(window.dialog, 0);
    EXPECT_EQ(window.state, 1);
    EXPECT_TRUE(window.isMixing());
    EXPECT_EQ(sent(), std::vector<Frame>{startFrame(6)});

    // While mixing the panel takes clicks but gives nothing out.
    EXPECT_TRUE(clickAt(280.0f, 115.0f));
    EXPECT_FALSE(inventory.hand.has_value());
    EXPECT_TRUE(inventory.chaosMixing);
}

TEST_F(ChaosMixWindowTest, resultCodes)
{
    struct Case
    {
        int code;
        int state;
        std::vector<std::pair<std::string, zq::ChatKind>> chat;
        int dialog;
        std::vector<std::string> sounds;
    };
    // Code 1 is success, with a notice, two sounds and the made item. Codes 2 and 11 go back to
    // state 0 with text 596, so the player can try again. Codes 4 and 9 open the result text as
    // dialog 3. The other codes listed, including 200, move to state 2 without a word.
    const std::vector<Case> cases{
        {1, 2, {{"T595", zq::ChatKind::Notice}}, 0, {"Sound/eMix.wav", "Sound/eGem.wav"}},
        {2, 0, {{"T596", zq::ChatKind::System}}, 0, {}},
        {11, 0, {{"T596", zq::ChatKind::System}}, 0, {}},
        {4, 2, {}, 3, {}},
        {9, 2, {}, 3, {}},
        {0, 2, {}, 0, {}},
        {3, 2, {}, 0, {}},
        {200, 2, {}, 0, {}},
    };
    const ItemBytes made = item(kBlade, 7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // The chat outlives the window, so lines of the previous case would spoil the exact
        // comparison below.
        chat.log.lines.clear();
        openWith(0);
        fill({{0, item(kChaos)}, {5, item(kFeather)}});
        window.state = 1;
        zq::applyChaosMixEvent(NpcEvent{.kind = NpcEventKind::MixResult, .value = c.code, .itemBytes = packed(made)},
                               context);
        EXPECT_EQ(window.state, c.state);
        EXPECT_EQ(chatLines(), c.chat);
        EXPECT_EQ(window.dialog, c.dialog);
        EXPECT_EQ(playedSounds(), c.sounds);
        // On success the box holds the made item in slot 0 and nothing else: the chaos item there
        // is replaced and slot 5 is emptied.
        if (c.code == 1)
        {
            ASSERT_NE(window.box.slotBytes(0), nullptr);
            EXPECT_EQ(*window.box.slotBytes(0), made);
            EXPECT_EQ(window.box.slotBytes(5), nullptr);
        }
        window.close();
    }
}

TEST_F(ChaosMixWindowTest, aResultTextClosesOnEnterOrOkButNotEscape)
{
    // 40 letters and a two-byte letter: the wrap keeps the letter whole.
    const std::string text = std::string(36, 'a') + "\xc3\xa9" + std::string(10, 'b');
    // Result code 4 shows text 649. It has to be in the tables before the event, since the lines
    // are checked right after it.
    tables.text(649, text);
    openWith(0);
    window.state = 1;
    zq::applyChaosMixEvent(NpcEvent{.kind = NpcEventKind::MixResult, .value = 4}, context);
    ASSERT_EQ(window.dialog, 3);
    // The first line holds 36 single bytes and the two of the accented letter, 38 bytes in all. A
    // cut inside the letter would leave broken UTF-8 on both lines.
    EXPECT_EQ(window.resultLines, (std::vector<std::string>{std::string(36, 'a') + "\xc3\xa9", std::string(10, 'b')}));

    zq::UiMouse m = mouseAt(0.0f, 0.0f, true);
    EXPECT_TRUE(zq::handleChaosMixDialogs(m, keys({keys::kEscape}), context));
    EXPECT_FALSE(m.clicked);
    EXPECT_EQ(window.dialog, 3);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});
    m = mouseAt(0.0f, 0.0f, false);
    // Closed by a key without a click, the rest of the frame's input goes on.
    EXPECT_FALSE(zq::handleChaosMixDialogs(m, keys({keys::kReturn}), context));
    EXPECT_EQ(window.dialog, 0);

    // The dialog is put back by hand to try the other way out. The point is the far corner of OK,
    // which starts at (284, 200): 284 + 70 and 200 + 21.
    window.dialog = 3;
    m = mouseAt(354.0f, 221.0f, true);
    zq::handleChaosMixDialogs(m, zq::Input{}, context);
    EXPECT_EQ(window.dialog, 0);
}

TEST_F(ChaosMixWindowTest, aFailureListRefillsTheBox)
{
    openWith(0);
    fill({{0, item(kChaos)}, {1, item(kFeather)}});
    window.state = 1;
    // Slot 12 is column 4 of row 1, so the three-row lance covers rows 1 to 3 of that column.
    const std::vector<zq::InventorySlot> left{{3, item(kBlade, 2)}, {12, item(kLance)}};
    ASSERT_TRUE(zq::applyChaosMixEvent(NpcEvent{.kind = NpcEventKind::ItemList, .value = 3, .items = left}, context));
    EXPECT_EQ(window.state, 2);
    // The list replaces the contents: the items that were in slots 0 and 1 are not kept beside the
    // new ones.
    EXPECT_EQ(window.box.slotBytes(0), nullptr);
    ASSERT_NE(window.box.slotBytes(3), nullptr);
    ASSERT_NE(window.box.slotBytes(12), nullptr);
    EXPECT_EQ(window.box.ownerAt(4, 3), 12); // the lance reaches down three rows
    EXPECT_EQ(chatTexts(), std::vector<std::string>{"T594"});
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{"Sound/eMix.wav", "Sound/eBreak.wav"}));

    // A shop's list is not the mix box's.
    EXPECT_FALSE(zq::applyChaosMixEvent(NpcEvent{.kind = NpcEventKind::ItemList, .value = 0}, context));
}

TEST_F(ChaosMixWindowTest, ticketsStayInTheHand)
{
    openWith(0);
    for (int type = kTicket; type <= 474; ++type)
    {
        SCOPED_TRACE(type);
        holdFromBag(item(type), bag(0, 1));
        // The click falls on free cell 0, so it is the item type that refuses the drop. No request
        // goes out and the inventory is not left waiting for an answer.
        EXPECT_TRUE(clickAt(285.0f, 120.0f));
        EXPECT_TRUE(sent().empty());
        ASSERT_TRUE(inventory.hand.has_value());
        EXPECT_EQ(zq::itemTypeOf(inventory.hand->bytes), type);
        EXPECT_FALSE(inventory.waiting);
        inventory.returnHeldItem();
        // Clearing the bag frees the cell, which the next type is put into.
        inventory.inventory.clear();
    }
}

TEST_F(ChaosMixWindowTest, afterAResultDropsAreRefusedButItemsComeOut)
{
    openWith(0);
    fill({{0, item(kChaos)}, {10, item(kBlade, 3)}});
    // State 2 is a mix that has ended with its result still in the box.
    window.state = 2;
    holdFromBag(item(kFeather), bag(5, 5));
    // Column 3, row 2. The cell is free, so the refusal comes from the state, and the held feather
    // goes straight back to its bag cell without asking the server.
    EXPECT_TRUE(clickAt(345.0f, 155.0f)); // a free cell
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(inventory.hand.has_value());
    EXPECT_NE(inventory.inventory.item(bag(5, 5)), nullptr); // back in its place
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/pGetItem.wav"});

    // The mix button does nothing now.
    EXPECT_TRUE(clickAt(340.0f, 305.0f));
    EXPECT_EQ(window.dialog, 0);
    EXPECT_TRUE(window.messages.empty());

    // Column 2, row 1, slot 10. Picking up takes the item out of the box at once and remembers box
    // and slot for a way back.
    EXPECT_TRUE(clickAt(325.0f, 135.0f)); // the blade at (2, 1)
    ASSERT_TRUE(inventory.hand.has_value());
    EXPECT_EQ(inventory.hand->sourceKind, ItemBoxKind::ChaosMixBox);
    EXPECT_EQ(inventory.hand->sourceSlot, 10);
    EXPECT_EQ(window.box.slotBytes(10), nullptr);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/pGetItem.wav"});

    // Dropped outside the box, it returns to its cell through the scene's hand-back.
    EXPECT_TRUE(clickAt(300.0f, 400.0f));
    // The answer carries slot 0 and no item, yet the blade returns to slot 10: the place comes
    // from what the hand remembered, not from the answer.
    const zq::ItemMoveAnswer none{zq::ItemMoveAnswer::kRefused, 0, {}};
    zq::onChaosMixItemMoved(none, context);
    EXPECT_NE(window.box.slotBytes(10), nullptr);
}

TEST_F(ChaosMixWindowTest, sparklesChangeOnlyWhileTheMixRuns)
{
    openWith(0);
    // The red of the first sparkle and the offset of the last stand for the whole array of 32.
    const auto snapshot = [&] { return std::vector<float>{window.sparkles[0].red, window.sparkles[31].dy}; };
    window.animate(engine);
    EXPECT_EQ(snapshot(), (std::vector<float>{0.0f, 0.0f}));

    window.state = 1;
    window.animate(engine);
    // State 1 means waiting for the result, so it does not count up; counting starts at 2.
    EXPECT_EQ(window.state, 1);
    for (const zq::Sparkle& s : window.sparkles)
    {
        EXPECT_GE(s.red, 0.59f);
        EXPECT_LE(s.red, 1.11f);
        EXPECT_GE(s.green, 0.39f);
        EXPECT_LE(s.green, 0.71f);
        EXPECT_GE(s.size, 5.0f);
        EXPECT_LE(s.size, 14.0f);
        EXPECT_LT(s.dx, 20.0f);
        EXPECT_LT(s.dy, 20.0f);
    }

    window.state = 2;
    int ticks = 0;
    // The state grows by 4 a tick: after 12 ticks it is 2 + 48 = 50, which still sparkles, and the
    // 13th makes it 54.
    while (window.state <= 50)
    {
        window.animate(engine);
        ++ticks;
    }
    EXPECT_EQ(ticks, 13);
    const std::vector<float> frozen = snapshot();
    const std::mt19937 before = engine;
    // Past 50 the counter still moves, 54 to 58, but the sparkles stay as they are and no random
    // number is drawn, which the equal engine state proves.
    window.animate(engine);
    EXPECT_EQ(snapshot(), frozen);
    EXPECT_EQ(engine, before);
    EXPECT_EQ(window.state, 58);
    // A window left open for ages stops counting before the state could overflow.
    window.state = std::numeric_limits<int>::max() - 2;
    window.animate(engine);
    EXPECT_EQ(window.state, std::numeric_limits<int>::max() - 2);
    window.state = 58;

    // A closed window is not animated; its state stays at 58.
    window.close();
    window.animate(engine);
    EXPECT_EQ(window.state, 58);
}

TEST_F(ChaosMixWindowTest, shortcutsFindPlacesAndItemsOnlyWhileIdle)
{
    openWith(0);
    fill({{0, item(kChaos)}, {1, item(kBlade)}});
    // The first free place of a lance is column 2; the point is one the drop maps back to that cell.
    const std::optional<std::array<float, 2>> place = window.freePlace(kLance);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(*place, (std::array<float, 2>{315.0f, 130.0f}));
    // Just short of both cell borders, 300 and 130, the point still belongs to column 1, row 0.
    // Column 2 beside it is empty and gives no slot.
    EXPECT_EQ(window.slotUnder(mouseAt(299.9f, 129.9f, false)), 1);
    EXPECT_EQ(window.slotUnder(mouseAt(315.0f, 110.0f, false)), std::nullopt);

    // A dropped lance lands where the place said.
    holdFromBag(item(kLance), bag(0, 0));
    EXPECT_TRUE(clickAt((*place)[0], (*place)[1]));
    const ItemBytes lance = item(kLance);
    EXPECT_EQ(sent(), (std::vector<Frame>{{0xC1, 0x0B, 0x24, 0, static_cast<std::uint8_t>(bag(0, 0)), lance[0],
                                           lance[1], lance[2], lance[3], 3, 2}}));

    // A running mix (state 1) and an open confirmation (dialog 2) each block both lookups by
    // themselves, although there is free room and the asked point lies on the chaos item.
    for (const auto& [state, dialog] : {std::pair{1, 0}, std::pair{0, 2}})
    {
        window.state = state;
        window.dialog = dialog;
        EXPECT_EQ(window.freePlace(kBlade), std::nullopt);
        EXPECT_EQ(window.slotUnder(mouseAt(285.0f, 115.0f, false)), std::nullopt);
    }
}

TEST_F(ChaosMixWindowTest, closedByTheServerTheHandKeepsBagItems)
{
    struct Case
    {
        const char* name;
        bool fromBox;
    };
    for (const Case c : {Case{"box item", true}, Case{"bag item", false}})
    {
        SCOPED_TRACE(c.name);
        openWith(0);
        inventory.inventory.clear();
        if (c.fromBox)
        {
            fill({{6, item(kBlade)}});
            // Column 6, row 0: the blade just put into slot 6 is picked up from the box.
            ASSERT_TRUE(clickAt(395.0f, 115.0f));
            ASSERT_TRUE(inventory.hand.has_value());
        }
        else
        {
            holdFromBag(item(kBlade), bag(4, 2));
        }
        playedSounds();
        ASSERT_TRUE(zq::applyChaosMixEvent(NpcEvent{.kind = NpcEventKind::MixClosed}, context));
        EXPECT_FALSE(window.isOpen);
        EXPECT_FALSE(inventory.isOpen);
        // Either way the hand ends up empty, with no return left pending for a window that is
        // gone.
        EXPECT_FALSE(inventory.hand.has_value());
        EXPECT_FALSE(inventory.itemToReturn.has_value());
        EXPECT_EQ(inventory.otherWindow, 0);
        // What came from the bag is put back into its cell. What came from the box must not turn
        // up in the bag, as it was never there.
        EXPECT_EQ(inventory.inventory.item(bag(4, 2)) != nullptr, !c.fromBox);
        EXPECT_EQ(playedSounds(), (std::vector<std::string>{"Sound/iButtonClick.wav", "Sound/iCreateWindow.wav"}));
    }
}

} // namespace

namespace
{

// Builds on the window tests' helpers and looks at what the window draws: prepare for the panel,
// prepareOverlay for dialogs and sparkles. The recording grows until it is cleared, so it has to
// be emptied before each drawing that is compared.
class ChaosMixDrawingTest : public ChaosMixWindowTest
{
protected:
    /// The tints of the 32 box cells as drawn, in cell order.
    std::vector<std::uint32_t> cellTints(const zq::UiMouse& m)
    {
        canvas.calls.clear();
        window.prepare(canvas, m, inventory);
        std::vector<std::uint32_t> tints;
        for (const zq::UiCall& call : callsOf(zq::UiCall::Kind::Image))
        {
            // Cells are told from other art by their size of 20 by 20 at or below the grid's top
            // at 110. Comparing with a list of 32 also checks that none is missing or drawn twice.
            if (call.rect.width == 20.0f && call.rect.height == 20.0f && call.rect.y >= 110.0f)
            {
                tints.push_back(call.colour);
            }
        }
        return tints;
    }

    // Texts in drawing order. Unlike cellTints this neither clears nor draws, so the caller does
    // both first.
    std::vector<std::string> texts()
    {
        std::vector<std::string> found;
        for (const zq::UiCall& call : callsOf(zq::UiCall::Kind::Text))
        {
            found.push_back(call.text);
        }
        return found;
    }
};

TEST_F(ChaosMixDrawingTest, cellTintsFollowTheHand)
{
    openWith(0);
    fill({{0, item(kChaos)}});
    // Free cells are drawn untinted and covered ones darker. Tints hold red in the lowest byte, so
    // 0xff1a33ff further down is a strong red.
    std::vector<std::uint32_t> expected(32, 0xffffffff);
    expected[0] = 0xffcccccc;
    EXPECT_EQ(cellTints(mouseAt(100.0f, 400.0f, false)), expected);

    // The item under the mouse is lit.
    std::vector<std::uint32_t> hovered = expected;
    hovered[0] = 0xffffb399;
    EXPECT_EQ(cellTints(mouseAt(280.0f, 115.0f, false)), hovered);

    // A held lance over cells (2..2, 0..2): free cells light up, over the chaos item they turn red.
    holdFromBag(item(kLance), bag(0, 0));
    std::vector<std::uint32_t> fits = expected;
    for (const int cell : {2, 10, 18})
    {
        fits[static_cast<std::size_t>(cell)] = 0xffffb399;
    }
    EXPECT_EQ(cellTints(mouseAt(325.0f, 140.0f, false)), fits);
    std::vector<std::uint32_t> blocked = expected;
    // Cell 0 is taken by the chaos item while 8 and 16 are free, but one blocked cell turns the
    // whole footprint red.
    for (const int cell : {0, 8, 16})
    {
        blocked[static_cast<std::size_t>(cell)] = 0xff1a33ff;
    }
    EXPECT_EQ(cellTints(mouseAt(285.0f, 140.0f, false)), blocked);

    window.state = 2; // after a result nothing fits
    std::vector<std::uint32_t> refused = expected;
    for (const int cell : {2, 10, 18})
    {
        refused[static_cast<std::size_t>(cell)] = 0xff1a33ff;
    }
    EXPECT_EQ(cellTints(mouseAt(325.0f, 140.0f, false)), refused);

    // While a move waits for its answer the held item marks no cells, neither as fitting nor as
    // blocked.
    inventory.waiting = true;
    EXPECT_EQ(cellTints(mouseAt(325.0f, 140.0f, false)), expected);
}

TEST_F(ChaosMixDrawingTest, theRulesShownFollowTheKindAndMode)
{
    openWith(1);
    // A negative first value must keep its sign, and the second is above the signed 32-bit range,
    // so it would come out negative if it were printed as an int.
    window.setMixInfo(-3, 4000000000u);
    tables.text(584, "chance %d%%");
    tables.text(585, "cost %u");
    canvas.calls.clear();
    window.prepare(canvas, mouseAt(0.0f, 0.0f, false), inventory);
    EXPECT_EQ(texts(), (std::vector<std::string>{"T736", "T601", "chance -3%", "cost 4000000000", "T586", "T587",
                                                 "T588", "T589", "T590"}));

    // The rules change with mode and kind. The values fall back to 0 because the idle frame
    // recognises a new mix, and the numbers of the old one no longer apply.
    window.mode = 0;
    fill({{0, item(kChaos)}, {1, item(kFeather)}});
    idleFrame();
    canvas.calls.clear();
    window.prepare(canvas, mouseAt(0.0f, 0.0f, false), inventory);
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"T735", "T613", "chance 0%", "cost 0", "T586", "T587", "T610", "T611"}));

    window.state = 6; // a result: the title only
    canvas.calls.clear();
    window.prepare(canvas, mouseAt(0.0f, 0.0f, false), inventory);
    EXPECT_EQ(texts(), std::vector<std::string>{"T735"});
}

// The demo's own words, in the faces and size the game draws with by default, stay inside the panel and the
// confirmation box in every mode and for every mix: a line past the panel's right edge runs over the inventory.
TEST_F(ChaosMixDrawingTest, theDemoTextsStayInsideThePanelAndTheConfirmation)
{
    const std::vector<std::string> demo = zq::demodata::demoTexts();
    for (std::size_t id = 0; id < demo.size(); ++id)
    {
        // Ids without a demo text keep the fixture's short placeholder.
        if (!demo[id].empty())
        {
            tables.text(static_cast<int>(id), demo[id]);
        }
    }
    // The fixture's own canvas uses another font and size, so its text widths would say nothing
    // about the game's.
    const std::unique_ptr<zq::UiCanvas> canvasOfTheGame = defaultGameCanvas();
    zq::UiCanvas& game = *canvasOfTheGame;
    openWith(0);
    window.setMixInfo(100, 4000000000u);
    // Collects the texts that cross either border, then empties the recording so that the next
    // drawing is judged alone. Listing the texts makes a failure name the lines that are too wide.
    const auto outside = [&](float left, float right)
    {
        std::vector<std::string> found;
        for (const zq::UiCall& call : game.calls)
        {
            if (call.kind == zq::UiCall::Kind::Text && (call.rect.x < left || call.rect.x + call.rect.width > right))
            {
                found.push_back(call.text);
            }
        }
        game.calls.clear();
        return found;
    };
    for (const int mode : {0, 1, 2, 3})
    {
        for (const int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11})
        {
            window.mode = mode;
            // The kind is set directly and no mouse step follows, so recognition cannot overwrite
            // it and each pairing of mode and kind gets drawn.
            window.recognition.kind = kind;
            window.dialog = 0;
            window.prepare(game, mouseAt(0.0f, 0.0f, false), inventory);
            EXPECT_EQ(outside(260.0f, 450.0f), std::vector<std::string>{}) << "mode " << mode << ", kind " << kind;
            window.dialog = 2;
            window.prepareOverlay(game, mouseAt(0.0f, 0.0f, false), inventory, 0.0);
            EXPECT_EQ(outside(213.0f, 426.0f), std::vector<std::string>{}) << "confirming kind " << kind;
        }
    }
    // The group choice is drawn in the same frame as the confirmation, from 213 to 213 + 213 =
    // 426.
    window.dialog = 1;
    window.prepareOverlay(game, mouseAt(0.0f, 0.0f, false), inventory, 0.0);
    EXPECT_EQ(outside(213.0f, 426.0f), std::vector<std::string>{});
}

TEST_F(ChaosMixDrawingTest, theResultTextIsCentredOnItsLineCount)
{
    tables.text(689, std::string(40, 'z'));
    openWith(0);
    zq::applyChaosMixEvent(NpcEvent{.kind = NpcEventKind::MixResult, .value = 9}, context);
    canvas.calls.clear();
    window.prepareOverlay(canvas, mouseAt(0.0f, 0.0f, false), inventory, 0.0);
    std::vector<float> rows;
    for (const zq::UiCall& call : callsOf(zq::UiCall::Kind::Text))
    {
        rows.push_back(call.rect.y);
    }
    EXPECT_EQ(rows, (std::vector<float>{121.0f, 139.0f}));
    const std::vector<zq::UiCall> images = callsOf(zq::UiCall::Kind::Image);
    // The strips at 60 and 225 are 5 high, which leaves 65 to 225 for the four rows between them.
    ASSERT_EQ(images.size(), 7u); // strip, four rows, strip, OK
    EXPECT_TRUE(sameRect(images[0].rect, {213.0f, 60.0f, 213.0f, 5.0f}));
    EXPECT_TRUE(sameRect(images[5].rect, {213.0f, 225.0f, 213.0f, 5.0f}));
    EXPECT_TRUE(sameRect(images[6].rect, {284.0f, 200.0f, 70.0f, 21.0f}));
}

TEST_F(ChaosMixDrawingTest, sparklesAreAddedQuadsOverCoveredCells)
{
    openWith(0);
    fill({{9, item(kChaos)}});
    window.state = 1;
    // Item and sparkle share index 9, column 1 of row 1. The other cells are free, so the four
    // quads all belong to this one sparkle.
    window.sparkles[9] = zq::Sparkle{1.1f, 0.5f, 10.0f, 4.0f, 6.0f};
    canvas.calls.clear();
    window.prepareOverlay(canvas, mouseAt(0.0f, 0.0f, false), inventory, 0.0);
    const std::vector<zq::UiCall> quads = callsOf(zq::UiCall::Kind::Quad);
    ASSERT_EQ(quads.size(), 4u);
    // Centre (275 + 20 + 4, 110 + 20 + 6); red clamped to 1, green 0.5, blue 0x33.
    for (const zq::UiCall& quad : quads)
    {
        EXPECT_EQ(quad.colour, 0xff3380ffu);
        EXPECT_EQ(quad.blend, 2);
        EXPECT_NEAR(quad.rect.x + quad.rect.width / 2.0f, 299.0f, 1e-3f);
        EXPECT_NEAR(quad.rect.y + quad.rect.height / 2.0f, 136.0f, 1e-3f);
    }
    // The sparkle's size is 10, and these layers are 1, 3 and 6 times as wide around the same
    // centre.
    EXPECT_NEAR(quads[0].rect.width, 10.0f, 1e-3f);
    EXPECT_NEAR(quads[2].rect.width, 30.0f, 1e-3f);
    EXPECT_NEAR(quads[3].rect.width, 60.0f, 1e-3f);

    canvas.calls.clear();
    zq::drawRotatedQuad(canvas, nullptr, 0.0f, 0.0f, 10.0f, 45.0f, 0xffffffff);
    const std::vector<zq::UiCall> turned = callsOf(zq::UiCall::Kind::Quad);
    ASSERT_EQ(turned.size(), 1u);
    // Turned by 45 degrees, a square of side 10 spans its diagonal, about 14.14.
    EXPECT_NEAR(turned[0].rect.width, 10.0f * std::sqrt(2.0f), 1e-3f);

    // The first state past the limit of 50: the item still covers its cell, but no sparkle is
    // drawn.
    window.state = 51;
    canvas.calls.clear();
    window.prepareOverlay(canvas, mouseAt(0.0f, 0.0f, false), inventory, 0.0);
    EXPECT_TRUE(callsOf(zq::UiCall::Kind::Quad).empty());
}

} // namespace
