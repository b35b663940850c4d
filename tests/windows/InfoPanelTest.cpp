// The information panel and the item level table on the recording canvas: help pages, the F1 cycle and the
// "/" item line, the column drawer's box and gaps, the level rows, columns, colours and class lines.
#include "windows/InfoPanel.hpp"

#include "core/Input.hpp"
#include "data/DataTables.hpp"
#include "tests/windows/CharacterFixture.hpp"
#include "windows/CharacterPanels.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

namespace keys = zq::keys;

using zq::InfoLine;
using zq::InfoPanel;
using zq::UiCall;

// The colour of table rows and class lines whose demands the hero does not meet.
constexpr std::uint32_t kRed = 0xff1933ff;
constexpr std::uint32_t kWhite = 0xffffffff;

class InfoPanelTest : public zq::test::PanelDrawTest
{
protected:
    /// The inner box of a framed column: the fill after its four frame lines.
    zq::UiRect boxRect() const
    {
        // Relies on the drawing order: four frame lines first, then the box as the fifth fill.
        // With fewer fills it reports a failure and returns an empty rectangle, so the caller
        // carries on without reading past the end.
        const auto fills = callsOf(UiCall::Kind::FillRect);
        if (fills.size() >= 5)
        {
            return fills[4].rect;
        }
        ADD_FAILURE() << "no box";
        return {};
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

    // Draws the item table, panel state 3, with a new panel on a cleared canvas, so a test can
    // call it repeatedly and see only the last drawing.
    void drawTable(int type, const zq::HeroProfile& hero = {})
    {
        canvas.calls.clear();
        InfoPanel panel;
        panel.state = 3;
        panel.itemType = type;
        panel.prepare(canvas, tables.gameData(), hero);
    }
};

TEST_F(InfoPanelTest, helpPagesStopAtTheFirstEmptyTextAndEndWithAGapOnlyWhenFull)
{
    for (int id = 120; id < 160; ++id)
    {
        tables.text(id, "Help " + std::to_string(id));
    }
    // Texts 126 to 139 are still filled, so page one ending at "Help 124" shows that reading stops
    // at the first empty text and does not skip it.
    tables.text(125, "");
    // The arguments are the title's text id, the first body id and the id after the last. Each
    // page opens with a gap, the title and another gap.
    const auto page1 = zq::helpPageLines(tables.gameData(), 120, 121, 140);
    std::vector<std::string> got;
    for (const InfoLine& line : page1)
    {
        got.push_back(line.text);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"", "Help 120", "", "Help 121", "Help 122", "Help 123", "Help 124"}));
    EXPECT_EQ(page1[1].color, 0xffffb27fu);
    EXPECT_TRUE(page1[1].bold);
    EXPECT_FALSE(page1[3].bold);

    const auto page2 = zq::helpPageLines(tables.gameData(), 140, 141, 160);
    // Two gaps and the title make 3, texts 141 to 159 make 19, and a page that ran to its end adds
    // one closing gap. Index 21 is therefore 3 + 18, the last body text.
    ASSERT_EQ(page2.size(), 3u + 19u + 1u);
    EXPECT_EQ(page2[21].text, "Help 159");
    EXPECT_EQ(page2.back().text, "");

    InfoPanel panel;
    panel.state = 1;
    panel.prepare(canvas, tables.gameData(), {});
    // The gap lines take up room but are not recorded as text, so only the title and the four body
    // lines appear.
    EXPECT_EQ(texts(), (std::vector<std::string>{"Help 120", "Help 121", "Help 122", "Help 123", "Help 124"}));
    EXPECT_EQ(boxRect().y, 1.0f);
    // Opaque: the chat rows and the speech balloons at the top left must not read through the help.
    ASSERT_GE(callsOf(UiCall::Kind::FillRect).size(), 5u);
    EXPECT_EQ(callsOf(UiCall::Kind::FillRect)[4].colour, 0xff000000u);
}

