// The guild window: list paging with every scroll control, the bar and thumb, help and list visibility, the
// remove buttons and their hints, the mark editor and the notice lines.
#include "tests/windows/SocialFixture.hpp"

#include <gtest/gtest.h>

namespace
{

using zq::GuildMember;
using zq::GuildWindow;
using zq::UiCall;
using zq::test::pointer;

// Builds a roster in which member 0 takes the given name and the others are called "M" plus their
// index, so a drawn name can be turned back into its index. Even indexes get server value 3 and
// odd ones 0xff. A count of 0 gives an empty list.
std::vector<GuildMember> guildMembers(int count, std::string first = "M0")
{
    std::vector<GuildMember> list;
    for (int i = 0; i < count; ++i)
    {
        list.push_back(
            GuildMember{i == 0 ? first : "M" + std::to_string(i), 0, static_cast<std::uint8_t>(i % 2 == 0 ? 3 : 0xff)});
    }
    return list;
}

// Tests send input through step() and draw through prepareGuildWindow(). After a step, lastMouse,
// wheelLeft and used hold what the window left of the input, so a test can check both the effect
// and whether the event was taken.
class GuildWindowTest : public zq::test::SocialTest
{
protected:
    /// A mouse step; the wheel and the right button as given.
    GuildWindow::MouseResult step(zq::UiMouse mouse, float wheel = 0, bool right = false)
    {
        GuildWindow::MouseResult result;
        // The mouse and wheel go in as members, not temporaries, because handleMouse changes them
        // when it consumes a click or a wheel turn, and tests read them afterwards.
        lastMouse = mouse;
        wheelLeft = wheel;
        used = guild.handleMouse(lastMouse, right, wheelLeft, hero, result, audio);
        return result;
    }

    void click(float x, float y) { step(pointer(x, y, true, true)); }

    /// The member indexes of the drawn names, top row first.
    std::vector<int> shownMembers()
    {
        // Draws with the pointer in the corner, away from the rows, then recovers the list from
        // the recorded text calls alone. The check thus covers what reached the canvas, not the
        // window's own fields.
        prepareGuildWindow(pointer(0, 0), hero);
        std::vector<std::pair<float, int>> rows;
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            // Bold texts starting with 'M' are taken as member names. Whatever follows the 'M'
            // must be a number, or std::stoi throws, so a roster used here needs the default first
            // name.
            if (call.text.size() > 1 && call.text[0] == 'M' && call.face == UiCall::Face::Bold)
            {
                rows.emplace_back(call.rect.y, std::stoi(call.text.substr(1)));
            }
        }
        // Pairs sort by y first, which gives top to bottom order whatever order the rows were
        // drawn in.
        std::sort(rows.begin(), rows.end());
        std::vector<int> members;
        for (const auto& row : rows)
        {
            members.push_back(row.second);
        }
        return members;
    }

    // Both ends are included, so range(0, 23) holds 24 values, one full page.
    static std::vector<int> range(int first, int last)
    {
        std::vector<int> values;
        for (int i = first; i <= last; ++i)
        {
            values.push_back(i);
        }
        return values;
    }

    // The name passed to drawing and to input. After changing it, call setMembers again, because
    // heroIsMaster is worked out there.
    std::string hero = "Hero";
    zq::UiMouse lastMouse;
    bool used = false;
    float wheelLeft = 0.0f;
};

TEST_F(GuildWindowTest, aFullPageShowsTheBarWithTheThumbFillingTheTrackAndOneLessShowsNone)
{
    guild.open = true;
    // A page holds 24 rows. With exactly 24 members the bar already appears although nothing can
    // scroll, so the thumb fills the whole track of 292 units from y 78.
    guild.setMembers(guildMembers(24), 7, hero);
    EXPECT_EQ(guild.scrollOffset, 0);
    EXPECT_EQ(shownMembers(), range(0, 23));
    const std::vector<UiCall> thumb = imagesOf(guild.scrollThumb);
    ASSERT_EQ(thumb.size(), 1u);
    EXPECT_TRUE(zq::test::sameRect(thumb[0].rect, zq::UiRect{612, 78, 11, 292})) << thumb[0].rect;
    EXPECT_EQ(thumb[0].blend, 0);
    EXPECT_EQ(imagesOf(guild.scrollArrow).size(), 2u);

    guild.setMembers(guildMembers(23), 7, hero);
    EXPECT_EQ(shownMembers(), range(0, 22));
    EXPECT_TRUE(imagesOf(guild.scrollThumb).empty());
    EXPECT_TRUE(imagesOf(guild.scrollTrack).empty());
    const std::vector<UiCall> top = textsNamed("M0");
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].rect.y, 72.0f);
    EXPECT_EQ(top[0].rect.x, 481.0f);
    // Of indexes 0 to 22 the even ones are online, which makes 12. Server value 3 is written as 4,
    // while 0xff writes no such label.
    EXPECT_EQ(textsNamed("(4)").size(), 12u) << "online members show their server";
}

