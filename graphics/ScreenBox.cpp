// Screen boxes of world boxes and the nearest-depth tiles.
#include "graphics/ScreenBox.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace zq
{

namespace
{

// A pixel on each side for the rasteriser's rounding, and in depth far more than the depth buffer's step and the
// difference between this arithmetic and the driver's.
constexpr float kPixelMargin = 1.0f;
constexpr float kDepthMargin = 1.0e-5f;
// Corners nearer the eye's plane than this (in clip w) make the box whole: their projection is not to be trusted.
constexpr float kMinW = 1.0e-4f;

} // namespace

ScreenBox screenBox(const Matrix4x4& viewProjection, float viewportWidth, float viewportHeight, Vec3 min, Vec3 max)
{
    ScreenBox box;
    float x0 = std::numeric_limits<float>::infinity();
    float y0 = x0;
    float z0 = x0;
    float x1 = -x0;
    float y1 = -x0;
    float z1 = -x0;
    const auto& m = viewProjection;
    for (int corner = 0; corner < 8; ++corner)
    {
        const float x = (corner & 1) != 0 ? max.x : min.x;
        const float y = (corner & 2) != 0 ? max.y : min.y;
        const float z = (corner & 4) != 0 ? max.z : min.z;
        const float w = m.at(3, 0) * x + m.at(3, 1) * y + m.at(3, 2) * z + m.at(3, 3);
        // Not finite fails this test too.
        if (!(w > kMinW) || !std::isfinite(w))
        {
            return box;
        }
        const float cx = (m.at(0, 0) * x + m.at(0, 1) * y + m.at(0, 2) * z + m.at(0, 3)) / w;
        const float cy = (m.at(1, 0) * x + m.at(1, 1) * y + m.at(1, 2) * z + m.at(1, 3)) / w;
        const float cz = (m.at(2, 0) * x + m.at(2, 1) * y + m.at(2, 2) * z + m.at(2, 3)) / w;
        if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(cz))
        {
            return box;
        }
        x0 = std::min(x0, cx);
        x1 = std::max(x1, cx);
        y0 = std::min(y0, cy);
        y1 = std::max(y1, cy);
        z0 = std::min(z0, cz);
        z1 = std::max(z1, cz);
    }
    // With every corner in front of the eye the projection of the box lies within that of its corners.
    box.whole = false;
    box.x0 = (x0 * 0.5f + 0.5f) * viewportWidth - kPixelMargin;
    box.x1 = (x1 * 0.5f + 0.5f) * viewportWidth + kPixelMargin;
    box.y0 = (y0 * 0.5f + 0.5f) * viewportHeight - kPixelMargin;
    box.y1 = (y1 * 0.5f + 0.5f) * viewportHeight + kPixelMargin;
    box.nearZ = z0 - kDepthMargin;
    box.farZ = z1 + kDepthMargin;
    return box;
}

bool overlap(const ScreenBox& a, const ScreenBox& b)
{
    if (a.whole || b.whole)
    {
        return true;
    }
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1 && a.nearZ <= b.farZ && b.nearZ <= a.farZ;
}

void DepthTiles::reset(std::int32_t viewportWidth, std::int32_t viewportHeight)
{
    mColumns = std::max(1, (viewportWidth + kTile - 1) / kTile);
    mRows = std::max(1, (viewportHeight + kTile - 1) / kTile);
    mNearest.assign(static_cast<std::size_t>(mColumns) * static_cast<std::size_t>(mRows),
                    std::numeric_limits<float>::infinity());
    mEmpty = true;
}

DepthTiles::TileSpan DepthTiles::span(const ScreenBox& box) const
{
    if (box.whole)
    {
        return {0, 0, mColumns - 1, mRows - 1};
    }
    const auto tile = [](float pixel, int count)
    { return static_cast<int>(std::clamp(std::floor(pixel / kTile), -1.0f, static_cast<float>(count))); };
    // A box wholly off the grid spans no tile (x0 > x1).
    TileSpan s{tile(box.x0, mColumns), tile(box.y0, mRows), tile(box.x1, mColumns), tile(box.y1, mRows)};
    s.x0 = std::max(s.x0, 0);
    s.y0 = std::max(s.y0, 0);
    s.x1 = std::min(s.x1, mColumns - 1);
    s.y1 = std::min(s.y1, mRows - 1);
    return s;
}

void DepthTiles::add(const ScreenBox& box)
{
    const TileSpan s = span(box);
    const float nearZ = box.whole ? -std::numeric_limits<float>::infinity() : box.nearZ;
    for (int y = s.y0; y <= s.y1; ++y)
    {
        for (int x = s.x0; x <= s.x1; ++x)
        {
            float& nearest = mNearest[static_cast<std::size_t>(y * mColumns + x)];
            nearest = std::min(nearest, nearZ);
            mEmpty = false;
        }
    }
}

bool DepthTiles::nothingInFront(const ScreenBox& box) const
{
    if (mEmpty)
    {
        return true;
    }
    if (box.whole)
    {
        return false;
    }
    const TileSpan s = span(box);
    for (int y = s.y0; y <= s.y1; ++y)
    {
        for (int x = s.x0; x <= s.x1; ++x)
        {
            if (mNearest[static_cast<std::size_t>(y * mColumns + x)] < box.farZ)
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace zq