TEST_F(InfoPanelTest, f1CyclesThePagesAndClosesTheTableWhileTheItemLineOpensIt)
{
    InfoPanel panel;
    // The key is set and cleared by hand around one step, so each call stands for a single press.
    auto pressF1 = [&]
    {
        input.pressed[keys::function(1)] = true;
        EXPECT_TRUE(zq::stepInfoPanel(panel, input, audio));
        input.pressed[keys::function(1)] = false;
    };
    EXPECT_FALSE(zq::stepInfoPanel(panel, input, audio));
    std::vector<int> states;
    for (int i = 0; i < 3; ++i)
    {
        pressF1();
        states.push_back(panel.state);
    }
    // From closed, F1 goes to page 1, page 2 and back to closed. It never reaches state 3, which
    // opens only through the item line; from there F1 goes straight to 0.
    EXPECT_EQ(states, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(playedSounds().size(), 3u);

    tables.item(7, zq::testkit::itemDefinition("Kris", 1, 3));
    // The line needs both the slash and a known item name. A refused line returns false and stays
    // silent.
    EXPECT_FALSE(zq::openItemTable(panel, "Kris", tables.gameData(), audio));
    EXPECT_FALSE(zq::openItemTable(panel, "/Unknown", tables.gameData(), audio));
    EXPECT_TRUE(playedSounds().empty());
    EXPECT_TRUE(zq::openItemTable(panel, "/Kris", tables.gameData(), audio));
    EXPECT_EQ(panel.state, 3);
    EXPECT_EQ(panel.itemType, 7);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});
    pressF1();
    EXPECT_EQ(panel.state, 0);
}

TEST_F(InfoPanelTest, theColumnBoxIsKeptOnScreenOrSizedByTheHalfWidth)
{
    const std::string wide(200, 'W');
    // A half width of 0 sizes the box by its widest line plus 4. Here that exceeds the screen, so
    // the box is moved left until its right edge is near 639 and its left part runs off the
    // screen.
    zq::drawInfoLines(canvas, {InfoLine(wide, kWhite, false, 0)}, 1.0f, 1.0f, 0.0f, false, true);
    const float width = canvas.textWidth(wide) + 4.0f;
    // Guards the premise: if the canvas font made this text narrower than the screen, the position
    // check would test another case.
    ASSERT_GT(width, 640.0f);
    EXPECT_EQ(boxRect().x, std::trunc(640.0f - width - 1.0f));
    EXPECT_EQ(boxRect().width, width);

    canvas.calls.clear();
    zq::drawInfoLines(canvas, {InfoLine("x", kWhite, false, 0)}, 1.0f, 1.0f, 64.375f, false, true);
    // A given half width overrides the text: 2 x 64.375 + 4 = 132.75. Centred on x 1 the box would
    // start left of the screen, so it is held at 0.
    EXPECT_FLOAT_EQ(boxRect().width, 132.75f);
    EXPECT_EQ(boxRect().x, 0.0f);
    // The right frame line stands one unit off the box.
    bool rightLine = false;
    for (const UiCall& call : callsOf(UiCall::Kind::FillRect))
    {
        rightLine = rightLine || (call.colour == 0xff000000 && call.rect.x == 133.75f && call.rect.width == 1.0f);
    }
    EXPECT_TRUE(rightLine);
}

TEST_F(InfoPanelTest, gapsTakeTheirHeightUndrawnWhileTwoSpacesAreDrawn)
{
    const float lh = canvas.lineHeight();
    zq::drawInfoLines(canvas,
                      {InfoLine("A", kWhite, false, 0), InfoLine(" ", kWhite, false, 0), InfoLine("", kWhite, false, 0),
                       InfoLine("  ", kWhite, false, 0), InfoLine("B", kWhite, false, 0)},
                      100.0f, 10.0f, 0.0f, false, false);
    const auto drawn = callsOf(UiCall::Kind::Text);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1].text, "  ");
    // One step is 1.1 line heights. The two-space line lies 2.5 steps below the start at 10 and
    // "B" one whole step further, so two spaces count as a full line although nothing visible is
    // written.
    EXPECT_FLOAT_EQ(drawn[1].rect.y, 10.0f + 2.0f * 1.1f * lh + 1.1f * lh / 2.0f);
    EXPECT_FLOAT_EQ(drawn[2].rect.y, 10.0f + 3.0f * 1.1f * lh + 1.1f * lh / 2.0f);
    EXPECT_TRUE(callsOf(UiCall::Kind::FillRect).empty());
}

