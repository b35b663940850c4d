// The interface canvas on the recording backend: scaling, face sizes and choice, clipping, images, and fonts
// that cannot be built.
#include "graphics/UiCanvas.hpp"

#include "graphics/FontFiles.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/Texture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{

// Drives a UiCanvas on the recording backend and checks what it queued in its own batch: vertices,
// quad count and runs. Callers give positions on a 640x480 virtual screen, while the batch holds
// window pixels. In each test beginFrame comes first, because it sets the scales from the window
// size, builds the wanted faces and empties the batch; drawing and checking follow. Changing a
// font drops faces, so another beginFrame is needed before they can be used again.
struct Box
{
    float left, top, right, bottom;
};

// A quad is four consecutive vertices, and corners 0 and 2 are opposite, so quad 1 is read from
// vertices 4 and 6. This describes only upright rectangles, and the quad must exist, which is why
// callers assert the quad count first.
Box boxOf(const zq::UiCanvas& canvas, std::size_t quad)
{
    const auto& v = canvas.batch.vertices();
    return {v[quad * 4].x, v[quad * 4].y, v[quad * 4 + 2].x, v[quad * 4 + 2].y};
}

class UiCanvasTest : public ::testing::Test
{
protected:
    // The lookup runs once for the suite and the tests share its bytes. The assertion has to
    // precede the dereference, since the lookup may come back empty.
    static void SetUpTestSuite()
    {
        const std::optional<zq::FontBytes> found = zq::findFontFile("DejaVu Sans");
        ASSERT_TRUE(found.has_value());
        dejaVu = *found;
    }

    static inline zq::FontBytes dejaVu;
    // Canvases and textures are locals of the test bodies, so they are destroyed before this
    // fixture member and never outlive the graphics context.
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
};

TEST_F(UiCanvasTest, scaleAndFaceSizesFollowTheWindow)
{
    struct Case
    {
        int width, height;
        float scaleX, scaleY, text, large;
    };
    // Scales are the window size over 640x480: 1280 / 640 = 2 and 720 / 480 = 1.5. Text does not
    // simply follow scaleY, as 12 * 2.25 / 1.5 would be 18 and 17 is expected; the large face is
    // twice the text size in each row. An empty window counts as one pixel each way, which keeps
    // the divisions by the scale finite.
    const Case cases[] = {
        {1280, 720, 2.0f, 1.5f, 12.0f, 24.0f},
        {1920, 1080, 3.0f, 2.25f, 17.0f, 34.0f},
        {640, 480, 1.0f, 1.0f, 12.0f, 24.0f},
        {0, 0, 1.0f / 640.0f, 1.0f / 480.0f, 12.0f, 24.0f},
    };
    zq::UiCanvas canvas(dejaVu, 12.0f);
    for (const Case& c : cases)
    {
        canvas.beginFrame(c.width, c.height);
        EXPECT_FLOAT_EQ(canvas.scaleX, c.scaleX) << c.width;
        EXPECT_FLOAT_EQ(canvas.scaleY, c.scaleY) << c.height;
        ASSERT_NE(canvas.regularFace(), nullptr);
        EXPECT_EQ(canvas.regularFace()->pixelHeight(), c.text) << c.height;
        ASSERT_NE(canvas.largeFace(), nullptr);
        EXPECT_EQ(canvas.largeFace()->pixelHeight(), c.large) << c.height;
        EXPECT_EQ(canvas.boldFace(), nullptr);
        // Faces measure in window pixels and the canvas answers in virtual units, so heights are
        // divided by scaleY and widths by scaleX.
        EXPECT_FLOAT_EQ(canvas.lineHeight(), canvas.regularFace()->lineHeight() / c.scaleY);
        EXPECT_FLOAT_EQ(canvas.textWidth("Hello"), canvas.regularFace()->textWidth("Hello") / c.scaleX);
    }
    EXPECT_EQ(zq::UiCanvas::textSize(1080, 12.0f), 17.0f);
}

