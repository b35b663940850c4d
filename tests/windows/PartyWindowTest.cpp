// The party window: rows, life levels, the life bar and its numbers, who gets the button, the compact list and
// the small bars over members' heads.
#include "tests/windows/SocialFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using zq::PartyMember;
using zq::UiCall;
using zq::test::pointer;

// Draws the party window on the canvas of the fixture and reads the recorded calls back by
// texture, colour or text, so a check here is a statement about positions and colours. Members go
// in through setParty or setMembers, preparePartyWindow then draws for the hero name it is given,
// and textsNamed, callsOf and imagesOf pick out the results. Clicks go to handleMouse, which
// reports through the kick and close arguments and clears mouse.clicked when it uses the click. A
// new preparePartyWindow replaces the earlier record, while drawHpBar adds to it, so tests of that
// bar clear the calls themselves.
PartyMember partyMember(std::string name, std::uint32_t life = 50, std::uint32_t maxLife = 100)
{
    PartyMember member;
    member.name = std::move(name);
    member.map = 3;
    member.x = 120;
    member.y = 7;
    member.life = life;
    member.maxLife = maxLife;
    return member;
}

class PartyWindowTest : public zq::test::SocialTest
{
protected:
    // Each member gets life 50 of 100 and the same map and position; the order of the names is the
    // row order.
    void setParty(std::initializer_list<const char*> names)
    {
        std::vector<PartyMember> list;
        for (const char* name : names)
        {
            list.push_back(partyMember(name));
        }
        party.setMembers(list);
    }

    /// The red part of the life bar of row 0, or none.
    std::optional<zq::UiRect> redBar()
    {
        // The bar is recognised by its colour alone and the first match wins, so the result
        // belongs to row 0 only if that row has a red part.
        for (const UiCall& call : callsOf(UiCall::Kind::FillRect))
        {
            if (call.colour == 0xff000fe1u)
            {
                return call.rect;
            }
        }
        return std::nullopt;
    }

    /// The buttons drawn on member rows: their row indexes.
    std::vector<int> buttonRows()
    {
        std::vector<int> rows;
        for (const UiCall& call : imagesOf(party.frame.close))
        {
            // Only pictures at x 590 count as row buttons; the same texture drawn at another x is
            // passed over. The row follows from the height: y 125 gives (125 - 55) / 35 = 2.
            if (call.rect.x == 590.0f)
            {
                rows.push_back(static_cast<int>((call.rect.y - 55.0f) / 35.0f));
            }
        }
        return rows;
    }
};

TEST_F(PartyWindowTest, fiveMembersStandEvery35UnitsAndALongerListKeepsTheFirstFive)
{
    setParty({"Ann", "Bob", "Cid", "Dee", "Eve", "Fay", "Gus"});
    EXPECT_EQ(party.memberCount, 5);
    party.open = true;
    preparePartyWindow(pointer(0, 0), "Ann");
    const char* names[] = {"Ann", "Bob", "Cid", "Dee", "Eve"};
    for (int i = 0; i < 5; ++i)
    {
        const std::vector<UiCall> calls = textsNamed(names[i]);
        ASSERT_EQ(calls.size(), 1u) << names[i];
        EXPECT_EQ(calls[0].rect.y, 52.0f + 35.0f * static_cast<float>(i));
        EXPECT_EQ(calls[0].face, UiCall::Face::Bold);
        // Only the first row has a background behind the name; the others must record 0.
        EXPECT_EQ(calls[0].background, i == 0 ? 0xff962828u : 0u);
    }
    EXPECT_TRUE(textsNamed("Fay").empty());
    // All members share one map and position, so five matches mean one for each kept row and none
    // for the two dropped names.
    EXPECT_EQ(textsNamed("Map3").size(), 5u);
    EXPECT_EQ(textsNamed("120,7").size(), 5u);
    EXPECT_TRUE(textsNamed("T191").empty()) << "help texts only for an empty party";
}

TEST_F(PartyWindowTest, lifeLevelBytesSetTenthsOfTheirMemberAndIgnoreBytesFrom80Up)
{
    // The high four bits pick the member and the low four give the tenths: 0x4A is member 4 with
    // 10, 0x23 member 2 with 3, 0x07 member 0 with 7. 0x50 is 80 and would mean a sixth member, so
    // it is skipped, as is 0xFF.
    const std::vector<std::uint8_t> levels{0x4A, 0x23, 0x50, 0xFF, 0x07};
    party.setLifeLevels(levels);
    EXPECT_EQ(party.members[4].lifeTenths, 10);
    EXPECT_EQ(party.members[2].lifeTenths, 3);
    EXPECT_EQ(party.members[0].lifeTenths, 7);
    // The low half is 15 here, more than a full bar, and must come out as 10.
    const std::vector<std::uint8_t> clamped{0x4F};
    party.setLifeLevels(clamped);
    EXPECT_EQ(party.members[4].lifeTenths, 10);
    EXPECT_EQ(party.members[1].lifeTenths, 0);
    EXPECT_EQ(party.members[3].lifeTenths, 0);
}

