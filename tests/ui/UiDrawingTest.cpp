// The mouse rule and the drawing helpers, checked on the canvas's call record.
#include "ui/UiDrawing.hpp"

#include "core/FrameInfo.hpp"
#include "graphics/Texture.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "ui/UiMouse.hpp"
#include "ui/WindowFrame.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using zq::UiCall;
using zq::UiRect;
using zq::test::sameRect;

// Calls the drawing helpers with small flat textures and compares the rectangles, sources, colours
// and blends left in the canvas's call record; the mouse hit tests and the empty share are checked
// directly on their results. Source rectangles are in nominal pixels, while the image helper takes
// fractions of a size padded to a power of two, and several expected values come from that
// conversion. Loops clear the record before each case, since the checks index into it. Text widths
// come from the canvas at run time, so expectations hold for whatever font is loaded.
class UiDrawingTest : public zq::test::UiTest
{
};

// inside floors the position and counts both edges; within takes it as it is and leaves out the right and
// bottom edges; withinFloored floors it and leaves them out.
TEST(UiMouseTest, insideCountsBothEdgesWithinOnlyTheLeftAndTop)
{
    struct Case
    {
        float x, y;
        bool inside;
        bool within;
    };
    const Case cases[] = {
        {100.7f, 50.2f, true, false},                                // floors to the right edge (100, 50)
        {60.0f, 40.0f, true, true},                                  // the top-left corner
        {59.9f, 45.0f, false, false},                                // floors to 59, left of the box
        {101.0f, 45.0f, false, false}, {80.0f, 50.99f, true, false}, // floors to the bottom edge
        {80.0f, 51.0f, false, false},  {99.9f, 49.9f, true, true},   // just short of the far corner
        {100.0f, 45.0f, true, false},                                // on the right edge
    };
    for (const Case& c : cases)
    {
        zq::UiMouse mouse;
        mouse.x = c.x;
        mouse.y = c.y;
        EXPECT_EQ(mouse.inside(60, 40, 40, 10), c.inside) << c.x << ", " << c.y;
        EXPECT_EQ(mouse.within(60, 40, 40, 10), c.within) << c.x << ", " << c.y;
        // The floored variant shares the expected value of within because this box has
        // whole-number edges: flooring a position cannot carry it across one. The two differ only
        // at fractional edges, as checked after the loop.
        EXPECT_EQ(mouse.withinFloored(60, 40, 40, 10), c.within) << c.x << ", " << c.y;
    }
    zq::UiMouse mouse; // just past a fractional left edge, but not once floored
    // The position 60.7 lies right of the edge at 60.5, but floored to 60 it falls left of it.
    mouse.x = 60.7f;
    mouse.y = 45.0f;
    EXPECT_TRUE(mouse.within(60.5f, 40, 40, 10));
    EXPECT_FALSE(mouse.withinFloored(60.5f, 40, 40, 10));
}

TEST(UiMouseTest, builtFromTheFrameInInterfaceUnits)
{
    zq::FrameInfo frame;
    frame.mouseX = 640.0f;
    frame.mouseY = 300.0f;
    frame.leftHeld = 1;
    frame.leftPressed = 1;
    // The last two arguments are window pixels per interface unit across and down, and the
    // position is divided by them: 640 / 2 = 320 and 300 / 1.5 = 200.
    const zq::UiMouse mouse = zq::UiMouse::fromFrame(frame, 2.0f, 1.5f);
    EXPECT_FLOAT_EQ(mouse.x, 320.0f);
    EXPECT_FLOAT_EQ(mouse.y, 200.0f);
    EXPECT_TRUE(mouse.held);
    EXPECT_TRUE(mouse.clicked);
    EXPECT_FALSE(mouse.doubleClicked);
}