TEST_F(InfoPanelTest, levelStatsGrowThreeThenFourThenFivePerLevel)
{
    zq::ItemDefinition sword = zq::testkit::itemDefinition("Sword", 1, 3);
    sword.stats[0] = 10;
    sword.stats[1] = 15;
    struct Case
    {
        int level;
        int low;
        int high;
    };
    // Each level up to 9 adds 3, level 10 adds 4 and level 11 adds 5. From 10 that gives 10 + 27 =
    // 37, then 41, then 46, and the high value grows alike.
    for (const Case& c : {Case{0, 10, 15}, Case{9, 37, 42}, Case{10, 41, 46}, Case{11, 46, 51}})
    {
        const zq::LevelRow row = zq::levelRow(0, sword, c.level);
        EXPECT_EQ(row.stat1, c.low) << c.level;
        EXPECT_EQ(row.stat2, c.high) << c.level;
        EXPECT_EQ(row.stat3, 0);
        EXPECT_EQ(row.strengthRequired, 0); // no requirement byte, no requirement
    }

    zq::ItemDefinition shield = zq::testkit::itemDefinition("Shield", 2, 2);
    shield.stats[3] = 20;
    EXPECT_EQ(zq::levelRow(200, shield, 0).stat4, 20);
    // The shields' defence grows by one a level from their first type to their last; outside them it grows like
    // damage.
    for (const int type : {191, 192, 223, 224})
    {
        EXPECT_EQ(zq::levelRow(type, shield, 11).stat4, type == 192 || type == 223 ? 31 : 56) << type;
    }

    zq::ItemDefinition staff = zq::testkit::itemDefinition("Staff", 1, 3);
    staff.stats[0] = 30;
    staff.stats[2] = 8;
    staff.dropLevel = 10;
    staff.strengthRequirement = 40;
    staff.energyRequirement = 50;
    const zq::LevelRow row = zq::levelRow(160, staff, 2);
    // Level 2 lifts the base value from 30 to 36; half of that plus 4 is 22.
    EXPECT_EQ(row.stat3, 36 / 2 + 4);
    EXPECT_EQ(row.stat5, 14);
    // The 16 is drop level 10 plus 3 for each of two levels. Division drops the fraction: 40 x 16
    // x 3 / 100 is 19, and with the fixed 20 it gives 39. Energy uses the factor 4 and gives 52.
    EXPECT_EQ(row.strengthRequired, 40 * 16 * 3 / 100 + 20);
    EXPECT_EQ(row.energyRequired, 50 * 16 * 4 / 100 + 20);
    // The fixed 20 is added only where the item has a requirement, so a missing one stays 0.
    EXPECT_EQ(row.dexterityRequired, 0);
}

