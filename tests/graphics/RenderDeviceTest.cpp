// The render device and graphics context on the offscreen driver: read-back, capture rules, resize, sync
// interval, latency bound, fatal texts and the error log.
#include "graphics/RenderDevice.hpp"

#include "graphics/GraphicsContext.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Texture.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/graphics/QuadPainter.hpp"
#include "tests/support/LogCapture.hpp"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using zq::Image;
using zq::testing::GlWindow;

// A row takes 64 * 3 = 192 bytes, a multiple of 4; rows that are not have a test of their own
// below.
constexpr int kWidth = 64;
constexpr int kHeight = 32;

// A capture holds three bytes a pixel in rows without padding, the top row first. In a 64 pixel
// wide image, pixel (3, 3) starts at (3 * 64 + 3) * 3 = 585. at() throws when the capture is too
// short.
std::array<std::uint8_t, 3> pixelAt(const Image& image, int x, int y)
{
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 3;
    return {image.pixels.at(at), image.pixels.at(at + 1), image.pixels.at(at + 2)};
}

// One frame cleared to `clear` with an opaque quad over it, drawn with `texture` and `tint`; answers its capture.
std::optional<Image> captureQuad(GlWindow& gl, float x0, float y0, const zq::Texture& texture,
                                 const std::array<float, 4>& tint, const std::array<float, 4>& clear)
{
    const zq::Samplers samplers(8);
    zq::testing::QuadPainter painter;
    // The request has to come before present(), which fulfils it; takeCapture() then hands the
    // image over.
    gl.device->requestCapture();
    gl.context->beginPass(gl.device->swapchain(), clear);
    // The quad reaches from (x0, y0) to the upper right corner of the frame. Opaque blending and a
    // compare of Always let it replace the clear colour whatever the depth buffer holds.
    painter.draw({{x0, y0, 1.0f, 1.0f, 0.5f, &texture, tint, zq::BlendType::Opaque, zq::gpu::CompareFunc::Always}},
                 samplers);
    gl.context->endPass();
    gl.device->present();
    return gl.device->takeCapture();
}

class RenderDeviceTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use the device
    // without checking the window again.
    void SetUp() override
    {
        ASSERT_NE(gl.window, nullptr);
        gl.start();
    }

    /// One frame cleared to rgba, presented.
    void clearedFrame(const std::array<float, 4>& rgba)
    {
        gl.context->beginPass(gl.device->swapchain(), rgba);
        gl.context->endPass();
        gl.device->present();
    }

    // GoogleTest builds a new fixture for each test, so pending captures, sizes and sync intervals
    // do not carry over.
    GlWindow gl{kWidth, kHeight};
};

TEST_F(RenderDeviceTest, clearedFrameIsCapturedInItsColour)
{
    gl.device->requestCapture();
    // The channels are chosen to give whole bytes, 0.4 * 255 = 102 and 0.2 * 255 = 51, so the
    // comparison needs no tolerance.
    clearedFrame({0.4f, 0.2f, 1.0f, 1.0f});
    const std::optional<Image> capture = gl.device->takeCapture();
    ASSERT_TRUE(capture.has_value());
    EXPECT_EQ(capture->width, kWidth);
    EXPECT_EQ(capture->height, kHeight);
    ASSERT_EQ(capture->pixels.size(), static_cast<std::size_t>(kWidth * kHeight * 3));
    for (int y = 0; y < kHeight; y += 7)
    {
        for (int x = 0; x < kWidth; x += 9)
        {
            EXPECT_EQ(pixelAt(*capture, x, y), (std::array<std::uint8_t, 3>{102, 51, 255}));
        }
    }
}

