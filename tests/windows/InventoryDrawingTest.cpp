// The inventory panel on the recording canvas: slot backgrounds and their tints, the bag cells under a held
// item, wear warnings, the money line, buttons and hints, stack digits and the tooltip box.
#include "tests/windows/InventoryFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using zq::UiCall;
using zq::UiRect;
using zq::Vec2;

constexpr float kX0 = 450.0f;
constexpr std::uint32_t kWhite = 0xffffffff;
constexpr std::uint32_t kOccupied = 0xffcccccc;
constexpr std::uint32_t kHover = 0xffffb399;
constexpr std::uint32_t kRefused = 0xff1a33ff;
constexpr std::uint32_t kJewelOk = 0xff99ff80;

class InventoryDrawingTest : public zq::test::InventoryTest
{
protected:
    InventoryDrawingTest() { window.isOpen = true; }

    std::vector<UiCall> draw(Vec2 mouse)
    {
        canvas.calls.clear();
        window.prepare(canvas, mouse);
        window.prepareOverlay(canvas, mouse);
        return canvas.calls;
    }

    /// The image calls of one of the window's pictures.
    static std::vector<UiCall> imagesOf(const std::vector<UiCall>& calls, const zq::Texture* texture)
    {
        std::vector<UiCall> found;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                     [&](const UiCall& c) { return c.kind == UiCall::Kind::Image && c.texture == texture; });
        return found;
    }

    /// The colour of the bag cell (column, row) as drawn.
    static std::uint32_t cellColour(const std::vector<UiCall>& calls, int column, int row)
    {
        const UiRect rect{kX0 + 15.0f + static_cast<float>(column) * 20.0f, 200.0f + static_cast<float>(row) * 20.0f,
                          20.0f, 20.0f};
        for (const UiCall& c : calls)
        {
            if (c.kind == UiCall::Kind::Image && zq::test::sameRect(c.rect, rect))
            {
                return c.colour;
            }
        }
        ADD_FAILURE() << "no cell at " << column << ", " << row;
        return 0;
    }

    static bool hasText(const std::vector<UiCall>& calls, const std::string& text)
    {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const UiCall& c) { return c.kind == UiCall::Kind::Text && c.text == text; });
    }

    /// The colour of the equipment background with the given icon picture.
    std::uint32_t slotColour(const std::vector<UiCall>& calls, int icon)
    {
        const std::vector<UiCall> found = imagesOf(calls, window.textures[static_cast<std::size_t>(icon)]);
        EXPECT_EQ(found.size(), 1u) << "icon " << icon;
        return found.empty() ? 0 : found.front().colour;
    }
};

TEST_F(InventoryDrawingTest, theHelmlessClassHasNoHelmSlot)
{
    const Vec2 overHelm{kX0 + 80.0f, 50.0f};
    std::vector<UiCall> calls = draw(overHelm);
    EXPECT_EQ(imagesOf(calls, window.textures[4]).size(), 1u);
    EXPECT_EQ(window.equipmentSlotAt(overHelm), 2);
    const UiCall helm = imagesOf(calls, window.textures[4]).front();
    EXPECT_TRUE(zq::test::sameRect(helm.rect, {kX0 + 75.0f, 46.0f, 40.0f, 40.0f})) << helm.rect;

    window.heroStats.heroClass = 3;
    window.setSlot(2, item(zq::test::kSword)); // the server may still put something there
    calls = draw(overHelm);
    EXPECT_TRUE(imagesOf(calls, window.textures[4]).empty());
    EXPECT_EQ(window.equipmentSlotAt(overHelm), -1);
    EXPECT_FALSE(window.slotAt(overHelm).has_value());
    // The other eleven backgrounds stay.
    int backgrounds = 0;
    for (int icon = 2; icon <= 12; ++icon)
    {
        backgrounds += static_cast<int>(imagesOf(calls, window.textures[static_cast<std::size_t>(icon)]).size());
    }
    EXPECT_EQ(backgrounds, 11);
}

