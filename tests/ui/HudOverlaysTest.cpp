// The HUD overlays on the recording canvas: the reconnect box, gauges, the status column, life bars and the
// target's name, and the experience bar's fill.
#include "ui/HudOverlays.hpp"

#include "data/GameTables.hpp"
#include "data/Inventory.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{

using zq::UiCall;
using zq::UiRect;
using zq::test::sameRect;

// Black at about half opacity, as 0xAABBGGRR. Gauges, life bars and several texts share it as
// their backdrop.
constexpr std::uint32_t kShade = 0x80000000;

class HudOverlaysTest : public zq::test::UiTest
{
protected:
    // The gauges get their texture from the caller, and the tests check that their images carry
    // exactly this one.
    const zq::Texture* white = &textures.white();

    // These helpers pick one kind out of the recorded calls, so an index counts within that kind
    // and says nothing about the order between kinds. Calls pile up until a test clears the
    // canvas.
    std::vector<UiCall> texts() const { return callsOf(UiCall::Kind::Text); }
    std::vector<UiCall> rects() const { return callsOf(UiCall::Kind::FillRect); }
    std::vector<UiCall> images() const { return callsOf(UiCall::Kind::Image); }
};

TEST(ExperienceBarFill, measuresFromThePreviousLevelsFlooredThreshold)
{
    // Level 2 at scale 4: 4080218930.25 / 64 = 63753420.78, floored.
    constexpr std::uint32_t kLevel2Base = 63753420;
    // Level 3 at scale 1: 8 x 4080218930.25 wrapped to 32 bits.
    constexpr std::uint32_t kLevel3Base = 2576980370u;
    // The expected values are ten times the progress from the level's base to the next threshold,
    // split into whole segments and the fraction of the one being filled.
    struct Case
    {
        std::uint32_t level, experience, next, scale;
        int segments;
        float fraction;
    };
    for (const Case& c : {
             // With base 0, 25 of 100 times ten is 2.5: two full segments and half of the third.
             Case{1, 25, 100, 1, 2, 0.5f},                             // level 1: base 0
             Case{0, 25, 100, 1, 2, 0.5f},                             // and below
             Case{5, 25, 100, 0, 2, 0.5f},                             // scale 0: base 0
             Case{2, kLevel2Base + 5, kLevel2Base + 10, 4, 5, 0.0f},   // floored, not rounded
             Case{2, kLevel2Base + 5, kLevel2Base, 4, 0, 0.0f},        // next equal to the base
             Case{3, kLevel3Base + 3, kLevel3Base + 10, 1, 3, 0.0f},   // the wrapped base
             Case{3, kLevel3Base + 10, kLevel3Base + 10, 1, 10, 0.0f}, // at the next threshold
             Case{2, kLevel2Base - 1, kLevel2Base + 10, 4, 0, 0.0f},   // below the base: 2^31 or more
             Case{1, 214748364u, 1, 1, 2147483640, 0.0f},              // just below 2^31 still counts
             Case{1, 214748365u, 1, 1, 0, 0.0f},                       // 2^31 and more does not
         })
    {
        // Three inputs need care. An empty span between base and threshold must give 0 instead of
        // a division by zero. Experience one below the base wraps to 2^32 - 1 and must count as
        // none. And 214748364 times ten is 2147483640, just under 2^31, while one more gives
        // 2147483650 and drops to 0.
        const zq::ExperienceFill fill = zq::experienceBarFill(c.level, c.experience, c.next, c.scale);
        EXPECT_EQ(fill.segments, c.segments) << c.level << " " << c.experience;
        EXPECT_FLOAT_EQ(fill.fraction, c.fraction) << c.level << " " << c.experience;
    }
}

