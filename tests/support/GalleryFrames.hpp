// The interface gallery's pages drawn for real under the offscreen driver from the demo Data folder, at two pixels
// per interface unit each way, and the demo art's colours to check them against.
#pragma once

#include "tests/support/DemoDataCopy.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/uigallery/UiGallery.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq::test
{

/// A colour multiplied by a tint 0xAABBGGRR.
inline Rgb tinted(const Rgb& colour, std::uint32_t tint)
{
    Rgb result{};
    for (std::size_t i = 0; i < 3; ++i)
    {
        result[i] = static_cast<int>(std::lround(colour[i] * static_cast<double>((tint >> (8 * i)) & 0xffu) / 255.0));
    }
    return result;
}

/// The demo art at a texel (x, y) of one of its interface pictures, multiplied by the tint it is drawn with: what a
/// widget drawn at one texel per interface unit shows there (JPEG and filtering stay within a few steps).
inline Rgb art(std::string_view path, float x, float y, std::uint32_t tint = 0xffffffff)
{
    return tinted(demodata::demoInterfaceColour(path, x, y), tint);
}

class GalleryFrameTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 960;

    /// The pixel at the centre of interface unit (x, y).
    Rgb at(float x, float y) const
    {
        return test::at(frame, static_cast<int>(x * 2.0f + 1.0f), static_cast<int>(y * 2.0f + 1.0f));
    }

    /// Within the fixture's tolerance of the art.
    ::testing::AssertionResult near(const Rgb& actual, const Rgb& expected) const
    {
        return test::near(actual, expected, artTolerance);
    }

    static ::testing::AssertionResult near(const Rgb& actual, const Rgb& expected, int tolerance)
    {
        return test::near(actual, expected, tolerance);
    }

    /// Draws a gallery page with the mouse at (mouseX, mouseY) in interface units; saved as gallery-<page>.png.
    void render(int page, float mouseX, float mouseY, std::vector<UiCall>* recorded = nullptr)
    {
        const std::filesystem::path folder = scratchFolder();
        copyDemoData(folder / "Data");
        const std::optional<Image> captured =
            uigallery::renderPage(folder / "Data", page, kWidth, kHeight, mouseX, mouseY, recorded);
        ASSERT_TRUE(captured.has_value());
        frame = *captured;
        ASSERT_EQ(frame.width, kWidth);
        ASSERT_EQ(frame.height, kHeight);
        EXPECT_TRUE(
            writePng(folder / ("gallery-" + std::to_string(page) + ".png"), frame.width, frame.height, frame.pixels));
    }

    int artTolerance = 4;
    Image frame;
    const Rgb clear = rgbOf(uigallery::kClearColour);
};

} // namespace zq::test