TEST_F(PartyWindowTest, theLifeBarIsComputedInSixtyFourBitsAndClampedToTheMaximum)
{
    struct Case
    {
        std::uint32_t life;
        std::uint32_t maxLife;
        std::optional<float> width;
        const char* numbers;
    };
    // The full width is 90 units: 50 of 100 gives 45, and 300 of 100 would give 270 but stops at
    // 90. A maximum of 0 leaves the red part out instead of dividing by it. With lives in the
    // billions, life times 90 no longer fits in 32 bits. The numbers keep the values as sent, even
    // above the maximum.
    for (const Case& c : {Case{50, 100, 45.0f, "( 50 / 100 )"}, Case{10, 0, std::nullopt, "( 10 / 0 )"},
                          Case{300, 100, 90.0f, "( 300 / 100 )"},
                          Case{4'000'000'000u, 4'000'000'000u, 90.0f, "( 4000000000 / 4000000000 )"},
                          Case{2'000'000'000u, 4'000'000'000u, 45.0f, "( 2000000000 / 4000000000 )"}})
    {
        const std::vector<PartyMember> list{partyMember("Ann", c.life, c.maxLife)};
        party.setMembers(list);
        party.open = true;
        preparePartyWindow(pointer(0, 0), "Ann");
        const std::optional<zq::UiRect> red = redBar();
        ASSERT_EQ(red.has_value(), c.width.has_value()) << c.numbers;
        if (red)
        {
            EXPECT_NEAR(red->width, *c.width, 1e-3) << c.numbers;
            EXPECT_EQ(red->x, 490.0f);
        }
        EXPECT_EQ(textsNamed(c.numbers).size(), 1u) << c.numbers;
        bool dark = false;
        for (const UiCall& call : callsOf(UiCall::Kind::FillRect))
        {
            // The dark backing reaches one unit past the full bar on both sides, from 489 to 581
            // around 490 to 580, and is drawn even when there is no red part.
            dark = dark || (call.colour == 0xff000033u && zq::test::sameRect(call.rect, zq::UiRect{489, 69, 92, 5}));
        }
        EXPECT_TRUE(dark) << c.numbers;
    }
}

TEST_F(PartyWindowTest, aMemberHasTheButtonOnlyOnHisOwnRowTheLeaderOnEveryRow)
{
    setParty({"Ann", "Bob", "Hero"});
    party.open = true;
    preparePartyWindow(pointer(0, 0), "Hero");
    EXPECT_EQ(buttonRows(), std::vector<int>{2});
    preparePartyWindow(pointer(0, 0), "Ann");
    EXPECT_EQ(buttonRows(), (std::vector<int>{0, 1, 2}));

    // Hovering a button shows text 189 above it.
    preparePartyWindow(pointer(600, 95, false, true), "Ann");
    // The button of row 1 stands at y 55 + 35 = 90, so the hint lies 13 units above its top.
    const std::vector<UiCall> hint = textsNamed("T189");
    ASSERT_EQ(hint.size(), 1u);
    EXPECT_EQ(hint[0].rect.y, 77.0f);
    EXPECT_EQ(imagesOf(party.frame.closeHighlighted).size(), 1u);

    zq::PartyWindow::KickRequest kick;
    bool close = false;
    zq::UiMouse mouse = pointer(600, 95, true);
    // The open window reports the mouse as its own although no button is hit, yet the click stays
    // set because nothing used it.
    EXPECT_TRUE(party.handleMouse(mouse, "Hero", kick, close, audio));
    EXPECT_FALSE(kick.requested) << "row 1 is not the hero's";
    EXPECT_TRUE(mouse.clicked);
    mouse = pointer(600, 130, true);
    party.handleMouse(mouse, "Hero", kick, close, audio);
    EXPECT_TRUE(kick.requested);
    EXPECT_EQ(kick.member, 2);
    EXPECT_FALSE(mouse.clicked);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});

    // Cleared so that the member checked next comes from this click and not from the earlier one
    // on row 2.
    kick = {};
    mouse = pointer(600, 95, true);
    party.handleMouse(mouse, "Ann", kick, close, audio);
    EXPECT_EQ(kick.member, 1);
    mouse = pointer(480, 400, true);
    party.handleMouse(mouse, "Ann", kick, close, audio);
    EXPECT_TRUE(close);
    // Reading the sounds also empties the list, so the one left is from the leader's click on row
    // 1.
    EXPECT_TRUE(playedSounds().size() == 1u) << "the close button plays nothing itself";

    party.open = false;
    mouse = pointer(600, 95, true);
    EXPECT_FALSE(party.handleMouse(mouse, "Ann", kick, close, audio));
    EXPECT_TRUE(mouse.clicked);
}