TEST_F(InventoryDrawingTest, aHeldItemTintsTheCellsItWouldCover)
{
    // A 2 x 2 over the bottom right corner covers only cell 63 of the grid: red while nothing takes it.
    window.hold(item(zq::test::kShield), zq::ItemBoxKind::Inventory, 0, audio);
    const zq::Vec2 corner = zq::gridItemCenter({kX0 + 15.0f, 200.0f}, {7, 7}, 2, 2);
    std::vector<UiCall> calls = draw(corner);
    EXPECT_EQ(cellColour(calls, 7, 7), kRefused);
    for (const auto& [column, row] : {std::pair{6, 7}, {7, 6}, {6, 6}, {0, 0}})
    {
        EXPECT_EQ(cellColour(calls, column, row), kWhite) << column << ", " << row;
    }

    // A stack of the same kind lying there takes it.
    window.setSlot(bag(7, 7), item(zq::test::kShield));
    calls = draw(corner);
    EXPECT_EQ(cellColour(calls, 7, 7), kRefused);
    window.stackRules = {{zq::test::kShield, -1, 1}};
    calls = draw(corner);
    EXPECT_EQ(cellColour(calls, 7, 7), kHover);

    // A jewel over an occupied cell: green.
    window.hand.reset();
    window.setSlot(bag(0, 0), item(zq::test::kSword));
    window.hold(item(zq::test::kJewel), zq::ItemBoxKind::Inventory, bag(4, 4), audio);
    calls = draw(zq::gridItemCenter({kX0 + 15.0f, 200.0f}, {0, 1}, 1, 1));
    EXPECT_EQ(cellColour(calls, 0, 1), kJewelOk);
    EXPECT_EQ(cellColour(calls, 0, 0), kOccupied);
    // Over free cells it may be placed; left of the bag nothing is tinted for it.
    calls = draw(zq::gridItemCenter({kX0 + 15.0f, 200.0f}, {3, 3}, 1, 1));
    EXPECT_EQ(cellColour(calls, 3, 3), kHover);
    calls = draw({kX0 + 5.0f, 300.0f});
    EXPECT_EQ(cellColour(calls, 0, 5), kWhite);

    // The hand empty: the hovered item's cells light up.
    window.hand.reset();
    calls = draw({kX0 + 20.0f, 245.0f});
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ(cellColour(calls, 0, row), kHover) << row;
    }
}

TEST_F(InventoryDrawingTest, wornEquipmentShowsItsWear)
{
    // The kit sword lasts 20.
    struct Case
    {
        int durability;
        std::uint32_t colour;
    };
    const Case cases[] = {{11, kOccupied}, {10, 0xff00b3cc}, {7, 0xff00b3cc}, {6, 0xff0080cc},
                          {5, 0xff0080cc}, {4, 0xff4d4dcc},  {0, 0xff0000ff}};
    const Vec2 overRightHand{kX0 + 20.0f, 100.0f};
    for (const Case& c : cases)
    {
        window.setSlot(0, item(zq::test::kSword, 0, c.durability));
        EXPECT_EQ(slotColour(draw({0.0f, 0.0f}), 7), c.colour) << c.durability;
    }
    // Even under the mouse the wear wins; a sound item under the mouse is lit.
    EXPECT_EQ(slotColour(draw(overRightHand), 7), 0xff0000ff);
    window.setSlot(0, item(zq::test::kSword, 0, 20));
    EXPECT_EQ(slotColour(draw(overRightHand), 7), kHover);

    // Arrows, bolts, pets and wings never show wear.
    for (const int type : {zq::test::kArrows, 143, 416, zq::test::kWings, 418, 419})
    {
        window.setSlot(1, item(type, 0, 0));
        EXPECT_EQ(slotColour(draw({0.0f, 0.0f}), 8), kOccupied) << type;
    }
    EXPECT_EQ(slotColour(draw({0.0f, 0.0f}), 2), kWhite); // the empty pet slot
}