TEST_F(HudOverlaysTest, theReconnectBoxClampsItsBarAndNamesKnownPhasesOnly)
{
    // Progress 1.5 is cut to 1, so the bar fills its 150 units and does not run out of the box.
    zq::drawConnectionStatus(canvas, 2, 1.5f);
    ASSERT_EQ(rects().size(), 2u);
    EXPECT_TRUE(sameRect(rects()[0].rect, UiRect{245, 207, 160, 18}));
    EXPECT_EQ(rects()[0].colour, 0xff000000);
    EXPECT_TRUE(sameRect(rects()[1].rect, UiRect{250, 212, 150, 8}));
    EXPECT_EQ(rects()[1].colour, 0xff0000ff);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].text, "Waiting character list...");
    // The text is centred over 150 units from the box's left edge at 245, not from the bar's at
    // 250. Its middle is therefore 245 + 75 = 320.
    EXPECT_FLOAT_EQ(texts()[0].rect.x, 245.0f + (150.0f - canvas.textWidth("Waiting character list...")) / 2.0f);
    EXPECT_FLOAT_EQ(texts()[0].rect.y, 212.0f);

    canvas.calls.clear();
    // Negative progress counts as 0, and a bar without width is not drawn at all, which leaves
    // only the box.
    zq::drawConnectionStatus(canvas, 0, -0.5f);
    EXPECT_EQ(rects().size(), 1u); // no bar
    EXPECT_EQ(texts().at(0).text, "Reconnecting...");

    canvas.calls.clear();
    // A phase without a text still gets its box and bar, here half of 150 units.
    zq::drawConnectionStatus(canvas, 7, 0.5f);
    EXPECT_EQ(rects().size(), 2u);
    EXPECT_FLOAT_EQ(rects()[1].rect.width, 75.0f);
    EXPECT_TRUE(texts().empty());
}

TEST_F(HudOverlaysTest, aGaugeStaysOnTheScreenAndWithinItsFrame)
{
    struct Case
    {
        float x, y, fill;
        float left, top, lit; // lit 0: no lit part
    };
    // A gauge moves only once it sticks out: 586 + 54 = 640 still fits and stays, while 600 is
    // pulled back to 585, one unit further in. Likewise 427 stays and 430 becomes 426. A fill of 0
    // or below draws no lit part, and 127.5 is cut to the 50 units of the track.
    for (const Case& c :
         {Case{100, 100, 25, 100, 100, 25}, Case{600, 430, 10, 585, 426, 10}, Case{586, 427, 10, 586, 427, 10},
          Case{100, 100, 0, 100, 100, 0}, Case{100, 100, -3, 100, 100, 0}, Case{100, 100, 127.5f, 100, 100, 50}})
    {
        canvas.calls.clear();
        zq::drawProgressBar(canvas, white, c.x, c.y, c.fill);
        ASSERT_EQ(rects().size(), 1u);
        // The backdrop has the frame's size but lies one unit right and down of it, like a shadow.
        EXPECT_TRUE(sameRect(rects()[0].rect, UiRect{c.left + 1, c.top + 1, 54, 6}));
        EXPECT_EQ(rects()[0].colour, kShade);
        const std::vector<UiCall> parts = images();
        ASSERT_EQ(parts.size(), c.lit > 0 ? 3u : 2u) << c.fill;
        EXPECT_TRUE(sameRect(parts[0].rect, UiRect{c.left, c.top, 54, 6}));
        EXPECT_EQ(parts[0].colour, 0xff333300);
        // The track is inset by 2 on each side, so 54 x 6 leaves 50 x 2. The lit part starts at
        // the same corner.
        EXPECT_TRUE(sameRect(parts[1].rect, UiRect{c.left + 2, c.top + 2, 50, 2}));
        EXPECT_EQ(parts[1].colour, 0xff323200);
        for (const UiCall& part : parts)
        {
            EXPECT_EQ(part.blend, 2);
            EXPECT_EQ(part.texture, white);
        }
        if (c.lit > 0)
        {
            EXPECT_TRUE(sameRect(parts[2].rect, UiRect{c.left + 2, c.top + 2, c.lit, 2})) << parts[2].rect;
            EXPECT_EQ(parts[2].colour, 0xff32c800);
        }
    }
    canvas.calls.clear();
    // The cooldown bar follows the same placement rule, so the same position ends at the same
    // corner.
    zq::drawCooldownBar(canvas, white, 600, 430, 10);
    EXPECT_TRUE(sameRect(images().at(0).rect, UiRect{585, 426, 54, 6}));
}

