// The demo pictures' painter: coverage-blended shapes and text from the carried fonts.
#include "tools/demodata/DemoPainter.hpp"

#include "graphics/FontFiles.hpp"
#include "graphics/FontRaster.hpp"
#include "tools/testkit/AssetWriters.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace zq::demodata
{

namespace
{

// Samples per pixel side for shapes whose coverage is not worked out exactly.
constexpr int kPainterSamples = 4;

std::uint8_t clampByte(float v)
{
    // Rounding comes before the clamp and is done on a long, so a result out of range saturates
    // instead of wrapping: 254.5 becomes 255, 300 stays 255 and -3 becomes 0.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Covered fraction of the span [a, b) within the pixel [p, p + 1).
float spanCover(float p, float a, float b)
{
    // The overlap of two intervals; it goes negative when they do not touch, which the clamp turns
    // into 0. For p = 2 and the span [2.25, 5) it is 3 - 2.25 = 0.75.
    return std::clamp(std::min(p + 1.0f, b) - std::max(p, a), 0.0f, 1.0f);
}

// Supersampled coverage of every pixel of the box around a shape; `inside` tests a point.
template <typename Inside>
void coverBox(Picture& picture, float left, float top, float right, float bottom, Rgba c, Inside inside)
{
    // The box is cut to the picture before the loops. The last column and row are inclusive here,
    // unlike in fillRect; a pixel too many costs only its samples, since `inside` decides what is
    // painted.
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int x1 = std::min(picture.width() - 1, static_cast<int>(std::ceil(right)));
    const int y1 = std::min(picture.height() - 1, static_cast<int>(std::ceil(bottom)));
    for (int y = y0; y <= y1; ++y)
    {
        for (int x = x0; x <= x1; ++x)
        {
            int hits = 0;
            for (int sy = 0; sy < kPainterSamples; ++sy)
            {
                for (int sx = 0; sx < kPainterSamples; ++sx)
                {
                    // Samples sit in the middles of a 4 by 4 grid: pixel 10 is tested at 10.125,
                    // 10.375, 10.625 and 10.875.
                    const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kPainterSamples;
                    const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kPainterSamples;
                    hits += inside(px, py) ? 1 : 0;
                }
            }
            if (hits > 0)
            {
                // One blend per pixel with the share of hits, so 12 of 16 give 0.75. Blending
                // sample by sample would compound and give a different edge.
                picture.blend(x, y, c, static_cast<float>(hits) / (kPainterSamples * kPainterSamples));
            }
        }
    }
}

// A small integer hash: the same grain for the same seed and pixel.
std::uint32_t hash(std::uint32_t x)
{
    // Unsigned arithmetic wraps by definition, so the result is the same on every platform.
    // Changing a shift or a multiplier changes the grain of each picture that uses it.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

int fontIndex(Face face)
{
    // The number picks the carried font and is also half of the raster cache's key, so each face
    // needs its own. Bold leaves the switch for the last return, which also answers a value
    // outside the enumerators.
    switch (face)
    {
    case Face::Title:
        return 0;
    case Face::Regular:
        return 1;
    case Face::Bold:
        break;
    }
    return 2;
}

// Rasterised fonts by face and size; rasterising is the slow part, so each is made once.
const FontRaster& raster(Face face, float size)
{
    static std::mutex mutex;
    // Callers keep the returned reference after the lock is released. That holds because a
    // std::map does not move its entries when others are added, and nothing here erases one.
    static std::map<std::pair<int, int>, FontRaster> rasters;
    // Sizes are keyed in quarter pixels, so close sizes share a raster: 13.1 gives 52 and is drawn
    // at 13.0.
    const std::pair key{fontIndex(face), static_cast<int>(std::lround(size * 4.0f))};
    const std::lock_guard lock(mutex);
    auto found = rasters.find(key);
    if (found == rasters.end())
    {
        // The font is made at the key's size, not the caller's, so the result does not depend on
        // which of several close sizes was asked for first. The lock is still held, which keeps
        // two threads from making the same raster twice.
        const FontBytes bytes = embeddedFont(key.first);
        found = rasters.emplace(key, rasteriseFont(bytes, static_cast<float>(key.second) / 4.0f)).first;
    }
    return found->second;
}

const FontGlyph* glyphOf(const FontRaster& font, std::int32_t codePoint)
{
    // The binary search needs the code points in ascending order, with the glyphs in the same
    // order beside them. A character the font lacks gives null, which textWidth and text both
    // skip.
    const auto it = std::lower_bound(font.codePoints.begin(), font.codePoints.end(), codePoint);
    if (it == font.codePoints.end() || *it != codePoint)
    {
        return nullptr;
    }
    return &font.glyphs[static_cast<std::size_t>(it - font.codePoints.begin())];
}

} // namespace

Rgba shade(Rgba c, float f)
{
    // A factor above 1 lightens until a channel saturates: at 1.2, 200 becomes 240 and 250 becomes
    // 255.
    return {clampByte(static_cast<float>(c.r) * f), clampByte(static_cast<float>(c.g) * f),
            clampByte(static_cast<float>(c.b) * f), c.a};
}

Rgba mix(Rgba a, Rgba b, float t)
{
    // Worked in floats because the difference can be negative: a quarter of the way from 200 to
    // 100 is 175. Alpha is mixed too, so a gradient can fade out.
    const auto lerp = [t](std::uint8_t x, std::uint8_t y)
    { return clampByte(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t); };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

Picture::Picture(int width, int height, Rgba fill)
    : mWidth(std::max(width, 1)), mHeight(std::max(height, 1)),
      mPixels(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight) * 4)
{
    // The parameter hides the method of the same name, hence `this->`. Width and height were
    // raised to at least 1 first, so there is always a pixel to fill.
    this->fill(fill);
}

Rgba Picture::at(int x, int y) const
{
    // Outside the picture reads as fully transparent; crop relies on this when its rectangle
    // reaches over the edge.
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
    {
        return {0, 0, 0, 0};
    }
    const std::uint8_t* p = mPixels.data() + (static_cast<std::size_t>(y) * mWidth + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Picture::set(int x, int y, Rgba c)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
    {
        return;
    }
    std::uint8_t* p = mPixels.data() + (static_cast<std::size_t>(y) * mWidth + x) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Picture::blend(int x, int y, Rgba c, float coverage)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || coverage <= 0.0f)
    {
        return;
    }
    std::uint8_t* p = mPixels.data() + (static_cast<std::size_t>(y) * mWidth + x) * 4;
    // The colour's own alpha and the shape's coverage multiply into one opacity, so a half-covered
    // pixel of a half-transparent colour counts a quarter.
    const float a = static_cast<float>(c.a) / 255.0f * std::min(coverage, 1.0f);
    const float below = static_cast<float>(p[3]) / 255.0f;
    const float out = a + below * (1.0f - a);
    // Nothing above and nothing below: the division by `out` further down would be by zero.
    if (out <= 0.0f)
    {
        return;
    }
    // Pixels hold plain colour, not colour multiplied by alpha, so both layers are weighted by
    // their opacity and the sum is divided by the total. Opaque red at coverage 0.5 over an empty
    // pixel stays 255 red with alpha 128; over opaque black it becomes 128 red with alpha 255.
    const auto channel = [&](std::uint8_t top, std::uint8_t bottom)
    { return clampByte((static_cast<float>(top) * a + static_cast<float>(bottom) * below * (1.0f - a)) / out); };
    p[0] = channel(c.r, p[0]);
    p[1] = channel(c.g, p[1]);
    p[2] = channel(c.b, p[2]);
    p[3] = clampByte(out * 255.0f);
}

void Picture::fill(Rgba c)
{
    for (std::size_t i = 0; i < mPixels.size(); i += 4)
    {
        mPixels[i] = c.r;
        mPixels[i + 1] = c.g;
        mPixels[i + 2] = c.b;
        mPixels[i + 3] = c.a;
    }
}

void Picture::fillRect(float x, float y, float w, float h, Rgba c)
{
    const int x0 = std::max(0, static_cast<int>(std::floor(x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(y)));
    const int x1 = std::min(mWidth, static_cast<int>(std::ceil(x + w)));
    const int y1 = std::min(mHeight, static_cast<int>(std::ceil(y + h)));
    for (int py = y0; py < y1; ++py)
    {
        const float cy = spanCover(static_cast<float>(py), y, y + h);
        for (int px = x0; px < x1; ++px)
        {
            // For an upright rectangle the covered area is exactly the row's share times the
            // column's. With x = 1.5 and w = 2, pixel 1 is half covered, pixel 2 fully and pixel 3
            // half. A negative width or height always gives 0 here, so it draws nothing.
            const float cover = cy * spanCover(static_cast<float>(px), x, x + w);
            // A fully covered pixel under an opaque colour ends up as that colour anyway, so it is
            // written without the blend's arithmetic.
            if (cover >= 1.0f && c.a == 255)
            {
                set(px, py, c);
            }
            else
            {
                blend(px, py, c, cover);
            }
        }
    }
}

void Picture::verticalGradient(float x, float y, float w, float h, Rgba top, Rgba bottom)
{
    const int rows = std::max(1, static_cast<int>(std::ceil(h)));
    for (int r = 0; r < rows; ++r)
    {
        // Dividing by rows - 1 makes the last row reach `bottom` exactly; a single row takes `top`
        // and avoids dividing by zero. A height of 2.5 gives three rows at 0, 0.5 and 1, the last
        // only half a pixel high.
        const float t = rows == 1 ? 0.0f : static_cast<float>(r) / static_cast<float>(rows - 1);
        fillRect(x, y + static_cast<float>(r), w, std::min(1.0f, h - static_cast<float>(r)), mix(top, bottom, t));
    }
}

void Picture::horizontalGradient(float x, float y, float w, float h, Rgba left, Rgba right)
{
    const int columns = std::max(1, static_cast<int>(std::ceil(w)));
    for (int c = 0; c < columns; ++c)
    {
        // The same steps as verticalGradient, column by column: a single column takes `left`, and
        // the last one is cut to the width that remains.
        const float t = columns == 1 ? 0.0f : static_cast<float>(c) / static_cast<float>(columns - 1);
        fillRect(x + static_cast<float>(c), y, std::min(1.0f, w - static_cast<float>(c)), h, mix(left, right, t));
    }
}

void Picture::frame(float x, float y, float w, float h, Rgba c, float thickness)
{
    // The top and bottom strips own the corners and the sides run only between them. If they
    // overlapped, a translucent colour would be blended twice there.
    fillRect(x, y, w, thickness, c);
    fillRect(x, y + h - thickness, w, thickness, c);
    fillRect(x, y + thickness, thickness, h - 2.0f * thickness, c);
    fillRect(x + w - thickness, y + thickness, thickness, h - 2.0f * thickness, c);
}

void Picture::bevel(float x, float y, float w, float h, Rgba light, Rgba dark, float thickness)
{
    // The strips do not overlap: light takes the top strip with both its corners and the left side
    // down to the bottom, dark gets the rest, including the bottom right corner.
    fillRect(x, y, w, thickness, light);
    fillRect(x, y + thickness, thickness, h - thickness, light);
    fillRect(x + thickness, y + h - thickness, w - thickness, thickness, dark);
    fillRect(x + w - thickness, y + thickness, thickness, h - 2.0f * thickness, dark);
}

void Picture::roundedRect(float x, float y, float w, float h, float radius, Rgba c)
{
    // Capping the radius at half the shorter side keeps the sizes of the straight parts from going
    // negative.
    const float r = std::min({radius, w / 2.0f, h / 2.0f});
    // The straight parts exactly; only the four corners by samples.
    fillRect(x + r, y, w - 2.0f * r, h, c);
    fillRect(x, y + r, r, h - 2.0f * r, c);
    fillRect(x + w - r, y + r, r, h - 2.0f * r, c);
    for (const auto& corner : {std::pair{x + r, y + r}, {x + w - r, y + r}, {x + r, y + h - r}, {x + w - r, y + h - r}})
    {
        const float cx = corner.first;
        const float cy = corner.second;
        const float left = cx < x + w / 2.0f ? x : cx;
        const float top = cy < y + h / 2.0f ? y : cy;
        coverBox(*this, left, top, left + r - 0.001f, top + r - 0.001f, c,
                 [&](float px, float py)
                 {
                     const float dx = px - cx;
                     const float dy = py - cy;
                     // The circle test alone is not enough, because coverBox samples whole pixels
                     // and may step past the corner's square into the straight parts. Those are
                     // already painted, and a translucent colour would show there twice.
                     return px >= left && px < left + r && py >= top && py < top + r && dx * dx + dy * dy <= r * r;
                 });
    }
}

void Picture::ellipse(float cx, float cy, float rx, float ry, Rgba c)
{
    // Both radii are divisors in the test below, which scales the point so that the ellipse
    // becomes the unit circle.
    if (rx <= 0.0f || ry <= 0.0f)
    {
        return;
    }
    coverBox(*this, cx - rx, cy - ry, cx + rx, cy + ry, c,
             [&](float px, float py)
             {
                 const float u = (px - cx) / rx;
                 const float v = (py - cy) / ry;
                 return u * u + v * v <= 1.0f;
             });
}

void Picture::ball(float cx, float cy, float r, Rgba c)
{
    // Rings from the rim inwards, lighter towards a point up and to the left of the middle.
    const int steps = std::max(4, static_cast<int>(r));
    // The largest disc must come first, as each later one covers the middle of the one before. The
    // centre shifts by less than the radius shrinks, so every disc stays within the last. With r =
    // 10 there are ten, from radius 10 at factor 0.45 to radius 1 at factor 1.125.
    for (int i = 0; i < steps; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const float radius = r * (1.0f - t);
        const float f = 0.45f + 0.75f * t;
        ellipse(cx - r * 0.3f * t, cy - r * 0.35f * t, radius, radius, shade(c, f));
    }
    ellipse(cx - r * 0.35f, cy - r * 0.4f, r * 0.22f, r * 0.16f, Rgba{255, 255, 255, 150});
}

void Picture::polygon(std::span<const Point> points, Rgba c)
{
    if (points.size() < 3)
    {
        return;
    }
    float top = points[0].y;
    float bottom = top;
    for (const Point& p : points)
    {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int y1 = std::min(mHeight - 1, static_cast<int>(std::ceil(bottom)));
    // Row by row: the spans between the edge crossings of a few sample lines (even-odd), covered exactly across.
    std::vector<float> cover(static_cast<std::size_t>(mWidth) + 1);
    std::vector<float> crossings;
    for (int y = y0; y <= y1; ++y)
    {
        // An empty range to start with; it grows to the columns this row touches, so that only
        // those are blended and cleared.
        int left = mWidth;
        int right = -1;
        for (int sy = 0; sy < kPainterSamples; ++sy)
        {
            const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kPainterSamples;
            crossings.clear();
            for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
            {
                const Point& a = points[i];
                const Point& b = points[j];
                // Counting an end as below only when it is strictly greater makes a corner shared
                // by two edges count once and leaves out level edges, which would divide by zero.
                // A closed outline therefore always gives an even number of crossings.
                if ((a.y > py) != (b.y > py))
                {
                    crossings.push_back((b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x);
                }
            }
            // Crossings arrive in the order of the edges; the pairs below need them from left to
            // right, each pair being one stretch inside the shape.
            std::sort(crossings.begin(), crossings.end());
            for (std::size_t k = 0; k + 1 < crossings.size(); k += 2)
            {
                const float from = std::clamp(crossings[k], 0.0f, static_cast<float>(mWidth));
                const float to = std::clamp(crossings[k + 1], 0.0f, static_cast<float>(mWidth));
                for (int x = static_cast<int>(from); x < mWidth && static_cast<float>(x) < to; ++x)
                {
                    // Each of the four sample lines adds at most a quarter, so a pixel inside on
                    // all of them reaches 1. Summing first lets several spans share a pixel and
                    // still be blended once.
                    cover[static_cast<std::size_t>(x)] += spanCover(static_cast<float>(x), from, to) / kPainterSamples;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        for (int x = left; x <= right; ++x)
        {
            blend(x, y, c, cover[static_cast<std::size_t>(x)]);
            // The buffer serves every row, so what is left here would show up in the next one.
            cover[static_cast<std::size_t>(x)] = 0.0f;
        }
    }
}

void Picture::line(Point a, Point b, float width, Rgba c)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Two equal points give no direction, and the length is a divisor below.
    if (length <= 0.0f)
    {
        return;
    }
    // Half the width along the stroke's normal. From (0, 0) to (10, 0) with width 2 the offset is
    // (0, 1), giving a quad from y = -1 to y = 1 that stops at both points.
    const float nx = -dy / length * width / 2.0f;
    const float ny = dx / length * width / 2.0f;
    const std::array<Point, 4> quad{
        {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}};
    polygon(quad, c);
}

void Picture::grain(float x, float y, float w, float h, float amount, std::uint32_t seed)
{
    const int x0 = std::max(0, static_cast<int>(x));
    const int y0 = std::max(0, static_cast<int>(y));
    const int x1 = std::min(mWidth, static_cast<int>(x + w));
    const int y1 = std::min(mHeight, static_cast<int>(y + h));
    for (int py = y0; py < y1; ++py)
    {
        for (int px = x0; px < x1; ++px)
        {
            // The noise depends only on the seed and the pixel's place, not on the order of
            // drawing.
            const std::uint32_t n = hash(seed ^ hash(static_cast<std::uint32_t>(py * 4099 + px)));
            // The low 16 bits are spread over -1 to 1, so an amount of 0.1 gives factors from 0.9
            // to 1.1. All three colour channels share the factor, so the grain changes brightness
            // and leaves alpha alone.
            const float f = 1.0f + amount * (static_cast<float>(n & 0xffff) / 32767.5f - 1.0f);
            const Rgba was = at(px, py);
            set(px, py, shade(was, f));
        }
    }
}

void Picture::paste(const Picture& other, int x, int y)
{
    for (int py = 0; py < other.height(); ++py)
    {
        for (int px = 0; px < other.width(); ++px)
        {
            // Transparent pixels leave the ground as it is, and blend drops what falls outside, so
            // x and y may be negative.
            blend(x + px, y + py, other.at(px, py));
        }
    }
}

Picture Picture::crop(int x, int y, int w, int h) const
{
    Picture part(w, h);
    for (int py = 0; py < h; ++py)
    {
        for (int px = 0; px < w; ++px)
        {
            part.set(px, py, at(x + px, y + py));
        }
    }
    return part;
}

Picture Picture::halved() const
{
    // Odd sizes round up, so a width of 5 becomes 3 and no column is lost.
    Picture half((mWidth + 1) / 2, (mHeight + 1) / 2);
    for (int y = 0; y < half.height(); ++y)
    {
        for (int x = 0; x < half.width(); ++x)
        {
            std::array<float, 4> sum{};
            for (int k = 0; k < 4; ++k)
            {
                // k walks the 2 by 2 block: its low bit is the column, its half the row. At an odd
                // edge the last column or row is read twice; with width 5, x = 2 averages column 4
                // with itself.
                const Rgba c = at(std::min(2 * x + k % 2, mWidth - 1), std::min(2 * y + k / 2, mHeight - 1));
                sum[0] += c.r;
                sum[1] += c.g;
                sum[2] += c.b;
                sum[3] += c.a;
            }
            half.set(x, y,
                     {clampByte(sum[0] / 4), clampByte(sum[1] / 4), clampByte(sum[2] / 4), clampByte(sum[3] / 4)});
        }
    }
    return half;
}

Picture Picture::mirrored() const
{
    Picture flipped(mWidth, mHeight);
    for (int y = 0; y < mHeight; ++y)
    {
        for (int x = 0; x < mWidth; ++x)
        {
            flipped.set(mWidth - 1 - x, y, at(x, y));
        }
    }
    return flipped;
}

float textWidth(std::string_view text, float size, Face face)
{
    const FontRaster& font = raster(face, size);
    float width = 0.0f;
    // There is no step in the loop head because decodeUtf8 moves i past the character it read.
    for (std::size_t i = 0; i < text.size();)
    {
        if (const FontGlyph* glyph = glyphOf(font, decodeUtf8(text, i)))
        {
            width += glyph->xadvance;
        }
    }
    return width;
}

void Picture::text(float x, float y, std::string_view text, float size, Rgba c, Face face)
{
    const FontRaster& font = raster(face, size);
    float pen = x;
    // Glyph offsets are measured from the baseline, while callers give the top of the line.
    const float baseline = y + font.ascent;
    for (std::size_t i = 0; i < text.size();)
    {
        const FontGlyph* glyph = glyphOf(font, decodeUtf8(text, i));
        if (glyph == nullptr)
        {
            continue;
        }
        // Only the place of the glyph is rounded; the pen keeps its fraction, so rounding errors
        // do not add up along the line.
        const int left = static_cast<int>(std::lround(pen + glyph->xoff));
        const int top = static_cast<int>(std::lround(baseline + glyph->yoff));
        const int gw = static_cast<int>(glyph->x1 - glyph->x0);
        const int gh = static_cast<int>(glyph->y1 - glyph->y0);
        for (int gy = 0; gy < gh; ++gy)
        {
            for (int gx = 0; gx < gw; ++gx)
            {
                // The glyph's box lies in one shared coverage sheet whose rows are `side` bytes
                // long.
                const std::size_t at =
                    static_cast<std::size_t>(static_cast<int>(glyph->y0) + gy) * static_cast<std::size_t>(font.side) +
                    static_cast<std::size_t>(static_cast<int>(glyph->x0) + gx);
                blend(left + gx, top + gy, c, static_cast<float>(font.coverage[at]) / 255.0f);
            }
        }
        pen += glyph->xadvance;
    }
}

void Picture::centredText(float cx, float cy, std::string_view text, float size, Rgba c, Face face)
{
    const FontRaster& font = raster(face, size);
    // Width and height come from the same cached raster that text draws with, so the centring
    // matches. The start is rounded to whole pixels.
    this->text(std::round(cx - textWidth(text, size, face) / 2.0f), std::round(cy - font.lineHeight / 2.0f), text, size,
               c, face);
}

void Picture::outlinedText(float cx, float cy, std::string_view text, float size, Rgba c, Rgba outline, Face face)
{
    // Four copies, one pixel to each side, go down first; the text itself must come last or they
    // would cover it.
    for (const auto& [dx, dy] : {std::pair{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}})
    {
        centredText(cx + dx, cy + dy, text, size, outline, face);
    }
    centredText(cx, cy, text, size, c, face);
}

std::vector<std::uint8_t> rgbOf(const Picture& picture)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(picture.rgba().size() / 4 * 3);
    const std::vector<std::uint8_t>& rgba = picture.rgba();
    for (std::size_t i = 0; i < rgba.size(); i += 4)
    {
        // Scaling by alpha equals blending over black: 200 at alpha 128 becomes 100, and a fully
        // transparent pixel turns black whatever colour it holds.
        const float a = static_cast<float>(rgba[i + 3]) / 255.0f;
        rgb.insert(rgb.end(),
                   {clampByte(static_cast<float>(rgba[i]) * a), clampByte(static_cast<float>(rgba[i + 1]) * a),
                    clampByte(static_cast<float>(rgba[i + 2]) * a)});
    }
    return rgb;
}

std::vector<std::uint8_t> ozjOf(const Picture& picture, int quality)
{
    return testkit::ozjFromRgb(picture.width(), picture.height(), rgbOf(picture), quality);
}

std::vector<std::uint8_t> oztOf(const Picture& picture)
{
    return testkit::oztFromRgba(picture.width(), picture.height(), 32, picture.rgba());
}

std::vector<std::uint8_t> storedPicture(std::string_view path, const Picture& picture)
{
    // The length is tested first because size() - 4 would wrap on a shorter path and substr would
    // throw. A ".tga" path also keeps its alpha; the other branch uses ozjOf's default quality.
    const bool alpha =
        path.size() >= 4 && (path.substr(path.size() - 4) == ".OZT" || path.substr(path.size() - 4) == ".ozt" ||
                             path.substr(path.size() - 4) == ".tga");
    return alpha ? oztOf(picture) : ozjOf(picture);
}

} // namespace zq::demodata