TEST_F(InventoryDrawingTest, aHeldItemTintsTheEquipmentSlotItWouldGoTo)
{
    window.hold(item(zq::test::kApple), zq::ItemBoxKind::Inventory, bag(0, 0), audio);
    EXPECT_EQ(slotColour(draw({kX0 + 20.0f, 100.0f}), 7), kRefused); // a potion is not worn
}

TEST_F(InventoryDrawingTest, buttonsAndHintsAreHiddenWhileTrading)
{
    window.heroStats.level = 60;
    const Vec2 overClose{kX0 + 30.0f, 400.0f};
    const Vec2 overRepair{kX0 + 65.0f, 400.0f};
    std::vector<UiCall> calls = draw(overClose);
    ASSERT_EQ(imagesOf(calls, window.textures[16]).size(), 1u);
    EXPECT_TRUE(zq::test::sameRect(imagesOf(calls, window.textures[16]).front().rect, {kX0 + 25, 395, 24, 24}));
    EXPECT_EQ(imagesOf(calls, window.textures[17]).size(), 1u);
    EXPECT_TRUE(hasText(calls, "T225"));
    EXPECT_TRUE(hasText(draw(overRepair), "T233"));
    window.repairMode = true;
    calls = draw(overRepair);
    EXPECT_EQ(imagesOf(calls, window.textures[19]).size(), 1u);
    EXPECT_TRUE(imagesOf(calls, window.textures[17]).empty());

    window.trading = true;
    for (const Vec2 mouse : {overClose, overRepair})
    {
        calls = draw(mouse);
        EXPECT_TRUE(imagesOf(calls, window.textures[16]).empty());
        EXPECT_TRUE(imagesOf(calls, window.textures[17]).empty());
        EXPECT_TRUE(imagesOf(calls, window.textures[19]).empty());
        EXPECT_FALSE(hasText(calls, "T225"));
        EXPECT_FALSE(hasText(calls, "T233"));
    }

    window.isOpen = false;
    EXPECT_TRUE(draw(overClose).empty());
}

TEST_F(InventoryDrawingTest, moneyAndTitle)
{
    window.money = 1234567;
    const std::vector<UiCall> calls = draw({0.0f, 0.0f});
    const auto text = std::find_if(calls.begin(), calls.end(), [](const UiCall& c) { return c.text == "1,234,567"; });
    ASSERT_NE(text, calls.end());
    EXPECT_EQ(text->colour, 0xff0096ffu); // orange from a million
    EXPECT_EQ(text->face, UiCall::Face::Bold);
    EXPECT_FLOAT_EQ(text->rect.x, kX0 + 60.0f);
    EXPECT_FLOAT_EQ(text->rect.y, 370.0f);
    EXPECT_TRUE(hasText(calls, "T223"));
    EXPECT_TRUE(hasText(calls, "T224"));
}

TEST_F(InventoryDrawingTest, stackCountsAreWrittenWithTheDigitStrip)
{
    window.setSlot(bag(2, 1), item(zq::test::kApple, 0, 12));
    window.setSlot(bag(3, 1), item(zq::test::kApple, 0, 1));  // a single one has no count
    window.setSlot(bag(4, 1), item(zq::test::kSword, 0, 12)); // not a stack
    const std::vector<UiCall> digits = imagesOf(draw({0.0f, 0.0f}), window.textures[18]);
    ASSERT_EQ(digits.size(), 2u);
    const float x = kX0 + 15.0f + 40.0f + 13.0f - 9.0f;
    EXPECT_TRUE(zq::test::sameRect(digits[0].rect, {x, 220.0f, 9.0f, 10.0f})) << digits[0].rect;
    EXPECT_TRUE(zq::test::sameRect(digits[1].rect, {x + 6.3f, 220.0f, 9.0f, 10.0f})) << digits[1].rect;
    EXPECT_TRUE(zq::test::sameRect(digits[0].source, {16.0f, 0.0f, 16.0f, 16.0f})) << digits[0].source;
    EXPECT_TRUE(zq::test::sameRect(digits[1].source, {32.0f, 0.0f, 16.0f, 16.0f})) << digits[1].source;
    EXPECT_EQ(digits[0].colour, 0xffb2e6ffu);
    EXPECT_EQ(digits[0].blend, 1);
}