TEST_F(PartyWindowTest, theCompactListShowsWhileClosedWithMembersAndItsEdgesFollowTheCount)
{
    preparePartyWindow(pointer(0, 0), "Hero", 450);
    EXPECT_TRUE(canvas.calls.empty());

    setParty({"Ann", "Bob", "Cid"});
    party.linkMember(1, 0x10007, true);
    // The segments follow lifeTenths and not life and maxLife: Bob and Cid have 50 of 100 but add
    // none, so the count below is Ann's 4.
    party.members[0].lifeTenths = 4;
    preparePartyWindow(pointer(0, 0), "Hero", 450);
    const std::vector<UiCall> edges = imagesOf(party.edgeTexture);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_TRUE(zq::test::sameRect(edges[0].rect, zq::UiRect{395, 2, 54, 3}));
    EXPECT_TRUE(zq::test::sameRect(edges[1].rect, zq::UiRect{395, 62, 54, 3}));
    int segments = 0;
    int unfound = 0;
    int marked = 0;
    int sides = 0;
    for (const UiCall& call : callsOf(UiCall::Kind::FillRect))
    {
        segments += call.colour == 0xff000afau ? 1 : 0;
        unfound += call.colour == 0x8000004du ? 1 : 0;
        marked += call.colour == 0x3333ff33u ? 1 : 0;
        if (call.colour == 0x806197b8u)
        {
            ++sides;
            // The sides fill the gap between the edges: the top one ends at 2 + 3 = 5 and the
            // bottom one starts at 62, which leaves 57.
            EXPECT_EQ(call.rect.height, 57.0f);
        }
    }
    EXPECT_EQ(segments, 4);
    EXPECT_EQ(unfound, 2);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(sides, 2);
    const std::vector<UiCall> bob = textsNamed("Bob");
    ASSERT_EQ(bob.size(), 1u);
    EXPECT_EQ(bob[0].rect.x, 400.0f);
    EXPECT_EQ(bob[0].rect.y, 26.0f);

    // Bob's row (the one found) lights under the mouse from x 397 to 450 and y 24 to 43, every edge included.
    const auto lit = [&](float x, float y)
    {
        preparePartyWindow(pointer(x, y), "Hero", 450);
        const std::vector<UiCall> fills = callsOf(UiCall::Kind::FillRect);
        return std::any_of(fills.begin(), fills.end(), [](const UiCall& call) { return call.colour == 0xcc808080u; });
    };
    struct Point
    {
        float x;
        float y;
        bool lit;
    };
    // The pointer is rounded down before the comparison, so 450.9 counts as 450 and is inside,
    // while 396.9 counts as 396 and is outside.
    for (const Point& p : {Point{397, 24, true},
                           {396.9f, 30, false},
                           {450.9f, 30, true},
                           {451, 30, false},
                           {420, 43.9f, true},
                           {420, 44, false},
                           {420, 23.9f, false}})
    {
        EXPECT_EQ(lit(p.x, p.y), p.lit) << p.x << ", " << p.y;
    }

    party.open = true;
    preparePartyWindow(pointer(0, 0), "Hero", 450);
    EXPECT_TRUE(imagesOf(party.edgeTexture).empty());
}

TEST_F(PartyWindowTest, theHeadBarShowsItsPercentUnderTheMouseAndSnapsToWholePixels)
{
    const zq::Texture* white = &textures.white();
    for (const int tenths : {0, 10})
    {
        canvas.calls.clear();
        zq::PartyWindow::drawHpBar(canvas, white, 119, 40, tenths, pointer(110, 40));
        const std::vector<UiCall> label = textsNamed(tenths == 0 ? "HP : 0%" : "HP : 100%");
        ASSERT_EQ(label.size(), 1u);
        EXPECT_EQ(label[0].rect.x, 100.0f);
        EXPECT_EQ(label[0].rect.y, 34.0f);
        // Two pictures are drawn whatever the life, plus one for each tenth: 2 for an empty bar,
        // 12 for a full one.
        EXPECT_EQ(imagesOf(white).size(), 2u + static_cast<std::size_t>(tenths));
    }
    canvas.calls.clear();
    zq::PartyWindow::drawHpBar(canvas, white, 119, 40, 5, pointer(10, 10));
    EXPECT_TRUE(callsOf(UiCall::Kind::Text).empty());

    canvas.beginFrame(960, 720); // 1.5 pixels per unit
    canvas.calls.clear();
    // In pixels the anchor is 100.4 * 1.5 = 150.6 and 50.3 * 1.5 = 75.45, which round to 151 and
    // 75. Cutting the fraction off would give 150 and fail the check of x below.
    zq::PartyWindow::drawHpBar(canvas, white, 100.4f, 50.3f, 3, pointer(0, 0));
    const std::vector<UiCall> images = imagesOf(white);
    ASSERT_EQ(images.size(), 5u);
    for (const UiCall& call : images)
    {
        EXPECT_EQ(call.blend, 2);
    }
    // The anchor lands on a whole pixel; the bar then stands 19 units to its left.
    const float anchorX = (images[0].rect.x + 19.0f) * 1.5f;
    const float anchorY = images[0].rect.y * 1.5f;
    EXPECT_NEAR(anchorX, std::round(anchorX), 1e-3);
    EXPECT_NEAR(anchorY, std::round(anchorY), 1e-3);
    EXPECT_NEAR(images[0].rect.x, 151.0f / 1.5f - 19.0f, 1e-4);
    EXPECT_NEAR(images[0].rect.y, 75.0f / 1.5f, 1e-4);
}

} // namespace