TEST_F(UiCanvasTest, facesAreRebuiltOnlyWhenDroppedOrResized)
{
    zq::UiCanvas canvas(dejaVu, 12.0f);
    canvas.beginFrame(1280, 720);
    const zq::Font* regular = canvas.regularFace();
    // Leaves a quad behind, so that the zero count after the next beginFrame proves the batch was
    // emptied.
    canvas.fillRect(0, 0, 10, 10, 0xFFFFFFFFu);
    canvas.beginFrame(1280, 720);
    EXPECT_EQ(canvas.regularFace(), regular);
    EXPECT_EQ(canvas.batch.quadCount(), 0); // the batch starts empty every frame

    // Even the same bytes and size drop both faces at once. They stay null until the next
    // beginFrame, so a face pointer must be fetched again after that.
    canvas.setFont(dejaVu, 12.0f, false, false);
    EXPECT_EQ(canvas.regularFace(), nullptr);
    EXPECT_EQ(canvas.largeFace(), nullptr);
    canvas.beginFrame(1280, 720);
    EXPECT_NE(canvas.regularFace(), nullptr);
    EXPECT_NE(canvas.largeFace(), nullptr);

    canvas.setBrandFont(zq::embeddedFont(0), 1.25f, 1.6f);
    canvas.beginFrame(1280, 720);
    ASSERT_NE(canvas.brandFace(), nullptr);
    // Both factors apply to the 12 pixel text size: 12 * 1.25 = 15, and 12 * 1.6 = 19.2 becomes
    // 19. The brand font thus replaces the usual doubled large size of 24.
    EXPECT_EQ(canvas.brandFace()->pixelHeight(), 15.0f);
    EXPECT_EQ(canvas.largeFace()->pixelHeight(), 19.0f);
}

TEST_F(UiCanvasTest, boldWithoutABoldFaceDrawsTwiceOnePixelApart)
{
    zq::UiCanvas canvas({}, 12.0f);
    // The first flag asks for bold text, and no bold bytes have been given yet, so the canvas has
    // to imitate it.
    canvas.setFont(dejaVu, 12.0f, true, false);
    canvas.beginFrame(1280, 720);
    const zq::Font& face = *canvas.regularFace();
    canvas.drawText(10, 10, "I", 0xFFFFFFFFu);
    ASSERT_EQ(canvas.batch.quadCount(), 2);
    EXPECT_FLOAT_EQ(boxOf(canvas, 1).left - boxOf(canvas, 0).left, 1.0f);
    // The second copy widens the text by one window pixel, added before dividing by scaleX, which
    // is 2 here.
    EXPECT_FLOAT_EQ(canvas.textWidth("I"), (face.textWidth("I") + 1.0f) / 2.0f);
    EXPECT_FLOAT_EQ(canvas.boldTextWidth("I"), (face.textWidth("I") + 1.0f) / 2.0f);
    // Large text comes from the regular bytes here, so it is drawn bold the same way.
    EXPECT_FLOAT_EQ(canvas.largeTextWidth("I"), (canvas.largeFace()->textWidth("I") + 1.0f) / 2.0f);

    canvas.setBoldFont(zq::embeddedFont(2));
    canvas.beginFrame(1280, 720);
    canvas.drawText(10, 10, "I", 0xFFFFFFFFu);
    // With a real bold face the second copy is gone, and so is the extra pixel in the width.
    EXPECT_EQ(canvas.batch.quadCount(), 1);
    EXPECT_FLOAT_EQ(canvas.textWidth("I"), canvas.boldFace()->textWidth("I") / 2.0f);
    EXPECT_EQ(canvas.batch.runs()[0].texture, &canvas.boldFace()->atlas());
}

TEST_F(UiCanvasTest, aBackgroundIsDrawnOnlyWithAlphaAndCoversTheTextBox)
{
    zq::UiCanvas canvas(dejaVu, 12.0f);
    canvas.beginFrame(1280, 720);
    // The top byte of a colour is its alpha. It is zero here, so the two quads are just the two
    // letters.
    canvas.drawText(10.2f, 20.0f, "Hi", 0xFFFFFFFFu, 0x00FF0000u);
    EXPECT_EQ(canvas.batch.quadCount(), 2);
    EXPECT_NE(canvas.batch.runs()[0].texture, nullptr);

    canvas.beginFrame(1280, 720);
    canvas.drawBoldText(10.2f, 20.0f, "Hi", 0xFFFFFFFFu, 0x80000000u);
    ASSERT_EQ(canvas.batch.quadCount(), 5); // the box, then the text twice (no bold face: synthetic bold)
    // The box is queued before the letters, so it is the first run and the text lands on top of
    // it.
    const auto& run = canvas.batch.runs()[0];
    EXPECT_EQ(run.texture, nullptr);
    EXPECT_EQ(run.samplerKind, 1);
    EXPECT_EQ(run.blend, 1);
    const zq::Font& face = *canvas.regularFace();
    const Box box = boxOf(canvas, 0);
    // The corner is snapped to whole pixels: 10.2 * 2 = 20.4 becomes 20, while 20 * 1.5 is exactly
    // 30.
    EXPECT_FLOAT_EQ(box.left, 20.0f);
    EXPECT_FLOAT_EQ(box.top, 30.0f);
    EXPECT_FLOAT_EQ(box.right, 20.0f + face.textWidth("Hi")); // without the synthetic-bold pixel
    EXPECT_FLOAT_EQ(box.bottom, 30.0f + face.lineHeight());
}