TEST_F(HudOverlaysTest, textsEndLeftOfAnEdgeAndPercentTextsCarryTheirSign)
{
    // The name is not checked for being empty: the colon stays even with nothing before it.
    for (const auto& [name, percent, text] :
         {std::tuple{"Guard", -5, "Guard: -5%"}, std::tuple{"Goblin", 75, "Goblin: 75%"}, std::tuple{"", 0, ": 0%"}})
    {
        EXPECT_EQ(zq::percentText(name, percent), text);
    }
    zq::drawTextLeftOf(canvas, 300.5f, 6, 20, "Left", 0xff00ff00, kShade);
    ASSERT_EQ(texts().size(), 1u);
    // The gap and the text's width are taken off the edge first and the result is floored. The
    // text starts on a whole unit and can end up to one unit further left than the gap asks.
    EXPECT_FLOAT_EQ(texts()[0].rect.x, std::floor(300.5f - canvas.textWidth("Left") - 6));
    EXPECT_EQ(texts()[0].colour, 0xff00ff00);
    EXPECT_EQ(texts()[0].background, kShade);
}

class StatusColumnTest : public HudOverlaysTest
{
protected:
    static zq::testkit::GameTablesBuilder columnTables()
    {
        zq::testkit::GameTablesBuilder builder;
        builder.item(0, zq::testkit::itemDefinition("Kris", 1, 3));     // durability 20
        builder.item(6, zq::testkit::itemDefinition("Rapier", 1, 3));   // durability 20
        builder.item(135, zq::testkit::itemDefinition("Arrows", 1, 1)); // ammunition
        builder.item(143, zq::testkit::itemDefinition("Bolts", 1, 1));
        builder.item(416, zq::testkit::itemDefinition("Guardian", 1, 1)); // a pet
        builder.text(351, "Bolts %d (%d)");
        builder.text(352, "Arrows %d (%d)");
        builder.text(356, "Server");
        return builder;
    }

    // An ASSERT leaves only this helper, so after a failed put the test itself runs on. The put
    // must also succeed on an occupied slot, because the durability cases reuse slot 3.
    void put(int slot, int type, int durability)
    {
        ASSERT_TRUE(inventory.put(slot, zq::testkit::packItem({type, 0, durability})));
    }

    // The canvas is cleared first, so indices count from this drawing alone. A percentage of 0 and
    // a null quest leave out their rows.
    void draw(int percent, const zq::QuestProgressLine* quest)
    {
        canvas.calls.clear();
        zq::drawStatusColumn(canvas, white, builder.gameData(), inventory, 0, 500, percent, quest);
    }

    // The order of these three members matters, because they are initialised from top to bottom:
    // the tables come from the builder, and the inventory takes the tables' items and a pointer to
    // the builder's game data.
    zq::testkit::GameTablesBuilder builder = columnTables();
    zq::GameTables tables = builder.tables();
    zq::Inventory inventory{tables.items, &builder.gameData()};
};

