// Where a world box can show on screen, and a coarse screen grid of the nearest depth of what must stay in front:
// conservative tests for drawing something earlier than its place in the frame.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <vector>

namespace zq
{

struct RenderView;

/// A world box's reach in a view: the pixels [x0, x1] x [y0, y1] of the viewport it may cover and the depths
/// (normalised device z) it may take there. `whole`: it may cover every pixel at every depth (a corner of the box
/// is not in front of the eye, or a value is not finite).
struct ScreenBox
{
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float nearZ = 0.0f;
    float farZ = 0.0f;
    bool whole = true;
};

/// The screen box of the world box [min, max] seen through `viewProjection` (the view's projection times its
/// view) on a viewport of the given size, widened by a pixel and a little depth for the rasteriser's rounding.
ScreenBox screenBox(const Matrix4x4& viewProjection, float viewportWidth, float viewportHeight, Vec3 min, Vec3 max);

/// Whether two screen boxes may cover a common pixel at a common depth.
bool overlap(const ScreenBox& a, const ScreenBox& b);

/// The nearest depth of the boxes added, per tile of kTile x kTile pixels of a viewport.
class DepthTiles
{
public:
    static constexpr int kTile = 16;

    /// Forgets the boxes; the grid covers a viewport of this size.
    void reset(std::int32_t viewportWidth, std::int32_t viewportHeight);
    void add(const ScreenBox& box);
    /// Whether no box added may be nearer than the far depth of `box` at a pixel `box` may cover.
    bool nothingInFront(const ScreenBox& box) const;
    bool empty() const { return mEmpty; }

private:
    struct TileSpan
    {
        int x0;
        int y0;
        int x1;
        int y1;
    };
    TileSpan span(const ScreenBox& box) const;

    int mColumns = 0;
    int mRows = 0;
    bool mEmpty = true;
    std::vector<float> mNearest; ///< per tile, row by row; +infinity where nothing was added
};

} // namespace zq