TEST_F(UiCanvasTest, rectanglesAreCutToTheVirtualScreenOnlyWithClip)
{
    struct Case
    {
        bool clip;
        float x, y, w, h;
        std::optional<std::array<float, 4>> box;
    };
    // At 640x480 both scales are 1. The first rectangle spans -10..40 by 470..490 and is cut to
    // 0..40 by 470..480. The third starts right of 640, so nothing is queued. In the last, 10.4
    // snaps to 10 and 10.6 to 11, and the size stays 5.
    const Case cases[] = {
        {true, -10, 470, 50, 20, std::array<float, 4>{0, 470, 40, 480}},
        {false, -10, 470, 50, 20, std::array<float, 4>{-10, 470, 40, 490}},
        {true, 650, 10, 20, 20, std::nullopt},
        {true, 10.4f, 10.6f, 5, 5, std::array<float, 4>{10, 11, 15, 16}},
    };
    zq::UiCanvas canvas({}, 12.0f);
    for (const Case& c : cases)
    {
        canvas.beginFrame(640, 480);
        canvas.clip = c.clip;
        canvas.fillRect(c.x, c.y, c.w, c.h, 0xFF0000FFu);
        if (!c.box)
        {
            EXPECT_EQ(canvas.batch.quadCount(), 0) << c.x;
            continue;
        }
        ASSERT_EQ(canvas.batch.quadCount(), 1) << c.x;
        const Box box = boxOf(canvas, 0);
        EXPECT_EQ((std::array<float, 4>{box.left, box.top, box.right, box.bottom}), *c.box) << c.x << " " << c.clip;
    }
}