TEST_F(UiDrawingTest, drawImageHandsTheCanvasFractionsOfThePaddedSize)
{
    const zq::Texture* back = textures.addFlat("Interface/Back.jpg", 190, 256, 1, 0xff204060);
    const zq::Texture* scaled = textures.addFlat("Interface/Scaled.jpg", 380, 100, 2, 0xff204060);
    // Sizes round up to the next power of two. A size of 0 gives 1, so the result can be
    // multiplied or divided by without a special case.
    EXPECT_EQ(zq::paddedSize(190), 256);
    EXPECT_EQ(zq::paddedSize(1), 1);
    EXPECT_EQ(zq::paddedSize(0), 1);

    // The width fraction 0.7421875 is 190 / 256, the picture's share of its padded width, so the
    // source comes out as exactly 190 columns.
    zq::drawImage(canvas, back, 10, 20, 190, 256, 0, 0, 0.7421875f, 1, 0xffffffff, 0);
    // Nominal 190x50 pads to 256x64: the fractions address the same nominal pixels.
    zq::drawImage(canvas, scaled, 0, 0, 95, 25, 0.5f, 0.25f, 0.25f, 0.5f, 0xff00ff00, 2);
    zq::drawImage(canvas, back, 0, 0, 50, 50, 0, 0, 0, 1, 0xffffffff, 1);

    const auto images = callsOf(UiCall::Kind::Image);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_TRUE(sameRect(images[0].source, {0, 0, 190, 256})) << images[0].source;
    EXPECT_TRUE(sameRect(images[0].rect, {10, 20, 190, 256}));
    EXPECT_EQ(images[0].texture, back);
    EXPECT_EQ(images[0].blend, 0);
    // The fractions apply to 256x64: 0.5 and 0.25 give the corner (128, 16), and 0.25 and 0.5 give
    // the size 64x32. Using the real 380x100 pixels, or the nominal size without padding, would
    // address another part.
    EXPECT_TRUE(sameRect(images[1].source, {128, 16, 64, 32})) << images[1].source;
    EXPECT_EQ(images[1].colour, 0xff00ff00u);
    EXPECT_EQ(images[1].blend, 2);
    // A zero width is passed on as it is. To the canvas an empty source means the whole texture,
    // not nothing, so a caller that wants no picture must not make the call.
    EXPECT_EQ(images[2].source.width, 0.0f);
    // The canvas then draws the whole texture: the quad's texture coordinates run from 0 to 1.
    const auto& vertices = canvas.batch.vertices();
    // Three images of four vertices each. Vertices 8 to 11 belong to the third one, with 8 and 10
    // at opposite corners.
    ASSERT_EQ(vertices.size(), 12u);
    EXPECT_FLOAT_EQ(vertices[8].u, 0.0f);
    EXPECT_FLOAT_EQ(vertices[10].u, 1.0f);
    EXPECT_FLOAT_EQ(vertices[10].v, 1.0f);
    // The first image shows all of its 190 columns and nothing beyond them.
    EXPECT_FLOAT_EQ(vertices[2].u, 1.0f);
}

TEST_F(UiDrawingTest, closeButtonAndWindowFrameUseTheirPartsOfThePaddedPictures)
{
    textures.addFlat("Interface/Item_Back01.jpg", 190, 256, 1, 0xff101010);
    textures.addFlat("Interface/Item_Back02.jpg", 190, 177, 1, 0xff202020);
    textures.addFlat("Interface/Trading_line.jpg", 190, 10, 1, 0xff303030);
    const zq::Texture* exit = textures.addFlat("Interface/exit_01.jpg", 24, 24, 1, 0xff0000ff);
    // The pictures are registered before the frame is built, because the frame already holds its
    // texture pointers once constructed.
    const zq::WindowFrame frame(textures);
    EXPECT_EQ(frame.close, exit);

    frame.draw(canvas, 450, 0, false);
    frame.draw(canvas, 260, 0, true);
    zq::drawCloseButton(canvas, frame.close, 600, 5, 0xffffffff);

    const auto images = callsOf(UiCall::Kind::Image);
    // The first draw gives two images, the second gives three because its last argument adds the
    // dividing line, and the close button is the sixth. Index 4 is therefore the line.
    ASSERT_EQ(images.size(), 6u);
    EXPECT_TRUE(sameRect(images[0].rect, {450, 0, 190, 256}));
    EXPECT_TRUE(sameRect(images[0].source, {0, 0, 190, 256}));
    EXPECT_TRUE(sameRect(images[1].rect, {450, 256, 190, 177}));
    // The lower part is 177 rows high but pads to 256, so its source must stop at 177 to leave out
    // the padding. The same holds for the line, 10 rows padded to 16, and for the button, 24
    // padded to 32.
    EXPECT_TRUE(sameRect(images[1].source, {0, 0, 190, 177})) << images[1].source;
    EXPECT_EQ(images[1].texture, frame.lower);
    EXPECT_TRUE(sameRect(images[4].rect, {260, 225, 190, 10}));
    EXPECT_TRUE(sameRect(images[4].source, {0, 0, 190, 10})) << images[4].source;
    EXPECT_EQ(images[4].blend, 1);
    EXPECT_TRUE(sameRect(images[5].rect, {600, 5, 24, 24}));
    EXPECT_TRUE(sameRect(images[5].source, {0, 0, 24, 24}));
    EXPECT_EQ(images[5].blend, 1);
}