TEST_F(RenderDeviceTest, frameOfTwoColoursIsCapturedTopDownInRgb)
{
    const zq::Texture white = zq::solidTexture(255, 255, 255, 255);
    // Clip space y points up, so a quad from y 0 to 1 covers the upper half, rows 0 to 15. A
    // capture stored bottom-up would swap the two colours by place, and one in BGR order would
    // swap them by channel.
    const std::optional<Image> capture =
        captureQuad(gl, -1.0f, 0.0f, white, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
    ASSERT_TRUE(capture.has_value());
    const std::array<std::uint8_t, 3> red{255, 0, 0};
    const std::array<std::uint8_t, 3> blue{0, 0, 255};
    EXPECT_EQ(pixelAt(*capture, 0, 0), red);
    // This is the last red pixel, (63, 15); blue begins in the next row.
    EXPECT_EQ(pixelAt(*capture, kWidth - 1, kHeight / 2 - 1), red);
    EXPECT_EQ(pixelAt(*capture, 0, kHeight / 2), blue);
    EXPECT_EQ(pixelAt(*capture, kWidth - 1, kHeight - 1), blue);
}

// Rows of an odd number of pixels are not a multiple of 4 bytes, and an odd height leaves a middle row: every
// pixel, of its own colour, has to come back at its place and in its channel order.
TEST(RenderDeviceCaptureTest, captureOfAnOddSizeKeepsEveryPixelInPlace)
{
    constexpr int width = 37;
    constexpr int height = 19;
    GlWindow gl(width, height);
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    // The largest values are 36 * 6 = 216, 18 * 13 = 234 and 36 + 18 = 54, so none overflows a
    // byte. Red alone tells the column and green the row, which makes each colour unique.
    const auto colourOf = [](int x, int y) -> std::array<std::uint8_t, 3> {
        return {static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 13), static_cast<std::uint8_t>(x + y)};
    };
    Image picture{width, height, {}};
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const std::array<std::uint8_t, 3> c = colourOf(x, y);
            // The texture takes four bytes a pixel, while the capture comes back with three.
            picture.pixels.insert(picture.pixels.end(), {c[0], c[1], c[2], 255});
        }
    }
    const zq::Texture texture(picture, false, false, "pattern");
    // The quad fills the frame, so one texel falls on each pixel, and the white tint leaves its
    // colour as it is.
    const std::optional<Image> capture =
        captureQuad(gl, -1.0f, -1.0f, texture, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(capture.has_value());
    ASSERT_EQ(capture->pixels.size(), static_cast<std::size_t>(width * height * 3));
    int wrong = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // The counter rises on each mismatch, but only the first three are printed; a wrong
            // row order could otherwise report hundreds of the 703 pixels.
            if (pixelAt(*capture, x, y) != colourOf(x, y) && ++wrong <= 3)
            {
                ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(RenderDeviceTest, captureRequestsCoalesceAndAnUntakenCaptureIsReplaced)
{
    EXPECT_FALSE(gl.device->takeCapture().has_value());
    // Two requests before one frame yield one capture. Had the second stayed pending, the green
    // frame would have replaced the red one.
    gl.device->requestCapture();
    gl.device->requestCapture();
    clearedFrame({1.0f, 0.0f, 0.0f, 1.0f});
    clearedFrame({0.0f, 1.0f, 0.0f, 1.0f}); // no request: no new capture
    const std::optional<Image> first = gl.device->takeCapture();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(pixelAt(*first, 3, 3), (std::array<std::uint8_t, 3>{255, 0, 0}));
    // Taking a capture removes it, so a second take finds nothing.
    EXPECT_FALSE(gl.device->takeCapture().has_value());

    // Here both frames are captured and the first is not taken; only the later, blue one is kept.
    gl.device->requestCapture();
    clearedFrame({1.0f, 0.0f, 0.0f, 1.0f});
    gl.device->requestCapture();
    clearedFrame({0.0f, 0.0f, 1.0f, 1.0f});
    const std::optional<Image> latest = gl.device->takeCapture();
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(pixelAt(*latest, 3, 3), (std::array<std::uint8_t, 3>{0, 0, 255}));
}

TEST_F(RenderDeviceTest, resizeRefusesAnEmptySizeAndKeepsTheOldOne)
{
    // One zero or negative side is enough for a refusal, and the swapchain keeps both of its old
    // sides.
    EXPECT_FALSE(gl.device->resize(0, 600));
    EXPECT_FALSE(gl.device->resize(800, -1));
    EXPECT_EQ(gl.device->swapchain().width, kWidth);
    EXPECT_EQ(gl.device->swapchain().height, kHeight);
    // Asking for the present size counts as success too.
    EXPECT_TRUE(gl.device->resize(kWidth, kHeight));
    EXPECT_TRUE(gl.device->resize(40, 20));
    EXPECT_EQ(gl.device->swapchain().width, 40);
    EXPECT_EQ(gl.device->swapchain().height, 20);
}

TEST_F(RenderDeviceTest, syncIntervalIsClampedToOneThroughFour)
{
    const std::array<std::pair<int, int>, 6> cases{{{0, 1}, {-3, 1}, {1, 1}, {3, 3}, {4, 4}, {9, 4}}};
    for (const auto& [given, stored] : cases)
    {
        // A value outside the range is still answered with true; the clamping shows only in
        // syncInterval().
        EXPECT_TRUE(gl.device->setSyncInterval(given));
        EXPECT_EQ(gl.device->syncInterval(), stored) << given;
    }
}

TEST_F(RenderDeviceTest, theSwapIntervalGoesToTheDriverAtOnceAndARefusalIsReported)
{
    std::vector<std::int32_t> asked;
    gl.device->setSwapIntervalForTesting(
        [&](std::int32_t interval)
        {
            asked.push_back(interval);
            return interval <= 1;
        });
    // These two calls together reach the driver once, with interval 1.
    gl.device->setVsync(true);
    gl.device->setSyncInterval(1);
    EXPECT_FALSE(gl.device->vsyncRefused());
    gl.device->setSyncInterval(2);
    EXPECT_TRUE(gl.device->vsyncRefused());
    gl.device->setSyncInterval(2); // unchanged: not asked again
    gl.device->setVsync(false);
    EXPECT_FALSE(gl.device->vsyncRefused()) << "without vsync nothing is refused";
    // The refused interval 2 is still stored, so turning vsync on again asks for it and is refused
    // once more.
    gl.device->setVsync(true);
    EXPECT_TRUE(gl.device->vsyncRefused());
    gl.device->setSyncInterval(1);
    EXPECT_FALSE(gl.device->vsyncRefused());
    clearedFrame({0.0f, 0.0f, 0.0f, 1.0f}); // presenting asks nothing more
    // In order: 1 at the start, 2 refused, 0 for vsync off, 2 again for vsync on, and 1 at the
    // end. The repeated 2 and the presented frame add no entry.
    EXPECT_EQ(asked, (std::vector<std::int32_t>{1, 2, 0, 2, 1}));
}

TEST_F(RenderDeviceTest, latencyWaitWaitsForTheFrameTwoPresentsBackWithinItsBound)
{
    std::vector<std::uint64_t> waits;
    // The wait is recorded and then passed on to the real fence, so the device sees true results.
    gl.device->setFenceWaitForTesting(
        [&](zq::gpu::Fence fence, std::uint64_t timeoutNs)
        {
            EXPECT_NE(fence.sync, nullptr);
            waits.push_back(timeoutNs);
            return zq::gpu::waitFence(fence, timeoutNs);
        });
    gl.device->waitForFrameLatency(); // nothing presented yet
    clearedFrame({0.0f, 0.0f, 0.0f, 1.0f});
    gl.device->waitForFrameLatency(); // one frame queued: within the limit
    EXPECT_TRUE(waits.empty());
    clearedFrame({0.0f, 0.0f, 0.0f, 1.0f});
    gl.device->waitForFrameLatency();
    // The second present brings the first wait, bounded at 100,000,000 ns, which is 100 ms, so a
    // stalled driver cannot hold the frame for longer.
    EXPECT_THAT(waits, ::testing::ElementsAre(100'000'000u));
    gl.device->waitForFrameLatency(); // no present since: no wait
    clearedFrame({0.0f, 0.0f, 0.0f, 1.0f});
    // One more present allows exactly one more wait, with the same bound.
    gl.device->waitForFrameLatency();
    EXPECT_THAT(waits, ::testing::ElementsAre(100'000'000u, 100'000'000u));
}

TEST_F(RenderDeviceTest, drawWithoutPipelineLogsTheErrorAndDrawsNothing)
{
    zq::test::LogCapture log;
    gl.device->requestCapture();
    gl.context->beginPass(gl.device->swapchain(), {0.0f, 1.0f, 0.0f, 1.0f});
    // No pipeline has been applied in this pass, which is what the graphics layer has to notice.
    zq::gpu::draw(0, 3, 1);
    gl.context->endPass();
    gl.device->present();
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, SDL_LOG_CATEGORY_RENDER);
    EXPECT_EQ(lines[0].priority, SDL_LOG_PRIORITY_ERROR);
    // The error number and the line belong to the library, so the pattern leaves them open and
    // fixes only the form and the message.
    EXPECT_THAT(lines[0].text,
                ::testing::MatchesRegex("sokol_gfx error [0-9]+ \\(line [0-9]+\\): draw without a pipeline"));
    const std::optional<Image> capture = gl.device->takeCapture();
    ASSERT_TRUE(capture.has_value());
    // The frame is still finished and presented; the clear colour shows that the failed draw left
    // no trace.
    EXPECT_EQ(pixelAt(*capture, 5, 5), (std::array<std::uint8_t, 3>{0, 255, 0}));
}

TEST(RenderDeviceFatalTest, windowWithoutOpenGlGivesTheContextCallText)
{
    GlWindow gl(16, 16, 0);
    ASSERT_NE(gl.window, nullptr);
    try
    {
        // The device is constructed directly instead of through start(), so that its exception can
        // be caught here.
        zq::RenderDevice device(gl.window, true);
        // FAIL records the failure and returns from the test, so the catch block does not hide it.
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        // The reason in brackets comes from SDL and varies, but it must not be empty.
        EXPECT_THAT(e.what(), ::testing::MatchesRegex("OpenGL: SDL_GL_CreateContext failed \\(.+\\)"));
    }
}

TEST(RenderDeviceFatalTest, graphicsLibraryWithoutAContextGivesItsText)
{
    GlWindow gl(16, 16);
    ASSERT_NE(gl.window, nullptr);
    // Only the device is made, without start(), because the test builds the graphics context
    // itself further down.
    gl.device = std::make_unique<zq::RenderDevice>(gl.window, true);
    // The thread loses its current OpenGL context only after the device has been built, so the
    // failure arises in GraphicsContext and not in RenderDevice.
    SDL_GL_MakeCurrent(gl.window, nullptr);
    zq::test::LogCapture log;
    try
    {
        zq::GraphicsContext context(gl.device->environment());
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        // The exception carries a fixed text; the cause appears only in the log, as the single
        // line checked below.
        EXPECT_STREQ(e.what(), "The graphics library could not be started");
    }
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0].text, ::testing::HasSubstr("no current OpenGL context"));
}

} // namespace