TEST_F(UiCanvasTest, imagesUseTheirNominalSizeAndClipCutsTheirTextureCoordinates)
{
    zq::Image picture;
    picture.width = 256;
    picture.height = 128;
    picture.pixels.assign(256u * 128u * 4u, 200);
    zq::Texture texture(picture, false, false, "game image");
    // The nominal size is the pixel size divided by this, so 256x128 counts as 128x64.
    texture.scale = 2;
    zq::UiCanvas canvas({}, 12.0f);
    canvas.beginFrame(1280, 960);

    // An empty source stands for the whole picture, and drawImage writes the region it used back
    // into the variable.
    zq::UiRect source;
    canvas.drawImage(&texture, 10, 20, 64, 32, 0xFFFFFFFFu, source, 1);
    EXPECT_EQ(source, (zq::UiRect{0, 0, 128, 64}));
    // A reference to the batch's vertices, so the checks after the next beginFrame read the new
    // quads through it.
    const auto& v = canvas.batch.vertices();
    EXPECT_EQ((std::array<float, 4>{v[0].u, v[0].v, v[2].u, v[2].v}), (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_EQ((std::array<float, 4>{v[0].x, v[0].y, v[2].x, v[2].y}), (std::array<float, 4>{20, 40, 148, 104}));
    EXPECT_EQ(canvas.batch.runs()[0].samplerKind, 2);
    EXPECT_TRUE(canvas.batch.runs()[0].alphaTest);

    // Half off the right edge: only the left half of the source region shows.
    canvas.beginFrame(1280, 960);
    canvas.clip = true;
    zq::UiRect part{32, 0, 64, 64};
    // The image spans 600..680 and the screen ends at 640, so half of it shows. The source spans
    // 32..96 of 128, or u 0.25..0.75, and its visible half ends at 0.5.
    canvas.drawImage(&texture, 600, 0, 80, 40, 0xFFFFFFFFu, part, 2);
    ASSERT_EQ(canvas.batch.quadCount(), 1);
    EXPECT_FLOAT_EQ(v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(v[1].u, 0.5f);
    EXPECT_FLOAT_EQ(v[1].x, 1280.0f);
    EXPECT_FALSE(canvas.batch.runs()[0].alphaTest);

    canvas.beginFrame(1280, 960);
    zq::UiRect outside;
    canvas.drawImage(&texture, 700, 0, 80, 40, 0xFFFFFFFFu, outside, 1);
    // A null texture draws nothing here, unlike in drawQuad, which accepts one.
    canvas.drawImage(nullptr, 0, 0, 80, 40, 0xFFFFFFFFu, outside, 1);
    EXPECT_EQ(canvas.batch.quadCount(), 0);
}

TEST_F(UiCanvasTest, rotatedImagesTurnCounterClockwiseAndSkewedOnesNarrowTheirLeftEdge)
{
    zq::Texture texture = zq::solidTexture(1, 2, 3, 4);
    zq::UiCanvas canvas({}, 12.0f);
    canvas.beginFrame(1280, 960);
    // The position is the centre, not a corner: (100, 100) at scale 2 is (200, 200). The top-left
    // corner at (-40, -20) from it turns to (-20, 40), giving (180, 240).
    canvas.drawRotatedImage(&texture, 100, 100, 40, 20, 90.0f, 0xFFFFFFFFu);
    const auto& v = canvas.batch.vertices();
    // Centre (200, 200), half width 40 and half height 20 in pixels.
    EXPECT_NEAR(v[0].x, 200.0f - 20.0f, 1e-3f);
    EXPECT_NEAR(v[0].y, 200.0f + 40.0f, 1e-3f);
    EXPECT_NEAR(v[2].x, 200.0f + 20.0f, 1e-3f);
    EXPECT_NEAR(v[2].y, 200.0f - 40.0f, 1e-3f);

    // The second quad holds vertices 4 to 7. Its right edge keeps v 0..0.8, while the left edge is
    // moved in by 0.2 at both ends to 0.2..0.6.
    canvas.drawImageSkewed(&texture, 10, 10, 20, 20, zq::UiRect{0.0f, 0.0f, 1.0f, 0.8f}, 0xFFFFFFFFu, 2);
    EXPECT_FLOAT_EQ(v[4].v, 0.2f);
    EXPECT_FLOAT_EQ(v[5].v, 0.0f);
    EXPECT_FLOAT_EQ(v[6].v, 0.8f);
    EXPECT_FLOAT_EQ(v[7].v, 0.6f);
    EXPECT_EQ(canvas.batch.runs()[1].samplerKind, 0);

    const std::array<zq::Vec2, 4> corners{zq::Vec2{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    canvas.drawQuad(nullptr, corners, corners, 0xFFFFFFFFu, 1, true);
    EXPECT_EQ(canvas.batch.runs()[2].samplerKind, 3);
    EXPECT_FALSE(canvas.batch.runs()[2].alphaTest); // no texture, no alpha test
    // Vertex 10 is corner 2 of the third quad, with x 10 * 2 = 20.
    EXPECT_FLOAT_EQ(v[10].x, 20.0f);
}

TEST_F(UiCanvasTest, aFontThatCannotBeBuiltKeepsTextOnScreen)
{
    // Not a font: the default font carried in the program takes its place, at the wanted size.
    zq::UiCanvas broken({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}, 12.0f);
    broken.beginFrame(640, 480);
    ASSERT_NE(broken.regularFace(), nullptr);
    EXPECT_EQ(broken.regularFace()->pixelHeight(), 12.0f);
    broken.drawText(0, 0, "A", 0xFFFFFFFFu);
    EXPECT_EQ(broken.batch.quadCount(), 1);

    // Too large for the biggest atlas from the start: a smaller size of the same font.
    zq::UiCanvas huge(zq::embeddedFont(1), 1000.0f);
    huge.beginFrame(640, 480);
    ASSERT_NE(huge.regularFace(), nullptr);
    // The size that fits depends on the atlas limit, so only a reduction is checked.
    EXPECT_LT(huge.regularFace()->pixelHeight(), 1000.0f);

    // Fits now, too large after the window grows: the face built before stays.
    zq::UiCanvas growing(zq::embeddedFont(1), 150.0f);
    growing.beginFrame(640, 480);
    ASSERT_NE(growing.regularFace(), nullptr);
    // The scales grow from 1 to 12 and 9. Unlike the canvas above, this one already has a working
    // face, so it keeps that size exactly instead of searching for a smaller one.
    growing.beginFrame(7680, 4320);
    ASSERT_NE(growing.regularFace(), nullptr);
    EXPECT_EQ(growing.regularFace()->pixelHeight(), 150.0f);
}

} // namespace