TEST_F(InfoPanelTest, theTableShowsTheColumnsRowZeroAsksForWithPrintfFormats)
{
    // Text 160 is the table's title and has nothing to do with item type 160 used below; the
    // headers are texts 161 to 168.
    tables.text(160, "Levels");
    for (int id = 161; id <= 168; ++id)
    {
        tables.text(id, "H" + std::to_string(id));
    }
    zq::ItemDefinition staff = zq::testkit::itemDefinition("Staff", 1, 3);
    staff.stats[0] = 30;
    staff.stats[1] = 35;
    tables.item(160, staff);
    drawTable(160);
    const auto shown = texts();
    auto has = [&](std::string_view t) { return std::find(shown.begin(), shown.end(), t) != shown.end(); };
    // A staff's percentage is half its base value at level 0, 30 / 2 = 15. "+11" shows that the
    // rows run to the last of twelve levels, and " 30" that numbers are padded to three places.
    EXPECT_TRUE(has("15%"));
    EXPECT_TRUE(has("+11"));
    EXPECT_TRUE(has(" 30"));
    EXPECT_TRUE(has("~"));
    EXPECT_TRUE(has("H163"));
    EXPECT_FALSE(has("H164"));
    EXPECT_FALSE(has("H168"));
    EXPECT_TRUE(has("Levels"));
    EXPECT_TRUE(has("Staff"));
    EXPECT_FLOAT_EQ(boxRect().width, 132.75f);

    // Header 162 is placed at the running x before the "~" column moves it: both are right-aligned in a box
    // centred on that x, so their middles meet there.
    const UiCall header = textCall("H162");
    const UiCall tilde = textCall("~");
    // Follows the drawer's running x: a left margin of 8, then the level column and the first
    // damage number, each width cut to a whole unit before it is added.
    const float expectedX = 8.0f + std::trunc(canvas.textWidth("000000")) + std::trunc(canvas.textWidth("00 "));
    EXPECT_NEAR(header.rect.x + header.rect.width / 2.0f, expectedX + 1.0f, 1.0f) << header.rect;
    EXPECT_NEAR(tilde.rect.x + tilde.rect.width / 2.0f, expectedX + 1.0f, 1.0f) << tilde.rect;
    // The header's box is its text width plus 4, centred on that x and not allowed left of 0. The
    // text ends one unit inside the box's right edge.
    const float width = canvas.textWidth("H162") + 4.0f;
    EXPECT_FLOAT_EQ(header.rect.x, std::max(0.0f, std::trunc(expectedX - width / 2.0f)) + 1.0f + width - 2.0f -
                                       canvas.textWidth("H162"));
}

TEST_F(InfoPanelTest, wingsShowOneRowAndTheEnergyColumnWhileOtherTypesShowNothing)
{
    tables.text(161, "H161").text(166, "H166").text(168, "H168");
    zq::ItemDefinition wing = zq::testkit::itemDefinition("Wing", 2, 2);
    wing.stats[0] = 10;
    wing.stats[3] = 12;
    wing.energyRequirement = 50;
    tables.item(480, wing);
    // Type 400 gets the same definition as 480, so its empty drawing shows that the type decides
    // and not a missing item.
    tables.item(400, wing);
    drawTable(480);
    const auto shown = texts();
    auto count = [&](std::string_view t) { return std::count(shown.begin(), shown.end(), t); };
    EXPECT_EQ(count("+0"), 1);
    EXPECT_EQ(count("+1"), 0);
    // The definition does hold a damage value of 10; wings leave it out and show the defence of 12
    // instead.
    EXPECT_EQ(count(" 10"), 0); // no damage column
    EXPECT_EQ(count(" 12"), 1);
    EXPECT_EQ(count("H168"), 1);
    EXPECT_EQ(count("H166"), 0);
    EXPECT_EQ(count(" 20"), 1); // 50 x 0 x 4 / 100 + 20

    for (const int type : {400, 479, 512, 600, -1})
    {
        drawTable(type);
        EXPECT_TRUE(canvas.calls.empty()) << type;
    }
}

TEST_F(InfoPanelTest, rowsAreWhiteUpToTheLevelWhoseRequirementsTheHeroMeets)
{
    zq::ItemDefinition sword = zq::testkit::itemDefinition("Sword", 1, 3);
    sword.stats[0] = 10;
    sword.dropLevel = 20;
    sword.strengthRequirement = 60;
    sword.dexterityRequirement = 30;
    tables.item(0, sword);
    // The hero gets exactly what level 5 asks for, so equality must count as enough. Strength
    // there is 60 x 35 x 3 / 100 + 20 = 83, while level 6 already asks for 88.
    const zq::LevelRow fifth = zq::levelRow(0, sword, 5);
    zq::HeroProfile hero;
    hero.strength = fifth.strengthRequired;
    hero.dexterity = fifth.dexterityRequired;
    drawTable(0, hero);
    for (int level = 0; level < 12; ++level)
    {
        EXPECT_EQ(textCall("+" + std::to_string(level)).colour, level <= 5 ? kWhite : kRed) << level;
    }
    // One point less dexterity turns row 5 red although strength still suffices: each requirement
    // has to be met.
    hero.dexterity -= 1;
    drawTable(0, hero);
    EXPECT_EQ(textCall("+5").colour, kRed);
    EXPECT_EQ(textCall("+4").colour, kWhite);
}

