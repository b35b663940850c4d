// Font atlas textures, text measuring and glyph quads.
#include "graphics/Font.hpp"

#include "graphics/SpriteBatch.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zq
{

// Turns a font face into a square white atlas whose alpha is the glyph coverage, then lays out
// text as quads cut from it. The constructor rasterises once and moves the metrics out of the
// result; the other methods only read them. Measuring and drawing walk the text alike, one lookup
// and one advance per code point, so a measured width equals the pen's travel in a draw. Quads
// hold a bare pointer to the atlas, so the font must outlive their use.
Font::Font(std::span<const std::uint8_t> bytes, float pixelHeight)
{
    FontRaster raster = rasteriseFont(bytes, pixelHeight);
    Image image;
    image.width = raster.side;
    image.height = raster.side;
    image.pixels.resize(raster.coverage.size() * 4);
    for (std::size_t i = 0; i < raster.coverage.size(); ++i)
    {
        // Coverage entry 5 fills bytes 20 to 23, with its value in byte 23.
        image.pixels[i * 4] = 255;
        image.pixels[i * 4 + 1] = 255;
        image.pixels[i * 4 + 2] = 255;
        image.pixels[i * 4 + 3] = raster.coverage[i];
    }
    mPixelHeight = raster.pixelHeight;
    mLineHeight = raster.lineHeight;
    mAscent = raster.ascent;
    mGlyphs = std::move(raster.glyphs);
    mCodePoints = std::move(raster.codePoints);
    mMaskStar = raster.maskStar;
    mAtlas = std::make_unique<Texture>(image, false, true, "font");
}

const Font::Glyph* Font::glyph(std::int32_t codePoint) const
{
    for (const std::int32_t wanted : {codePoint, std::int32_t{'?'}})
    {
        // The search needs mCodePoints in ascending order, and mGlyphs in the same order, since
        // the position found in one indexes the other.
        const auto found = std::lower_bound(mCodePoints.begin(), mCodePoints.end(), wanted);
        if (found != mCodePoints.end() && *found == wanted)
        {
            return &mGlyphs[static_cast<std::size_t>(found - mCodePoints.begin())];
        }
    }
    return nullptr;
}

float Font::textWidth(std::string_view text) const
{
    float width = 0.0f;
    std::size_t position = 0;
    while (position < text.size())
    {
        // decodeUtf8 has to move position forward, as nothing else in the loop does.
        if (const Glyph* g = glyph(decodeUtf8(text, position)))
        {
            width += g->xadvance;
        }
    }
    return width;
}

const Font::Glyph* Font::maskStar() const
{
    return mMaskStar ? &*mMaskStar : glyph('*');
}

float Font::starsWidth(std::size_t count) const
{
    const Glyph* star = maskStar();
    return star != nullptr ? star->xadvance * static_cast<float>(count) : 0.0f;
}

void Font::addGlyph(SpriteBatch& batch, const Glyph& g, float pen, float baseline, std::uint32_t colour,
                    float shear) const
{
    // A glyph without a box, such as a space, adds no quad, but the callers still advance the pen
    // past it.
    if (!(g.x0 < g.x1))
    {
        return;
    }
    const float side = static_cast<float>(mAtlas->width);
    // Only the drawn edge is rounded, not the pen, so rounding errors don't add up along a line:
    // pen 10.4 with xoff 1.3 draws at 12.
    const float left = std::round(pen + g.xoff);
    const float top = baseline + g.yoff;
    const float bottom = top + (g.y1 - g.y0);
    const float right = left + (g.x1 - g.x0);
    // Y grows downwards, so parts above the baseline move right for a positive shear and parts
    // below move left. With shear 0.2, a top 10 pixels above shifts by 2 and a bottom 3 pixels
    // below by -0.6.
    const float topShift = (baseline - top) * shear;
    const float bottomShift = (baseline - bottom) * shear;
    SpriteQuad quad;
    quad.texture = mAtlas.get();
    quad.samplerKind = 3;
    quad.blend = 1;
    const float u0 = g.x0 / side;
    const float v0 = g.y0 / side;
    const float u1 = g.x1 / side;
    const float v1 = g.y1 / side;
    quad.vertices = {SpriteVertex{left + topShift, top, 0.0f, u0, v0, colour},
                     SpriteVertex{right + topShift, top, 0.0f, u1, v0, colour},
                     SpriteVertex{right + bottomShift, bottom, 0.0f, u1, v1, colour},
                     SpriteVertex{left + bottomShift, bottom, 0.0f, u0, v1, colour}};
    batch.add(quad);
}

void Font::draw(SpriteBatch& batch, float x, float y, std::string_view text, std::uint32_t colour, float shear) const
{
    float pen = std::round(x);
    const float baseline = std::round(y) + mAscent;
    std::size_t position = 0;
    while (position < text.size())
    {
        const Glyph* g = glyph(decodeUtf8(text, position));
        if (g == nullptr)
        {
            continue;
        }
        addGlyph(batch, *g, pen, baseline, colour, shear);
        pen += g->xadvance;
    }
}

void Font::drawStars(SpriteBatch& batch, float x, float y, std::size_t count, std::uint32_t colour, float shear) const
{
    const Glyph* star = maskStar();
    if (star == nullptr)
    {
        return;
    }
    float pen = std::round(x);
    const float baseline = std::round(y) + mAscent;
    for (std::size_t i = 0; i < count; ++i)
    {
        addGlyph(batch, *star, pen, baseline, colour, shear);
        pen += star->xadvance;
    }
}

} // namespace zq