TEST_F(UiDrawingTest, digitsAreCentredByTheCellWidthAndAdvanceBySevenTenths)
{
    const zq::Texture* strip = textures.addFlat("Interface/Digits.jpg", 160, 32, 1, 0xffffffff);
    zq::drawDigits(canvas, strip, 100, 50, -45, 10, 12, 0xff00ffff);
    zq::drawDigits(canvas, strip, 300, 50, 7, 10, 12, 0xff00ffff);

    const auto images = callsOf(UiCall::Kind::Image);
    // Two images come from -45 and one from 7, since the minus sign takes up room without being
    // drawn.
    ASSERT_EQ(images.size(), 3u);
    // "-45": starts at 85; the '-' takes 7 units without drawing; 4 at 92, 5 at 99.
    EXPECT_TRUE(sameRect(images[0].rect, {92, 50, 10, 12})) << images[0].rect;
    // Each digit is a cell 10 wide in the strip, so its left edge is the digit times 10: 40 for
    // the 4 and 50 for the 5. Only the upper 16 of the strip's 32 rows are used.
    EXPECT_TRUE(sameRect(images[0].source, {40, 0, 10, 16})) << images[0].source;
    EXPECT_TRUE(sameRect(images[1].rect, {99, 50, 10, 12})) << images[1].rect;
    EXPECT_TRUE(sameRect(images[1].source, {50, 0, 10, 16}));
    EXPECT_EQ(images[1].blend, 1);
    EXPECT_EQ(images[1].colour, 0xff00ffffu);
    // One digit is centred by half its cell, 300 - 10 / 2 = 295. The narrower advance of 7 plays
    // no part in the centring.
    EXPECT_TRUE(sameRect(images[2].rect, {295, 50, 10, 12})) << images[2].rect;
}

TEST_F(UiDrawingTest, orbFillDrawsTheLowerRowsOfThePicture)
{
    const zq::Texture* orb = textures.addFlat("Interface/Orb.jpg", 53, 48, 1, 0xff0000ff);
    struct Case
    {
        int value, max;
        bool drawn;
        UiRect rect, source;
    };
    // The fill is anchored at its bottom, y = 480, and grows upwards. For 25 of 100, a quarter of
    // 48 rows is 12, so it starts at 480 - 12 = 468 and reads the picture from row 48 - 12 = 36.
    // Values above the maximum are held at a full orb, and a maximum of 0 draws nothing, which
    // also avoids dividing by it.
    const Case cases[] = {
        {10, 0, false, {}, {}},
        {0, 100, false, {}, {}},
        {100, 100, true, {20, 432, 53, 48}, {0, 0, 53, 48}},
        {250, 100, true, {20, 432, 53, 48}, {0, 0, 53, 48}},
        {25, 100, true, {20, 468, 53, 12}, {0, 36, 53, 12}},
        {1, 2, true, {20, 456, 53, 24}, {0, 24, 53, 24}},
    };
    for (const Case& c : cases)
    {
        canvas.calls.clear();
        zq::drawOrbFill(canvas, orb, 20, c.value, c.max);
        const auto images = callsOf(UiCall::Kind::Image);
        ASSERT_EQ(images.size(), c.drawn ? 1u : 0u) << c.value << "/" << c.max;
        if (c.drawn)
        {
            EXPECT_TRUE(sameRect(images[0].rect, c.rect)) << c.value << "/" << c.max << " " << images[0].rect;
            EXPECT_TRUE(sameRect(images[0].source, c.source)) << c.value << "/" << c.max << " " << images[0].source;
            EXPECT_EQ(images[0].blend, 0);
            EXPECT_EQ(images[0].colour, 0xffffffffu);
        }
    }
}

TEST(EmptyFractionTest, emptyShareOfTheMaximum)
{
    EXPECT_FLOAT_EQ(zq::emptyFraction(0, 0), 1.0f);
    // A maximum of 0 counts as wholly empty whatever the value is, where a plain division would
    // have no answer.
    EXPECT_FLOAT_EQ(zq::emptyFraction(50, 0), 1.0f);
    EXPECT_FLOAT_EQ(zq::emptyFraction(150, 100), 0.0f);
    EXPECT_FLOAT_EQ(zq::emptyFraction(100, 100), 0.0f);
    EXPECT_FLOAT_EQ(zq::emptyFraction(25, 100), 0.75f);
    // The largest 32-bit maximum must be taken as unsigned; read as a signed number it would be
    // -1.
    EXPECT_FLOAT_EQ(zq::emptyFraction(0, 0xFFFFFFFFu), 1.0f);
}

