// Rasterising a TrueType file at one pixel height into a square coverage atlas, and the UTF-8 decoder of text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zq
{

/// Reads the code point starting at position and moves position past the bytes it used. A stray or missing
/// continuation byte gives U+FFFD; the offending byte is not used (it starts the next code point). Overlong forms
/// and surrogates are not checked. At or past the end it gives U+FFFD and moves one byte.
std::int32_t decodeUtf8(std::string_view text, std::size_t& position);

/// Glyph box and placement, in pixels of the atlas.
struct FontGlyph
{
    float x0 = 0.0f; ///< atlas box, texels; right and bottom exclusive
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float xoff = 0.0f; ///< box's top-left corner from the pen on the baseline
    float yoff = 0.0f;
    float xadvance = 0.0f;
};

/// What the rasteriser makes: metrics, glyphs and the single-channel coverage of the atlas.
struct FontRaster
{
    float pixelHeight = 0.0f;
    float lineHeight = 0.0f;
    float ascent = 0.0f; ///< baseline's distance below the top of a line
    std::vector<FontGlyph> glyphs;
    std::vector<std::int32_t> codePoints; ///< ascending, parallel to glyphs
    /// The star a masked field shows for each character: the face's '*' drawn as tall as its 'x' and centred on
    /// it, with some room to the next; absent when the face has no outline for either.
    std::optional<FontGlyph> maskStar;
    std::int32_t side = 0;              ///< 256, 512, 1024, 2048 or 4096
    std::vector<std::uint8_t> coverage; ///< side x side bytes, rows from the top
};

/// Rasterises the code points every atlas holds (440) into the smallest square atlas (from 256, doubling up to 4096)
/// that holds all of them with one texel between glyphs. Throws std::runtime_error "The font file cannot be read" for
/// bytes that are not a readable TrueType font, and "The font is too large for its texture" when 4096 is not enough.
/// Bytes are checked before the rasteriser sees them, since it trusts every offset in the file.
FontRaster rasteriseFont(std::span<const std::uint8_t> bytes, float pixelHeight);

} // namespace zq
