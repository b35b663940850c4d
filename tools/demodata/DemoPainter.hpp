// A small painter for the demo's pictures: shapes with smooth edges, gradients, bevels, grain and text in the
// fonts the program carries, on an RGBA canvas that the kit's writers store as OZJ or OZT.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zq::demodata
{

struct Rgba
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
};

/// `c` with every channel but alpha scaled by `f` (clamped to 0..255).
Rgba shade(Rgba c, float f);
/// The colour a fraction `t` (0..1) of the way from `a` to `b`.
Rgba mix(Rgba a, Rgba b, float t);

struct Point
{
    float x = 0.0f;
    float y = 0.0f;
};

/// The faces text can be drawn in: the program's carried fonts.
enum class Face
{
    Title,   ///< a serif display face, for the logo and big headings
    Regular, ///< a sans-serif face
    Bold,    ///< its bold cut, for button labels
};

/// An RGBA picture, rows from the top. Shapes are "over" blended with their coverage, so edges are smooth;
/// coordinates are in pixels with (0, 0) the top-left corner of the top-left pixel.
class Picture
{
public:
    Picture(int width, int height, Rgba fill = {0, 0, 0, 0});

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    const std::vector<std::uint8_t>& rgba() const { return mPixels; }
    Rgba at(int x, int y) const;

    /// Blends `c` over the pixel with the given coverage (0..1); outside the picture nothing happens.
    void blend(int x, int y, Rgba c, float coverage = 1.0f);
    /// Replaces the pixel (alpha included).
    void set(int x, int y, Rgba c);

    void fill(Rgba c);
    void fillRect(float x, float y, float w, float h, Rgba c);
    /// A rectangle from `top` at its top row to `bottom` at its bottom row.
    void verticalGradient(float x, float y, float w, float h, Rgba top, Rgba bottom);
    void horizontalGradient(float x, float y, float w, float h, Rgba left, Rgba right);
    /// A rectangle's outline `thickness` pixels wide, inside the rectangle.
    void frame(float x, float y, float w, float h, Rgba c, float thickness = 1.0f);
    /// A raised edge: `light` along the top and left, `dark` along the bottom and right (swap them for a sunk one).
    void bevel(float x, float y, float w, float h, Rgba light, Rgba dark, float thickness = 1.0f);
    /// A rectangle with rounded corners.
    void roundedRect(float x, float y, float w, float h, float radius, Rgba c);
    void ellipse(float cx, float cy, float rx, float ry, Rgba c);
    /// A ball lit from the upper left: `c` in the middle, darker at the rim, a soft highlight.
    void ball(float cx, float cy, float r, Rgba c);
    /// A closed polygon (even-odd rule).
    void polygon(std::span<const Point> points, Rgba c);
    /// A straight stroke with square ends.
    void line(Point a, Point b, float width, Rgba c);
    /// Darkens and lightens the pixels inside the rectangle a little, pixel by pixel (a grain that a seed makes
    /// the same every time); `amount` is the largest change as a fraction.
    void grain(float x, float y, float w, float h, float amount, std::uint32_t seed);
    /// Copies another picture in at (x, y), blended over.
    void paste(const Picture& other, int x, int y);
    /// A part of the picture.
    Picture crop(int x, int y, int w, int h) const;
    /// The picture at half the size each way, four pixels averaged into one.
    Picture halved() const;
    /// The picture mirrored left to right.
    Picture mirrored() const;

    /// Text with its top at y (the line's top, not the baseline), starting at x; `size` is the line height in
    /// pixels. Only the carried fonts' characters are drawn.
    void text(float x, float y, std::string_view text, float size, Rgba c, Face face = Face::Bold);
    /// The same, centred on (cx, cy) (the middle of the line).
    void centredText(float cx, float cy, std::string_view text, float size, Rgba c, Face face = Face::Bold);
    /// Centred text with a one-pixel dark outline, readable on any ground.
    void outlinedText(float cx, float cy, std::string_view text, float size, Rgba c, Rgba outline,
                      Face face = Face::Bold);

private:
    int mWidth;
    int mHeight;
    std::vector<std::uint8_t> mPixels;
};

/// The width in pixels of text at a size.
float textWidth(std::string_view text, float size, Face face = Face::Bold);

/// The picture's pixels as RGB (alpha dropped) or RGBA.
std::vector<std::uint8_t> rgbOf(const Picture& picture);
/// The picture stored as an OZJ (JPEG; alpha dropped over black) or an OZT (32-bit with alpha).
std::vector<std::uint8_t> ozjOf(const Picture& picture, int quality = 92);
std::vector<std::uint8_t> oztOf(const Picture& picture);
/// The stored form by the path's extension: ".OZT" (any case) an OZT, anything else an OZJ.
std::vector<std::uint8_t> storedPicture(std::string_view path, const Picture& picture);

} // namespace zq::demodata