// The tooltip names the price the shop pays only while the shop is open, and not for what the hero wears: the shop
// takes nothing off him.
TEST_F(InventoryDrawingTest, theSalePriceShowsOnlyOverTheBagWhileTheShopIsOpen)
{
    tables.text(63, "Sells for %s");
    window.setSlot(0, item(zq::test::kSword));
    window.setSlot(bag(0, 0), item(zq::test::kSword));
    const Vec2 overWorn{kX0 + 20.0f, 100.0f};
    const Vec2 overBag{kX0 + 20.0f, 210.0f};
    const auto priced = [](const std::vector<UiCall>& calls)
    {
        return std::any_of(calls.begin(), calls.end(),
                           [](const UiCall& c)
                           { return c.kind == UiCall::Kind::Text && c.text.starts_with("Sells for "); });
    };
    struct Case
    {
        int otherWindow;
        Vec2 mouse;
        bool price;
    };
    const Case cases[] = {
        {1, overBag, true},  {1, overWorn, false}, {0, overBag, false},
        {2, overBag, false}, {3, overBag, false},  {4, overBag, false},
    };
    for (const Case& c : cases)
    {
        window.otherWindow = c.otherWindow;
        const std::vector<UiCall> calls = draw(c.mouse);
        EXPECT_TRUE(hasText(calls, "Kris")) << c.otherWindow << " at y " << c.mouse.y;
        EXPECT_EQ(priced(calls), c.price) << c.otherWindow << " at y " << c.mouse.y;
    }
}

class TooltipBoxTest : public zq::test::UiTest
{
protected:
    /// The backdrop of the box drawn.
    UiRect backdrop() const
    {
        for (const UiCall& c : canvas.calls)
        {
            if (c.kind == UiCall::Kind::FillRect && c.colour == 0xcc000000)
            {
                return c.rect;
            }
        }
        ADD_FAILURE() << "no backdrop";
        return {};
    }
};

TEST_F(TooltipBoxTest, theBoxStaysOnTheScreen)
{
    const std::vector<zq::TooltipLine> lines{{"Kris", 3, true, false, false, false},
                                             {"\n", 0, false, true, false, false},
                                             {"Damage 1~4", 0, false, false, false, false}};
    const float width = std::max(canvas.boldTextWidth("Kris"), canvas.textWidth("Damage 1~4")) + 4.0f;
    const float height = 2.5f * 8.125f * 1.1f;

    // Room above: the box ends above the anchor by its rows.
    zq::drawTooltipBox(canvas, lines, 3, 300.0f, 100.0f);
    EXPECT_TRUE(zq::test::sameRect(
        backdrop(), {std::floor(300.0f - width / 2.0f), 100.0f - std::floor(2.5f * 8.125f), width, height}))
        << backdrop();

    // No room above: below the item, by its height in cells.
    canvas.calls.clear();
    zq::drawTooltipBox(canvas, lines, 3, 300.0f, 10.0f);
    EXPECT_FLOAT_EQ(backdrop().y, 70.0f);

    // At the right edge: pulled left to end one unit before 640; at the left edge: from 0.
    canvas.calls.clear();
    zq::drawTooltipBox(canvas, lines, 1, 635.0f, 100.0f);
    EXPECT_FLOAT_EQ(backdrop().x, std::floor(640.0f - width - 1.0f));
    canvas.calls.clear();
    zq::drawTooltipBox(canvas, lines, 1, 2.0f, 100.0f);
    EXPECT_FLOAT_EQ(backdrop().x, 0.0f);

    // The name in its colour and face, the spacer never drawn.
    std::vector<UiCall> texts;
    std::copy_if(canvas.calls.begin(), canvas.calls.end(), std::back_inserter(texts),
                 [](const UiCall& c) { return c.kind == UiCall::Kind::Text; });
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].colour, 0xff19ccffu);
    EXPECT_EQ(texts[0].face, UiCall::Face::Bold);
    EXPECT_FLOAT_EQ(texts[1].rect.y - texts[0].rect.y, 8.9375f + 4.46875f);
}