TEST_F(GuildWindowTest, thirtyMembersOpenOnTheFirstPageAndEveryControlKeepsTheOffsetInRange)
{
    guild.open = true;
    guild.setMembers(guildMembers(30), 7, hero);
    // The offset counts from the end of the list: 30 - 24 = 6 is the first page and 0 the last.
    // That is why lowering it to 5 shows members 1 to 24.
    EXPECT_EQ(guild.scrollOffset, 6);
    EXPECT_EQ(shownMembers(), range(0, 23));

    click(615, 370); // lower arrow
    EXPECT_EQ(guild.scrollOffset, 6);
    EXPECT_FALSE(lastMouse.clicked);
    click(615, 70); // upper arrow
    EXPECT_EQ(guild.scrollOffset, 5);
    EXPECT_EQ(shownMembers(), range(1, 24));
    // Both arrows make a sound, even the one that could not move the list. Reading playedSounds
    // also empties it, so later checks see only newer sounds.
    EXPECT_EQ(playedSounds().size(), 2u);

    // One wheel notch moves three rows: 5 + 3 is held at 6, five notches the other way stop at 0,
    // and one notch from 0 gives 3.
    step(pointer(500, 200), -1);
    EXPECT_EQ(guild.scrollOffset, 6);
    step(pointer(500, 200), 5);
    EXPECT_EQ(guild.scrollOffset, 0);
    step(pointer(500, 200), -1);
    EXPECT_EQ(guild.scrollOffset, 3);
    EXPECT_EQ(wheelLeft, 0.0f) << "the wheel the list scrolls with is the list's";
    step(pointer(300, 200), 5);
    EXPECT_EQ(guild.scrollOffset, 3) << "the wheel outside the list does nothing";
    EXPECT_EQ(wheelLeft, 5.0f);

    // At offset 3 the thumb spans y 107.2 .. 340.8.
    click(615, 350);
    EXPECT_EQ(guild.scrollOffset, 6);
    click(615, 350);
    EXPECT_EQ(guild.scrollOffset, 6);
    // Put back to 3 so that y 90 lies above the thumb, whose top is 78 + 3 x 292 / 30 = 107.2. A
    // thumb at offset 6 would start at 78 and catch the click as a drag.
    guild.scrollOffset = 3;
    click(615, 90);
    EXPECT_EQ(guild.scrollOffset, 0);
    EXPECT_TRUE(playedSounds().empty()) << "track clicks are silent";

    guild.scrollOffset = 6; // thumb top 78
    click(615, 100);
    EXPECT_TRUE(guild.draggingThumb);
    // The grip is the distance from the thumb's top to the pointer, 100 - 78 = 22. It keeps the
    // thumb from jumping when the drag starts.
    EXPECT_EQ(guild.dragOffset, 22.0f);
    struct Drag
    {
        float y;
        int offset;
    };
    // The pointer is at x 300, off the bar, yet the drag goes on while the button is held. The far
    // values -400 and 900 must stop at the ends, 6 and 0.
    for (const Drag& d : {Drag{200, 0}, Drag{110, 5}, Drag{50, 6}, Drag{130, 2}, Drag{-400, 6}, Drag{900, 0}})
    {
        step(pointer(300, d.y, false, true));
        EXPECT_TRUE(used);
        EXPECT_EQ(guild.scrollOffset, d.offset) << d.y;
    }
    // Letting go ends the drag without using the event, and the offset stays where the last drag
    // step left it.
    step(pointer(300, 110));
    EXPECT_FALSE(guild.draggingThumb);
    EXPECT_FALSE(used);
    EXPECT_EQ(guild.scrollOffset, 0);

    // Starts at offset 0, so the first two calls push against the lower limit and the last three
    // must reach the upper one.
    for (const int pages : {-1, -1, 1, 1, 1})
    {
        guild.scroll(pages);
        EXPECT_GE(guild.scrollOffset, 0);
        EXPECT_LE(guild.scrollOffset, 6);
    }
    EXPECT_EQ(guild.scrollOffset, 6);
}

