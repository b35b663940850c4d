// Where world points land in a rendered frame and what colour a read-back frame has there: the shared probes of
// the frame tests.
#pragma once

#include "app/core/Image.hpp"
#include "app/core/Math.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace zq::test
{

using Rgb = std::array<int, 3>;

struct Pixel
{
    int x = 0;
    int y = 0;
};

/// The pixel a world point projects to in a width x height frame, y counted from the top.
inline Pixel projectToFrame(const Matrix4x4& viewProjection, Vec3 p, int width, int height)
{
    std::array<float, 4> clip{};
    for (int r = 0; r < 4; ++r)
        clip[static_cast<std::size_t>(r)] = viewProjection.at(r, 0) * p.x + viewProjection.at(r, 1) * p.y +
                                            viewProjection.at(r, 2) * p.z + viewProjection.at(r, 3);
    return {static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(width)),
            static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(height))};
}

/// The colour of an RGB frame at a pixel, clamped to the frame.
inline Rgb pixelAt(const Image& image, Pixel p)
{
    const std::size_t i =
        (static_cast<std::size_t>(std::clamp(p.y, 0, image.height - 1)) * static_cast<std::size_t>(image.width) +
         static_cast<std::size_t>(std::clamp(p.x, 0, image.width - 1))) *
        3;
    return Rgb{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

} // namespace zq::test