// A box that starts exactly at the top or ends exactly at the right edge stays where it is; one unit further and it
// moves. A whole spacer lifts the box by a whole line (drawn, it is still half a line).
TEST_F(TooltipBoxTest, theEdgesOfTheScreenAndTheWholeSpacer)
{
    constexpr float kLine = 8.125f;
    // An empty line measures 0: the box is 4 wide, so that where it ends is a whole unit.
    const std::vector<zq::TooltipLine> narrow{{"", 0, false, false, false, false}};
    struct Case
    {
        float anchorX;
        float anchorY;
        UiRect box;
    };
    const Case cases[] = {
        {300.0f, 8.0f, {298.0f, 0.0f, 4.0f, kLine * 1.1f}},    // at the top
        {300.0f, 7.0f, {298.0f, 27.0f, 4.0f, kLine * 1.1f}},   // above it: below the item of one cell
        {638.0f, 100.0f, {636.0f, 92.0f, 4.0f, kLine * 1.1f}}, // ends at 640
        {639.0f, 100.0f, {635.0f, 92.0f, 4.0f, kLine * 1.1f}}, // would end past it: pulled to end one unit before
    };
    for (const Case& c : cases)
    {
        canvas.calls.clear();
        zq::drawTooltipBox(canvas, narrow, 1, c.anchorX, c.anchorY);
        EXPECT_TRUE(zq::test::sameRect(backdrop(), c.box)) << c.anchorX << ", " << c.anchorY << ": " << backdrop();
    }

    // Three rows lift it: a line, the whole spacer and a line; its height counts the spacer as half a line.
    const std::vector<zq::TooltipLine> spaced{
        {"", 0, false, false, false, false}, {"\n", 0, false, true, false, true}, {"", 0, false, false, false, false}};
    canvas.calls.clear();
    zq::drawTooltipBox(canvas, spaced, 1, 300.0f, 24.0f);
    EXPECT_TRUE(zq::test::sameRect(backdrop(), {298.0f, 0.0f, 4.0f, 2.5f * kLine * 1.1f})) << backdrop();
    canvas.calls.clear();
    zq::drawTooltipBox(canvas, spaced, 1, 300.0f, 23.0f);
    EXPECT_FLOAT_EQ(backdrop().y, 43.0f);
}

TEST_F(TooltipBoxTest, hiddenLinesEndTheBoxButStillLiftIt)
{
    const std::vector<zq::TooltipLine> lines{{"Kris", 0, false, false, false, false},
                                             {"Bar", 5, false, false, false, false},
                                             {"Later", 0, false, false, true, false}};
    zq::drawTooltipBox(canvas, lines, 1, 300.0f, 200.0f);
    EXPECT_FLOAT_EQ(backdrop().y, 200.0f - std::floor(3.0f * 8.125f));
    EXPECT_FLOAT_EQ(backdrop().height, 2.0f * 8.125f * 1.1f);
    EXPECT_EQ(std::count_if(canvas.calls.begin(), canvas.calls.end(),
                            [](const UiCall& c) { return c.kind == UiCall::Kind::Text; }),
              2);
    EXPECT_EQ(
        std::count_if(canvas.calls.begin(), canvas.calls.end(), [](const UiCall& c) { return c.colour == 0xff0000a0; }),
        1);

    canvas.calls.clear();
    zq::drawTooltipBox(canvas, {}, 1, 300.0f, 200.0f);
    const std::vector<zq::TooltipLine> hiddenFirst{{"Kris", 0, false, false, true, false}};
    zq::drawTooltipBox(canvas, hiddenFirst, 1, 300.0f, 200.0f);
    EXPECT_TRUE(canvas.calls.empty());
}

} // namespace