TEST_F(GuildWindowTest, anAwaitedListDrawsNeitherHelpNorMembers)
{
    guild.open = true;
    guild.setMembers(guildMembers(3), 0, hero);
    // A count of -1 marks a list still awaited. The three members set just before show that the
    // count alone hides the rows, while an empty list, set below, brings up the help.
    guild.memberCount = -1;
    prepareGuildWindow(pointer(0, 0), hero);
    EXPECT_TRUE(textsNamed("T185").empty());
    EXPECT_TRUE(textsNamed("M0").empty());
    EXPECT_EQ(textsNamed("T180").size(), 1u);

    guild.setMembers({}, 0, hero);
    prepareGuildWindow(pointer(0, 0), hero);
    EXPECT_EQ(textsNamed("T185").size(), 1u);
    EXPECT_EQ(textsNamed("T187").size(), 1u);

    std::array<std::uint8_t, 32> packed{};
    registry.setSlot(5, 77, "Lions", packed);
    guild.setMembers(guildMembers(2), 1234, hero);
    prepareGuildWindow(pointer(0, 0), hero, 5);
    EXPECT_EQ(textsNamed("Lions (Score:1234)").size(), 1u);
}

TEST_F(GuildWindowTest, theMasterMayRemoveEveryRowAMemberOnlyHisOwn)
{
    guild.open = true;
    guild.setMembers(guildMembers(3, "Hero"), 0, hero);
    // The members differ in name, place and server only, and the hero counts as master when he is
    // the first in the list.
    EXPECT_TRUE(guild.heroIsMaster);
    // Three members: rows at y 72 (the master), 85 and 98.
    prepareGuildWindow(pointer(600, 72), hero);
    EXPECT_EQ(imagesOf(guild.frame.close).size(), 4u) << "three rows and the close button";
    EXPECT_EQ(textsNamed("T188").size(), 1u);
    prepareGuildWindow(pointer(600, 85, false, true), hero);
    EXPECT_EQ(textsNamed("T189").size(), 1u);
    EXPECT_EQ(imagesOf(guild.frame.closeHighlighted).size(), 1u);

    GuildWindow::MouseResult result = step(pointer(600, 99, true));
    EXPECT_TRUE(result.removeRequested);
    EXPECT_EQ(result.member, 2);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});

    // The same roster seen by an ordinary member. Two close pictures remain, his own row's and the
    // window's, and a click on member 2's row at y 99 must request nothing.
    hero = "M1";
    guild.setMembers(guildMembers(3, "Hero"), 0, hero);
    EXPECT_FALSE(guild.heroIsMaster);
    prepareGuildWindow(pointer(600, 85), hero);
    const std::vector<UiCall> buttons = imagesOf(guild.frame.close);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].rect.y, 84.0f);
    EXPECT_EQ(textsNamed("T188").size(), 1u) << "his own row leaves the guild";
    EXPECT_TRUE(textsNamed("T189").empty());
    result = step(pointer(600, 99, true));
    EXPECT_FALSE(result.removeRequested);
    result = step(pointer(600, 86, true));
    EXPECT_TRUE(result.removeRequested);
    EXPECT_EQ(result.member, 1);

    result = step(pointer(480, 400, true));
    EXPECT_TRUE(result.closeRequested);
}

