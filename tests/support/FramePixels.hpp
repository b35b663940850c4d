// Where world points land in a rendered frame and what colour a read-back frame has there: the shared probes of
// the frame tests.
#pragma once

#include "core/Image.hpp"
#include "core/Math.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace zq::test
{

using Rgb = std::array<int, 3>;

struct Pixel
{
    int x = 0;
    int y = 0;
};

/// The pixel a world point projects to in a width x height frame, y counted from the top; (-1, -1) for a point
/// behind the camera.
inline Pixel projectToFrame(const Matrix4x4& viewProjection, Vec3 p, int width, int height)
{
    std::array<float, 4> clip{};
    for (int r = 0; r < 4; ++r)
        clip[static_cast<std::size_t>(r)] = viewProjection.at(r, 0) * p.x + viewProjection.at(r, 1) * p.y +
                                            viewProjection.at(r, 2) * p.z + viewProjection.at(r, 3);
    if (clip[3] <= 0.0f)
    {
        return {-1, -1};
    }
    return {static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(width)),
            static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(height))};
}

/// True when the pixel lies in a width x height frame at least `margin` pixels from its edges.
inline bool insideFrame(Pixel p, int width, int height, int margin = 0)
{
    return p.x >= margin && p.x < width - margin && p.y >= margin && p.y < height - margin;
}

/// The colour of an RGB frame at a pixel, clamped to the frame.
/// (Written without library calls: the tests compile unoptimised, and whole-frame loops call it per pixel.)
inline Rgb pixelAt(const Image& image, Pixel p)
{
    const int x = p.x < 0 ? 0 : (p.x >= image.width ? image.width - 1 : p.x);
    const int y = p.y < 0 ? 0 : (p.y >= image.height ? image.height - 1 : p.y);
    const std::uint8_t* pixel =
        image.pixels.data() +
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 3;
    return Rgb{pixel[0], pixel[1], pixel[2]};
}

inline Rgb at(const Image& image, Pixel p)
{
    return pixelAt(image, p);
}

inline Rgb at(const Image& image, int x, int y)
{
    return pixelAt(image, Pixel{x, y});
}

/// The colour at a pixel the test expects inside the frame: one outside fails the test and reads the nearest.
inline Rgb pixelInside(const Image& image, Pixel p)
{
    EXPECT_TRUE(insideFrame(p, image.width, image.height)) << p.x << "," << p.y;
    return pixelAt(image, p);
}

/// Equal within `tolerance` per channel; a failure names both colours.
inline ::testing::AssertionResult near(const Rgb& actual, const Rgb& expected, int tolerance)
{
    for (std::size_t c = 0; c < 3; ++c)
    {
        if (std::abs(actual[c] - expected[c]) > tolerance)
        {
            return ::testing::AssertionFailure()
                   << actual[0] << "," << actual[1] << "," << actual[2] << " is not " << expected[0] << ","
                   << expected[1] << "," << expected[2] << " within " << tolerance;
        }
    }
    return ::testing::AssertionSuccess();
}

inline int brightness(const Rgb& c)
{
    return c[0] + c[1] + c[2];
}

/// A clear colour as the frame holds it: each channel rounded to a byte.
inline Rgb rgbOf(const std::array<float, 4>& colour)
{
    return Rgb{static_cast<int>(std::lround(colour[0] * 255.0f)), static_cast<int>(std::lround(colour[1] * 255.0f)),
               static_cast<int>(std::lround(colour[2] * 255.0f))};
}

/// The pixels of the region [left, right) x [top, bottom) that pass the test.
inline int countPixels(const Image& image, int left, int top, int right, int bottom,
                       const std::function<bool(const Rgb&)>& test)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
    {
        for (int x = left; x < right; ++x)
        {
            count += test(at(image, x, y)) ? 1 : 0;
        }
    }
    return count;
}

} // namespace zq::test