TEST_F(StatusColumnTest, wornEquipmentIsListedFromHalfItsDurabilityDownInRisingAlarm)
{
    struct Case
    {
        int durability;
        bool listed;
        std::uint32_t colour;
        std::uint32_t background;
    };
    // Out of 20, a durability of 11 is not listed and 10 is, in yellow. 7 (35%) is still yellow, 6
    // (30%) turns orange and 4 (20%) red. A broken item at 0 switches to white text on a red
    // backdrop.
    for (const Case& c : {Case{11, false, 0, 0}, Case{10, true, 0xff00e4ff, kShade}, Case{7, true, 0xff00e4ff, kShade},
                          Case{6, true, 0xff009cff, kShade}, Case{4, true, 0xff0a0aff, kShade},
                          Case{1, true, 0xff0a0aff, kShade}, Case{0, true, 0xffffffff, 0x800a0aff}})
    {
        put(3, 0, c.durability);
        draw(0, nullptr);
        ASSERT_EQ(texts().size(), c.listed ? 1u : 0u) << c.durability;
        // Worn items get a text row only, without a gauge.
        EXPECT_TRUE(images().empty());
        if (!c.listed)
        {
            continue;
        }
        const UiCall line = texts()[0];
        const std::string expected = "Kris (" + std::to_string(c.durability) + "/20)";
        EXPECT_EQ(line.text, expected);
        EXPECT_FLOAT_EQ(line.rect.x, std::floor(500 - canvas.textWidth(expected) - 6));
        EXPECT_FLOAT_EQ(line.rect.y, 4.0f); // nothing above it
        EXPECT_EQ(line.colour, c.colour) << c.durability;
        EXPECT_EQ(line.background, c.background) << c.durability;
    }
}

TEST_F(StatusColumnTest, theColumnStacksAmmunitionPetPercentageQuestAndWornItems)
{
    put(0, 143, 77); // bolts in the right hand: text 351, 10 units from the edge
    put(8, 416, 51); // a pet at a fifth of its life
    put(5, 6, 0);    // broken gloves' place holds a rapier; any worn item will do
    put(9, 135, 0);  // ammunition is never listed as worn
    // The quest's progress is above 1 on purpose: its gauge must stop at the full 50 units.
    const zq::QuestProgressLine quest{"Wolves 3/4", 1.7f};
    draw(255, &quest);

    const std::vector<UiCall> lines = texts();
    ASSERT_EQ(lines.size(), 5u);
    // Each entry is a text, its gap to the right edge and its top. A plain row takes 12 units (4
    // to 16), while a row with a gauge takes 24 (16 to 40, 40 to 64, 64 to 88).
    const std::vector<std::tuple<std::string, float, float>> expected{{"Bolts 77 (0)", 10.0f, 4.0f},
                                                                      {"Guardian", 6.0f, 16.0f},
                                                                      {"Server", 6.0f, 40.0f},
                                                                      {"Wolves 3/4", 6.0f, 64.0f},
                                                                      {"Rapier (0/20)", 6.0f, 88.0f}};
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const auto& [text, gap, y] = expected[i];
        EXPECT_EQ(lines[i].text, text);
        EXPECT_FLOAT_EQ(lines[i].rect.x, std::floor(500 - canvas.textWidth(text) - gap)) << text;
        EXPECT_FLOAT_EQ(lines[i].rect.y, y) << text;
    }
    // Three gauges at right - 60, each 12 below its name; the lit parts are every third image.
    const std::vector<UiCall> parts = images();
    ASSERT_EQ(parts.size(), 9u);
    // Each pair is a gauge's top and its lit width. The pet's name is at 16, so its gauge is at
    // 28, and 51 of 255 lights a fifth of 50, which is 10.
    const std::vector<std::pair<float, float>> gauges{{28.0f, 10.0f}, {52.0f, 50.0f}, {76.0f, 50.0f}};
    for (std::size_t i = 0; i < gauges.size(); ++i)
    {
        EXPECT_TRUE(sameRect(parts[3 * i].rect, UiRect{440, gauges[i].first, 54, 6})) << parts[3 * i].rect;
        EXPECT_TRUE(sameRect(parts[3 * i + 2].rect, UiRect{442, gauges[i].first + 2, gauges[i].second, 2}))
            << parts[3 * i + 2].rect; // a percentage of 255 fills the gauge and no more
    }
}

