// Font atlases packed and rasterised by stb_truetype, UTF-8 decoding, text measuring and glyph quads.
#include "graphics/Font.hpp"

#include "graphics/FontCheck.hpp"
#include "graphics/SpriteBatch.hpp"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace zq
{
namespace
{

struct CodeRange
{
    std::int32_t first;
    std::int32_t count;
};

constexpr std::array<CodeRange, 6> kRanges{{
    {0x0020, 95},
    {0x00A0, 224},
    {0x0400, 96},
    {0x2010, 23},
    {0x20AC, 1},
    {0xFFFD, 1},
}};

const std::vector<std::int32_t>& codePointList()
{
    static const std::vector<std::int32_t> list = []
    {
        std::vector<std::int32_t> all;
        for (const CodeRange& range : kRanges)
        {
            for (std::int32_t i = 0; i < range.count; ++i)
            {
                all.push_back(range.first + i);
            }
        }
        return all;
    }();
    return list;
}

constexpr std::int32_t kReplacement = 0xFFFD;
constexpr int kFirstSide = 256;
constexpr int kLastSide = 4096;

} // namespace

std::int32_t decodeUtf8(std::string_view text, std::size_t& position)
{
    if (position >= text.size())
    {
        ++position;
        return kReplacement;
    }
    const auto lead = static_cast<std::uint8_t>(text[position++]);
    if (lead < 0x80)
    {
        return lead;
    }
    int following = 0;
    std::int32_t value = 0;
    if ((lead & 0xE0) == 0xC0)
    {
        following = 1;
        value = lead & 0x1F;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        following = 2;
        value = lead & 0x0F;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        following = 3;
        value = lead & 0x07;
    }
    else
    {
        return kReplacement;
    }
    for (int i = 0; i < following; ++i)
    {
        if (position >= text.size())
        {
            return kReplacement;
        }
        const auto next = static_cast<std::uint8_t>(text[position]);
        if ((next & 0xC0) != 0x80)
        {
            return kReplacement;
        }
        value = (value << 6) | (next & 0x3F);
        ++position;
    }
    return value;
}

std::span<const std::int32_t> fontCodePoints()
{
    return codePointList();
}

FontRaster rasteriseFont(std::span<const std::uint8_t> bytes, float pixelHeight)
{
    if (!(pixelHeight > 0.0f) || !std::isfinite(pixelHeight) || !isReadableFont(bytes, codePointList()))
    {
        throw std::runtime_error("The font file cannot be read");
    }
    // The rasteriser takes a mutable pointer but only reads.
    auto* data = const_cast<unsigned char*>(bytes.data());
    stbtt_fontinfo info;
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || stbtt_InitFont(&info, data, offset) == 0)
    {
        throw std::runtime_error("The font file cannot be read");
    }
    FontRaster raster;
    raster.pixelHeight = pixelHeight;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    raster.ascent = std::round(static_cast<float>(ascent) * scale);
    raster.lineHeight = std::round(static_cast<float>(ascent - descent + lineGap) * scale);

    std::vector<stbtt_packedchar> packed(codePointList().size());
    for (int side = kFirstSide; side <= kLastSide; side *= 2)
    {
        const auto sideSize = static_cast<std::size_t>(side);
        raster.coverage.assign(sideSize * sideSize, 0);
        stbtt_pack_context context;
        if (stbtt_PackBegin(&context, raster.coverage.data(), side, side, side, 1, nullptr) == 0)
        {
            throw std::runtime_error("The font is too large for its texture");
        }
        stbtt_PackSetOversampling(&context, 1, 1);
        bool fitted = true;
        std::size_t at = 0;
        for (const CodeRange& range : kRanges)
        {
            stbtt_pack_range pack{};
            pack.font_size = pixelHeight;
            pack.first_unicode_codepoint_in_range = range.first;
            pack.num_chars = range.count;
            pack.chardata_for_range = packed.data() + at;
            if (stbtt_PackFontRanges(&context, data, 0, &pack, 1) == 0)
            {
                fitted = false;
                break;
            }
            at += static_cast<std::size_t>(range.count);
        }
        stbtt_PackEnd(&context);
        if (!fitted)
        {
            continue;
        }
        raster.side = side;
        raster.codePoints = codePointList();
        raster.glyphs.reserve(packed.size());
        for (const stbtt_packedchar& c : packed)
        {
            raster.glyphs.push_back({static_cast<float>(c.x0), static_cast<float>(c.y0), static_cast<float>(c.x1),
                                     static_cast<float>(c.y1), c.xoff, c.yoff, c.xadvance});
        }
        return raster;
    }
    throw std::runtime_error("The font is too large for its texture");
}

Font::Font(std::span<const std::uint8_t> bytes, float pixelHeight)
{
    FontRaster raster = rasteriseFont(bytes, pixelHeight);
    Image image;
    image.width = raster.side;
    image.height = raster.side;
    image.pixels.resize(raster.coverage.size() * 4);
    for (std::size_t i = 0; i < raster.coverage.size(); ++i)
    {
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
    mAtlas = std::make_unique<Texture>(image, false, true, "font");
}

const Font::Glyph* Font::glyph(std::int32_t codePoint) const
{
    for (const std::int32_t wanted : {codePoint, std::int32_t{'?'}})
    {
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
        if (const Glyph* g = glyph(decodeUtf8(text, position)))
        {
            width += g->xadvance;
        }
    }
    return width;
}

void Font::draw(SpriteBatch& batch, float x, float y, std::string_view text, std::uint32_t colour, float shear) const
{
    const float side = static_cast<float>(mAtlas->width);
    float pen = std::round(x);
    const float lineTop = std::round(y);
    const float baseline = lineTop + mAscent;
    std::size_t position = 0;
    while (position < text.size())
    {
        const Glyph* g = glyph(decodeUtf8(text, position));
        if (g == nullptr)
        {
            continue;
        }
        if (g->x0 < g->x1)
        {
            const float left = std::round(pen + g->xoff);
            const float top = baseline + g->yoff;
            const float bottom = top + (g->y1 - g->y0);
            const float right = left + (g->x1 - g->x0);
            const float topShift = (baseline - top) * shear;
            const float bottomShift = (baseline - bottom) * shear;
            SpriteQuad quad;
            quad.texture = mAtlas.get();
            quad.samplerKind = 3;
            quad.blend = 1;
            const float u0 = g->x0 / side;
            const float v0 = g->y0 / side;
            const float u1 = g->x1 / side;
            const float v1 = g->y1 / side;
            quad.vertices = {SpriteVertex{left + topShift, top, 0.0f, u0, v0, colour},
                             SpriteVertex{right + topShift, top, 0.0f, u1, v0, colour},
                             SpriteVertex{right + bottomShift, bottom, 0.0f, u1, v1, colour},
                             SpriteVertex{left + bottomShift, bottom, 0.0f, u0, v1, colour}};
            batch.add(quad);
        }
        pen += g->xadvance;
    }
}

} // namespace zq