TEST_F(InfoPanelTest, classLinesFollowTheClassRuleWithTheirRefusalColours)
{
    // Class names are picked by id: 20 plus the class when its byte is 1, and 24 plus the class
    // when it is 2. Class 1 with byte 2 therefore reads "C25".
    for (int id = 16; id < 32; ++id)
    {
        tables.text(id, "C" + std::to_string(id));
    }
    tables.text(60, "Not for %s").text(61, "For %s");
    struct Case
    {
        std::array<std::uint8_t, 4> classes;
        int heroClass;
        int stage;
        std::vector<std::string> lines; // after the leading gap
        std::uint32_t colour;           // of the first line
        std::uint32_t background;
    };
    // A byte of 0 shuts a class out, 1 admits it, and 2 also asks for a class stage of at least 1.
    // With one or two classes allowed each gets a "For" line; with three, a single "Not for" line
    // names the one left out.
    const Case cases[] = {
        {{1, 1, 1, 1}, 3, 0, {"For C23"}, kWhite, 0}, // class 3 looks only at its own byte
        {{0, 0, 0, 2}, 3, 0, {"Not for C23"}, kRed, 0},
        {{1, 0, 0, 0}, 3, 5, {"Not for C23"}, kWhite, 0xff0000a0},
        {{1, 1, 1, 1}, 0, 0, {}, 0, 0}, // all four: nothing
        {{0, 0, 0, 1}, 3, 0, {"For C23"}, kWhite, 0},
        {{0, 2, 0, 0}, 1, 0, {"For C25"}, kRed, 0}, // stage too low
        {{0, 2, 0, 0}, 1, 1, {"For C25"}, kWhite, 0},
        {{0, 2, 0, 0}, 0, 5, {"For C25"}, kWhite, 0xff0000a0}, // hero's class absent: white on the bar
        {{1, 0, 1, 0}, 2, 0, {"For C20", "For C22"}, kWhite, 0},
        {{1, 0, 1, 0}, 1, 0, {"For C20", "For C22"}, kWhite, 0xff0000a0},
        {{1, 1, 0, 1}, 0, 0, {"Not for C22"}, kRed, 0}, // three classes: the text of the leading count
    };
    for (const Case& c : cases)
    {
        zq::ItemDefinition definition;
        definition.classRequirements = c.classes;
        zq::HeroProfile hero;
        hero.heroClass = c.heroClass;
        hero.classStage = c.stage;
        std::vector<InfoLine> lines;
        zq::appendClassLines(lines, definition, tables.gameData(), hero);
        std::vector<std::string> got;
        // Starts at 1 to pass over the leading gap. When all four classes are allowed nothing is
        // appended, so the loop does not run and the block below must not index into the lines.
        for (std::size_t i = 1; i < lines.size(); ++i)
        {
            got.push_back(lines[i].text);
        }
        SCOPED_TRACE(c.lines.empty() ? std::string("none") : c.lines[0]);
        EXPECT_EQ(got, c.lines);
        if (!c.lines.empty())
        {
            EXPECT_EQ(lines[0].text, "");
            EXPECT_EQ(lines[1].color, c.colour);
            EXPECT_EQ(lines[1].background, c.background);
        }
    }
    std::vector<InfoLine> none;
    // A default definition must not leave even the leading gap, which would add blank height to
    // the panel.
    zq::appendClassLines(none, zq::ItemDefinition{}, tables.gameData(), {});
    EXPECT_TRUE(none.empty());
}

} // namespace