TEST_F(StatusColumnTest, arrowsInTheLeftHandUseTheirOwnTextAndGap)
{
    // Slot 1 is the left hand. Arrows there take text 352 and stand 6 units from the edge, where
    // bolts in the right hand stand 10 away.
    put(1, 135, 30);
    draw(0, nullptr);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].text, "Arrows 30 (0)");
    EXPECT_FLOAT_EQ(texts()[0].rect.x, std::floor(500 - canvas.textWidth("Arrows 30 (0)") - 6));
}

TEST_F(HudOverlaysTest, aLifeBarShowsItsLabelOnlyWhileTheMouseIsOnTheBar)
{
    struct Case
    {
        float mx, my;
        bool label;
    };
    // The bar covers 81 to 119 across and 50 to 54 down, and its edges count as inside: (119, 54)
    // shows the label, 119.1 or 54.1 does not.
    for (const Case& c : {Case{81, 50, true}, Case{119, 54, true}, Case{100.5f, 52.5f, true}, Case{119.1f, 52, false},
                          Case{80.9f, 52, false}, Case{100, 54.1f, false}, Case{100, 45, false}})
    {
        canvas.calls.clear();
        zq::drawHpBarLabel(canvas, 100.2f, 50.0f, "Guard", 50, zq::UiMouse{c.mx, c.my, false, false});
        ASSERT_EQ(texts().size(), c.label ? 1u : 0u) << c.mx << ", " << c.my;
        // The bar itself is drawn wherever the mouse is; only the label depends on it.
        ASSERT_EQ(rects().size(), 2u);
        // The bar is 38 wide and centred on the given x: 100.2 - 19 = 81.2, floored to 81.
        EXPECT_TRUE(sameRect(rects()[0].rect, UiRect{81, 50, 38, 4}));
        EXPECT_EQ(rects()[0].colour, kShade);
        // One unit of border on each side leaves 36 of the 38 units, and 50% of that is 18.
        EXPECT_TRUE(sameRect(rects()[1].rect, UiRect{82, 51, 18, 2}));
        EXPECT_EQ(rects()[1].colour, 0xff0000cc);
        if (c.label)
        {
            EXPECT_EQ(texts()[0].text, "Guard: 50%");
            EXPECT_FLOAT_EQ(texts()[0].rect.x, 100 - std::floor(canvas.textWidth("Guard: 50%") / 2));
            EXPECT_FLOAT_EQ(texts()[0].rect.y, 42.0f);
            EXPECT_EQ(texts()[0].background, kShade);
        }
    }
}

TEST_F(HudOverlaysTest, theTargetsLifeAndNameSitAtTheTopCentre)
{
    zq::drawTargetHealth(canvas, "Goblin", 75);
    ASSERT_EQ(rects().size(), 2u);
    EXPECT_TRUE(sameRect(rects()[0].rect, UiRect{245, 10, 150, 12}));
    // The inset of 2 leaves 146 of the 150 units. 75% of that is 109.5, which is floored to 109.
    EXPECT_TRUE(sameRect(rects()[1].rect, UiRect{247, 12, 109, 8}));
    EXPECT_EQ(rects()[1].colour, 0xff000080);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].text, "Goblin: 75%");
    EXPECT_FLOAT_EQ(texts()[0].rect.x, 247 + (150 - canvas.textWidth("Goblin: 75%")) / 2);
    // The text lies over the bar's own box and so asks for a fully transparent background.
    EXPECT_EQ(texts()[0].background, 0u);

    canvas.calls.clear();
    zq::drawTargetName(canvas, "Goblin");
    ASSERT_EQ(texts().size(), 1u);
    // Half the width is floored before it is subtracted, so the name starts on a whole unit left
    // of the centre at 320.
    EXPECT_FLOAT_EQ(texts()[0].rect.x, 320 - std::floor(canvas.textWidth("Goblin") / 2));
    EXPECT_FLOAT_EQ(texts()[0].rect.y, 10.0f);
    // Without a bar beneath it, the name brings its own opaque dark red backdrop.
    EXPECT_EQ(texts()[0].background, 0xff000064u);
}

} // namespace