TEST_F(UiDrawingTest, labelsCentreInTheirWidthAndSizeTheirBox)
{
    const float line = canvas.lineHeight();
    ASSERT_GT(line, 0.0f);
    const float width = canvas.textWidth("Label");
    const float boldWidth = canvas.boldTextWidth("Label");
    ASSERT_GT(width, 0.0f);

    struct Case
    {
        float width;
        int align;
        zq::TextStyle style;
        // A box width of -1 marks a case where no box may be drawn at all.
        float textX, boxWidth;
        UiCall::Face face;
    };
    // A width of 0 means the box takes the measured text width, and centring then leaves the text
    // at x = 30. In the last case the background has zero alpha, so no box appears, and centring
    // must use the bold width because that is the face drawn.
    const Case cases[] = {
        {0, 1, {0xffffffff, 0xff000080, false}, 30, width, UiCall::Face::Text},
        {100, 1, {0xffffffff, 0xff000080, false}, 30 + std::floor((100 - width) / 2), 100, UiCall::Face::Text},
        {100, 0, {0xffffffff, 0xff000080, false}, 30, 100, UiCall::Face::Text},
        {100, 1, {0xff00ff00, 0x00ffffff, true}, 30 + std::floor((100 - boldWidth) / 2), -1, UiCall::Face::Bold},
    };
    for (const Case& c : cases)
    {
        canvas.calls.clear();
        zq::drawLabel(canvas, 30, 40, "Label", c.width, c.align, c.style);
        const auto fills = callsOf(UiCall::Kind::FillRect);
        const auto texts = callsOf(UiCall::Kind::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_FLOAT_EQ(texts[0].rect.x, c.textX) << c.width << " " << c.align;
        EXPECT_EQ(texts[0].face, c.face);
        EXPECT_EQ(texts[0].colour, c.style.color);
        // The text carries no background of its own: the box is a separate fill, which is how it
        // can be wider than the text.
        EXPECT_EQ(texts[0].background, 0u);
        if (c.boxWidth < 0)
        {
            EXPECT_TRUE(fills.empty());
        }
        else
        {
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_TRUE(sameRect(fills[0].rect, {30, 40, c.boxWidth, line})) << fills[0].rect;
            EXPECT_EQ(fills[0].colour, c.style.background);
        }
    }
    EXPECT_FLOAT_EQ(zq::centredTextTop(canvas, 100), 100 - std::floor(line / 2));
}

TEST_F(UiDrawingTest, titlesAndCentredLabelsUseTheBoldFace)
{
    zq::drawWindowTitle(canvas, 450, 0, "Inventory");
    const float bold = canvas.boldTextWidth("Inventory");
    ASSERT_EQ(canvas.calls.size(), 2u);
    EXPECT_EQ(canvas.calls[0].kind, UiCall::Kind::FillRect);
    // The title strip sits 35 to the right of the window's left edge and 12 below its top, 120
    // wide. It must be recorded before the text, as the later call is drawn over it.
    EXPECT_TRUE(sameRect(canvas.calls[0].rect, {485, 12, 120, canvas.lineHeight()}));
    EXPECT_EQ(canvas.calls[0].colour, 0xff141414u);
    EXPECT_EQ(canvas.calls[1].face, UiCall::Face::Bold);
    EXPECT_FLOAT_EQ(canvas.calls[1].rect.x, 485 + std::floor((120 - bold) / 2));
    EXPECT_FLOAT_EQ(canvas.calls[1].rect.y, 12);
    EXPECT_EQ(canvas.calls[1].colour, 0xffdcdcdcu);
}

TEST_F(UiDrawingTest, boxedTextFramesItsBackdrop)
{
    // Both functions have the same signature and must give the same picture, so one set of
    // expectations serves for both.
    for (const auto draw : {&zq::drawBoxedText, &zq::drawHoverText})
    {
        canvas.calls.clear();
        draw(canvas, 100, 200, "Hint");
        const float w = canvas.textWidth("Hint");
        const float h = canvas.lineHeight();
        const auto fills = callsOf(UiCall::Kind::FillRect);
        ASSERT_EQ(fills.size(), 5u);
        // The backdrop reaches one unit past the text on the right and left, and the one-unit
        // border lies outside it. For a text 20 wide the bars start at 98 and 121, and the
        // backdrop fills the 22 units between, from 99 to 121, so the translucent fill never
        // overlaps the side bars.
        const UiRect expected[] = {
            {98, 197, w + 4, 1},     {98, 197, 1, h + 4},     {101 + w, 197, 1, h + 4},
            {98, 200 + h, w + 4, 1}, {99, 198, w + 2, h + 2},
        };
        for (std::size_t i = 0; i < 5; ++i)
        {
            EXPECT_TRUE(sameRect(fills[i].rect, expected[i])) << i << " " << fills[i].rect;
            EXPECT_EQ(fills[i].colour, i < 4 ? 0xff000000u : 0xcc000000u) << i;
        }
        // The text has to be the last call, or the backdrop would dim it.
        ASSERT_EQ(canvas.calls.back().kind, UiCall::Kind::Text);
        EXPECT_FLOAT_EQ(canvas.calls.back().rect.x, 100);
        EXPECT_FLOAT_EQ(canvas.calls.back().rect.y, 200);
        EXPECT_EQ(canvas.calls.back().colour, 0xffffffffu);
    }
}

} // namespace
