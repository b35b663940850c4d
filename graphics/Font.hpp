// One face of a TrueType file as an atlas texture with its metrics, laying out UTF-8 text as quads.
#pragma once

#include "graphics/FontRaster.hpp"
#include "graphics/Texture.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zq
{

class SpriteBatch;

/// A face with its atlas texture (label "font", no mips, white with coverage as alpha). The bytes are not kept.
class Font
{
public:
    using Glyph = FontGlyph;

    /// Throws as rasteriseFont does; no font is made then.
    Font(std::span<const std::uint8_t> bytes, float pixelHeight);

    /// The code point's glyph, else the glyph of '?', else null.
    const Glyph* glyph(std::int32_t codePoint) const;
    /// Sum of the advances of the decoded code points, in pixels, unrounded.
    float textWidth(std::string_view text) const;
    /// One quad per visible glyph; (x, y) is the line's top-left in pixels; shear slants about the baseline.
    void draw(SpriteBatch& batch, float x, float y, std::string_view text, std::uint32_t colour, float shear) const;
    /// A masked field's stars: `count` of the face's mask star (its '*' where it has none) laid out as draw lays out
    /// text, and their width in pixels.
    void drawStars(SpriteBatch& batch, float x, float y, std::size_t count, std::uint32_t colour, float shear) const;
    float starsWidth(std::size_t count) const;

    float pixelHeight() const { return mPixelHeight; }
    float lineHeight() const { return mLineHeight; }
    float ascent() const { return mAscent; }
    const Texture& atlas() const { return *mAtlas; }

private:
    const Glyph* maskStar() const;
    // The glyph's quad with the pen at `pen` on the baseline, when it has a box.
    void addGlyph(SpriteBatch& batch, const Glyph& g, float pen, float baseline, std::uint32_t colour,
                  float shear) const;

    float mPixelHeight = 0.0f;
    float mLineHeight = 0.0f;
    float mAscent = 0.0f;
    std::vector<Glyph> mGlyphs;
    std::vector<std::int32_t> mCodePoints;
    std::optional<Glyph> mMaskStar;
    std::unique_ptr<Texture> mAtlas;
};

} // namespace zq