TEST_F(GuildWindowTest, theMarkEditorPaintsWithTheLeftButtonOrATapAndClearsWithTheRight)
{
    guild.openDialog(1);
    // The palette has eight colours in a row, so row 1, column 3 is 1 x 8 + 3 = 11.
    click(470 + 60, 265 + 20); // palette row 1, column 3
    EXPECT_EQ(guild.selectedColour, 11);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});

    // The mark is stored row by row, eight cells each: these points hit cells 0, 1 and, one row
    // down, 1 x 8 + 1 = 9.
    step(pointer(505, 105, false, true));
    step(pointer(520, 105, false, true));
    step(pointer(520, 120, false, true));
    EXPECT_EQ(guild.mark[0], 11);
    EXPECT_EQ(guild.mark[1], 11);
    EXPECT_EQ(guild.mark[9], 11);
    step(pointer(521, 106), 0, true);
    EXPECT_EQ(guild.mark[1], 0);
    EXPECT_TRUE(used);
    // A tap pressed and let go inside one frame comes as a click that is no longer held.
    step(pointer(536, 106, true, false));
    EXPECT_EQ(guild.mark[2], 11);
    step(pointer(536, 106, true, false), 0, true);
    EXPECT_EQ(guild.mark[2], 0) << "the right button still clears";

    // A cell with value 0 is drawn with the empty picture, a painted one as a filled rectangle.
    // Cells are 13 wide and start 15 apart, at 501 and 516.
    prepareGuildWindow(pointer(0, 0), hero);
    const zq::Texture* empty = marks.emptyMark();
    bool emptyAtCell1 = false;
    for (const UiCall& call : imagesOf(empty))
    {
        emptyAtCell1 = emptyAtCell1 || zq::test::sameRect(call.rect, zq::UiRect{516, 101, 13, 13});
    }
    EXPECT_TRUE(emptyAtCell1);
    bool paintedCell0 = false;
    for (const UiCall& call : callsOf(UiCall::Kind::FillRect))
    {
        paintedCell0 = paintedCell0 || (zq::test::sameRect(call.rect, zq::UiRect{501, 101, 13, 13}) &&
                                        call.colour == zq::guildMarkColor(11, true));
    }
    EXPECT_TRUE(paintedCell0);

    // Reopening the dialog clears the typed name but keeps the mark and the chosen colour.
    guild.nameField.setText("Lions");
    guild.closeDialog();
    guild.openDialog(1);
    EXPECT_TRUE(guild.nameField.text.empty());
    EXPECT_EQ(guild.mark[0], 11);
    EXPECT_EQ(guild.selectedColour, 11);

    GuildWindow::MouseResult result = step(pointer(480, 355, true));
    EXPECT_TRUE(result.okPressed);
    result = step(pointer(560, 355, true));
    EXPECT_TRUE(result.cancelPressed);
    // The sounds were last read after the palette click, so this also shows that painting and
    // clearing cells are silent.
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"}) << "only OK clicks";
}

TEST_F(GuildWindowTest, aLongNoticeSplitsNearItsMiddleAndTheBlankStartsTheSecondLine)
{
    struct Case
    {
        const char* text;
        const char* first;
        const char* second;
    };
    // Up to 14 characters stay whole; these 15 and 16 character texts are split. A blank near the
    // middle decides the cut, as at index 6, but one at index 1 is too far off and the cut falls
    // after nine characters. No character is lost: the two parts joined give the text again.
    for (const Case& c :
         {Case{"ABCDEFGHIJKLMNO", "ABCDEFGHI", "JKLMNO"}, Case{"ABCDEF GHIJKLMN", "ABCDEF", " GHIJKLMN"},
          Case{"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN", ""}, Case{"A BCDEFGHIJKLMN", "A BCDEFGH", "IJKLMN"},
          Case{"ABCDEFGHI JKLMN", "ABCDEFGHI", " JKLMN"}, Case{"ABCDEF GHIJKLMNO", "ABCDEF", " GHIJKLMNO"},
          Case{"", "", ""}})
    {
        const auto [first, second] = zq::splitInTwoLines(c.text);
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
    guild.open = true;
    // The notice comes in a single-byte encoding and is stored as UTF-8, so 0xe9 becomes the two
    // bytes c3 a9. Of its blanks, the one at index 10 is the cut.
    guild.setNoticeLines("Caf\xe9 today at nine");
    EXPECT_EQ(guild.notice[0], "Caf\xc3\xa9 today");
    EXPECT_EQ(guild.notice[1], " at nine");
    prepareGuildWindow(pointer(0, 0), hero);
    const std::vector<UiCall> line = textsNamed(" at nine");
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].rect.y, 58.0f);
    EXPECT_EQ(line[0].background, 0x80000000u);
}

} // namespace
